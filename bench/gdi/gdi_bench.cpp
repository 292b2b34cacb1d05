// Our BitBlt, PatBlt and StretchBlt against pixman's equivalents, on the same buffers, in
// one run. Prints one line per comparison:
//   BENCH <name> ours=<Mpix/s> Mpix/s peer=pixman:<Mpix/s> Mpix/s ratio=<ours/peer>
// and a plain copy against memcpy, and drawing into a window with ten children against one
// with none. Each figure is the median of 9 timed rounds.
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "platform/core/surface.h"
#include "platform/gdi.h"
#include "platform/gdi/surface_dc.h"

namespace {

using platform::PixelFormat;
using platform::Surface;

// Megapixels a second of `op`, which handles `pixels` destination pixels a call, over one
// round of about 50 ms.
double Round(const std::function<void()>& op, double pixels) {
  int calls = 0;
  auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  do {
    op();
    ++calls;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (elapsed < 0.05);
  return calls * pixels / elapsed / 1e6;
}

// Rounds of ours and the peer's alternate, so that a busy machine slows both alike; the
// median round of each counts.
struct Rates {
  double ours = 0, peer = 0;
};
double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
Rates Compare(const std::function<void()>& ours, const std::function<void()>& peer, double pixels) {
  ours();  // warm up caches and lazily built tables
  peer();
  std::vector<double> o, p;
  for (int round = 0; round < 9; ++round) {
    o.push_back(Round(ours, pixels));
    p.push_back(Round(peer, pixels));
  }
  return Rates{MedianOf(o), MedianOf(p)};
}

void Report(const char* name, double ours, double peer, const char* peer_name = "pixman") {
  std::printf("BENCH %s ours=%.1f Mpix/s peer=%s:%.1f Mpix/s ratio=%.2f\n", name, ours, peer_name,
              peer, ours / peer);
  std::fflush(stdout);
}

// A memory context over a new bitmap; the bitmap's surface is shared with pixman.
struct Target {
  HDC dc = 0;
  Surface* surface = nullptr;
  Target(int w, int h, PixelFormat f, std::mt19937& rng) {
    Surface s(w, h, f);
    for (int y = 0; y < h; ++y) {
      for (int i = 0; i < s.Stride(); ++i) s.Row(y)[i] = static_cast<std::uint8_t>(rng());
      if (f == PixelFormat::Rgb32) {
        for (int x = 0; x < w; ++x) s.Row32(y)[x] &= 0x00FFFFFF;
      }
    }
    HBITMAP b = platform::gdi::CreateBitmapFromSurface(std::move(s));
    surface = platform::gdi::SurfaceOfBitmap(b);
    dc = CreateCompatibleDC(0);
    SelectObject(dc, b);
  }
  pixman_image_t* Image(pixman_format_code_t format) const {
    return pixman_image_create_bits(format, surface->Width(), surface->Height(),
                                    reinterpret_cast<uint32_t*>(surface->Data()),
                                    surface->Stride());
  }
};

void SetNearestScale(pixman_image_t* src, int sw, int sh, int dw, int dh) {
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_int_to_fixed(sw) / dw, pixman_int_to_fixed(sh) / dh);
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

}  // namespace

int main() {
  std::mt19937 rng(1);
  const int W = 1024, H = 768;
  const double pixels = static_cast<double>(W) * H;

  std::printf(
      "# %dx%d destinations: 0.75 MB at 8 bits, 3 MB at 32 bits; with their sources\n"
      "# they fit in this machine's last-level cache (L2 is per core), not in L1/L2.\n",
      W, H);

  {  // blit_copy_8
    Target src(W, H, PixelFormat::Indexed8, rng), dst(W, H, PixelFormat::Indexed8, rng);
    pixman_image_t* ps = src.Image(PIXMAN_a8);
    pixman_image_t* pd = dst.Image(PIXMAN_a8);
    Rates r = Compare(
        [&] { BitBlt(dst.dc, 0, 0, W, H, src.dc, 0, 0, SRCCOPY); },
        [&] { pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, W, H); },
        pixels);
    Report("blit_copy_8", r.ours, r.peer);
    pixman_image_unref(ps);
    pixman_image_unref(pd);
  }
  {  // blit_copy_32 and the plain copy against memcpy
    Target src(W, H, PixelFormat::Rgb32, rng), dst(W, H, PixelFormat::Rgb32, rng);
    pixman_image_t* ps = src.Image(PIXMAN_x8r8g8b8);
    pixman_image_t* pd = dst.Image(PIXMAN_x8r8g8b8);
    Rates r = Compare(
        [&] { BitBlt(dst.dc, 0, 0, W, H, src.dc, 0, 0, SRCCOPY); },
        [&] { pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, W, H); },
        pixels);
    Report("blit_copy_32", r.ours, r.peer);
    const std::size_t bytes = static_cast<std::size_t>(src.surface->Stride()) * H;
    Rates plain =
        Compare([&] { BitBlt(dst.dc, 0, 0, W, H, src.dc, 0, 0, SRCCOPY); },
                [&] { std::memcpy(dst.surface->Data(), src.surface->Data(), bytes); }, pixels);
    Report("copy_32", plain.ours, plain.peer, "memcpy");

    // fill_solid_32
    HBRUSH brush = CreateSolidBrush(RGB(12, 200, 99));
    SelectObject(dst.dc, brush);
    Rates f = Compare([&] { PatBlt(dst.dc, 0, 0, W, H, PATCOPY); },
                      [&] {
                        pixman_fill(reinterpret_cast<uint32_t*>(dst.surface->Data()),
                                    dst.surface->Stride() / 4, 32, 0, 0, W, H, 0x000CC863);
                      },
                      pixels);
    Report("fill_solid_32", f.ours, f.peer);
    SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
    pixman_image_unref(ps);
    pixman_image_unref(pd);
  }

  // The system palette, for pixman's indexed images.
  static pixman_indexed_t indexed;
  std::memset(&indexed, 0, sizeof indexed);
  const auto& pal = platform::gdi::CurrentSystemPalette();
  for (int i = 0; i < 256; ++i) {
    indexed.rgba[i] = 0xFF000000u | (static_cast<uint32_t>(pal[i].red) << 16) |
                      (static_cast<uint32_t>(pal[i].green) << 8) | pal[i].blue;
  }
  {  // expand_pal8_to_32
    Target src(W, H, PixelFormat::Indexed8, rng), dst(W, H, PixelFormat::Rgb32, rng);
    pixman_image_t* ps = src.Image(PIXMAN_c8);
    pixman_image_set_indexed(ps, &indexed);
    pixman_image_t* pd = dst.Image(PIXMAN_x8r8g8b8);
    Rates r = Compare(
        [&] { BitBlt(dst.dc, 0, 0, W, H, src.dc, 0, 0, SRCCOPY); },
        [&] { pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, W, H); },
        pixels);
    Report("expand_pal8_to_32", r.ours, r.peer);
    pixman_image_unref(ps);
    pixman_image_unref(pd);
  }
  {  // stretch_up2_32: 512x384 to 1024x768
    Target src(W / 2, H / 2, PixelFormat::Rgb32, rng), dst(W, H, PixelFormat::Rgb32, rng);
    pixman_image_t* ps = src.Image(PIXMAN_x8r8g8b8);
    pixman_image_t* pd = dst.Image(PIXMAN_x8r8g8b8);
    SetNearestScale(ps, W / 2, H / 2, W, H);
    Rates r = Compare(
        [&] { StretchBlt(dst.dc, 0, 0, W, H, src.dc, 0, 0, W / 2, H / 2, SRCCOPY); },
        [&] { pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, W, H); },
        pixels);
    Report("stretch_up2_32", r.ours, r.peer);
    pixman_image_unref(ps);
    pixman_image_unref(pd);
  }
  {  // stretch_down3_32: 1536x1152 to 512x384
    const int dw = W / 2, dh = H / 2;
    Target src(dw * 3, dh * 3, PixelFormat::Rgb32, rng), dst(dw, dh, PixelFormat::Rgb32, rng);
    pixman_image_t* ps = src.Image(PIXMAN_x8r8g8b8);
    pixman_image_t* pd = dst.Image(PIXMAN_x8r8g8b8);
    SetNearestScale(ps, dw * 3, dh * 3, dw, dh);
    double n = static_cast<double>(dw) * dh;
    Rates r = Compare(
        [&] { StretchBlt(dst.dc, 0, 0, dw, dh, src.dc, 0, 0, dw * 3, dh * 3, SRCCOPY); },
        [&] { pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, dw, dh); },
        n);
    Report("stretch_down3_32", r.ours, r.peer);
    pixman_image_unref(ps);
    pixman_image_unref(pd);
  }
  {  // stretch_pal8_to_32: 512x384 palette image to 1024x768 true colour
    Target src(W / 2, H / 2, PixelFormat::Indexed8, rng), dst(W, H, PixelFormat::Rgb32, rng);
    pixman_image_t* ps = src.Image(PIXMAN_c8);
    pixman_image_set_indexed(ps, &indexed);
    pixman_image_t* pd = dst.Image(PIXMAN_x8r8g8b8);
    SetNearestScale(ps, W / 2, H / 2, W, H);
    Rates r = Compare(
        [&] { StretchBlt(dst.dc, 0, 0, W, H, src.dc, 0, 0, W / 2, H / 2, SRCCOPY); },
        [&] { pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, W, H); },
        pixels);
    Report("stretch_pal8_to_32", r.ours, r.peer);
    pixman_image_unref(ps);
    pixman_image_unref(pd);
  }
  {  // clip_ten_children: a window's drawing with ten child windows clipped away, against
     // the same drawing into a window with none. The ratio is the time with none over the
     // time with ten: 1.00 means the children cost nothing.
    Surface with(W, H, PixelFormat::Indexed8), without(W, H, PixelFormat::Indexed8);
    HDC ten = platform::gdi::OpenSurfaceDC(with, POINT{0, 0}, with.Bounds());
    HDC none = platform::gdi::OpenSurfaceDC(without, POINT{0, 0}, without.Bounds());
    // Two rows of five buttons, as a dialog has them.
    std::vector<platform::PixelRect> children;
    for (int i = 0; i < 10; ++i) {
      const int x = 40 + (i % 5) * 190, y = 500 + (i / 5) * 120;
      children.push_back(platform::PixelRect{x, y, x + 150, y + 80});
    }
    platform::gdi::SetSurfaceDCExclusions(ten, children);
    Target picture(256, 256, PixelFormat::Indexed8, rng);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 128));
    auto paint = [&](HDC dc) {
      RECT all{0, 0, W, H};
      FillRect(dc, &all, brush);
      for (int y = 0; y < H; y += 16) TextOut(dc, 8, y, "The quick brown fox jumps over", 30);
      for (int x = 0; x < W; x += 64) {
        MoveTo(dc, x, 0);
        LineTo(dc, W - 1 - x, H - 1);
      }
      Ellipse(dc, 100, 100, 900, 700);
      BitBlt(dc, 600, 400, 256, 256, picture.dc, 0, 0, SRCCOPY);
    };
    Rates r = Compare([&] { paint(ten); }, [&] { paint(none); }, pixels);
    Report("clip_ten_children", r.ours, r.peer, "no_children");
    platform::gdi::CloseSurfaceDC(ten);
    platform::gdi::CloseSurfaceDC(none);
    DeleteObject(brush);
  }
  return 0;
}
