#include "desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/wait_until.h"

namespace e2e {
namespace {

using harness::Quote;
using harness::Spawn;
using harness::Stop;
using harness::WaitUntil;
using std::chrono::milliseconds;

// The user's pace: a moment after each action, as a person gives the program before the next
// one. What the action should lead to is waited for by the tests themselves.
void Pause(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

// Under a compositor the screen is a pixel larger than its output, so that the pointer can
// leave the output and enter it: weston follows the pointer only after it entered. KWin's
// output at a scale of 2 has twice the pixels of the desktop's size.
std::string XvfbScreen(Session session, const std::string& screen) {
  if (session == Session::Bare || session == Session::Openbox) return screen;
  int width = 1024, height = 768, bits = 24;
  std::sscanf(screen.c_str(), "%dx%dx%d", &width, &height, &bits);
  const int times = session == Session::Kwin2x ? 2 : 1;
  return std::to_string(width * times + 1) + "x" + std::to_string(height * times + 1) + "x" +
         std::to_string(bits);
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
  server_ =
      std::make_unique<harness::XServer>(std::vector<std::string>{}, XvfbScreen(session, screen));
  if (!server_->Ok()) return;
  screen_name_ = server_->Name();
  if (session == Session::Kwin || session == Session::Kwin2x) {
    int width = 1024, height = 768;
    std::sscanf(screen.c_str(), "%dx%d", &width, &height);
    StartKwin(width, height, session == Session::Kwin2x ? 2 : 1);
    return;
  }
  if (session == Session::Sway) {
    StartSway();
    return;
  }
  if (session == Session::Weston) {
    StartWeston(screen);
    return;
  }
  display_ = server_->display();
  name_ = screen_name_;
  if (session == Session::Openbox) wm_up_ = server_->StartWindowManager();
}

// The private runtime folder a compositor keeps its sockets in.
void Desktop::MakeRuntimeDir() {
  runtime_dir_ = dir_ + "/run";
  std::filesystem::create_directories(runtime_dir_);
  std::filesystem::permissions(runtime_dir_, std::filesystem::perms::owner_all);
}

// Waits until `named` has found the compositor's X display (it sets name_) and connects to
// its Xwayland; on failure, says why in failure_, with what the compositor wrote to
// Dir()/<program>.out.
bool Desktop::ConnectXwayland(const std::function<bool()>& named, milliseconds timeout,
                              const std::string& program) {
  if (!WaitUntil(named, timeout, milliseconds(25))) {
    std::ifstream in(dir_ + "/" + program + ".out");
    std::ostringstream text;
    text << in.rdbuf();
    failure_ = program + " named no X display; it said: " + text.str();
    return false;
  }
  display_ = XOpenDisplay(name_.c_str());
  if (!display_) failure_ = "Xwayland on " + name_ + " did not answer";
  return display_ != nullptr;
}

// weston on Xvfb, one output the size of the screen at its origin, with Xwayland; its X
// display is the one it names in its log, and Xwayland starts at the first connection.
void Desktop::StartWeston(const std::string& screen) {
  MakeRuntimeDir();
  wayland_ = "wayland-e2e";
  int width = 1024, height = 768;
  std::sscanf(screen.c_str(), "%dx%d", &width, &height);
  const std::string log = dir_ + "/weston.log";
  compositor_ = Spawn({"weston", "--backend=x11-backend.so", "--xwayland", "--socket=" + wayland_,
                       "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                       "--idle-time=0", "--log=" + log},
                      {"DISPLAY=" + screen_name_, "XDG_RUNTIME_DIR=" + runtime_dir_,
                       "WAYLAND_DISPLAY=", "HOME=" + dir_ + "/home"},
                      dir_ + "/weston.out", "");
  const std::string marker = "xserver listening on display ";
  const bool named = ConnectXwayland(
      [&] {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
          const std::size_t at = line.find(marker);
          if (at != std::string::npos) name_ = line.substr(at + marker.size());
        }
        return !name_.empty();
      },
      milliseconds(10000), "weston");
  if (!named) return;
  wm_up_ = harness::WaitWindowManager(display_, milliseconds(10000));
  // The desktop shell paints its background; then the pointer enters the output.
  WaitUntil(
      [&] {
        return Pixel(Point{width / 2, height / 2}) != 0;
      },
      milliseconds(5000), milliseconds(25));
  OnScreen("timeout 5 xdotool mousemove " + std::to_string(width) + " " + std::to_string(height) +
           " sleep 0.1 mousemove " + std::to_string(width / 2) + " " + std::to_string(height / 2));
}

// sway on Xvfb (its X11 back end draws one output in a window at the screen's origin), with
// Xwayland and every window floating where it asks to be. It will not run as root, so a
// root test runs it as nobody, who lets root on its Xwayland. It names its Wayland and X
// displays in a file once the X display takes clients.
void Desktop::StartSway() {
  MakeRuntimeDir();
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
  compositor_ = Spawn(argv,
                      {"DISPLAY=" + screen_name_, "XDG_RUNTIME_DIR=" + runtime_dir_,
                       "WAYLAND_DISPLAY=", "HOME=" + runtime_dir_, "WLR_BACKENDS=x11",
                       "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"},
                      dir_ + "/sway.out", "");
  const bool named = ConnectXwayland(
      [&] {
        std::ifstream in(names);
        in >> wayland_ >> name_;
        return !name_.empty();
      },
      milliseconds(10000), "sway");
  if (!named) return;
  wm_up_ = harness::WaitWindowManager(display_, milliseconds(10000));
}

// KWin on Xvfb (its X11 back end), one output at the given scale. Above 1, its X programs
// draw at the output's pixels, as a KDE desktop set to let them scale themselves; the
// programs learn the scale from Xft.dpi, which the desktop session sets to 96 times the
// scale. KWin starts a script once Xwayland takes clients, which names the displays in a
// file. The program is run from a copy: the installed one carries a file capability, which
// a container without that capability refuses to run.
void Desktop::StartKwin(int width, int height, int scale) {
  MakeRuntimeDir();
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
  compositor_ =
      Spawn({kwin, "--x11-display", screen_name_, "--xwayland", "--socket", wayland_, "--scale",
             std::to_string(scale), "--width", std::to_string(width), "--height",
             std::to_string(height), script},
            {"DISPLAY=" + screen_name_, "XDG_RUNTIME_DIR=" + runtime_dir_,
             "WAYLAND_DISPLAY=", "HOME=" + dir_ + "/home", "XDG_CONFIG_HOME=" + dir_ + "/config",
             "KWIN_COMPOSE=Q", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir_ + "/no-bus"},
            dir_ + "/kwin.out", "");
  std::string wayland;
  const bool named = ConnectXwayland(
      [&] {
        std::ifstream in(names);
        in >> wayland >> name_;
        return !name_.empty();
      },
      milliseconds(15000), "kwin");
  if (!named) return;
  if (scale > 1)
    Sh("echo 'Xft.dpi: " + std::to_string(96 * scale) + "' | timeout 5 xrdb -merge -nocpp");
  wm_up_ = harness::WaitWindowManager(display_, milliseconds(10000));
}

Desktop::~Desktop() {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) Stop(*it);
  if (display_ && server_ && display_ != server_->display()) XCloseDisplay(display_);
  Stop(compositor_);
  server_.reset();  // openbox, then Xvfb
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
  if (!WaitUntil([&] { return harness::Exited(pid, &code); }, milliseconds(timeout_ms)))
    return false;
  std::erase(children_, pid);
  return true;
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
  unsigned long found = 0;
  WaitUntil(
      [&] {
        const std::vector<unsigned long> w = Windows(title_regex);
        if (!w.empty()) found = w.front();
        return found != 0;
      },
      milliseconds(timeout_ms), milliseconds(50));
  return found;
}

bool Desktop::WaitWindowGone(const std::string& title_regex, int timeout_ms) const {
  return WaitUntil([&] { return Windows(title_regex).empty(); }, milliseconds(timeout_ms),
                   milliseconds(50));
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
  return "WAYLAND_DISPLAY=" + wayland_ + " XDG_RUNTIME_DIR=" + Quote(runtime_dir_);
}

int Desktop::OnScreen(const std::string& command) const {
  return harness::Shell(screen_name_, command);
}

int Desktop::Sh(const std::string& command) const {
  return harness::Shell(name_, command, ScreenEnv());
}

std::string Desktop::Out(const std::string& command) const {
  return harness::ShellOutput(name_, command, ScreenEnv());
}

void Desktop::Click(Point p, int button) const {
  OnScreen("timeout 5 xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
           " sleep 0.05 click " + std::to_string(button));
  Pause(100);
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
  Pause(100);
}

void Desktop::Keys(const std::string& keys) const {
  OnScreen("timeout 10 xdotool key --delay 60 " + keys);
  Pause(150);
}

void Desktop::Type(const std::string& text) const {
  OnScreen("timeout 10 xdotool type --delay 40 " + Quote(text));
  Pause(150);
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
  return server_ && server_->Ok() ? server_->Pixel(p.x, p.y) : 0xFFFFFFFFu;
}

std::vector<Rgb> Desktop::Column(Point top, int height) const {
  std::vector<Rgb> column;
  Display* screen = server_ && server_->Ok() ? server_->display() : nullptr;
  if (!screen) return column;
  // A request for pixels off the screen fails as a whole: the column ends at its edge.
  const int number = DefaultScreen(screen);
  height = std::min(height, DisplayHeight(screen, number) - top.y);
  if (height <= 0 || top.x < 0 || top.y < 0 || top.x >= DisplayWidth(screen, number)) return column;
  XImage* image = XGetImage(screen, DefaultRootWindow(screen), top.x, top.y, 1,
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return column;
  for (int y = 0; y < height; ++y)
    column.push_back(static_cast<Rgb>(XGetPixel(image, 0, y) & 0xFFFFFF));
  XDestroyImage(image);
  return column;
}

bool Desktop::WaitPixel(Point p, Rgb want, int timeout_ms) const {
  return WaitUntil([&] { return Pixel(p) == want; }, milliseconds(timeout_ms), milliseconds(30));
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
  return WaitUntil(
      [&] {
        return Out("timeout 2 xclip -selection clipboard -t TARGETS -o 2>/dev/null").find(target) !=
               std::string::npos;
      },
      milliseconds(3000), milliseconds(30));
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
