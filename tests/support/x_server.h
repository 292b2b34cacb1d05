// A private X server (Xvfb on a free display number) for one test or benchmark, optionally
// with a window manager (openbox), and a connection of our own for looking at the screen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace harness {

class XServer {
 public:
  // `extra` are more Xvfb arguments (e.g. {"-extension", "MIT-SHM"} for a server without
  // shared memory); `screen` is Xvfb's screen setting.
  explicit XServer(const std::vector<std::string>& extra = {},
                   const std::string& screen = "1024x768x24");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Ok() const { return display_ != nullptr; }
  const std::string& Name() const { return name_; }
  Display* display() const { return display_; }

  bool StartWindowManager();  // openbox; true once it has announced itself
  void KillWindowManager();   // abruptly, as a crash would
  void Kill();                // the whole server goes away at once

  // A shell command line with DISPLAY set to this server: its exit status, or its output.
  int Run(const std::string& command) const;
  std::string Output(const std::string& command) const;

  // 0x00RRGGBB of a root-window pixel as the screen shows it; 0xFFFFFFFF when unreadable.
  std::uint32_t Pixel(int x, int y) const;
  std::uint32_t RawPixel(int x, int y) const;  // the pixel value in the screen's own layout

 private:
  pid_t server_ = -1, wm_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// Waits until a window manager has announced itself on the display (its check window on the
// root), then lets it settle; false when none did within the time.
bool WaitWindowManager(Display* display, std::chrono::milliseconds timeout);

}  // namespace harness
