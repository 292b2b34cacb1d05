#include "x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace x11test {
namespace {

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

pid_t Spawn(const std::vector<std::string>& args, int keep_fd, const std::string& display) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keep_fd) close(fd);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

void Stop(pid_t& pid, int sig) {
  if (pid <= 0) return;
  kill(pid, sig);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
}

}  // namespace

XServer::XServer(std::vector<std::string> extra, const std::string& screen) {
  // The hosts these tests open are no clients of the session manager of the desktop the
  // tests may run in.
  unsetenv("SESSION_MANAGER");
  int fds[2];
  if (pipe(fds) != 0) return;
  std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                   "-screen",   "0",          screen,
                                   "-nolisten", "tcp",        "-noreset"};
  args.insert(args.end(), extra.begin(), extra.end());
  server_ = Spawn(args, fds[1], "");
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
  XSetErrorHandler(IgnoreErrors);
}

XServer::~XServer() {
  KillWindowManager();
  if (display_) XCloseDisplay(display_);
  Stop(server_, SIGTERM);
}

void XServer::Kill() {
  KillWindowManager();
  Stop(server_, SIGKILL);
  // Our own connection is kept, unclosed: closing it would write to a dead socket and the
  // library would end the process.
  static auto* abandoned = new std::vector<Display*>;  // never destroyed: still reachable
  abandoned->push_back(display_);
  display_ = nullptr;
}

bool XServer::StartWindowManager() {
  wm_ = Spawn({"openbox", "--sm-disable"}, -1, name_);
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  for (int i = 0; i < 200; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &items, &after, &data) == Success &&
        data) {
      XFree(data);
      if (items == 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let it settle
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

void XServer::KillWindowManager() { Stop(wm_, SIGKILL); }

int XServer::Run(const std::string& command) const {
  const std::string line = "export DISPLAY=" + name_ + "; " + command;
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string XServer::Output(const std::string& command) const {
  const std::string line = "export DISPLAY=" + name_ + "; " + command;
  std::string out;
  if (FILE* f = popen(line.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    pclose(f);
  }
  return out;
}

std::uint32_t XServer::Pixel(int x, int y) const {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFFu;
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return static_cast<std::uint32_t>(p & 0xFFFFFF);
}

std::uint32_t XServer::RawPixel(int x, int y) const {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFFu;
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return static_cast<std::uint32_t>(p);
}

unsigned long XServer::Cover(int x, int y, int width, int height) const {
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = BlackPixel(display_, DefaultScreen(display_));
  const Window w =
      XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(display_, w);
  XSync(display_, False);
  return w;
}

void XServer::Uncover(unsigned long window) const {
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

bool XServer::MapSpareKey(int keycode, const char* keysym) const {
  KeySym sym = XStringToKeysym(keysym);
  if (sym == NoSymbol) return false;
  KeySym syms[2] = {sym, sym};
  XChangeKeyboardMapping(display_, keycode, 2, syms, 1);
  XSync(display_, False);
  return true;
}

void XServer::EmptyClipboard() const {
  XSetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD", False), None, CurrentTime);
  XSync(display_, False);
}

void XServer::TakeClipboardAndHang() const {
  const Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD", False), w, CurrentTime);
  XSync(display_, False);
}

void XServer::SetResources(const std::string& resources) const {
  XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                  static_cast<int>(resources.size()));
  XSync(display_, False);
}

unsigned long XServer::FocusWindow() const {
  Window w = 0;
  int revert = 0;
  XGetInputFocus(display_, &w, &revert);
  return w;
}

bool XServer::CursorShown(int& width, int& height, int& hot_x, int& hot_y,
                          std::vector<std::uint32_t>& argb) const {
  XFixesCursorImage* c = XFixesGetCursorImage(display_);
  if (!c) return false;
  width = c->width;
  height = c->height;
  hot_x = c->xhot;
  hot_y = c->yhot;
  argb.assign(static_cast<std::size_t>(width) * height, 0);
  for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = static_cast<std::uint32_t>(c->pixels[i]);
  XFree(c);
  return true;
}

bool XServer::Geometry(unsigned long window, int& x, int& y, int& width, int& height) const {
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (!XGetGeometry(display_, window, &root, &wx, &wy, &w, &h, &border, &depth)) return false;
  if (!XTranslateCoordinates(display_, window, root, 0, 0, &x, &y, &child)) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

bool XServer::Property(unsigned long window, const char* name, std::vector<unsigned char>& data,
                       std::string* type_name) const {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* raw = nullptr;
  if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1 << 20, False,
                         AnyPropertyType, &type, &format, &items, &after, &raw) != Success ||
      !raw)
    return false;
  const std::size_t item = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
  data.assign(raw, raw + items * item);
  XFree(raw);
  if (type_name) {
    char* n = type ? XGetAtomName(display_, type) : nullptr;
    *type_name = n ? n : "";
    if (n) XFree(n);
  }
  return true;
}

void XServer::SendProtocol(unsigned long window, const char* protocol) const {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, protocol, False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &ev);
  XFlush(display_);
}

unsigned long XServer::InternAtom(const char* name) const {
  return XInternAtom(display_, name, False);
}

bool WaitFor(platform::host::Host& host, platform::host::EventType type, platform::host::Event& out,
             int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    platform::host::Event e;
    if (host.WaitEvent(e, 50) && e.type == type) {
      out = e;
      return true;
    }
  }
  return false;
}

std::vector<platform::host::Event> Drain(platform::host::Host& host, int quiet_ms) {
  std::vector<platform::host::Event> events;
  platform::host::Event e;
  while (host.WaitEvent(e, quiet_ms)) {
    events.push_back(e);
    if (e.type == platform::host::EventType::DisplayLost) break;
  }
  return events;
}

}  // namespace x11test
