// The X11 host: every top-level window of the platform is an undecorated desktop window
// showing its surface through the system palette, scaled by a whole number on
// high-density screens; input, cursors, pointer confinement, the shared system palette,
// other programs' windows and the desktop clipboard go through the X server.
#pragma once

#include <memory>
#include <string>

#include "platform/host/host.h"

namespace platform::host {

// Opens the display named by DISPLAY. nullptr and a one-line reason when it cannot.
std::unique_ptr<Host> CreateX11Host(std::string& error);

namespace x11 {

struct State;  // everything that touches Xlib lives behind this

class X11Host final : public Host {
 public:
  // `display_name` null means DISPLAY. Fails (nullptr and a reason) when no display opens
  // or its visual is not true-colour at 15 bits or more.
  static std::unique_ptr<X11Host> Open(const char* display_name, std::string& error);
  ~X11Host() override;
  X11Host(const X11Host&) = delete;
  X11Host& operator=(const X11Host&) = delete;

  ScreenInfo Screen() const override;
  HostWindowId CreateWindow(const WindowDesc& desc) override;
  void DestroyWindow(HostWindowId window) override;
  void ShowWindow(HostWindowId window, bool visible) override;
  void SetWindowFrame(HostWindowId window, const PixelRect& frame) override;
  void SetWindowTitle(HostWindowId window, const std::string& title) override;
  void RaiseWindow(HostWindowId window) override;
  void SetMinimized(HostWindowId window, bool minimized) override;
  bool SetMaximized(HostWindowId window, bool maximized) override;
  void SetAcceptsFiles(HostWindowId window, bool accepts) override;
  bool WindowFrame(HostWindowId window, PixelRect& frame) override;
  void SetWindowIcon(HostWindowId window, int width, int height,
                     const std::vector<std::uint32_t>& rgb,
                     const std::vector<std::uint8_t>& opaque) override;
  void Present(HostWindowId window, const Surface& surface, const PixelRect& changed) override;
  void SetSurfaceOrigin(HostWindowId window, int x, int y) override;
  void SetSystemPalette(const SystemPalette& palette) override;
  bool WaitEvent(Event& event, int timeout_ms) override;
  std::uint32_t NowMs() override;
  void SetCursor(const CursorImage* cursor) override;
  void WarpPointer(int x, int y) override;
  void ConfinePointer(HostWindowId window, const PixelRect* area) override;
  void CapturePointer(HostWindowId window, bool capture) override;
  void PointerPosition(int& x, int& y) override;
  bool ReadScreen(const PixelRect& area, Surface& out) override;
  bool ScreenReadIsPartial() override;
  void Beep() override;
  void SessionEndAnswered(bool may_end) override;
  bool BeginMoveResize(HostWindowId window, int hit_code, int x, int y) override;
  ForeignWindowId FindForeignWindow(const std::string& class_name,
                                    const std::string& title) override;
  bool RaiseForeignWindow(ForeignWindowId window) override;
  bool PostForeignMessage(ForeignWindowId window, std::uint32_t message, std::uint32_t wparam,
                          std::int32_t lparam) override;
  bool HandFilesToForeignWindow(ForeignWindowId window,
                                const std::vector<std::string>& files) override;
  std::optional<bool> ProgramHasFocus() override;
  std::uint32_t ProgramTag() override;
  void LockSharedPalette() override;
  void UnlockSharedPalette() override;
  bool ReadSharedPalette(SharedPalette& palette) override;
  void WriteSharedPalette(const SharedPalette& palette, bool announce) override;
  bool OfferClipboard(ClipboardOffer offer) override;
  void WithdrawClipboard() override;
  void HandOverClipboard() override;
  std::vector<std::uint32_t> ForeignClipboardFormats() override;
  bool ReadForeignClipboard(std::uint32_t format, std::vector<std::uint8_t>& data) override;

  // --- For tests and diagnostics ---
  unsigned long NativeWindow(HostWindowId window) const;  // the X window id, 0 if none
  bool UsesSharedMemory() const;
  bool WindowManagerRunning();
  // How long a clipboard owner may take to answer (default 2000 ms).
  void SetClipboardTimeout(int ms);

 private:
  explicit X11Host(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace x11
}  // namespace platform::host
