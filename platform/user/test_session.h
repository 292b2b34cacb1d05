// Running program code on the headless host without main(): a test makes a session,
// creates windows or calls a program's routines, scripts input on the host, and pumps the
// queue. Ending the session destroys every window and clears the window manager's state,
// so tests do not see each other's windows, classes, timers or clipboard.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/host/headless/headless_host.h"
#include "platform/user.h"

namespace platform::user {

class TestSession {
 public:
  explicit TestSession(host::ScreenInfo screen = DefaultScreen());
  // A session on a host of the test's own making (a headless host with more abilities).
  explicit TestSession(std::unique_ptr<host::HeadlessHost> host);
  ~TestSession();
  TestSession(const TestSession&) = delete;
  TestSession& operator=(const TestSession&) = delete;

  static host::ScreenInfo DefaultScreen();

  host::HeadlessHost& Host() { return *host_; }
  HINSTANCE Instance() const { return instance_; }

  // Retrieves and dispatches (with TranslateMessage) every message that is ready, without
  // letting virtual time pass. Stops at WM_QUIT, which it records. Returns how many messages
  // were dispatched; `limit` guards against a window that never stops asking to be painted.
  int Pump(int limit = 100000);
  // Lets `ms` of virtual time pass in steps no longer than the next timer's due time,
  // pumping after each, so every timer fires as often as it would in real time.
  void Advance(std::uint32_t ms);
  // Whether WM_QUIT was seen by Pump, and its code.
  bool QuitSeen() const { return quit_seen_; }
  int QuitCode() const { return quit_code_; }

  // The host window of a top-level window (for saving pictures of it).
  host::HostWindowId HostWindowOf(HWND hwnd) const;

 private:
  host::HeadlessHost* host_ = nullptr;
  HINSTANCE instance_ = 0;
  bool quit_seen_ = false;
  int quit_code_ = 0;
};

// The instance handle the program entry gives WinMain.
HINSTANCE ProgramInstance();
// Clears every window, the program's classes, timers, messages and the clipboard (the
// session's end). The system's control classes stay registered.
void ResetWindowManager();
// Lets the headless host know when the window manager has messages of its own queued, so
// that a scripted step that only posts messages does not count as the input running out.
void LetHeadlessHostSeePendingWork(host::HeadlessHost& host);

}  // namespace platform::user
