// The private X server of a host test, and what the tests ask of it beside the screen's
// pixels: other programs' windows, the clipboard's owner, the keyboard, window properties.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "tests/support/x_server.h"

namespace x11test {

class XServer : public harness::XServer {
 public:
  // The hosts these tests open are no clients of the session manager of the desktop the
  // tests may run in.
  explicit XServer(std::vector<std::string> extra = {}, const std::string& screen = "1024x768x24");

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
};

// Pumps the host's events until one matches or the time is up (nothing waits forever).
bool WaitFor(platform::host::Host& host, platform::host::EventType type, platform::host::Event& out,
             int timeout_ms = 3000);
// Everything the host reports within a short while.
std::vector<platform::host::Event> Drain(platform::host::Host& host, int quiet_ms = 150);

}  // namespace x11test
