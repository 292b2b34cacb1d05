// The X11 host's state, shared by its source files. Only these files include Xlib.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/x11/frame_requests.h"
#include "platform/host/x11/pixel_convert.h"
#include "platform/host/x11/portal_screenshot.h"
#include "platform/host/x11/present_tiles.h"
#include "platform/host/x11/x11_host.h"

namespace platform::host::x11 {

// Xlib defines None, FocusIn, FocusOut and Expose as macros; the event kinds are named
// here, before its headers come in.
namespace kind {
constexpr EventType kNone = EventType::None;
constexpr EventType kFocusIn = EventType::FocusIn;
constexpr EventType kFocusOut = EventType::FocusOut;
constexpr EventType kExpose = EventType::Expose;
constexpr MouseButton kNoButton = MouseButton::None;
}  // namespace kind

}  // namespace platform::host::x11

// Every X header the host's files use comes in here, after the names above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>

namespace platform::host::x11 {

struct Atoms {
  Atom wm_protocols, wm_delete_window, wm_save_yourself, wm_state, net_wm_ping;
  Atom motif_wm_hints, utf8_string, net_wm_name, net_wm_icon, net_wm_pid;
  Atom net_wm_window_type, net_wm_window_type_normal, net_wm_window_type_dialog;
  Atom net_wm_state, net_wm_state_skip_taskbar, net_wm_moveresize, net_active_window;
  Atom net_supporting_wm_check, net_supported;
  Atom platform_class, platform_palette, platform_palette_notice, server_time;
  Atom platform_message;
  Atom clipboard, targets, timestamp, multiple, incr, text, compound_text;
  Atom image_png, image_bmp, image_x_bmp, image_x_ms_bmp, clipboard_property;
  // Window hints and dropped files (x11_windows.cpp, x11_dnd.cpp).
  Atom net_wm_window_type_utility, net_wm_state_maximized_vert, net_wm_state_maximized_horz;
  Atom xdnd_aware, xdnd_enter, xdnd_position, xdnd_status, xdnd_leave, xdnd_drop, xdnd_finished;
  Atom xdnd_selection, xdnd_type_list, xdnd_action_copy, text_uri_list, xdnd_property;
  Atom handed_files;  // files another program of ours hands over, and its message
};

// The host's copy of what a window shows, in the visual's format at host resolution:
// exposures of the parts it holds are repaired from it without waking the program.
struct HostImage {
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shared = false;
  int width = 0, height = 0;  // host pixels
};

struct WindowRecord {
  HostWindowId id = 0;
  Window xid = 0;
  PixelRect frame;  // platform pixels, screen coordinates
  HostWindowId owner = 0;
  FrameRequests requests;   // frames asked of the server, to know its late answers
  bool reparented = false;  // inside a window manager's frame
  bool visible = false;
  bool minimized = false;
  bool maximized = false;  // as last asked of or heard from the window manager
  bool wm_places = false;  // at the default position: the window manager places it
  bool resizable = true;
  int min_width = 0, min_height = 0;  // platform pixels; 0: no limit
  bool accepts_files = false;
  bool menu = false;  // override-redirect: the window manager neither frames nor focuses it
  Surface source;     // the last presented surface, platform pixels, where it is kept
  int surface_x = 0, surface_y = 0;  // where the surface begins in the window, platform pixels
  bool presented = false;
  PresentTiles tiles;  // which parts of the image are up to date and which may be shown
  HostImage image;
};

// A selection transfer to a requestor too large for one property (INCR).
struct OutgoingTransfer {
  Window requestor = 0;
  Atom property = 0, type = 0;
  std::vector<std::uint8_t> data;
  std::size_t sent = 0;
  std::uint32_t started_ms = 0;  // a requestor that stops reading is given up after a while
};

// A drag of another program's that is over one of our windows (XDND).
struct XdndDrag {
  Window source = 0;
  HostWindowId target = 0;
  bool offers_uri_list = false;
  int x = 0, y = 0;  // the pointer, host pixels on the root
  Time drop_time = 0;
  bool dropped = false;  // the data is asked for
};

// The host moving or sizing a window itself, when no window manager runs.
struct HostDrag {
  HostWindowId window = 0;
  int direction = 8;             // _NET_WM_MOVERESIZE numbering: 0..7 edges and corners, 8 move
  int start_x = 0, start_y = 0;  // pointer, platform pixels
  PixelRect start_frame;
};

struct State {
  Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 24;
  Colormap colormap = 0;
  VisualLayout layout;
  std::optional<PixelPacker> packer;
  int scale = 1;
  double dpi = 96;
  PixelFormat screen_format = PixelFormat::Indexed8;
  Atoms atoms{};
  bool shm_available = false;
  int shm_completion = 0;
  bool detectable_repeat = false;
  Window helper = 0;          // unmapped: clipboard owner, requests, server time
  Window confine_window = 0;  // InputOnly: the area the pointer is confined to

  std::map<HostWindowId, WindowRecord> windows;
  std::map<Window, HostWindowId> by_xid;
  HostWindowId next_id = 1;

  SystemPalette palette{};
  PaletteLookup lookup{};
  std::vector<unsigned char> known_shared;  // the shared palette property as last seen
  // Colours another program gave the shared palette, shown once the program takes the
  // PaletteChanged event (after it has answered the PaletteIsChanging one before it).
  SystemPalette shared_colors{};
  bool shared_colors_waiting = false;
  bool quiet_change = false;  // the next change of the shared palette is an animation
  int palette_lock_depth = 0;

  std::vector<Event> pending;  // translated, not yet returned
  std::size_t pending_head = 0;
  std::bitset<256> keys_down;
  std::array<std::uint16_t, 256> pressed_keys{};  // by keycode: the virtual key of its press
  std::uint32_t time_offset = 0;
  bool time_offset_set = false;
  Time last_time = 0;  // last server time seen, for selections and grabs
  Time last_session_end = 0;
  // The window last asked to take the keyboard, until its FocusIn comes (or a while has
  // passed): focus news for windows asked for before it is out of date by then.
  Window focus_asked = 0;
  std::chrono::steady_clock::time_point focus_asked_until{};
  // The window whose FocusIn was read last, until its FocusOut is. The server may have given
  // a window the keyboard while the news of it, and of the windows that had it on the way,
  // is still to be read.
  Window focus_read = 0;
  void AskedFocus(Window xid);
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

  // Pointer.
  HostWindowId captured = 0;
  HostWindowId confined_to = 0;
  bool confined = false;
  Cursor arrow = 0;
  Cursor current_cursor = 0;
  std::map<std::string, Cursor> cursors;  // by image, so busy cursors switch without cost
  std::optional<HostDrag> drag;
  // The window whose move or resize was handed to the manager, until the button that began
  // it comes up or goes down again. A release that reaches us came before the manager took
  // the pointer, and its move must be called off, or it would follow the pointer unpressed.
  Window manager_move = 0;
  void CancelManagerMove();

  // Screen pictures from the desktop portal (Wayland sessions): one picture serves every
  // read while the pointer stays captured, so a drag that reads the screen at each move asks
  // the compositor once; a portal that is missing is not asked again.
  ScreenPicture portal_picture;
  HostWindowId portal_picture_capture = 0;
  bool portal_missing = false;
  std::optional<bool> portal_answers;  // whether the portal answered when asked if it is there

  // Clipboard.
  std::optional<ClipboardOffer> offer;
  std::map<std::uint32_t, std::vector<std::uint8_t>> rendered;
  Time owned_since = 0;
  std::vector<OutgoingTransfer> transfers;
  int clipboard_timeout_ms = 2000;

  bool lost = false;  // the display went away

  // x11_session.cpp: the desktop's session manager (XSMP), when SESSION_MANAGER names one.
  void* session_manager = nullptr;  // its connection
  bool session_answer_due = false;  // it let us ask the user: it waits for the windows' answer
  void OpenSessionManager();
  void CloseSessionManager();
  int SessionManagerFd() const;  // -1: none
  void ProcessSessionManager();  // its messages, when its connection has some

  ~State();

  WindowRecord* Find(HostWindowId id) {
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : &it->second;
  }
  WindowRecord* FindX(Window xid) {
    auto it = by_xid.find(xid);
    return it == by_xid.end() ? nullptr : Find(it->second);
  }
  void Queue(const Event& e) { pending.push_back(e); }
  std::uint32_t Now() const {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count()) +
           1000;
  }
  std::uint32_t EventTime(Time t);

  // Host pixels <-> platform pixels.
  int ToPlatform(int v) const { return v >= 0 ? v / scale : -((-v + scale - 1) / scale); }

  // x11_present.cpp
  void FreeImage(HostImage& img);
  bool EnsureImage(WindowRecord& w, int width, int height);
  void PutImage(WindowRecord& w, int x, int y, int width, int height);  // host pixels
  void RedrawIndexed();                                                 // after a palette change

  // x11_events.cpp
  void Translate(XEvent& ev);
  bool WindowManagerRunning();
  bool WindowManagerSupports(Atom feature);
  long WindowState(const WindowRecord& w);  // WM_STATE: IconicState, NormalState, ...
  void DesktopMinimized(WindowRecord& w);   // the window manager iconified the window
  void DesktopRestored(WindowRecord& w);    // and showed it again

  // x11_clipboard.cpp
  void HandleSelectionRequest(const XSelectionRequestEvent& req);
  void HandleSelectionClear(const XSelectionClearEvent& ev);
  void ContinueTransfers(const XPropertyEvent& ev);

  // x11_screen.cpp
  void AdoptPalette(const SystemPalette& p);
  bool ReadPaletteProperty(SharedPalette& p, std::vector<unsigned char>* raw = nullptr);
  void ReleaseSharedPalette();             // at the end: this program holds no entry any more
  void OnSharedPaletteChanged(Time time);  // another program rewrote the shared palette
  void OnPaletteNotice(Time time);         // another program is about to change the colours
  void ShowSharedColors();                 // the other program's colours, once taken
  // x11_foreign.cpp
  void OnRootFocus();                                    // the focus came to the root window
  void OnForeignMessage(const XClientMessageEvent& ev);  // another program posted a message
  // x11_pointer.cpp
  void ApplyGrab();
  // The primary button is down now, as the server knows it (not as the events told so far).
  bool PrimaryButtonHeld();
  // x11_windows.cpp
  void MoveWindowTo(WindowRecord& w, const PixelRect& frame);
  void SetNormalHints(const WindowRecord& w);
  // Waits (a bounded time) until the window manager has mapped a window it places, and
  // takes the position it gave.
  void AwaitPlacement(WindowRecord& w);
  // Without a window manager: moves the frame past other programs' windows at its place.
  void StepPastOthers(WindowRecord& w);
  void OnWindowStateChanged(WindowRecord& w);  // _NET_WM_STATE changed
  // x11_dnd.cpp: files dragged from other programs. True when the event was a part of a
  // drop and is taken care of.
  bool TranslateDropEvent(XEvent& ev);
  void OnHandedFiles(const XClientMessageEvent& ev);  // another program handed files over
  std::optional<XdndDrag> dnd;
  void RaiseOwnedAbove(const WindowRecord& owner);  // without a window manager
};

// Errors from requests on windows that vanished under us (a window manager or another
// program going away) are expected; they are counted, never fatal.
struct ErrorTrap {
  explicit ErrorTrap(Display* d);
  ~ErrorTrap();
  bool Failed();  // syncs, then tells whether a request since construction failed
  Display* display;
  unsigned long first_serial;
};

Time ServerTime(State& s);  // a fresh server time stamp (a property round trip)

bool DisplayIsLost(Display* display);  // the connection broke
// x11_session.cpp: SIGTERM and SIGHUP reach the event loop through a pipe, watched with the
// display's connection; TakeSignal reads the signal that came (0: none). Handlers are set
// while any host is open.
void InstallSignalHandlers();
void RemoveSignalHandlers();
int SignalPipeReadEnd();
int TakeSignal();

}  // namespace platform::host::x11
