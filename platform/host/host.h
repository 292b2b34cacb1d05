// The one small interface between the platform and a host: the headless host (an
// in-memory screen with scripted input, used by every behaviour test) and the X11 host
// (real desktop windows). The platform's window manager calls these; nothing above the
// platform sees them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/surface.h"

namespace platform::host {

using HostWindowId = std::uint32_t;  // 0 is "none"

struct PaletteColor {
  std::uint8_t red = 0, green = 0, blue = 0;
};
using SystemPalette = std::array<PaletteColor, 256>;

// The system palette as all running programs of this platform share it: its colours and who
// holds each entry (0 nobody, a static or free entry; otherwise the tag of the program whose
// palette holds it), so that a program can tell an entry another took back from one that is
// free even when the colour did not change.
using PaletteHolders = std::array<std::uint32_t, 256>;
struct SharedPalette {
  SystemPalette colors{};
  PaletteHolders holders{};
};

struct ScreenInfo {
  int width = 1024;
  int height = 768;
  PixelFormat format = PixelFormat::Indexed8;  // Indexed8 or Rgb32
  int dots_per_inch = 96;
  int scale = 1;  // each platform pixel is shown as scale x scale host pixels
};

// What a top-level window is to the desktop, which may place and decorate each kind its way.
enum class WindowRole : std::uint8_t {
  Normal,   // a program's main window
  Dialog,   // a dialog or message box
  Utility,  // an owned tool window, such as a floating palette
};

// What the platform asks for when it makes a top-level window.
struct WindowDesc {
  PixelRect frame;  // screen coordinates of the whole window
  std::string title;
  HostWindowId transient_for = 0;  // owner of an owned pop-up or a dialog
  bool popup = false;              // no taskbar entry of its own
  bool menu = false;               // a menu's pop-up: above the others, never given the keyboard
  std::string class_name;          // the platform's window class, shown to other programs
  WindowRole role = WindowRole::Normal;
  // Made at the platform's default position: the desktop may place the window where it
  // likes until the program moves it.
  bool default_position = false;
  // The smallest frame the window may be sized to (0: no limit); a window without a sizing
  // border keeps its size.
  int min_width = 0, min_height = 0;
  bool resizable = true;
};

// A top-level window of another running program of this platform (0 is "none").
using ForeignWindowId = std::uint32_t;

// What the platform puts on the desktop's clipboard: the formats it holds (the platform's
// clipboard format numbers, CF_TEXT 1, CF_DIB 8, ...) and a function that renders one of
// them on request (delayed rendering): the bytes of a CF_DIB are a packed DIB, those of
// CF_TEXT 8-bit text. `lost` is called when another program takes the clipboard.
struct ClipboardOffer {
  std::vector<std::uint32_t> formats;
  std::function<bool(std::uint32_t format, std::vector<std::uint8_t>& data)> render;
  std::function<void()> lost;
};

enum class EventType : std::uint8_t {
  None,
  MouseMove,
  ButtonDown,
  ButtonUp,
  KeyDown,
  KeyUp,
  Char,          // a translated character (the host knows the keyboard layout); a Char
                 // right after a KeyDown without a character of its own is that press's
                 // character (TranslateMessage makes it the press's WM_CHAR), any other
                 // Char is text of its own
  CloseRequest,  // the desktop asks the window to close
  SessionEnd,    // the desktop asks whether the session may end (the programs may refuse)
  Terminate,     // the program is told to end (SIGTERM, SIGHUP): the session ends for it now,
                 // without refusal; signal_number says which signal
  FocusIn,
  FocusOut,
  Moved,              // the desktop moved or resized the window (frame holds the new rectangle)
  Expose,             // host-side damage the platform must repaint (rect, window coordinates)
  PaletteIsChanging,  // another program is about to change the colours of the shared palette
  PaletteChanged,     // another program changed the shared system palette
  DisplayLost,        // the display went away: the program should end
  Maximized,          // the desktop maximised the window (its new frame comes as Moved)
  Unmaximized,        // the desktop took the window out of its maximised state
  FilesDropped,       // files were dropped on the window (files, at x, y on the screen)
  ForeignMessage,     // another program of this platform posted a message to the window
  Minimized,          // the desktop minimised the window itself (its minimise, a taskbar)
  Restored,           // the desktop showed a window it had minimised again
};

enum class MouseButton : std::uint8_t { None, Left, Middle, Right };

struct Event {
  EventType type = EventType::None;
  HostWindowId window = 0;
  int x = 0, y = 0;  // pointer position in screen coordinates
  MouseButton button = MouseButton::None;
  std::uint16_t virtual_key = 0;  // platform virtual-key code
  std::uint8_t character = 0;     // for Char, 8-bit text; for KeyDown, the press's own
  bool repeat = false;            // auto-repeated key
  bool shift = false, control = false, alt = false;
  std::uint32_t time_ms = 0;       // host time stamp, for double clicks
  PixelRect rect;                  // Moved: new frame; Expose: damaged area
  std::vector<std::string> files;  // FilesDropped: host paths, in the order given
  std::uint32_t message = 0;       // ForeignMessage: the message and its parameters
  std::uint32_t wparam = 0;
  std::int32_t lparam = 0;
  int signal_number = 0;  // Terminate: the signal that ends the program
};

// A monochrome cursor image with its hot spot (AND and XOR masks, one byte a pixel, 0 or 1).
struct CursorImage {
  int width = 32, height = 32;
  int hot_x = 0, hot_y = 0;
  std::vector<std::uint8_t> and_mask, xor_mask;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual ScreenInfo Screen() const = 0;

  virtual HostWindowId CreateWindow(const WindowDesc& desc) = 0;
  virtual void DestroyWindow(HostWindowId window) = 0;
  virtual void ShowWindow(HostWindowId window, bool visible) = 0;
  virtual void SetWindowFrame(HostWindowId window, const PixelRect& frame) = 0;
  virtual void SetWindowTitle(HostWindowId window, const std::string& title) = 0;
  virtual void RaiseWindow(HostWindowId window) = 0;
  virtual void SetMinimized(HostWindowId /*window*/, bool /*minimized*/) {}
  // Asks the desktop to maximise the window or to take it out of that state. True when the
  // desktop does it (the new frame then comes as a Moved event); false when the platform
  // must place the window itself.
  virtual bool SetMaximized(HostWindowId /*window*/, bool /*maximized*/) { return false; }
  // Where the window is, as the host last knew it (the desktop may have placed it); false
  // when the host keeps no frame of its own.
  virtual bool WindowFrame(HostWindowId /*window*/, PixelRect& /*frame*/) { return false; }
  // Whether files dragged from other programs may be dropped on the window.
  virtual void SetAcceptsFiles(HostWindowId /*window*/, bool /*accepts*/) {}
  // The window's icon for the taskbar, as 32-bit 0x00RRGGBB pixels with a 0/1 mask.
  virtual void SetWindowIcon(HostWindowId /*window*/, int /*width*/, int /*height*/,
                             const std::vector<std::uint32_t>& /*rgb*/,
                             const std::vector<std::uint8_t>& /*opaque*/) {}

  // Shows the changed part (surface coordinates) of a window's surface.
  virtual void Present(HostWindowId window, const Surface& surface, const PixelRect& changed) = 0;
  // Where the window's surface begins within the window: a window larger than the screen
  // has a surface for its part on the screen only. Told before the surface is presented.
  virtual void SetSurfaceOrigin(HostWindowId /*window*/, int /*x*/, int /*y*/) {}

  // The system palette through which Indexed8 surfaces are shown (this program's view of
  // the shared one).
  virtual void SetSystemPalette(const SystemPalette& palette) = 0;

  // Waits for the next event up to timeout_ms (-1: forever, 0: poll). False on time-out.
  virtual bool WaitEvent(Event& event, int timeout_ms) = 0;
  // Milliseconds since an arbitrary start, for timers and double clicks.
  virtual std::uint32_t NowMs() = 0;

  virtual void SetCursor(const CursorImage* /*cursor*/) {}  // nullptr: the arrow
  virtual void WarpPointer(int /*x*/, int /*y*/) {}
  virtual void ConfinePointer(HostWindowId /*window*/, const PixelRect* /*area*/) {}
  virtual void CapturePointer(HostWindowId /*window*/, bool /*capture*/) {}
  virtual void PointerPosition(int& x, int& y) { x = y = 0; }

  // Reads a block of the whole screen (the desktop as the user sees it) in the screen's
  // format. False when the host cannot read the screen.
  virtual bool ReadScreen(const PixelRect& /*area*/, Surface& /*out*/) { return false; }
  // True when what ReadScreen gives holds only this platform's windows, the rest black (a
  // Wayland session whose compositor offers no picture of its screen).
  virtual bool ScreenReadIsPartial() { return false; }

  // Sounds the desktop's bell (the platform's warning beep).
  virtual void Beep() {}

  // The windows' answer to a SessionEnd event (true: the session may end), for a desktop
  // that waits for it.
  virtual void SessionEndAnswered(bool /*may_end*/) {}

  // Lets the desktop move or size a window interactively, starting at the pointer position
  // (screen coordinates); hit_code is the platform's hit-test code of the part that was
  // grabbed (caption, a border or a corner). The host reports the new frame with Moved
  // events. False when the platform must run its own drag loop.
  virtual bool BeginMoveResize(HostWindowId /*window*/, int /*hit_code*/, int /*x*/, int /*y*/) {
    return false;
  }

  // Finds a top-level window of another running program of this platform by its window
  // class and title (compared without regard to case; an empty string matches any).
  virtual ForeignWindowId FindForeignWindow(const std::string& /*class_name*/,
                                            const std::string& /*title*/) {
    return 0;
  }
  virtual bool RaiseForeignWindow(ForeignWindowId /*window*/) { return false; }
  // Posts a message to such a window: its program receives a ForeignMessage event for its
  // own window. False when the window is gone or belongs to no program of this platform.
  virtual bool PostForeignMessage(ForeignWindowId /*window*/, std::uint32_t /*message*/,
                                  std::uint32_t /*wparam*/, std::int32_t /*lparam*/) {
    return false;
  }
  // Hands files (absolute host paths) to such a window as if they had been dropped on it:
  // its program receives a FilesDropped event for its own window. Waits a bounded time
  // until that program has taken them; false when it did not, or the window is gone or
  // belongs to no program of this platform.
  virtual bool HandFilesToForeignWindow(ForeignWindowId /*window*/,
                                        const std::vector<std::string>& /*files*/) {
    return false;
  }
  // The system palette shared by all running programs of this platform. A program changes
  // it by locking it, reading it, changing its own entries and writing it back, so that two
  // programs realizing at once do not undo each other. The others then hear of it with a
  // PaletteIsChanging event (when colours change; their screen still shows the old ones)
  // and then a PaletteChanged event (from when they take it, the new colours show); a write
  // that is not announced (an animation of the writer's own entries) shows at once and
  // tells them nothing. ProgramTag names this program in the holders (0: nothing shared);
  // ReadSharedPalette is false when no palette is shared, and names as holder only
  // programs that are still running.
  virtual std::uint32_t ProgramTag() { return 0; }
  // Whether the desktop's keyboard focus is in one of this program's windows (nothing when
  // the host cannot tell). Only the program that has it realizes a palette in the
  // foreground, so two programs never both take the system palette while the focus moves.
  virtual std::optional<bool> ProgramHasFocus() { return std::nullopt; }
  virtual void LockSharedPalette() {}
  virtual void UnlockSharedPalette() {}
  virtual bool ReadSharedPalette(SharedPalette& /*palette*/) { return false; }
  virtual void WriteSharedPalette(const SharedPalette& /*palette*/, bool /*announce*/) {}

  // The desktop's clipboard. OfferClipboard makes this program its owner (false when the
  // host has no clipboard); WithdrawClipboard gives it up. While another program owns it,
  // ForeignClipboardFormats lists what it offers in the platform's format numbers, and
  // ReadForeignClipboard fetches one (false when the owner does not answer in time or sends
  // data that is not a valid image or text).
  virtual bool OfferClipboard(ClipboardOffer /*offer*/) { return false; }
  virtual void WithdrawClipboard() {}
  // The program is ending while it owns the desktop's clipboard: what it offers is rendered
  // now and handed to the desktop's clipboard manager, where one runs, so that it can still
  // be pasted afterwards. Returns once the manager has it (or gave up, or none runs).
  virtual void HandOverClipboard() {}
  virtual std::vector<std::uint32_t> ForeignClipboardFormats() { return {}; }
  virtual bool ReadForeignClipboard(std::uint32_t /*format*/, std::vector<std::uint8_t>& /*data*/) {
    return false;
  }
};

// The host the platform runs on. Tests install a headless host; program start-up installs
// the X11 host when a display is there.
Host& CurrentHost();
bool HasHost();
void InstallHost(std::unique_ptr<Host> host);
std::unique_ptr<Host> ReleaseHost();

}  // namespace platform::host
