// A private desktop for one end-to-end test: its own Xvfb (and openbox when asked), a
// temporary settings folder and drive C:, the programs started on it as real processes,
// and the user's hands (xdotool), eyes (the root window's pixels) and clipboard (xclip).
// Every wait is bounded, and everything started here is stopped by its process id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/x_server.h"

typedef struct _XDisplay Display;

namespace e2e {

struct Point {
  int x = 0, y = 0;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// 0x00RRGGBB
using Rgb = std::uint32_t;

// Who manages the windows: nobody, openbox on the X server, or weston, sway or KWin, Wayland
// compositors nested in Xvfb, with the programs on their Xwayland as in a Wayland session.
// KWin runs at a scale of 1 (Kwin) or 2 (Kwin2x); at 2, X programs draw at the screen's own
// pixels ("apps scale themselves"): the screen is twice the size given, and `screen` is in
// the desktop's units.
enum class Session { Bare, Openbox, Weston, Sway, Kwin, Kwin2x };

class Desktop {
 public:
  // `screen` is Xvfb's screen setting; `depth` the platform's screen depth (8 or 24).
  Desktop(bool window_manager, int depth = 8, const std::string& screen = "1024x768x24");
  // Under a compositor the programs, window searches and Sh() use Xwayland's display, while
  // the user's pointer and keys and the pixels seen are those of the compositor's window on
  // Xvfb, whose origin is the compositor's. Sh() can reach the compositor's Wayland display.
  Desktop(Session session, int depth = 8, const std::string& screen = "1024x768x24");
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool ServerUp() const { return display_ != nullptr; }  // Xvfb (and Xwayland) started
  bool WindowManagerUp() const { return wm_up_ || !want_wm_; }
  const std::string& Name() const { return name_; }               // the programs' display
  const std::string& ScreenName() const { return screen_name_; }  // the user's screen
  const std::string& Dir() const { return dir_; }  // the temporary folder of this test
  std::string DriveC() const { return dir_ + "/c"; }
  // Under a compositor: the private runtime folder and the compositor's socket there; and
  // why it did not start, from its log.
  const std::string& RuntimeDir() const { return runtime_dir_; }
  const std::string& WaylandName() const { return wayland_; }
  const std::string& Failure() const { return failure_; }

  // Starts a program with the desktop's environment (its log goes to Dir()/<n>.log);
  // it starts in DriveC(). Returns its process id, or -1.
  pid_t Start(const std::string& exe, const std::vector<std::string>& args = {},
              const std::vector<std::string>& env = {});
  // True with the exit code once the process ended within the time.
  bool WaitExit(pid_t pid, int& code, int timeout_ms = 5000);
  bool Running(pid_t pid);

  // The first visible top-level window whose title matches the (extended) regular
  // expression, within the time; 0 when none appears.
  unsigned long WaitWindow(const std::string& title_regex, int timeout_ms = 10000) const;
  // Every visible window with a matching title, now.
  std::vector<unsigned long> Windows(const std::string& title_regex) const;
  bool WaitWindowGone(const std::string& title_regex, int timeout_ms = 5000) const;
  // The window's outer rectangle on the root.
  Rect Geometry(unsigned long window) const;

  // Shell commands with DISPLAY set: exit status, or standard output.
  int Sh(const std::string& command) const;
  std::string Out(const std::string& command) const;

  // The user: pointer and keys through the XTEST extension, as a real keyboard and mouse.
  void Click(Point p, int button = 1) const;
  void Drag(const std::vector<Point>& path, int button = 1) const;
  void Keys(const std::string& keys) const;  // xdotool key names, e.g. "alt+f a"
  void Type(const std::string& text) const;
  // The desktop's close button: WM_DELETE_WINDOW, as a window manager sends it.
  void Close(unsigned long window) const;

  // What the screen shows.
  Rgb Pixel(Point p) const;
  // `height` pixels down from `top`, read in one request: the screen at one moment, where
  // pixels read one by one may straddle a repaint. Empty when it cannot be read.
  std::vector<Rgb> Column(Point top, int height) const;
  // Waits until the pixel shows `want` (the program may still be repainting).
  bool WaitPixel(Point p, Rgb want, int timeout_ms = 3000) const;
  // Saves the screen as a PNG in the shots folder of the build; returns its path.
  std::string Screenshot(const std::string& name) const;

  // A program of this desktop that owns the clipboard with the file's contents as the
  // given target (xclip in the foreground, stopped with the desktop).
  bool OfferClipboard(const std::string& file, const std::string& target);

 private:
  void MakeRuntimeDir();
  bool ConnectXwayland(const std::function<bool()>& named, std::chrono::milliseconds timeout,
                       const std::string& program);
  void StartWeston(const std::string& screen);
  void StartSway();
  void StartKwin(int width, int height, int scale);
  bool Wayland() const { return session_ != Session::Bare && session_ != Session::Openbox; }
  // Shell commands with the display of the user's screen (the one weston draws on).
  int OnScreen(const std::string& command) const;
  std::string ScreenEnv() const;

  bool want_wm_, wm_up_ = false;
  Session session_ = Session::Bare;
  std::string screen_name_, runtime_dir_, wayland_, failure_;
  int depth_;
  std::string name_, dir_;
  std::unique_ptr<harness::XServer> server_;  // Xvfb, the screen the user looks at
  pid_t compositor_ = -1;                     // weston, sway or KWin
  Display* display_ = nullptr;  // the programs' display: Xvfb's, or Xwayland's under weston
  std::vector<pid_t> children_;
  int logs_ = 0;
};

// Pixels of a picture file read by Pillow: its size and the RGBA values (0xAARRGGBB) at the
// points; false when Pillow cannot read it.
bool PictureFile(const std::string& path, int& width, int& height, const std::vector<Point>& at,
                 std::vector<std::uint32_t>& rgba);

std::string Hex(Rgb value);

}  // namespace e2e
