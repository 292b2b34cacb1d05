// A private X server (Xvfb) for one test, optionally with a window manager (openbox), and
// a connection of the test's own for looking at what the host did.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host.h"

typedef struct _XDisplay Display;

namespace x11test {

class XServer {
 public:
  // Starts Xvfb on a free display number. `extra` are more Xvfb arguments
  // (e.g. {"-extension", "MIT-SHM"} for a server without shared memory).
  explicit XServer(std::vector<std::string> extra = {}, const std::string& screen = "1024x768x24");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Ok() const { return display_ != nullptr; }
  const std::string& Name() const { return name_; }
  Display* display() const { return display_; }  // the test's own connection

  bool StartWindowManager();  // openbox; true once it has announced itself
  void KillWindowManager();   // abruptly, as a crash would
  void Kill();                // the whole server goes away

  // Runs a shell command with DISPLAY set to this server; its exit status, or its output.
  int Run(const std::string& command) const;
  std::string Output(const std::string& command) const;

  // 0x00RRGGBB of a root-window pixel as the screen shows it.
  std::uint32_t Pixel(int x, int y) const;
  std::uint32_t RawPixel(int x, int y) const;  // the pixel value in the screen's own layout
  // Another program's window over part of the screen (override-redirect, black), and away.
  unsigned long Cover(int x, int y, int width, int height) const;
  void Uncover(unsigned long window) const;
  unsigned long FocusWindow() const;
  // The desktop's resource settings (as xrdb leaves them on the root window).
  void SetResources(const std::string& resources) const;
  // Takes the CLIPBOARD selection with a window of the test's connection, whose requests
  // nobody will ever answer.
  void TakeClipboardAndHang() const;
  void EmptyClipboard() const;  // the owner is told, as when another program takes it
  // Puts a keysym (by name) on a spare key, as a keyboard layout with that key would.
  bool MapSpareKey(int keycode, const char* keysym) const;  // the window holding the keyboard focus
  // The pointer's current cursor as the server shows it (ARGB pixels).
  bool CursorShown(int& width, int& height, int& hot_x, int& hot_y,
                   std::vector<std::uint32_t>& argb) const;
  // Position and size of a top-level window on the root, in host pixels.
  bool Geometry(unsigned long window, int& x, int& y, int& width, int& height) const;
  // A window property as bytes (items of format 32 as longs); type name in `type`.
  bool Property(unsigned long window, const char* name, std::vector<unsigned char>& data,
                std::string* type = nullptr) const;
  void SendProtocol(unsigned long window, const char* protocol) const;  // as a desktop does
  unsigned long InternAtom(const char* name) const;

 private:
  pid_t server_ = -1, wm_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// Pumps the host's events until one matches or the time is up (nothing waits forever).
bool WaitFor(platform::host::Host& host, platform::host::EventType type, platform::host::Event& out,
             int timeout_ms = 3000);
// Everything the host reports within a short while.
std::vector<platform::host::Event> Drain(platform::host::Host& host, int quiet_ms = 150);

}  // namespace x11test
