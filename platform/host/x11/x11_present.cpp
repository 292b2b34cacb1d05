#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/banded_work.h"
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

namespace {

using Tiles = PresentTiles;

// Surfaces whose pixels go through the system palette keep a copy where the server may show
// them: a new palette turns them again without the program. Any other surface, and any part
// not kept, is the platform's to show again.
bool KeepsSource(PixelFormat format) { return format == PixelFormat::Indexed8; }

// Sends a rectangle of the image (host pixels, within it) to the window.
void Send(State& s, WindowRecord& w, const PixelRect& r) {
  HostImage& img = w.image;
  GC gc = DefaultGC(s.display, s.screen);
  const auto width = static_cast<unsigned>(r.Width()), height = static_cast<unsigned>(r.Height());
  // The image holds the window's surface, which begins where the platform said.
  const int x = r.left + w.surface_x * s.scale, y = r.top + w.surface_y * s.scale;
  if (img.shared) {
    XShmPutImage(s.display, w.xid, gc, img.image, r.left, r.top, x, y, width, height, False);
  } else {
    XPutImage(s.display, w.xid, gc, img.image, r.left, r.top, x, y, width, height);
  }
}

PixelRect ToHost(const PixelRect& r, int n) {
  return PixelRect{r.left * n, r.top * n, r.right * n, r.bottom * n};
}

// Turns `area` (platform pixels, within `from`) into the image and sends it. A screenful
// is turned a band of rows a thread: the first write to each page of a new image costs more
// than the turning, and threads have their pages made side by side.
void ConvertAndSend(State& s, WindowRecord& w, const Surface& from, const PixelRect& area) {
  constexpr long long kBandPixels = 1 << 17;
  auto* data = reinterpret_cast<std::uint8_t*>(w.image.image->data);
  const int stride = w.image.image->bytes_per_line;
  const int bands = core::BandCount(1LL * area.Width() * area.Height(), kBandPixels, 8);
  core::RunRowBands(area.Height(), bands, [&](int, int row_begin, int row_end) {
    PixelRect part = area;
    part.top = area.top + row_begin;
    part.bottom = area.top + row_end;
    if (!part.Empty()) ConvertArea(from, part, *s.packer, s.lookup, s.scale, data, stride);
  });
  Send(s, w, ToHost(area, s.scale));
}

// The same for whole tiles, which are then up to date.
void ConvertTiles(State& s, WindowRecord& w, const Surface& from,
                  const std::vector<PixelRect>& tiles) {
  for (const PixelRect& r : tiles) {
    ConvertAndSend(s, w, from, r);
    w.tiles.Mark(r, Tiles::kFresh, true);
  }
}

// Copies whole tiles of the surface into the window's copy, which then holds them.
void KeepTiles(WindowRecord& w, const Surface& surface, const std::vector<PixelRect>& tiles) {
  const int bpp = BytesPerPixel(surface.Format());
  for (const PixelRect& r : tiles) {
    for (int y = r.top; y < r.bottom; ++y)
      std::memcpy(w.source.Row(y) + r.left * bpp, surface.Row(y) + r.left * bpp,
                  static_cast<std::size_t>(r.Width()) * bpp);
    w.tiles.Mark(r, Tiles::kSourced, true);
  }
}

// Asks the platform to present tiles again, from its own surface.
void AskForTiles(State& s, WindowRecord& w, const std::vector<PixelRect>& tiles) {
  for (const PixelRect& t : tiles) {
    Event e;
    e.type = kind::kExpose;
    e.window = w.id;
    e.rect = t;
    e.time_ms = s.Now();
    s.Queue(e);
  }
}

}  // namespace

void State::PutImage(WindowRecord& w, int x, int y, int width, int height) {
  HostImage& img = w.image;
  if (!img.image || lost) return;
  // Window pixels to those of the image, which holds the surface.
  x -= w.surface_x * scale;
  y -= w.surface_y * scale;
  const int r = std::min(x + width, img.width), b = std::min(y + height, img.height);
  x = std::max(0, x);
  y = std::max(0, y);
  if (r <= x || b <= y) return;
  const PixelRect host{x, y, r, b};
  const PixelRect area{ToPlatform(x), ToPlatform(y), ToPlatform(r + scale - 1),
                       ToPlatform(b + scale - 1)};
  Tiles& tiles = w.tiles;
  tiles.Mark(area, Tiles::kExposed, true);
  // Parts shown for the first time are turned now: from the copy, or by the platform.
  constexpr std::uint8_t kState = Tiles::kFresh | Tiles::kSourced;
  ConvertTiles(*this, w, w.source, tiles.Find(area, kState, Tiles::kSourced));
  AskForTiles(*this, w, tiles.Find(area, kState, 0));
  for (const PixelRect& t : tiles.Find(area, Tiles::kFresh, Tiles::kFresh)) {
    const PixelRect part = Intersect(ToHost(t, scale), host);
    if (!part.Empty()) Send(*this, w, part);
  }
}

void State::RedrawIndexed() {
  for (auto& [id, w] : windows) {
    if (!w.presented || w.source.Format() != PixelFormat::Indexed8 || !w.image.image) continue;
    Tiles& tiles = w.tiles;
    if (!tiles.Matches(w.source.Width(), w.source.Height(), w.source.Format())) continue;
    tiles.Mark(tiles.Bounds(), Tiles::kFresh, false);
    constexpr std::uint8_t kKept = Tiles::kExposed | Tiles::kSourced;
    ConvertTiles(*this, w, w.source, tiles.Find(tiles.Bounds(), kKept, kKept));
  }
  if (!lost) XSync(display, False);  // the shared buffers are ours again only after this
}

void X11Host::SetSurfaceOrigin(HostWindowId window, int x, int y) {
  WindowRecord* w = s_->Find(window);
  if (!w || (w->surface_x == x && w->surface_y == y)) return;
  w->surface_x = x;
  w->surface_y = y;
  w->presented = false;  // the image is made again for the new part at the next present
}

void X11Host::Present(HostWindowId window, const Surface& surface, const PixelRect& changed) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  if (!w || s.lost || surface.Width() == 0 || surface.Height() == 0) return;
  PixelRect area = Intersect(changed, surface.Bounds());
  Tiles& tiles = w->tiles;
  if (!w->presented || !tiles.Matches(surface.Width(), surface.Height(), surface.Format())) {
    // A shown window may be on screen anywhere already. A new image holds nothing yet:
    // all of it counts as changed.
    tiles.Reset(surface.Width(), surface.Height(), surface.Format(), w->visible);
    area = surface.Bounds();
  }
  if (area.Empty()) return;
  const int n = s.scale;
  if (!s.EnsureImage(*w, surface.Width() * n, surface.Height() * n)) return;
  w->presented = true;
  const bool keep = KeepsSource(surface.Format());
  Surface& copy = w->source;
  if (keep) {
    if (copy.Width() != surface.Width() || copy.Height() != surface.Height() ||
        copy.Format() != surface.Format())
      copy.Reset(surface.Width(), surface.Height(), surface.Format());
    // The copy follows what was presented where the server may show it; elsewhere the
    // platform is asked once the server wants it.
    tiles.Mark(area, Tiles::kSourced, false);
    KeepTiles(*w, surface,
              tiles.Find(tiles.Bounds(), Tiles::kExposed | Tiles::kSourced, Tiles::kExposed));
  } else if (copy.Width() != 0) {
    copy = Surface{};
  }
  const Surface& from = keep ? copy : surface;
  // Tiles up to date elsewhere take the change alone; tiles on screen that are not yet up
  // to date are turned whole. The rest waits until the server asks for it.
  const std::vector<PixelRect> fresh = tiles.Find(area, Tiles::kFresh, Tiles::kFresh);
  for (const PixelRect& t : fresh) ConvertAndSend(s, *w, from, Intersect(t, area));
  const std::vector<PixelRect> stale =
      tiles.Find(tiles.Bounds(), Tiles::kExposed | Tiles::kFresh, Tiles::kExposed);
  ConvertTiles(s, *w, from, stale);
  if (fresh.empty() && stale.empty()) return;
  if (w->image.shared)
    XSync(s.display, False);  // the server reads the shared buffer; wait before reusing it
  else
    XFlush(s.display);
}

}  // namespace platform::host::x11
