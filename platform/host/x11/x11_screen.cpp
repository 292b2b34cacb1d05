// The screen's colours and contents: the system palette shared through the root window,
// and the real screen read back for the snapshot tool.
#include <cstring>

#include "platform/host/x11/x11_state.h"

namespace platform::host::x11 {
bool State::ReadPaletteProperty(SystemPalette& p) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool ok = false;
  if (XGetWindowProperty(display, root, atoms.platform_palette, 0, 256 * 3 / 4, False,
                         AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
      data) {
    if (format == 8 && items == 256 * 3) {
      for (int i = 0; i < 256; ++i)
        p[i] = PaletteColor{data[3 * i], data[3 * i + 1], data[3 * i + 2]};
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
  SystemPalette shared{};
  if (ReadPaletteProperty(shared) && std::memcmp(&shared, &palette, sizeof shared) != 0) {
    AdoptPalette(shared);
    Event e;
    e.type = EventType::PaletteChanged;
    e.time_ms = EventTime(time);
    Queue(e);
  }
}

void X11Host::SetSystemPalette(const SystemPalette& palette) {
  State& s = *s_;
  const bool changed = std::memcmp(&palette, &s.palette, sizeof palette) != 0;
  if (changed) s.AdoptPalette(palette);
  if (s.lost) return;
  // Share it with the other programs of this platform, unless it is already what they see.
  SystemPalette shared{};
  if (!s.ReadPaletteProperty(shared) || std::memcmp(&shared, &palette, sizeof palette) != 0) {
    unsigned char bytes[256 * 3];
    for (int i = 0; i < 256; ++i) {
      bytes[3 * i] = palette[i].red;
      bytes[3 * i + 1] = palette[i].green;
      bytes[3 * i + 2] = palette[i].blue;
    }
    XChangeProperty(s.display, s.root, s.atoms.platform_palette, XA_INTEGER, 8, PropModeReplace,
                    bytes, sizeof bytes);
  }
  XFlush(s.display);
}

bool X11Host::ReadSystemPalette(SystemPalette& palette) {
  palette = s_->palette;
  return true;
}

bool X11Host::ReadScreen(const PixelRect& area, Surface& out) {
  State& s = *s_;
  if (s.lost || area.Empty() || area.Width() > 16384 || area.Height() > 16384) return false;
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
