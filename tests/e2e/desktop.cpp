#include "desktop.h"

#include <X11/Xatom.h>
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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Forks and runs `args`; standard input from /dev/null, output to `log` (or /dev/null).
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& log, const std::string& cwd, int keep_fd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& e : env) {
    const std::size_t eq = e.find('=');
    if (eq != std::string::npos) setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
  }
  const int null = open("/dev/null", O_RDWR);
  const int out = log.empty() ? null : open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  dup2(null, 0);
  dup2(out, 1);
  dup2(out, 2);
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keep_fd) close(fd);
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Ends a child of ours: politely, then for sure.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 40; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    Sleep(25);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

std::string Hex(Rgb value) {
  char b[16];
  std::snprintf(b, sizeof b, "#%06X", value & 0xFFFFFF);
  return b;
}

Desktop::Desktop(bool window_manager, int depth, const std::string& screen)
    : Desktop(window_manager ? Session::Openbox : Session::Bare, depth, screen) {}

Desktop::Desktop(Session session, int depth, const std::string& screen)
    : want_wm_(session != Session::Bare), session_(session), depth_(depth) {
  char tmpl[] = "/tmp/e2e-desktop-XXXXXX";
  if (mkdtemp(tmpl)) dir_ = tmpl;
  std::filesystem::create_directories(dir_ + "/home");
  std::filesystem::create_directories(dir_ + "/c");
  int width = 1024, height = 768, bits = 24;
  std::sscanf(screen.c_str(), "%dx%dx%d", &width, &height, &bits);
  // Under weston the screen is a pixel larger than weston's output, so that the pointer can
  // leave the output and enter it: weston follows the pointer only after it entered.
  const bool wayland = session != Session::Bare && session != Session::Openbox;
  const int times = session == Session::Kwin2x ? 2 : 1;
  StartXvfb(wayland ? std::to_string(width * times + 1) + "x" + std::to_string(height * times + 1) +
                          "x" + std::to_string(bits)
                    : screen);
  if (!screen_) return;
  if (session == Session::Kwin || session == Session::Kwin2x) {
    StartKwin(width, height, times);
    return;
  }
  if (session == Session::Weston) {
    StartWeston(screen);
    return;
  }
  if (session == Session::Sway) {
    StartSway();
    return;
  }
  display_ = screen_;
  name_ = screen_name_;
  if (session == Session::Openbox) {
    wm_ = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + name_}, "", "");
    WaitWindowManager();
  }
}

void Desktop::StartXvfb(const std::string& screen) {
  int fds[2];
  if (pipe(fds) != 0) return;
  server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                   "-nolisten", "tcp", "-noreset"},
                  {}, "", "", fds[1]);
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
  screen_name_ = ":" + number;
  screen_ = XOpenDisplay(screen_name_.c_str());
  if (screen_) XSetErrorHandler(IgnoreErrors);
}

// Waits for the window manager's check window on the programs' display.
void Desktop::WaitWindowManager() {
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  for (int i = 0; i < 400; ++i) {
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &items, &after, &data) == Success &&
        data) {
      XFree(data);
      if (items == 1) {
        Sleep(200);  // let it settle
        return;
      }
    }
    Sleep(25);
  }
  Stop(wm_);
  wm_ = -1;
}

// weston on Xvfb, one output the size of the screen at its origin, with Xwayland; its X
// display is the one it names in its log, and Xwayland starts at the first connection.
void Desktop::StartWeston(const std::string& screen) {
  runtime_dir_ = dir_ + "/run";
  std::filesystem::create_directories(runtime_dir_);
  std::filesystem::permissions(runtime_dir_, std::filesystem::perms::owner_all);
  wayland_ = "wayland-e2e";
  int width = 1024, height = 768;
  std::sscanf(screen.c_str(), "%dx%d", &width, &height);
  const std::string log = dir_ + "/weston.log";
  wm_ = Spawn({"weston", "--backend=x11-backend.so", "--xwayland", "--socket=" + wayland_,
               "--width=" + std::to_string(width), "--height=" + std::to_string(height),
               "--idle-time=0", "--log=" + log},
              {"DISPLAY=" + screen_name_, "XDG_RUNTIME_DIR=" + runtime_dir_,
               "WAYLAND_DISPLAY=", "HOME=" + dir_ + "/home"},
              dir_ + "/weston.out", "");
  const std::string marker = "xserver listening on display ";
  for (int i = 0; i < 400 && name_.empty(); ++i) {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(marker);
      if (at != std::string::npos) name_ = line.substr(at + marker.size());
    }
    if (name_.empty()) Sleep(25);
  }
  if (name_.empty()) {
    std::ifstream in(dir_ + "/weston.out");
    std::ostringstream text;
    text << in.rdbuf();
    failure_ = "weston named no X display; it said: " + text.str();
    return;
  }
  display_ = XOpenDisplay(name_.c_str());
  if (!display_) {
    failure_ = "Xwayland on " + name_ + " did not answer";
    return;
  }
  WaitWindowManager();
  // The desktop shell paints its background; then the pointer enters the output.
  for (int i = 0; i < 200 && Pixel(Point{width / 2, height / 2}) == 0; ++i) Sleep(25);
  OnScreen("timeout 5 xdotool mousemove " + std::to_string(width) + " " + std::to_string(height) +
           " sleep 0.1 mousemove " + std::to_string(width / 2) + " " + std::to_string(height / 2));
}

// sway on Xvfb (its X11 back end draws one output in a window at the screen's origin), with
// Xwayland and every window floating where it asks to be. It will not run as root, so a
// root test runs it as nobody, who lets root on its Xwayland. It names its Wayland and X
// displays in a file once the X display takes clients.
void Desktop::StartSway() {
  runtime_dir_ = dir_ + "/run";
  std::filesystem::create_directories(runtime_dir_);
  std::filesystem::permissions(runtime_dir_, std::filesystem::perms::owner_all);
  const bool root = geteuid() == 0;
  std::vector<std::string> argv;
  if (root) {
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_exec |
                                           std::filesystem::perms::others_exec);
    if (chown(runtime_dir_.c_str(), 65534, 65534) != 0) {
      failure_ = "the runtime folder could not be given to nobody";
      return;
    }
    argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  const std::string names = runtime_dir_ + "/displays";
  std::ofstream(dir_ + "/sway.config")
      << "xwayland enable\n"
         "for_window [class=\".*\"] floating enable\n"
         "exec sh -c 'xhost +si:localuser:"
      << (root ? "root" : "$(id -un)") << " >/dev/null; echo \"$WAYLAND_DISPLAY $DISPLAY\" > "
      << names << ".new; mv " << names << ".new " << names << "'\n";
  argv.insert(argv.end(), {"sway", "-c", dir_ + "/sway.config"});
  wm_ = Spawn(argv,
              {"DISPLAY=" + screen_name_, "XDG_RUNTIME_DIR=" + runtime_dir_,
               "WAYLAND_DISPLAY=", "HOME=" + runtime_dir_, "WLR_BACKENDS=x11",
               "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"},
              dir_ + "/sway.out", "");
  for (int i = 0; i < 400 && name_.empty(); ++i) {
    std::ifstream in(names);
    in >> wayland_ >> name_;
    if (name_.empty()) Sleep(25);
  }
  if (name_.empty()) {
    std::ifstream in(dir_ + "/sway.out");
    std::ostringstream text;
    text << in.rdbuf();
    failure_ = "sway named no X display; it said: " + text.str();
    return;
  }
  display_ = XOpenDisplay(name_.c_str());
  if (!display_) {
    failure_ = "Xwayland on " + name_ + " did not answer";
    return;
  }
  WaitWindowManager();
}

// KWin on Xvfb (its X11 back end), one output at the given scale. Above 1, its X programs
// draw at the output's pixels, as a KDE desktop set to let them scale themselves; the
// programs learn the scale from Xft.dpi, which the desktop session sets to 96 times the
// scale. KWin starts a script once Xwayland takes clients, which names the displays in a
// file. The program is run from a copy: the installed one carries a file capability, which
// a container without that capability refuses to run.
void Desktop::StartKwin(int width, int height, int scale) {
  runtime_dir_ = dir_ + "/run";
  std::filesystem::create_directories(runtime_dir_);
  std::filesystem::permissions(runtime_dir_, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(dir_ + "/config");
  std::ofstream(dir_ + "/config/kwinrc") << "[Xwayland]\nScale=" << scale << "\n";
  const std::string names = runtime_dir_ + "/displays", script = dir_ + "/kwin-started";
  std::ofstream(script) << "#!/bin/sh\necho \"$WAYLAND_DISPLAY $DISPLAY\" > " << names
                        << ".new\nmv " << names << ".new " << names << "\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const std::string kwin = dir_ + "/kwin_wayland";
  std::error_code ec;
  std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin, ec);
  if (ec) {
    failure_ = "no KWin to copy: " + ec.message();
    return;
  }
  wayland_ = "wayland-e2e";
  wm_ = Spawn({kwin, "--x11-display", screen_name_, "--xwayland", "--socket", wayland_, "--scale",
               std::to_string(scale), "--width", std::to_string(width), "--height",
               std::to_string(height), script},
              {"DISPLAY=" + screen_name_, "XDG_RUNTIME_DIR=" + runtime_dir_,
               "WAYLAND_DISPLAY=", "HOME=" + dir_ + "/home", "XDG_CONFIG_HOME=" + dir_ + "/config",
               "KWIN_COMPOSE=Q", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir_ + "/no-bus"},
              dir_ + "/kwin.out", "");
  std::string wayland;
  for (int i = 0; i < 600 && name_.empty(); ++i) {
    std::ifstream in(names);
    in >> wayland >> name_;
    if (name_.empty()) Sleep(25);
  }
  if (name_.empty()) {
    std::ifstream in(dir_ + "/kwin.out");
    std::ostringstream text;
    text << in.rdbuf();
    failure_ = "KWin named no X display; it said: " + text.str();
    return;
  }
  display_ = XOpenDisplay(name_.c_str());
  if (!display_) {
    failure_ = "Xwayland on " + name_ + " did not answer";
    return;
  }
  if (scale > 1)
    Sh("echo 'Xft.dpi: " + std::to_string(96 * scale) + "' | timeout 5 xrdb -merge -nocpp");
  WaitWindowManager();
}

Desktop::~Desktop() {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) Stop(*it);
  if (display_ && display_ != screen_) XCloseDisplay(display_);
  Stop(wm_);
  if (screen_) XCloseDisplay(screen_);
  Stop(server_);
  std::error_code ec;
  if (!dir_.empty() && !std::getenv("E2E_KEEP")) std::filesystem::remove_all(dir_, ec);
}

pid_t Desktop::Start(const std::string& exe, const std::vector<std::string>& args,
                     const std::vector<std::string>& env) {
  std::vector<std::string> all = {"DISPLAY=" + name_, "GLINTMARK_OMBREL_HOME=" + dir_ + "/home",
                                  "GLINTMARK_OMBREL_DRIVES=C=" + DriveC() + ";Z=/",
                                  "GLINTMARK_OMBREL_SCREEN_DEPTH=" + std::to_string(depth_),
                                  "GLINTMARK_OMBREL_SCALE=1",
                                  // Not the session manager of the desktop the tests run in.
                                  "SESSION_MANAGER="};
  if (Wayland()) {
    all.push_back("WAYLAND_DISPLAY=" + wayland_);
    all.push_back("XDG_RUNTIME_DIR=" + runtime_dir_);
  }
  all.insert(all.end(), env.begin(), env.end());
  std::vector<std::string> argv = {exe};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = Spawn(argv, all, dir_ + "/" + std::to_string(++logs_) + ".log", DriveC());
  if (pid > 0) children_.push_back(pid);
  return pid;
}

bool Desktop::WaitExit(pid_t pid, int& code, int timeout_ms) {
  const std::int64_t end = NowMs() + timeout_ms;
  do {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      std::erase(children_, pid);
      return true;
    }
    Sleep(20);
  } while (NowMs() < end);
  return false;
}

bool Desktop::Running(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

std::vector<unsigned long> Desktop::Windows(const std::string& title_regex) const {
  std::vector<unsigned long> found;
  std::istringstream lines(
      Out("timeout 5 xdotool search --onlyvisible --name " + Quote(title_regex) + " 2>/dev/null"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) found.push_back(std::stoul(line));
  return found;
}

unsigned long Desktop::WaitWindow(const std::string& title_regex, int timeout_ms) const {
  const std::int64_t end = NowMs() + timeout_ms;
  do {
    std::vector<unsigned long> w = Windows(title_regex);
    if (!w.empty()) return w.front();
    Sleep(50);
  } while (NowMs() < end);
  return 0;
}

bool Desktop::WaitWindowGone(const std::string& title_regex, int timeout_ms) const {
  const std::int64_t end = NowMs() + timeout_ms;
  do {
    if (Windows(title_regex).empty()) return true;
    Sleep(50);
  } while (NowMs() < end);
  return false;
}

Rect Desktop::Geometry(unsigned long window) const {
  Rect r;
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (!display_ || !XGetGeometry(display_, window, &root, &wx, &wy, &w, &h, &border, &depth))
    return r;
  XTranslateCoordinates(display_, window, root, 0, 0, &r.x, &r.y, &child);
  r.width = static_cast<int>(w);
  r.height = static_cast<int>(h);
  return r;
}

std::string Desktop::ScreenEnv() const {
  if (!Wayland()) return "";
  return " WAYLAND_DISPLAY=" + wayland_ + " XDG_RUNTIME_DIR=" + Quote(runtime_dir_);
}

int Desktop::OnScreen(const std::string& command) const {
  const int status = std::system(("export DISPLAY=" + screen_name_ + "; " + command).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Desktop::Sh(const std::string& command) const {
  const std::string line = "export DISPLAY=" + name_ + ScreenEnv() + "; " + command;
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Desktop::Out(const std::string& command) const {
  const std::string line = "export DISPLAY=" + name_ + ScreenEnv() + "; " + command;
  std::string out;
  if (FILE* f = popen(line.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    pclose(f);
  }
  return out;
}

void Desktop::Click(Point p, int button) const {
  OnScreen("timeout 5 xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
           " sleep 0.05 click " + std::to_string(button));
  Sleep(100);
}

void Desktop::Drag(const std::vector<Point>& path, int button) const {
  if (path.empty()) return;
  const std::string b = std::to_string(button);
  std::string cmd = "timeout 10 xdotool mousemove " + std::to_string(path[0].x) + " " +
                    std::to_string(path[0].y) + " sleep 0.05 mousedown " + b;
  for (std::size_t i = 1; i < path.size(); ++i)
    cmd += " sleep 0.05 mousemove " + std::to_string(path[i].x) + " " + std::to_string(path[i].y);
  cmd += " sleep 0.05 mouseup " + b;
  OnScreen(cmd);
  Sleep(100);
}

void Desktop::Keys(const std::string& keys) const {
  OnScreen("timeout 10 xdotool key --delay 60 " + keys);
  Sleep(150);
}

void Desktop::Type(const std::string& text) const {
  OnScreen("timeout 10 xdotool type --delay 40 " + Quote(text));
  Sleep(150);
}

void Desktop::Close(unsigned long window) const {
  if (!display_) return;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &ev);
  XFlush(display_);
}

Rgb Desktop::Pixel(Point p) const {
  if (!screen_) return 0xFFFFFFFFu;
  XImage* image =
      XGetImage(screen_, DefaultRootWindow(screen_), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFFu;
  const unsigned long v = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return static_cast<Rgb>(v & 0xFFFFFF);
}

std::vector<Rgb> Desktop::Column(Point top, int height) const {
  std::vector<Rgb> column;
  if (!screen_) return column;
  // A request for pixels off the screen fails as a whole: the column ends at its edge.
  const int screen = DefaultScreen(screen_);
  height = std::min(height, DisplayHeight(screen_, screen) - top.y);
  if (height <= 0 || top.x < 0 || top.y < 0 || top.x >= DisplayWidth(screen_, screen))
    return column;
  XImage* image = XGetImage(screen_, DefaultRootWindow(screen_), top.x, top.y, 1,
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return column;
  for (int y = 0; y < height; ++y)
    column.push_back(static_cast<Rgb>(XGetPixel(image, 0, y) & 0xFFFFFF));
  XDestroyImage(image);
  return column;
}

bool Desktop::WaitPixel(Point p, Rgb want, int timeout_ms) const {
  const std::int64_t end = NowMs() + timeout_ms;
  do {
    if (Pixel(p) == want) return true;
    Sleep(30);
  } while (NowMs() < end);
  return false;
}

std::string Desktop::Screenshot(const std::string& name) const {
  const std::string dir = E2E_SHOT_DIR;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string path = dir + "/" + name + ".png";
  OnScreen("timeout 10 import -window root " + Quote(path) + " 2>/dev/null");
  return path;
}

bool Desktop::OfferClipboard(const std::string& file, const std::string& target) {
  const pid_t pid = Spawn({"xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i", file},
                          {"DISPLAY=" + name_}, dir_ + "/xclip.log", "");
  if (pid <= 0) return false;
  children_.push_back(pid);
  // xclip owns the selection once it answers TARGETS.
  for (int i = 0; i < 100; ++i) {
    if (Out("timeout 2 xclip -selection clipboard -t TARGETS -o 2>/dev/null").find(target) !=
        std::string::npos)
      return true;
    Sleep(30);
  }
  return false;
}

bool PictureFile(const std::string& path, int& width, int& height, const std::vector<Point>& at,
                 std::vector<std::uint32_t>& rgba) {
  std::string points;
  for (const Point& p : at) points += " " + std::to_string(p.x) + "," + std::to_string(p.y);
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "im.load()\n"
      "im = im.convert('RGBA')\n"
      "print(im.size[0], im.size[1])\n"
      "for a in sys.argv[2:]:\n"
      "    x, y = map(int, a.split(','))\n"
      "    r, g, b, al = im.getpixel((x, y))\n"
      "    print((al << 24) | (r << 16) | (g << 8) | b)\n";
  const std::string command =
      "timeout 20 /usr/bin/python3 -c " + Quote(script) + " " + Quote(path) + points + " 2>&1";
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    if (pclose(f) != 0) return false;
  }
  std::istringstream in(out);
  if (!(in >> width >> height)) return false;
  rgba.clear();
  for (std::size_t i = 0; i < at.size(); ++i) {
    unsigned long v = 0;
    if (!(in >> v)) return false;
    rgba.push_back(static_cast<std::uint32_t>(v));
  }
  return true;
}

}  // namespace e2e
