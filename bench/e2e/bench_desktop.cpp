#include "bench/e2e/bench_desktop.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace bench_desktop {
namespace {
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int keep_fd,
            const std::string& cwd) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& e : env) {
    const std::size_t eq = e.find('=');
    setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
  }
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keep_fd) close(fd);
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  int status = 0;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

bool WriteBmp24(const std::string& path, int width, int height,
                const std::function<std::uint32_t(int x, int y)>& rgb) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t bits = stride * static_cast<std::uint32_t>(height);
  std::vector<unsigned char> file(54 + bits, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  put32(34, bits);
  for (int row = 0; row < height; ++row) {
    const int y = height - 1 - row;  // rows are stored bottom-up
    unsigned char* p = &file[54 + static_cast<std::size_t>(row) * stride];
    for (int x = 0; x < width; ++x, p += 3) {
      const std::uint32_t c = rgb(x, y);
      p[0] = static_cast<unsigned char>(c);
      p[1] = static_cast<unsigned char>(c >> 8);
      p[2] = static_cast<unsigned char>(c >> 16);
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

Xvfb::Xvfb(const std::string& screen) {
  int fds[2];
  if (pipe(fds) != 0) return;
  server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                   "-nolisten", "tcp", "-noreset"},
                  {}, fds[1]);
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, 10000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
  if (display_) XSetErrorHandler(IgnoreErrors);
}

Xvfb::~Xvfb() {
  if (display_) XCloseDisplay(display_);
  Stop(server_);
}

std::uint32_t Xvfb::Pixel(int x, int y) const {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const std::uint32_t v = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
  XDestroyImage(image);
  return v;
}

bool Xvfb::Key(const std::string& combo) const {
  std::vector<KeyCode> codes;
  std::size_t start = 0;
  while (start <= combo.size()) {
    std::size_t plus = combo.find('+', start);
    if (plus == std::string::npos) plus = combo.size();
    std::string name = combo.substr(start, plus - start);
    if (name == "ctrl") name = "Control_L";
    if (name == "shift") name = "Shift_L";
    if (name == "alt") name = "Alt_L";
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
    if (code == 0) return false;
    codes.push_back(code);
    start = plus + 1;
  }
  for (KeyCode c : codes) XTestFakeKeyEvent(display_, c, True, CurrentTime);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it)
    XTestFakeKeyEvent(display_, *it, False, CurrentTime);
  XFlush(display_);
  return true;
}

void Xvfb::MovePointer(int x, int y) const {
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XFlush(display_);
}

int Xvfb::Sh(const std::string& command) const {
  const std::string line = "DISPLAY=" + name_ + " " + command;
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Xvfb::WaitFor(const std::function<bool()>& done, int timeout_ms) const {
  const Clock::time_point start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(timeout_ms)) {
    if (done()) return std::chrono::duration<double>(Clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return -1;
}

}  // namespace bench_desktop
