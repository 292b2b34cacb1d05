#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

#include "platform/host/x11/x11_state.h"

namespace platform::host::x11 {

void State::FreeImage(HostImage& img) {
  if (!img.image) return;
  if (img.shared) {
    if (!DisplayIsLost(display)) XShmDetach(display, &img.shm);
    shmdt(img.shm.shmaddr);
    img.image->data = nullptr;
  }
  XDestroyImage(img.image);
  img = HostImage{};
}

bool State::EnsureImage(WindowRecord& w, int width, int height) {
  HostImage& img = w.image;
  if (img.image && img.width == width && img.height == height) return true;
  FreeImage(img);
  if (width <= 0 || height <= 0) return false;
  if (shm_available) {
    XImage* image =
        XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &img.shm,
                        static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image) {
      const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * image->height;
      img.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
      bool attached = false;
      if (img.shm.shmid >= 0) {
        img.shm.shmaddr = static_cast<char*>(shmat(img.shm.shmid, nullptr, 0));
        if (img.shm.shmaddr != reinterpret_cast<char*>(-1)) {
          image->data = img.shm.shmaddr;
          img.shm.readOnly = False;
          // A server on another machine (or in another container) accepts the request
          // and then fails it: only a synced attach tells.
          ErrorTrap trap(display);
          XShmAttach(display, &img.shm);
          attached = !trap.Failed();
          if (!attached) shmdt(img.shm.shmaddr);
        }
        shmctl(img.shm.shmid, IPC_RMID, nullptr);  // freed once both sides detach
      }
      if (attached) {
        img.image = image;
        img.shared = true;
        img.width = width;
        img.height = height;
        return true;
      }
      image->data = nullptr;
      XDestroyImage(image);
      img.shm = XShmSegmentInfo{};
      shm_available = false;  // no use trying again for every window
    }
  }
  const int pad = layout.bits_per_pixel;
  char* data = static_cast<char*>(std::calloc(static_cast<std::size_t>(width) * height,
                                              static_cast<std::size_t>(layout.bits_per_pixel / 8)));
  if (!data) return false;
  XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, data,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), pad, 0);
  if (!image) {
    std::free(data);
    return false;
  }
  // Our buffers hold the pixels in this machine's order; Xlib swaps if the server differs.
  image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  img.image = image;
  img.shared = false;
  img.width = width;
  img.height = height;
  return true;
}

void State::PutImage(WindowRecord& w, int x, int y, int width, int height) {
  HostImage& img = w.image;
  if (!img.image || lost) return;
  const int r = std::min(x + width, img.width), b = std::min(y + height, img.height);
  x = std::max(0, x);
  y = std::max(0, y);
  if (r <= x || b <= y) return;
  GC gc = DefaultGC(display, screen);
  if (img.shared) {
    XShmPutImage(display, w.xid, gc, img.image, x, y, x, y, static_cast<unsigned>(r - x),
                 static_cast<unsigned>(b - y), False);
  } else {
    XPutImage(display, w.xid, gc, img.image, x, y, x, y, static_cast<unsigned>(r - x),
              static_cast<unsigned>(b - y));
  }
}

void State::RedrawIndexed() {
  for (auto& [id, w] : windows) {
    if (!w.presented || w.source.Format() != PixelFormat::Indexed8 || !w.image.image) continue;
    ConvertArea(w.source, w.source.Bounds(), *packer, lookup, scale,
                reinterpret_cast<std::uint8_t*>(w.image.image->data),
                w.image.image->bytes_per_line);
    PutImage(w, 0, 0, w.image.width, w.image.height);
  }
  if (!lost) XSync(display, False);  // the shared buffers are ours again only after this
}

void X11Host::Present(HostWindowId window, const Surface& surface, const PixelRect& changed) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  if (!w || s.lost || surface.Width() == 0 || surface.Height() == 0) return;
  PixelRect area = Intersect(changed, surface.Bounds());
  Surface& copy = w->source;
  if (copy.Width() != surface.Width() || copy.Height() != surface.Height() ||
      copy.Format() != surface.Format() || !w->presented) {
    copy.Reset(surface.Width(), surface.Height(), surface.Format());
    area = surface.Bounds();  // a new copy must be complete before it repairs exposures
  }
  if (area.Empty()) return;
  const int bpp = BytesPerPixel(surface.Format());
  for (int y = area.top; y < area.bottom; ++y)
    std::memcpy(copy.Row(y) + area.left * bpp, surface.Row(y) + area.left * bpp,
                static_cast<std::size_t>(area.Width()) * bpp);
  const int n = s.scale;
  if (!s.EnsureImage(*w, surface.Width() * n, surface.Height() * n)) return;
  w->presented = true;
  ConvertArea(copy, area, *s.packer, s.lookup, n,
              reinterpret_cast<std::uint8_t*>(w->image.image->data),
              w->image.image->bytes_per_line);
  s.PutImage(*w, area.left * n, area.top * n, area.Width() * n, area.Height() * n);
  if (w->image.shared)
    XSync(s.display, False);  // the server reads the shared buffer; wait before reusing it
  else
    XFlush(s.display);
}

}  // namespace platform::host::x11
