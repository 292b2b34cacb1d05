// Time from starting a viewer to its first painted frame of a 4000 by 3000 image, ours
// against feh, on one private Xvfb. Every pixel of the image is a strong red (thousands of
// shades of it) and nothing else on the screen is: a frame counts as painted once the top
// left of the screen shows red, whether a viewer shows the image 1:1 or scaled to the screen.
// Runs of the two viewers alternate; medians are printed as one BENCH line per screen mode.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 4000, kHeight = 3000, kRuns = 5;
constexpr int kTimeoutMs = 20000;

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            int keep_fd = -1, const std::string& cwd = "") {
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

// A 24-bit bottom-up BMP of reds varied in all three channels.
bool WriteImage(const std::string& path) {
  const std::uint32_t stride = (kWidth * 3 + 3) & ~3u;
  const std::uint32_t bits = stride * kHeight;
  std::vector<unsigned char> file(54 + bits, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, kWidth);
  put32(22, kHeight);
  file[26] = 1;
  file[28] = 24;
  put32(34, bits);
  for (int row = 0; row < kHeight; ++row) {
    const int y = kHeight - 1 - row;  // rows are stored bottom-up
    unsigned char* p = &file[54 + static_cast<std::size_t>(row) * stride];
    for (int x = 0; x < kWidth; ++x, p += 3) {
      p[0] = static_cast<unsigned char>(y * 50 / kHeight);    // blue
      p[1] = static_cast<unsigned char>(x * 50 / kWidth);     // green
      p[2] = static_cast<unsigned char>(205 + (x + y) % 51);  // red
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

// True when most of the top-left 512 by 512 pixels of the screen are strongly red.
bool RedBlockShown(Display* d) {
  XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, 512, 512, AllPlanes, ZPixmap);
  if (!image) return false;
  int red = 0;
  for (int y = 0; y < 512; y += 8)
    for (int x = 0; x < 512; x += 8) {
      const unsigned long v = XGetPixel(image, x, y);
      const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
      if (r > 200 && g < 60 && b < 60) ++red;
    }
  XDestroyImage(image);
  return red >= 3000;  // of 4096 samples; a window's frame and menu bar cover the rest
}

bool ScreenClear(Display* d) { return !RedBlockShown(d); }

// Seconds from start to the first painted frame; negative when it never came.
double TimeFirstPaint(Display* d, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::string& cwd) {
  for (int i = 0; i < 200 && !ScreenClear(d); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const Clock::time_point start = Clock::now();
  const pid_t pid = Spawn(args, env, -1, cwd);
  double seconds = -1;
  while (Clock::now() - start < std::chrono::milliseconds(kTimeoutMs)) {
    if (RedBlockShown(d)) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Stop(pid);
  XSync(d, False);
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/bench-first-paint-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string image = dir + "/big.bmp";
  if (!WriteImage(image)) {
    std::fprintf(stderr, "cannot write %s\n", image.c_str());
    return 1;
  }
  {  // both read the file from the page cache
    std::ifstream warm(image, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (warm.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
    }
  }

  int fds[2];
  if (pipe(fds) != 0) return 1;
  const pid_t server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                              "1024x768x24", "-nolisten", "tcp", "-noreset"},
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
  Display* d = number.empty() ? nullptr : XOpenDisplay((":" + number).c_str());
  if (!d) {
    std::fprintf(stderr, "Xvfb did not start\n");
    Stop(server);
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  const std::string display = "DISPLAY=:" + number;
  std::filesystem::create_directories(dir + "/home");

  int failures = 0;
  for (const char* depth : {"8", "24"}) {
    const std::vector<std::string> ours_env = {
        display, "GLINTMARK_OMBREL_HOME=" + dir + "/home", "GLINTMARK_OMBREL_DRIVES=C=" + dir,
        "GLINTMARK_OMBREL_SCALE=1", std::string("GLINTMARK_OMBREL_SCREEN_DEPTH=") + depth};
    std::vector<double> ours, feh;
    for (int run = 0; run < kRuns; ++run) {
      ours.push_back(TimeFirstPaint(d, {OMBREL_EXE, "big.bmp"}, ours_env, dir));
      feh.push_back(TimeFirstPaint(d, {"feh", image}, {display}, dir));
    }
    if (std::count(ours.begin(), ours.end(), -1.0) || std::count(feh.begin(), feh.end(), -1.0)) {
      std::fprintf(stderr, "first paint did not come within %d ms (depth %s)\n", kTimeoutMs, depth);
      ++failures;
      continue;
    }
    const double o = Median(ours), f = Median(feh);
    std::printf("BENCH first_paint_4000x3000%s ours=%.3f s peer=feh:%.3f s ratio=%.2f\n",
                std::string(depth) == "8" ? "" : "_truecolour", o, f, f / o);
  }
  XCloseDisplay(d);
  Stop(server);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return failures ? 1 : 0;
}
