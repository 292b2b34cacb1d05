/*
 * Keeps a whole desktop in memory: window records, their stacking order, one event queue, a
 * pointer, modifier keys and a clock. Scripted input changes the pointer or modifier state and
 * appends an event, which WaitEvent later hands out in order. In the other direction Present
 * copies each window's pixels into its record, and Compose paints those copies over the desktop
 * whenever the screen is read or saved. The clock moves only through AdvanceClock and waits that
 * time out, so results don't depend on real time. An event's target window is settled when the
 * event is queued, not when it is taken.
 */
#include "platform/host/headless/headless_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/host/headless/picture_file.h"

namespace platform::host {
namespace {

// Virtual-key codes of the modifier keys, tracked so that events carry their state.
constexpr std::uint16_t kVkShift = 0x10;
constexpr std::uint16_t kVkControl = 0x11;
constexpr std::uint16_t kVkMenu = 0x12;

// The colours a fresh 8-bit screen shows before the platform sets its palette: the 20
// static colours at both ends.
SystemPalette DefaultPalette() {
  // Entries 10 to 245 stay black; the loop below fills 0 to 9 and 246 to 255.
  SystemPalette p{};
  const PaletteColor low[10] = {{0, 0, 0},       {128, 0, 0},    {0, 128, 0},   {128, 128, 0},
                                {0, 0, 128},     {128, 0, 128},  {0, 128, 128}, {192, 192, 192},
                                {192, 220, 192}, {166, 202, 240}};
  const PaletteColor high[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                 {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                 {0, 255, 255},   {255, 255, 255}};
  for (int i = 0; i < 10; ++i) {
    p[i] = low[i];
    p[246 + i] = high[i];
  }
  return p;
}

}  // namespace

ScreenInfo ScreenInfoFromEnvironment() {
  ScreenInfo info;
  if (const char* s = std::getenv("GLINTMARK_OMBREL_SCREEN")) {
    int w = 0, h = 0;
    char x = 0;
    // All three fields must be read and both sizes lie in 64 to 8192, or the defaults stay:
    // "800x600" is taken, "32x600" leaves 1024x768 as a whole.
    if (std::sscanf(s, "%d%c%d", &w, &x, &h) == 3 && (x == 'x' || x == 'X') && w >= 64 && h >= 64 &&
        w <= 8192 && h <= 8192) {
      info.width = w;
      info.height = h;
    }
  }
  if (const char* d = std::getenv("GLINTMARK_OMBREL_SCREEN_DEPTH")) {
    // Both names give the same 32-bit format; a value other than these and "8" keeps the default.
    if (std::strcmp(d, "24") == 0 || std::strcmp(d, "32") == 0) info.format = PixelFormat::Rgb32;
    if (std::strcmp(d, "8") == 0) info.format = PixelFormat::Indexed8;
  }
  return info;
}

// Brings whatever the caller passes into the range the rest relies on: one of two formats, sides
// of at least 1, and a scale of 1. The screen surface is made from the corrected values, so it
// agrees with what Screen() reports.
HeadlessHost::HeadlessHost(const ScreenInfo& info) : info_(info), palette_(DefaultPalette()) {
  if (info_.format != PixelFormat::Rgb32) info_.format = PixelFormat::Indexed8;
  info_.width = std::clamp(info_.width, 1, 8192);
  info_.height = std::clamp(info_.height, 1, 8192);
  info_.scale = 1;
  screen_.Reset(info_.width, info_.height, info_.format);
}

std::unique_ptr<HeadlessHost> CreateHeadlessHost(const ScreenInfo& info) {
  return std::make_unique<HeadlessHost>(info);
}

// Ids count up from 1, which keeps 0 free for "none". The new window goes on top of the stack but
// stays hidden until ShowWindow.
HostWindowId HeadlessHost::CreateWindow(const WindowDesc& desc) {
  HostWindowId id = next_id_++;
  WindowRecord& w = windows_[id];
  w.frame = desc.frame;
  w.title = desc.title;
  w.transient_for = desc.transient_for;
  w.popup = desc.popup;
  z_order_.push_back(id);
  return id;
}

// The id must leave both containers, because WindowAt and Compose look up z-order entries with
// at(), which throws for an id without a record. Events already queued for the window stay in the
// queue.
void HeadlessHost::DestroyWindow(HostWindowId window) {
  windows_.erase(window);
  z_order_.erase(std::remove(z_order_.begin(), z_order_.end(), window), z_order_.end());
  if (captured_ == window) captured_ = 0;
}

void HeadlessHost::ShowWindow(HostWindowId window, bool visible) {
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.visible = visible;
}

void HeadlessHost::SetWindowFrame(HostWindowId window, const PixelRect& frame) {
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.frame = frame;
}

void HeadlessHost::SetWindowTitle(HostWindowId window, const std::string& title) {
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.title = title;
}

void HeadlessHost::RaiseWindow(HostWindowId window) {
  auto it = std::find(z_order_.begin(), z_order_.end(), window);
  if (it == z_order_.end()) return;
  z_order_.erase(it);
  z_order_.push_back(window);
  // As a desktop does, windows transient for the raised one (and theirs in turn) stay above
  // it, in their order.
  std::vector<HostWindowId> above{window};
  // The list grows while it is walked, which reaches indirect transients. With B transient for A,
  // C for B, and the order A B C D, raising A gives B C D A, then C D A B, then D A B C. An id
  // enters the list once, so windows that are transient for each other cannot loop forever.
  for (std::size_t i = 0; i < above.size(); ++i) {
    // Collected first, because moving ids while iterating over the z-order would invalidate the
    // iteration.
    std::vector<HostWindowId> kept;
    for (HostWindowId id : z_order_) {
      auto r = windows_.find(id);
      if (id != above[i] && r != windows_.end() && r->second.transient_for == above[i])
        kept.push_back(id);
    }
    for (HostWindowId id : kept) {
      z_order_.erase(std::remove(z_order_.begin(), z_order_.end(), id), z_order_.end());
      z_order_.push_back(id);
      if (std::find(above.begin(), above.end(), id) == above.end()) above.push_back(id);
    }
  }
}

void HeadlessHost::SetMinimized(HostWindowId window, bool minimized) {
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.minimized = minimized;
}

void HeadlessHost::SetSurfaceOrigin(HostWindowId window, int x, int y) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second.surface_x = x;
  it->second.surface_y = y;
}

void HeadlessHost::Present(HostWindowId window, const Surface& surface, const PixelRect& changed) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  Surface& copy = it->second.surface;
  PixelRect area = Intersect(changed, surface.Bounds());
  // On the first Present, or after a change of size or format, the old copy is of no use, so the
  // whole surface is taken whatever the caller named as changed.
  if (copy.Width() != surface.Width() || copy.Height() != surface.Height() ||
      copy.Format() != surface.Format()) {
    copy.Reset(surface.Width(), surface.Height(), surface.Format());
    area = surface.Bounds();
  }
  if (area.Empty()) return;
  const int bpp = BytesPerPixel(surface.Format());
  for (int y = area.top; y < area.bottom; ++y) {
    std::memcpy(copy.Row(y) + area.left * bpp, surface.Row(y) + area.left * bpp,
                static_cast<std::size_t>(area.Width()) * bpp);
  }
}

// Queued events come first and cost no time. On an empty queue the idle handler gets one chance to
// script more, except when polling with 0. For example, a wait of 50 at clock 1000 with nothing
// added returns false with the clock at 1050.
bool HeadlessHost::WaitEvent(Event& event, int timeout_ms) {
  if (events_.empty() && timeout_ms != 0 && idle_) {
    idle_();
    // Returns before the clock moves, so work the handler left with the platform runs at the
    // current time.
    if (events_.empty() && pending_work_ && pending_work_()) return false;
  }
  if (!events_.empty()) {
    event = events_.front();
    events_.pop_front();
    return true;
  }
  if (timeout_ms > 0) {
    clock_ms_ += static_cast<std::uint32_t>(timeout_ms);  // the wait takes no real time
    return false;
  }
  if (timeout_ms < 0) {
    // Nothing scripted is left and nothing ever will be: tell the platform to end.
    event = Event{};
    // Built here rather than queued, so a later endless wait that still finds nothing reports it
    // again.
    event.type = EventType::DisplayLost;
    event.time_ms = clock_ms_;
    return true;
  }
  return false;
}

// Keeps its own copy, so the caller's image may go away afterwards. Null only clears the flag that
// CurrentCursor checks.
void HeadlessHost::SetCursor(const CursorImage* cursor) {
  has_cursor_ = cursor != nullptr;
  if (cursor) cursor_ = *cursor;
}

// Moves the pointer without queuing an event. The right and bottom edges are exclusive: confined
// to 10..20, an x of 50 becomes 19. Without confinement the position may lie outside the screen.
void HeadlessHost::WarpPointer(int x, int y) {
  if (confined_) {
    x = std::clamp(x, confine_area_.left, std::max(confine_area_.left, confine_area_.right - 1));
    y = std::clamp(y, confine_area_.top, std::max(confine_area_.top, confine_area_.bottom - 1));
  }
  pointer_x_ = x;
  pointer_y_ = y;
}

// There is one confinement for the whole host, whichever window asks; a null or empty area lifts
// it. The area is stored before the warp, which clamps the current position against it.
void HeadlessHost::ConfinePointer(HostWindowId /*window*/, const PixelRect* area) {
  confined_ = area != nullptr && !area->Empty();
  if (confined_) {
    confine_area_ = *area;
    WarpPointer(pointer_x_, pointer_y_);
  }
}

bool HeadlessHost::PointerConfined(PixelRect& area) const {
  if (confined_) area = confine_area_;
  return confined_;
}

// A release from a window that does not hold the capture is ignored, while window 0 releases any
// holder.
void HeadlessHost::CapturePointer(HostWindowId window, bool capture) {
  if (capture)
    captured_ = window;
  else if (captured_ == window || window == 0)
    captured_ = 0;
}

void HeadlessHost::PointerPosition(int& x, int& y) {
  x = pointer_x_;
  y = pointer_y_;
}

// A capture wins wherever the pointer is. Otherwise the stack is searched from the top, and 0
// means the bare desktop.
HostWindowId HeadlessHost::WindowAt(int x, int y) const {
  if (captured_) return captured_;
  for (auto it = z_order_.rbegin(); it != z_order_.rend(); ++it) {
    const WindowRecord& w = windows_.at(*it);
    if (w.visible && x >= w.frame.left && x < w.frame.right && y >= w.frame.top &&
        y < w.frame.bottom)
      return *it;
  }
  return 0;
}

// A time of 0 counts as not set. Held modifiers are added to the event's own flags and never clear
// them.
Event HeadlessHost::Stamp(Event e) const {
  if (e.time_ms == 0) e.time_ms = clock_ms_;
  e.shift = e.shift || shift_;
  e.control = e.control || control_;
  e.alt = e.alt || alt_;
  return e;
}

// Bypasses Stamp, so held modifiers are not added, and the tracked pointer and key state stay as
// they were.
void HeadlessHost::Inject(const Event& event) {
  Event e = event;
  if (e.time_ms == 0) e.time_ms = clock_ms_;
  events_.push_back(e);
}

void HeadlessHost::MoveMouse(int x, int y) {
  WarpPointer(x, y);
  Event e;
  e.type = EventType::MouseMove;
  // Read back after the warp, since confinement may have changed the requested position.
  e.x = pointer_x_;
  e.y = pointer_y_;
  e.window = WindowAt(e.x, e.y);
  events_.push_back(Stamp(e));
}

void HeadlessHost::PressButton(MouseButton button) {
  buttons_[static_cast<int>(button)] = true;
  Event e;
  e.type = EventType::ButtonDown;
  e.button = button;
  e.x = pointer_x_;
  e.y = pointer_y_;
  e.window = WindowAt(e.x, e.y);
  events_.push_back(Stamp(e));
}

void HeadlessHost::ReleaseButton(MouseButton button) {
  buttons_[static_cast<int>(button)] = false;
  Event e;
  e.type = EventType::ButtonUp;
  e.button = button;
  e.x = pointer_x_;
  e.y = pointer_y_;
  e.window = WindowAt(e.x, e.y);
  events_.push_back(Stamp(e));
}

// All three events are queued at once with the same time. A capture the platform takes on handling
// the press comes too late to redirect this release; for that, script the steps separately.
void HeadlessHost::Click(int x, int y, MouseButton button) {
  MoveMouse(x, y);
  PressButton(button);
  ReleaseButton(button);
}

void HeadlessHost::KeyDown(std::uint16_t virtual_key, bool repeat) {
  Event e;
  e.type = EventType::KeyDown;
  e.virtual_key = virtual_key;
  e.repeat = repeat;
  e.x = pointer_x_;
  e.y = pointer_y_;
  // Stamped before the flags change, so the first press of Shift does not carry shift itself but
  // the next key does. KeyUp clears the flag first, so the release does not carry it either.
  events_.push_back(Stamp(e));
  if (virtual_key == kVkShift) shift_ = true;
  if (virtual_key == kVkControl) control_ = true;
  if (virtual_key == kVkMenu) alt_ = true;
}

void HeadlessHost::KeyUp(std::uint16_t virtual_key) {
  if (virtual_key == kVkShift) shift_ = false;
  if (virtual_key == kVkControl) control_ = false;
  if (virtual_key == kVkMenu) alt_ = false;
  Event e;
  e.type = EventType::KeyUp;
  e.virtual_key = virtual_key;
  e.x = pointer_x_;
  e.y = pointer_y_;
  events_.push_back(Stamp(e));
}

void HeadlessHost::Key(std::uint16_t virtual_key) {
  KeyDown(virtual_key);
  KeyUp(virtual_key);
}

// Key queues press and release together, so to give a press its character call this between
// KeyDown and KeyUp.
void HeadlessHost::TypeChar(std::uint8_t character) {
  Event e;
  e.type = EventType::Char;
  e.character = character;
  events_.push_back(Stamp(e));
}

// Only asks: the record stays until the platform calls DestroyWindow.
void HeadlessHost::RequestClose(HostWindowId window) {
  Event e;
  e.type = EventType::CloseRequest;
  e.window = window;
  events_.push_back(Stamp(e));
}

void HeadlessHost::EndSession() {
  Event e;
  e.type = EventType::SessionEnd;
  events_.push_back(Stamp(e));
}

void HeadlessHost::Terminate(int signal_number) {
  Event e;
  e.type = EventType::Terminate;
  e.signal_number = signal_number;
  events_.push_back(Stamp(e));
}

// The pointer stays valid while other windows come and go, as map nodes do not move, but not past
// this window's DestroyWindow.
const HeadlessHost::WindowRecord* HeadlessHost::Window(HostWindowId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

// Indexed pixels go through the palette as it is now, so a palette change recolours later pictures
// without a new Present.
std::uint32_t HeadlessHost::ToRgb(std::uint32_t pixel) const {
  if (info_.format == PixelFormat::Rgb32) return pixel & 0xFFFFFF;
  const PaletteColor& c = palette_[pixel & 0xFF];
  return (static_cast<std::uint32_t>(c.red) << 16) | (static_cast<std::uint32_t>(c.green) << 8) |
         c.blue;
}

// Repaints everything on each call into the one screen surface, so the returned reference shows
// new contents after the next call.
const Surface& HeadlessHost::Compose() {
  // The desktop: a plain light grey unless a test chose another pixel.
  std::uint32_t desk = desktop_pixel_;
  if (!desktop_pixel_set_) {
    // Index 7 is the same light grey in the default palette, but follows the palette once the
    // platform sets another.
    desk = info_.format == PixelFormat::Rgb32 ? 0xC0C0C0u : 7u;
  }
  const bool wide = info_.format == PixelFormat::Rgb32;
  for (int y = 0; y < screen_.Height(); ++y) {
    if (wide)
      std::fill_n(screen_.Row32(y), screen_.Width(), desk);
    else
      std::memset(screen_.Row(y), static_cast<int>(desk & 0xFF), screen_.Width());
  }
  // Bottom first, so higher windows overwrite lower ones. A surface whose format differs from the
  // screen's is left out, since rows are copied as raw bytes.
  for (HostWindowId id : z_order_) {
    const WindowRecord& w = windows_.at(id);
    if (!w.visible || w.surface.Width() == 0 || w.surface.Format() != screen_.Format()) continue;
    const int left = w.frame.left + w.surface_x, top = w.frame.top + w.surface_y;
    PixelRect dest{left, top, left + w.surface.Width(), top + w.surface.Height()};
    // Clipped to both the frame and the screen. With left at -10, dest.left is 0 and the copy
    // starts at source column 10.
    dest = Intersect(dest, Intersect(w.frame, screen_.Bounds()));
    if (dest.Empty()) continue;
    const int bpp = BytesPerPixel(screen_.Format());
    for (int y = dest.top; y < dest.bottom; ++y) {
      std::memcpy(screen_.Row(y) + dest.left * bpp,
                  w.surface.Row(y - top) + (dest.left - left) * bpp,
                  static_cast<std::size_t>(dest.Width()) * bpp);
    }
  }
  return screen_;
}

std::vector<std::uint32_t> HeadlessHost::ComposeRgb(int& width, int& height) {
  const Surface& s = Compose();
  width = s.Width();
  height = s.Height();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out[static_cast<std::size_t>(y) * width + x] =
          ToRgb(s.Format() == PixelFormat::Rgb32 ? s.Row32(y)[x] : s.Row(y)[x]);
  return out;
}

// Takes the window's own surface, so covered or hidden parts are included. Fails for an unknown
// window or one with nothing presented.
bool HeadlessHost::WindowRgb(HostWindowId window, std::vector<std::uint32_t>& rgb, int& width,
                             int& height) {
  const WindowRecord* w = Window(window);
  if (!w || w->surface.Width() == 0) return false;
  const Surface& s = w->surface;
  width = s.Width();
  height = s.Height();
  rgb.assign(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = s.Format() == PixelFormat::Rgb32 ? s.Row32(y)[x] : s.Row(y)[x];
      if (s.Format() == PixelFormat::Mono)
        p = p ? 0xFFFFFF : 0;
      else
        p = ToRgb(p);
      rgb[static_cast<std::size_t>(y) * width + x] = p;
    }
  return true;
}

bool HeadlessHost::ReadScreen(const PixelRect& area, Surface& out) {
  const Surface& s = Compose();
  PixelRect a = Intersect(area, s.Bounds());
  // The result has the size asked for, even where the area leaves the screen. For an area starting
  // at x = -5, screen column 0 lands in column 5.
  out.Reset(area.Width(), area.Height(), s.Format());
  if (a.Empty()) return true;
  const int bpp = BytesPerPixel(s.Format());
  for (int y = a.top; y < a.bottom; ++y)
    std::memcpy(out.Row(y - area.top) + (a.left - area.left) * bpp, s.Row(y) + a.left * bpp,
                static_cast<std::size_t>(a.Width()) * bpp);
  return true;
}

bool HeadlessHost::SaveScreen(const std::string& path) {
  int w = 0, h = 0;
  std::vector<std::uint32_t> rgb = ComposeRgb(w, h);
  return WritePicture(path, rgb, w, h);
}

bool HeadlessHost::SaveWindow(HostWindowId window, const std::string& path) {
  int w = 0, h = 0;
  std::vector<std::uint32_t> rgb;
  if (!WindowRgb(window, rgb, w, h)) return false;
  return WritePicture(path, rgb, w, h);
}

}  // namespace platform::host
