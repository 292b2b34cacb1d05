// The screen's colours and contents: the system palette shared through the root window,
// and the real screen read back for the snapshot tool.
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "platform/host/x11/x11_state.h"

namespace platform::host::x11 {
namespace {

// The shared palette is a property of the root window: 256 colours (red, green, blue bytes),
// then who holds each entry, 256 32-bit tags in little-endian order (the helper window of
// the program holding it, 0 for nobody). A property of colours alone, as older programs
// wrote it, names no holders.
constexpr long kColorBytes = 256 * 3;
constexpr long kPropertyBytes = kColorBytes + 256 * 4;

std::vector<unsigned char> Encode(const SharedPalette& p) {
  std::vector<unsigned char> bytes(kPropertyBytes);
  for (int i = 0; i < 256; ++i) {
    bytes[3 * i] = p.colors[i].red;
    bytes[3 * i + 1] = p.colors[i].green;
    bytes[3 * i + 2] = p.colors[i].blue;
    for (int b = 0; b < 4; ++b)
      bytes[kColorBytes + 4 * i + b] = static_cast<unsigned char>(p.holders[i] >> (8 * b));
  }
  return bytes;
}

}  // namespace

bool State::ReadPaletteProperty(SharedPalette& p, std::vector<unsigned char>* raw) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool ok = false;
  if (XGetWindowProperty(display, root, atoms.platform_palette, 0, kPropertyBytes / 4, False,
                         AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
      data) {
    if (format == 8 && (items == kColorBytes || items == kPropertyBytes)) {
      p = SharedPalette{};
      for (int i = 0; i < 256; ++i) {
        p.colors[i] = PaletteColor{data[3 * i], data[3 * i + 1], data[3 * i + 2]};
        if (items == kPropertyBytes) {
          for (int b = 0; b < 4; ++b)
            p.holders[i] |= static_cast<std::uint32_t>(data[kColorBytes + 4 * i + b]) << (8 * b);
        }
      }
      if (raw) raw->assign(data, data + items);
      ok = true;
    }
    XFree(data);
  }
  return ok;
}

void State::AdoptPalette(const SystemPalette& p) {
  palette = p;
  lookup = BuildPaletteLookup(*packer, palette);
  RedrawIndexed();
}

void State::OnSharedPaletteChanged(Time time) {
  SharedPalette shared;
  std::vector<unsigned char> raw;
  // Our own writes come back here too: only another program's change is news.
  if (!ReadPaletteProperty(shared, &raw) || raw == known_shared) return;
  known_shared = raw;
  // Entries let go of (a palette deleted, a program ended) keep their colours: nothing on
  // screen changed, so nobody is told. The window that comes to the front next takes them
  // when it realizes its palette, and draws itself again for it; a window behind told now
  // would take them first and keep the colours it had approximated before.
  if (!shared_colors_waiting && std::memcmp(&shared.colors, &palette, sizeof palette) == 0) return;
  if (quiet_change) {
    // Another program's animation: its colours show at once, and nobody is told.
    quiet_change = false;
    shared_colors_waiting = false;
    if (std::memcmp(&shared.colors, &palette, sizeof palette) != 0) AdoptPalette(shared.colors);
    return;
  }
  shared_colors = shared.colors;
  shared_colors_waiting = true;
  Event e;
  e.type = EventType::PaletteChanged;
  e.time_ms = EventTime(time);
  Queue(e);
}

void State::ShowSharedColors() {
  if (!shared_colors_waiting) return;
  shared_colors_waiting = false;
  if (std::memcmp(&shared_colors, &palette, sizeof palette) != 0) AdoptPalette(shared_colors);
}

void State::OnPaletteNotice(Time time) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::uint32_t tag = 0;
  bool announced = true;
  if (XGetWindowProperty(display, root, atoms.platform_palette_notice, 0, 2, False, XA_CARDINAL,
                         &type, &format, &items, &after, &data) == Success &&
      data) {
    const long* values = reinterpret_cast<const long*>(data);
    if (format == 32 && items >= 1) tag = static_cast<std::uint32_t>(values[0]);
    if (format == 32 && items >= 2) announced = values[1] != 0;
    XFree(data);
  }
  if (tag == 0 || tag == static_cast<std::uint32_t>(helper)) return;
  if (!announced) {
    quiet_change = true;
    return;
  }
  Event e;
  e.type = EventType::PaletteIsChanging;
  e.time_ms = EventTime(time);
  Queue(e);
}

void State::ReleaseSharedPalette() {
  if (lost) return;
  XGrabServer(display);
  SharedPalette shared;
  std::vector<unsigned char> raw;
  if (ReadPaletteProperty(shared, &raw) && raw.size() == kPropertyBytes) {
    bool held = false;
    for (auto& holder : shared.holders) {
      if (holder == static_cast<std::uint32_t>(helper)) {
        holder = 0;
        held = true;
      }
    }
    if (held) {
      const std::vector<unsigned char> bytes = Encode(shared);
      XChangeProperty(display, root, atoms.platform_palette, XA_INTEGER, 8, PropModeReplace,
                      bytes.data(), static_cast<int>(bytes.size()));
    }
  }
  XUngrabServer(display);
  XFlush(display);
}

void X11Host::SetSystemPalette(const SystemPalette& palette) {
  State& s = *s_;
  if (std::memcmp(&palette, &s.palette, sizeof palette) != 0) s.AdoptPalette(palette);
  if (!s.lost) XFlush(s.display);
}

std::uint32_t X11Host::ProgramTag() { return static_cast<std::uint32_t>(s_->helper); }

// The lock is a server grab: reading, changing and writing the property is then one step
// for every other program. It is held only while a palette is realized.
void X11Host::LockSharedPalette() {
  State& s = *s_;
  if (s.palette_lock_depth++ == 0 && !s.lost) XGrabServer(s.display);
}

void X11Host::UnlockSharedPalette() {
  State& s = *s_;
  if (s.palette_lock_depth == 0 || --s.palette_lock_depth != 0 || s.lost) return;
  XUngrabServer(s.display);
  XFlush(s.display);
}

bool X11Host::ReadSharedPalette(SharedPalette& palette) {
  State& s = *s_;
  if (s.lost) return false;
  std::vector<unsigned char> raw;
  if (!s.ReadPaletteProperty(palette, &raw)) {
    // Nobody has shared one yet: what this program shows is all there is.
    palette = SharedPalette{};
    palette.colors = s.palette;
    return true;
  }
  s.known_shared = raw;
  // A program that ended without letting go of its entries (it was killed) holds nothing:
  // its helper window went with it.
  std::map<std::uint32_t, bool> running;
  const std::uint32_t me = ProgramTag();
  for (auto& holder : palette.holders) {
    if (holder == 0 || holder == me) continue;
    auto it = running.find(holder);
    if (it == running.end()) {
      XWindowAttributes attrs;
      ErrorTrap trap(s.display);
      const Status found = XGetWindowAttributes(s.display, holder, &attrs);
      it = running.emplace(holder, found != 0 && !trap.Failed()).first;
    }
    if (!it->second) holder = 0;
  }
  return true;
}

void X11Host::WriteSharedPalette(const SharedPalette& palette, bool announce) {
  State& s = *s_;
  if (s.lost) return;
  // New colours are announced first, so that the others can hide what would show wrongly;
  // or they are marked quiet, so that the others show them without telling their windows.
  SharedPalette before;
  const bool recolours = !s.ReadPaletteProperty(before) ||
                         std::memcmp(&before.colors, &palette.colors, sizeof palette.colors) != 0;
  if (recolours) {
    const long notice[2] = {static_cast<long>(s.helper), announce ? 1L : 0L};
    XChangeProperty(s.display, s.root, s.atoms.platform_palette_notice, XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(notice), 2);
  }
  const std::vector<unsigned char> bytes = Encode(palette);
  XChangeProperty(s.display, s.root, s.atoms.platform_palette, XA_INTEGER, 8, PropModeReplace,
                  bytes.data(), static_cast<int>(bytes.size()));
  s.known_shared = bytes;
  XFlush(s.display);
}

namespace {

// The screen as the compositor shows it, from the desktop portal. False when there is no
// portal (the X server's own picture is then all there is).
bool ReadPortalScreen(State& s, const PixelRect& area, Surface& out) {
  if (s.portal_missing) return false;
  if (s.portal_picture.pixels.empty() || s.captured == 0 ||
      s.portal_picture_capture != s.captured) {
    std::string why;
    ScreenPicture picture;
    if (!PortalScreenshot(picture, why)) {
      std::fprintf(stderr, "screen snapshot: %s; showing the X windows only\n", why.c_str());
      // A cancelled picture may be granted next time; a missing portal stays missing.
      s.portal_missing = why.find("cancelled") == std::string::npos;
      s.portal_picture = ScreenPicture{};
      return false;
    }
    s.portal_picture = std::move(picture);
    s.portal_picture_capture = s.captured;
  }
  const ScreenPicture& p = s.portal_picture;
  const int n = s.scale;
  out.Reset(area.Width(), area.Height(), s.screen_format);
  const PixelRect part = Intersect(area, PixelRect{0, 0, p.width / n, p.height / n});
  if (part.Empty()) return true;
  const PixelPacker packer{VisualLayout{}};
  Surface block(part.Width(), part.Height(), s.screen_format);
  const auto* corner = reinterpret_cast<const std::uint8_t*>(
      p.pixels.data() + static_cast<std::size_t>(part.top) * n * p.width + part.left * n);
  ReduceScreen(corner, p.width * 4, part.Width() * n, part.Height() * n, packer, n, s.palette,
               block);
  const int bpp = BytesPerPixel(s.screen_format);
  for (int y = 0; y < block.Height(); ++y)
    std::memcpy(out.Row(y + part.top - area.top) + (part.left - area.left) * bpp, block.Row(y),
                static_cast<std::size_t>(block.Width()) * bpp);
  return true;
}

}  // namespace

bool X11Host::ScreenReadIsPartial() {
  State& s = *s_;
  if (!OnWaylandSession()) return false;
  if (s.portal_missing) return true;
  // Asked once: the answer is for the help text, and a portal that goes away later is
  // found missing by the next picture.
  if (!s.portal_answers) s.portal_answers = PortalAnswers();
  return !*s.portal_answers;
}

bool X11Host::ReadScreen(const PixelRect& area, Surface& out) {
  State& s = *s_;
  if (s.lost || area.Empty() || area.Width() > 16384 || area.Height() > 16384) return false;
  if (OnWaylandSession() && ReadPortalScreen(s, area, out)) return true;
  out.Reset(area.Width(), area.Height(), s.screen_format);
  const int n = s.scale;
  const PixelRect screen{0, 0, DisplayWidth(s.display, s.screen) / n,
                         DisplayHeight(s.display, s.screen) / n};
  const PixelRect part = Intersect(area, screen);
  if (part.Empty()) return true;
  ErrorTrap trap(s.display);
  XImage* image = XGetImage(s.display, s.root, part.left * n, part.top * n,
                            static_cast<unsigned>(part.Width() * n),
                            static_cast<unsigned>(part.Height() * n), AllPlanes, ZPixmap);
  if (trap.Failed() || !image) {
    if (image) XDestroyImage(image);
    return false;
  }
  const bool usable = image->bits_per_pixel == 16 || image->bits_per_pixel == 32;
  if (usable) {
    // The root's own layout, which may differ from the visual our windows use.
    const PixelPacker packer(VisualLayout{
        static_cast<std::uint32_t>(image->red_mask), static_cast<std::uint32_t>(image->green_mask),
        static_cast<std::uint32_t>(image->blue_mask), image->bits_per_pixel});
    Surface block(part.Width(), part.Height(), s.screen_format);
    ReduceScreen(reinterpret_cast<const std::uint8_t*>(image->data), image->bytes_per_line,
                 image->width, image->height, packer, n, s.palette, block);
    const int bpp = BytesPerPixel(s.screen_format);
    for (int y = 0; y < block.Height(); ++y)
      std::memcpy(out.Row(y + part.top - area.top) + (part.left - area.left) * bpp, block.Row(y),
                  static_cast<std::size_t>(block.Width()) * bpp);
  }
  XDestroyImage(image);
  return usable;
}

}  // namespace platform::host::x11
