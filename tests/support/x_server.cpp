#include "tests/support/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "tests/support/process.h"
#include "tests/support/wait_until.h"

namespace harness {
namespace {

// Requests about windows that went away meanwhile are no failure of a test.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XServer::XServer(const std::vector<std::string>& extra, const std::string& screen) {
  int fds[2];
  if (pipe(fds) != 0) return;
  std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                   "-screen",   "0",          screen,
                                   "-nolisten", "tcp",        "-noreset"};
  args.insert(args.end(), extra.begin(), extra.end());
  server_ = Spawn(args, {}, "", "", fds[1]);
  close(fds[1]);
  // Xvfb writes its display number to the pipe once it takes connections.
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

XServer::~XServer() {
  Stop(wm_);
  if (display_) XCloseDisplay(display_);
  Stop(server_);
}

bool XServer::StartWindowManager() {
  if (!display_) return false;
  wm_ = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + name_});
  if (WaitWindowManager(display_, std::chrono::seconds(10))) return true;
  Stop(wm_);
  wm_ = -1;
  return false;
}

void XServer::KillWindowManager() {
  harness::Kill(wm_, SIGKILL);
  wm_ = -1;
}

void XServer::Kill() {
  KillWindowManager();
  harness::Kill(server_, SIGKILL);
  server_ = -1;
  // Our own connection is kept, unclosed: closing it would write to a dead socket and the
  // library would end the process.
  static auto* abandoned = new std::vector<Display*>;  // never destroyed: still reachable
  abandoned->push_back(display_);
  display_ = nullptr;
}

int XServer::Run(const std::string& command) const { return Shell(name_, command); }

std::string XServer::Output(const std::string& command) const {
  return ShellOutput(name_, command);
}

std::uint32_t XServer::RawPixel(int x, int y) const {
  if (!display_) return 0xFFFFFFFFu;
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFFu;
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return static_cast<std::uint32_t>(p);
}

std::uint32_t XServer::Pixel(int x, int y) const {
  if (!display_) return 0xFFFFFFFFu;
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFFu;
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return static_cast<std::uint32_t>(p & 0xFFFFFF);
}

bool WaitWindowManager(Display* display, std::chrono::milliseconds timeout) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const bool announced = WaitUntil(
      [&] {
        Atom type;
        int format;
        unsigned long items = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                               &type, &format, &items, &after, &data) != Success ||
            !data)
          return false;
        XFree(data);
        return items == 1;
      },
      timeout, std::chrono::milliseconds(25));
  // The check window comes early in its start; nothing tells when it has taken over the
  // screen's existing windows and its key bindings, so it gets a moment for that.
  if (announced) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return announced;
}

}  // namespace harness
