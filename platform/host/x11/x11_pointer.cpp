// The pointer: the programs' cursors, capture and confinement, warping.
#include <algorithm>
#include <string>

#include "platform/host/x11/x11_state.h"

namespace platform::host::x11 {
// Resolves the image to an X cursor, reusing a cached one where the pixels match, then puts it on
// the windows and on the active grab. A null image, a side outside 1 to 256, or a mask with fewer
// than width times height entries falls back to the arrow.
void X11Host::SetCursor(const CursorImage* cursor) {
  State& s = *s_;
  if (s.lost) return;
  Cursor c = s.arrow;
  if (cursor && cursor->width > 0 && cursor->height > 0 && cursor->width <= 256 &&
      cursor->height <= 256) {
    const std::size_t count = static_cast<std::size_t>(cursor->width) * cursor->height;
    if (cursor->and_mask.size() >= count && cursor->xor_mask.size() >= count) {
      // The key holds the image's content, not its address, so an equal image in another buffer
      // finds the same cursor. Four ints starting at width come first, then both masks cut to the
      // pixel count.
      std::string key(reinterpret_cast<const char*>(&cursor->width), sizeof(int) * 4);
      key.append(cursor->and_mask.begin(), cursor->and_mask.begin() + static_cast<long>(count));
      key.append(cursor->xor_mask.begin(), cursor->xor_mask.begin() + static_cast<long>(count));
      auto it = s.cursors.find(key);
      if (it == s.cursors.end()) {
        // AND 0 XOR 0 black, AND 0 XOR 1 white, AND 1 XOR 0 transparent; the inverting
        // pixels (AND 1 XOR 1) are shown black, which keeps outlines visible on light ground.
        const int n = s.scale;
        const int w = cursor->width * n, h = cursor->height * n;
        // Bitmap rows are padded to whole bytes: 33 pixels need 5 bytes.
        const int row = (w + 7) / 8;
        std::vector<char> source(static_cast<std::size_t>(row) * h), mask(source.size());
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            // Each source pixel becomes an n by n block. At scale 2, x 10 and 11 both read source
            // column 5.
            const std::size_t i = static_cast<std::size_t>(y / n) * cursor->width + x / n;
            const bool shown = cursor->and_mask[i] == 0 || cursor->xor_mask[i] != 0;
            const bool white = cursor->and_mask[i] == 0 && cursor->xor_mask[i] != 0;
            const std::size_t byte = static_cast<std::size_t>(y) * row + x / 8;
            // XCreateBitmapFromData takes the lowest bit as the leftmost pixel, so x = 10 is bit 2
            // of byte 1. Bits left at zero in the mask stay transparent.
            if (shown) mask[byte] = static_cast<char>(mask[byte] | (1 << (x % 8)));
            if (white) source[byte] = static_cast<char>(source[byte] | (1 << (x % 8)));
          }
        Pixmap src = XCreateBitmapFromData(s.display, s.root, source.data(),
                                           static_cast<unsigned>(w), static_cast<unsigned>(h));
        Pixmap msk = XCreateBitmapFromData(s.display, s.root, mask.data(), static_cast<unsigned>(w),
                                           static_cast<unsigned>(h));
        XColor fg{}, bg{};
        fg.red = fg.green = fg.blue = 0xFFFF;
        fg.flags = bg.flags = DoRed | DoGreen | DoBlue;
        // X rejects a hot spot outside the bitmap, hence the clamp before scaling: 40 in a 32-wide
        // image at scale 2 becomes 31 * 2 = 62.
        Cursor made = XCreatePixmapCursor(
            s.display, src, msk, &fg, &bg,
            static_cast<unsigned>(std::clamp(cursor->hot_x, 0, cursor->width - 1) * n),
            static_cast<unsigned>(std::clamp(cursor->hot_y, 0, cursor->height - 1) * n));
        XFreePixmap(s.display, src);
        XFreePixmap(s.display, msk);
        if (s.cursors.size() >= 64) {  // a bounded cache: drop the lot and start again
          // The cursor on show is spared here and loses only its cache entry; the check at the end
          // of this method frees it later.
          for (auto& [k, old] : s.cursors)
            if (old != s.current_cursor) XFreeCursor(s.display, old);
          s.cursors.clear();
        }
        it = s.cursors.emplace(std::move(key), made).first;
      }
      c = it->second;
    }
  }
  if (c == s.current_cursor) return;
  const Cursor previous = s.current_cursor;
  s.current_cursor = c;
  for (auto& [id, w] : s.windows) XDefineCursor(s.display, w.xid, c);
  XDefineCursor(s.display, s.confine_window, c);
  // A grab's own cursor overrides those of the windows, so during capture or confinement the grab
  // must be changed too.
  if (s.captured || s.confined)
    XChangeActivePointerGrab(s.display, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, c,
                             CurrentTime);
  // A cursor dropped from the cache while it was shown is freed once it is replaced.
  bool cached = previous == s.arrow;
  for (auto& [k, v] : s.cursors) cached = cached || v == previous;
  if (!cached) XFreeCursor(s.display, previous);
  // Shown at once: busy cursors change while the program is not waiting for events.
  XSync(s.display, False);
}

void X11Host::WarpPointer(int x, int y) {
  State& s = *s_;
  if (s.lost) return;
  // Aims at the middle of the scaled pixel: at scale 3, x = 10 goes to 31, within 30 to 32.
  XWarpPointer(s.display, 0L, s.root, 0, 0, 0, 0, x * s.scale + s.scale / 2,
               y * s.scale + s.scale / 2);
  XFlush(s.display);
}

// Brings the X grab in line with captured, confined and confined_to, so call it after changing any
// of them. Capture takes precedence over confined_to as holder of the grab, while the confinement
// area applies either way.
void State::ApplyGrab() {
  if (lost) return;
  const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  HostWindowId grabber = captured ? captured : (confined ? confined_to : 0);
  const WindowRecord* w = Find(grabber);
  if (!w && !confined) {
    XUnmapWindow(display, confine_window);
    XUngrabPointer(display, CurrentTime);
    XFlush(display);
    return;
  }
  // Confinement without a window of ours to hold the grab: the area's own window holds it,
  // and pointer events over our windows still reach them.
  const Window holder = w ? w->xid : confine_window;
  ErrorTrap trap(display);
  XGrabPointer(display, holder, True, mask, GrabModeAsync, GrabModeAsync,
               confined ? confine_window : 0L, current_cursor, CurrentTime);
  // Unmapped only after the new grab has replaced the old one, because X releases a grab whose
  // confining window stops being viewable.
  if (!confined) XUnmapWindow(display, confine_window);
  trap.Failed();
}

void X11Host::ConfinePointer(HostWindowId window, const PixelRect* area) {
  State& s = *s_;
  if (s.lost) return;
  if (area && !area->Empty()) {
    const int n = s.scale;
    s.confined = true;
    // An unknown window falls back to the capturing one, and if that is 0 too, ApplyGrab uses the
    // confining window.
    s.confined_to = s.Find(window) ? window : s.captured;
    XMoveResizeWindow(s.display, s.confine_window, area->left * n, area->top * n,
                      static_cast<unsigned>(area->Width() * n),
                      static_cast<unsigned>(area->Height() * n));
    // Must be mapped before ApplyGrab, since X refuses a grab confined to a window that is not
    // viewable.
    XMapWindow(s.display, s.confine_window);
    XLowerWindow(s.display, s.confine_window);
  } else {
    s.confined = false;
    s.confined_to = 0;
  }
  s.ApplyGrab();
  if (!s.confined) XUnmapWindow(s.display, s.confine_window);
  XFlush(s.display);
}

// A release counts only from the capturing window, or from window 0, which releases whichever
// holds it. Confinement outlives the release: ApplyGrab then grabs again for confined_to.
void X11Host::CapturePointer(HostWindowId window, bool capture) {
  State& s = *s_;
  if (capture) {
    if (!s.Find(window)) return;
    s.captured = window;
  } else if (s.captured == window || window == 0) {
    s.captured = 0;
    s.portal_picture_capture = 0;  // the next capture takes a new picture of the screen
  } else {
    return;
  }
  s.ApplyGrab();
}

// Asks the server for the button state at this moment, without relying on events already read.
// False also when the pointer is on another screen.
bool State::PrimaryButtonHeld() {
  if (lost) return false;
  Window root_return = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  return XQueryPointer(display, root, &root_return, &child, &rx, &ry, &wx, &wy, &mask) &&
         (mask & Button1Mask) != 0;
}

// Gives 0, 0 when the display is lost or the pointer is on another screen.
void X11Host::PointerPosition(int& x, int& y) {
  State& s = *s_;
  x = y = 0;
  if (s.lost) return;
  Window root_return = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (XQueryPointer(s.display, s.root, &root_return, &child, &rx, &ry, &wx, &wy, &mask)) {
    x = s.ToPlatform(rx);
    y = s.ToPlatform(ry);
  }
}

}  // namespace platform::host::x11
