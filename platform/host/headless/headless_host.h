// The headless host: an in-memory screen with a queue of scripted input and a virtual
// clock. Every behaviour test runs on it; it composes the top-level windows in z-order onto
// its screen and saves the screen or one window as a PNG or BMP picture.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace platform::host {

// Screen size and depth from the environment: GLINTMARK_OMBREL_SCREEN="1024x768" and
// GLINTMARK_OMBREL_SCREEN_DEPTH=8|24 (default 1024x768 at 8 bits).
ScreenInfo ScreenInfoFromEnvironment();

// Tests may derive from it to add what a desktop has and the in-memory screen has not
// (a shared clipboard, other programs' windows).
class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(const ScreenInfo& info);

  // --- Host ---
  ScreenInfo Screen() const override { return info_; }
  HostWindowId CreateWindow(const WindowDesc& desc) override;
  void DestroyWindow(HostWindowId window) override;
  void ShowWindow(HostWindowId window, bool visible) override;
  void SetWindowFrame(HostWindowId window, const PixelRect& frame) override;
  void SetWindowTitle(HostWindowId window, const std::string& title) override;
  void RaiseWindow(HostWindowId window) override;
  void SetMinimized(HostWindowId window, bool minimized) override;
  void Present(HostWindowId window, const Surface& surface, const PixelRect& changed) override;
  void SetSurfaceOrigin(HostWindowId window, int x, int y) override;
  void SetSystemPalette(const SystemPalette& palette) override { palette_ = palette; }
  bool WaitEvent(Event& event, int timeout_ms) override;
  std::uint32_t NowMs() override { return clock_ms_; }
  void SetCursor(const CursorImage* cursor) override;
  void WarpPointer(int x, int y) override;
  void ConfinePointer(HostWindowId window, const PixelRect* area) override;
  void CapturePointer(HostWindowId window, bool capture) override;
  void PointerPosition(int& x, int& y) override;
  bool ReadScreen(const PixelRect& area, Surface& out) override;
  void Beep() override { ++beeps_; }
  bool ScreenReadIsPartial() override { return screen_read_partial_; }

  // --- Scripted input (screen coordinates). Each event is stamped with the clock. ---
  void MoveMouse(int x, int y);
  void PressButton(MouseButton button);
  void ReleaseButton(MouseButton button);
  void Click(int x, int y, MouseButton button = MouseButton::Left);
  void KeyDown(std::uint16_t virtual_key, bool repeat = false);
  void KeyUp(std::uint16_t virtual_key);
  void Key(std::uint16_t virtual_key);  // down then up
  void TypeChar(std::uint8_t character);
  void RequestClose(HostWindowId window);
  void EndSession();
  void Terminate(int signal_number);  // as the X11 host reports SIGTERM or SIGHUP
  void Inject(const Event& event);    // any event, as given (time stamped when 0)

  // --- Virtual clock: time passes only when a test says so, or when the platform waits
  // with a time-out on an empty queue (the wait then takes no real time). ---
  void AdvanceClock(std::uint32_t ms) { clock_ms_ += ms; }
  // Whenever the platform waits on an empty queue (with or without a time-out), this is
  // called before any virtual time passes. If it queues no event and leaves the platform
  // no work of its own (see SetPendingWorkQuery), a wait with a time-out lets the time
  // pass, and a wait without one gets DisplayLost, since no input will ever come.
  void SetIdleHandler(std::function<void()> handler) { idle_ = std::move(handler); }
  // Asks the platform whether it has messages queued of its own (a scripted step may only
  // post messages): the wait then returns at once, without an event.
  void SetPendingWorkQuery(std::function<bool()> query) { pending_work_ = std::move(query); }

  // --- Looking at the result ---
  // All visible top-level windows in z-order over the desktop, in the screen's format.
  const Surface& Compose();
  // The screen (or one window's own surface) converted to 0x00RRGGBB.
  std::vector<std::uint32_t> ComposeRgb(int& width, int& height);
  bool WindowRgb(HostWindowId window, std::vector<std::uint32_t>& rgb, int& width, int& height);
  // Writes a picture; the format follows the extension (.png or .bmp). False on failure.
  bool SaveScreen(const std::string& path);
  bool SaveWindow(HostWindowId window, const std::string& path);

  // --- State for tests ---
  struct WindowRecord {
    PixelRect frame;
    std::string title;
    HostWindowId transient_for = 0;
    bool popup = false;
    bool visible = false;
    bool minimized = false;
    Surface surface;                   // the last presented contents
    int surface_x = 0, surface_y = 0;  // where they begin within the window
  };
  const WindowRecord* Window(HostWindowId window) const;
  std::vector<HostWindowId> ZOrder() const { return z_order_; }  // bottom first
  std::size_t PendingEvents() const { return events_.size(); }
  const CursorImage* CurrentCursor() const { return has_cursor_ ? &cursor_ : nullptr; }
  int Beeps() const { return beeps_; }
  // Plays a desktop whose screen shows only this platform's windows when read.
  void SetScreenReadPartial(bool partial) { screen_read_partial_ = partial; }
  const SystemPalette& Palette() const { return palette_; }
  bool PointerConfined(PixelRect& area) const;
  // The colour of the desktop behind the windows (a palette index on an 8-bit screen).
  void SetDesktopPixel(std::uint32_t pixel) {
    desktop_pixel_ = pixel;
    desktop_pixel_set_ = true;
  }

 private:
  Event Stamp(Event e) const;
  HostWindowId WindowAt(int x, int y) const;
  std::uint32_t ToRgb(std::uint32_t pixel) const;

  ScreenInfo info_;
  Surface screen_;
  SystemPalette palette_{};
  std::map<HostWindowId, WindowRecord> windows_;
  std::vector<HostWindowId> z_order_;
  HostWindowId next_id_ = 1;
  std::deque<Event> events_;
  std::function<void()> idle_;
  std::function<bool()> pending_work_;
  std::uint32_t clock_ms_ = 1000;
  int pointer_x_ = 0, pointer_y_ = 0;
  bool confined_ = false;
  PixelRect confine_area_;
  HostWindowId captured_ = 0;
  bool buttons_[4] = {false, false, false, false};
  bool shift_ = false, control_ = false, alt_ = false;
  bool has_cursor_ = false;
  CursorImage cursor_;
  int beeps_ = 0;
  bool screen_read_partial_ = false;
  std::uint32_t desktop_pixel_ = 0;
  bool desktop_pixel_set_ = false;
};

std::unique_ptr<HeadlessHost> CreateHeadlessHost(const ScreenInfo& info);

}  // namespace platform::host
