// Throughput of the DIB transfers and run-length codecs against peers doing the same work,
// measured in the same run on the same pictures: ImageMagick's C library and gdk-pixbuf for
// run-length BMP files, pixman for DIBs onto a true-colour screen, ImageMagick's remap for
// colours mapped onto a palette. Prints one BENCH line a comparison.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <magick/MagickCore.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/gdi/dib/rle_codec.h"
#include "platform/gdi/surface_dc.h"
#include "platform/host/host.h"

namespace {

class BenchHost : public platform::host::Host {
 public:
  explicit BenchHost(platform::PixelFormat format) : format_(format) {}
  platform::host::ScreenInfo Screen() const override {
    platform::host::ScreenInfo s;
    s.format = format_;
    return s;
  }
  platform::host::HostWindowId CreateWindow(const platform::host::WindowDesc&) override {
    return 0;
  }
  void DestroyWindow(platform::host::HostWindowId) override {}
  void ShowWindow(platform::host::HostWindowId, bool) override {}
  void SetWindowFrame(platform::host::HostWindowId, const platform::PixelRect&) override {}
  void SetWindowTitle(platform::host::HostWindowId, const std::string&) override {}
  void RaiseWindow(platform::host::HostWindowId) override {}
  void Present(platform::host::HostWindowId, const platform::Surface&,
               const platform::PixelRect&) override {}
  void SetSystemPalette(const platform::host::SystemPalette&) override {}
  bool WaitEvent(platform::host::Event&, int) override { return false; }
  std::uint32_t NowMs() override { return 0; }

 private:
  platform::PixelFormat format_;
};

// A benchmark of a call that failed would measure nothing.
void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench_dib: %s failed\n", what);
    std::exit(1);
  }
}

// Units a second of one timed round, long enough to be measured well.
double Round(double units, const std::function<void()>& work) {
  using clock = std::chrono::steady_clock;
  int n = 0;
  const auto start = clock::now();
  double elapsed = 0;
  do {
    work();
    ++n;
    elapsed = std::chrono::duration<double>(clock::now() - start).count();
  } while (elapsed < 0.1);
  return units * n / elapsed;
}

// Ours and the peer's rounds taken in turn, the median of each kept, so that the load of
// other programs on the machine falls on both alike.
void Compare(const char* name, double units, const std::function<void()>& ours, const char* peer,
             const std::function<void()>& theirs) {
  std::vector<double> o, t;
  for (int round = 0; round < 9; ++round) {
    o.push_back(Round(units, ours));
    t.push_back(Round(units, theirs));
  }
  std::sort(o.begin(), o.end());
  std::sort(t.begin(), t.end());
  const double mid_ours = o[o.size() / 2], mid_theirs = t[t.size() / 2];
  std::printf("BENCH %s ours=%.1f Mpixel/s peer=%s:%.1f Mpixel/s ratio=%.2f\n", name,
              mid_ours / 1e6, peer, mid_theirs / 1e6, mid_ours / mid_theirs);
  std::fflush(stdout);
}

ExceptionInfo* g_exception = nullptr;

// ImageMagick's wizard picture (shaded artwork) enlarged to a screen-sized picture,
// quantized to `colors` colours unless 0.
Image* Picture(std::size_t width, std::size_t height, std::size_t colors) {
  ImageInfo* info = CloneImageInfo(nullptr);
  std::strcpy(info->filename, "wizard:");
  Image* source = ReadImage(info, g_exception);
  Image* big = ResizeImage(source, width, height, LanczosFilter, 1.0, g_exception);
  DestroyImage(source);
  DestroyImageInfo(info);
  if (colors) {
    QuantizeInfo q;
    GetQuantizeInfo(&q);
    q.number_colors = colors;
    QuantizeImage(&q, big);
  }
  return big;
}

std::vector<std::uint8_t> BmpBlob(Image* image, CompressionType compression) {
  ImageInfo* info = CloneImageInfo(nullptr);
  std::strcpy(info->magick, "BMP3");
  std::strcpy(image->magick, "BMP3");
  info->compression = compression;
  image->compression = compression;
  std::size_t length = 0;
  void* blob = ImageToBlob(info, image, &length, g_exception);
  std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(blob),
                                static_cast<std::uint8_t*>(blob) + length);
  RelinquishMagickMemory(blob);
  DestroyImageInfo(info);
  return out;
}

Image* FromBlob(const std::vector<std::uint8_t>& blob) {
  ImageInfo* info = CloneImageInfo(nullptr);
  Image* image = BlobToImage(info, blob.data(), blob.size(), g_exception);
  DestroyImageInfo(info);
  return image;
}

// The parts of a BMP file the transfers take.
struct Dib {
  std::vector<std::uint8_t> info;
  std::vector<std::uint8_t> bits;
  int width = 0, height = 0;
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(info.data()); }
};

Dib Split(const std::vector<std::uint8_t>& file) {
  Dib d;
  std::uint32_t off = 0;
  std::memcpy(&off, file.data() + 10, 4);
  d.info.assign(file.begin() + 14, file.begin() + off);
  d.info.resize(std::max<std::size_t>(d.info.size(), 40 + 1024), 0);
  d.bits.assign(file.begin() + off, file.end());
  d.width = d.Info()->bmiHeader.biWidth;
  d.height = d.Info()->bmiHeader.biHeight;
  return d;
}

std::vector<std::uint8_t> Join(const Dib& d, std::size_t table_bytes) {
  std::vector<std::uint8_t> f(14, 0);
  const std::uint32_t off = static_cast<std::uint32_t>(14 + 40 + table_bytes);
  const std::uint32_t size = static_cast<std::uint32_t>(off + d.bits.size());
  f[0] = 'B';
  f[1] = 'M';
  std::memcpy(f.data() + 2, &size, 4);
  std::memcpy(f.data() + 10, &off, 4);
  f.insert(f.end(), d.info.begin(), d.info.begin() + static_cast<std::ptrdiff_t>(40 + table_bytes));
  f.insert(f.end(), d.bits.begin(), d.bits.end());
  return f;
}

// A palette of the DIB's own colours, so GetDIBits gives back its indices.
HPALETTE PaletteOf(Dib& d, int entries) {
  std::vector<std::uint8_t> lp(4 + 4 * static_cast<std::size_t>(entries));
  auto* p = reinterpret_cast<LOGPALETTE*>(lp.data());
  p->palVersion = 0x300;
  p->palNumEntries = static_cast<WORD>(entries);
  const std::uint8_t* t = d.info.data() + 40;
  for (int i = 0; i < entries; ++i)
    p->palPalEntry[i] = PALETTEENTRY{t[4 * i + 2], t[4 * i + 1], t[4 * i], 0};
  return CreatePalette(p);
}

// Our run-length version of an uncompressed palette DIB, as GetDIBits writes it.
Dib Compress(HDC dc, Dib& plain, int bits, DWORD compression, HBITMAP* bitmap_out) {
  HBITMAP b = CreateDIBitmap(dc, &plain.Info()->bmiHeader, CBM_INIT, plain.bits.data(),
                             plain.Info(), DIB_RGB_COLORS);
  Dib out;
  out.info = plain.info;
  auto& h = out.Info()->bmiHeader;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = compression;
  h.biSizeImage = 0;
  GetDIBits(dc, b, 0, static_cast<UINT>(plain.height), nullptr, out.Info(), DIB_RGB_COLORS);
  out.bits.resize(h.biSizeImage);
  GetDIBits(dc, b, 0, static_cast<UINT>(plain.height), out.bits.data(), out.Info(), DIB_RGB_COLORS);
  out.width = plain.width;
  out.height = plain.height;
  if (bitmap_out) {
    *bitmap_out = b;
  } else {
    DeleteObject(b);
  }
  return out;
}

}  // namespace

int main(int, char** argv) {
  MagickCoreGenesis(argv[0], MagickFalse);
  SetMagickResourceLimit(ThreadResource, 1);  // one thread each, as ours runs
  g_exception = AcquireExceptionInfo();
  platform::host::InstallHost(std::make_unique<BenchHost>(platform::PixelFormat::Rgb32));

  const std::size_t w = 1920, h = 1080;
  const double pixels = static_cast<double>(w * h);
  Image* p256 = Picture(w, h, 256);
  Image* p16 = Picture(w, h, 16);
  Image* rgb = Picture(w, h, 0);
  SetImageType(rgb, TrueColorType);
  std::vector<std::uint8_t> file8 = BmpBlob(p256, NoCompression);
  std::vector<std::uint8_t> file4 = BmpBlob(p16, NoCompression);
  std::vector<std::uint8_t> file24 = BmpBlob(rgb, NoCompression);
  Dib dib8 = Split(file8), dib4 = Split(file4), dib24 = Split(file24);

  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  const int colors8 =
      static_cast<int>(dib8.Info()->bmiHeader.biClrUsed ? dib8.Info()->bmiHeader.biClrUsed : 256);
  const int colors4 =
      static_cast<int>(dib4.Info()->bmiHeader.biClrUsed ? dib4.Info()->bmiHeader.biClrUsed : 16);
  HPALETTE pal8 = PaletteOf(dib8, colors8);
  HPALETTE pal4 = PaletteOf(dib4, colors4);

  SelectPalette(screen, pal8, FALSE);
  RealizePalette(screen);
  HBITMAP bitmap8 = 0;
  Dib rle8 = Compress(screen, dib8, 8, BI_RLE8, &bitmap8);
  SelectPalette(screen, pal4, FALSE);
  RealizePalette(screen);
  Dib rle4 = Compress(screen, dib4, 4, BI_RLE4, nullptr);
  std::vector<std::uint8_t> rle8_file = Join(rle8, 4 * static_cast<std::size_t>(colors8));
  std::vector<std::uint8_t> rle4_file = Join(rle4, 4 * static_cast<std::size_t>(colors4));

  HBITMAP target = CreateCompatibleBitmap(screen, static_cast<int>(w), static_cast<int>(h));
  HDC mem = CreateCompatibleDC(screen);
  SelectObject(mem, target);
  Require(SetDIBits(mem, target, 0, static_cast<UINT>(h), rle8.bits.data(), rle8.Info(),
                    DIB_RGB_COLORS) == static_cast<int>(h),
          "RLE8 SetDIBits");
  Require(SetDIBits(mem, target, 0, static_cast<UINT>(h), rle4.bits.data(), rle4.Info(),
                    DIB_RGB_COLORS) == static_cast<int>(h),
          "RLE4 SetDIBits");
  Require(SetDIBitsToDevice(mem, 0, 0, static_cast<int>(w), static_cast<int>(h), 0, 0, 0,
                            static_cast<UINT>(h), dib24.bits.data(), dib24.Info(),
                            DIB_RGB_COLORS) == static_cast<int>(h),
          "24-bit SetDIBitsToDevice");

  // Decoding a run-length file into pixels, the whole file on each side: ours makes a
  // screen bitmap of it (CreateDIBitmap), ImageMagick its image, gdk-pixbuf's BMP loader
  // its pixbuf; each from the file's bytes in memory, the pixels' room made each time.
  auto magick_decode = [](const std::vector<std::uint8_t>& blob) {
    return [&blob] { DestroyImage(FromBlob(blob)); };
  };
  auto pixbuf_decode = [](const std::vector<std::uint8_t>& blob) {
    return [&blob] {
      GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", nullptr);
      gdk_pixbuf_loader_write(loader, blob.data(), blob.size(), nullptr);
      gdk_pixbuf_loader_close(loader, nullptr);
      Require(gdk_pixbuf_loader_get_pixbuf(loader) != nullptr, "gdk-pixbuf's BMP loader");
      g_object_unref(loader);
    };
  };
  auto ours_decode = [&screen](const std::vector<std::uint8_t>& blob) {
    return [&blob, &screen] {
      std::uint32_t offset = 0;
      std::memcpy(&offset, blob.data() + 10, 4);
      const auto* info = reinterpret_cast<const BITMAPINFO*>(blob.data() + 14);
      HBITMAP b = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, blob.data() + offset, info,
                                 DIB_RGB_COLORS);
      Require(b != 0, "CreateDIBitmap of a run-length file");
      DeleteObject(b);
    };
  };
  Compare("rle8_decode", pixels, ours_decode(rle8_file), "imagemagick", magick_decode(rle8_file));
  Compare("rle8_decode", pixels, ours_decode(rle8_file), "gdk_pixbuf", pixbuf_decode(rle8_file));
  Compare("rle4_decode", pixels, ours_decode(rle4_file), "imagemagick", magick_decode(rle4_file));
  Compare("rle4_decode", pixels, ours_decode(rle4_file), "gdk_pixbuf", pixbuf_decode(rle4_file));

  // Encoding: ImageMagick from its palette image; ours from the same indices with the
  // codec, and from the device bitmap with GetDIBits (which first finds every pixel's
  // nearest palette index on the 24-bit screen).
  SelectPalette(screen, pal8, FALSE);
  RealizePalette(screen);
  Dib out = rle8;
  std::vector<std::uint8_t> stream(rle8.bits.size() * 2);
  Image* p256_read = FromBlob(file8);
  auto magick_encode = [&] { (void)BmpBlob(p256_read, RLECompression); };
  // GetDIBits finds each pixel's palette index from its colour before it encodes: the peer
  // for it does the same, ImageMagick's remap of the picture's colours onto the palette's
  // (no dithering), then its run-length encoding.
  std::vector<unsigned char> pal8_rgb;
  for (int i = 0; i < colors8; ++i) {
    const RGBQUAD& q = dib8.Info()->bmiColors[i];
    pal8_rgb.insert(pal8_rgb.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
  }
  Image* pal8_image = ConstituteImage(static_cast<std::size_t>(colors8), 1, "RGB", CharPixel,
                                      pal8_rgb.data(), g_exception);
  Image* p256_colours = CloneImage(p256_read, 0, 0, MagickTrue, g_exception);
  SetImageType(p256_colours, TrueColorType);
  QuantizeInfo map_info;
  GetQuantizeInfo(&map_info);
  map_info.dither = MagickFalse;
  map_info.dither_method = NoDitherMethod;
  auto magick_map_encode = [&] {
    Image* c = CloneImage(p256_colours, 0, 0, MagickTrue, g_exception);
    RemapImage(&map_info, c, pal8_image);
    (void)BmpBlob(c, RLECompression);
    DestroyImage(c);
  };
  std::vector<std::uint8_t> indices(dib8.bits.size());
  for (int r = 0; r < dib8.height; ++r) {
    std::memcpy(indices.data() + static_cast<std::size_t>(r) * w,
                dib8.bits.data() + static_cast<std::size_t>(r) * ((w + 3) & ~3u), w);
  }
  std::vector<std::uint8_t> encoded;
  Compare(
      "rle8_encode", pixels,
      [&] {
        encoded.clear();
        platform::gdi::dib::EncodeRle(platform::gdi::dib::RleKind::Rle8, indices.data(),
                                      static_cast<int>(w), static_cast<int>(h),
                                      static_cast<std::ptrdiff_t>(w), encoded);
      },
      "imagemagick", magick_encode);
  Compare(
      "rle8_encode_getdibits", pixels,
      [&] {
        out.Info()->bmiHeader.biSizeImage = static_cast<DWORD>(stream.size());
        GetDIBits(screen, bitmap8, 0, static_cast<UINT>(h), stream.data(), out.Info(),
                  DIB_RGB_COLORS);
      },
      "imagemagick_remap", magick_map_encode);

  // Uncompressed DIBs onto the (24-bit) screen, into a bitmap made once, against pixman
  // doing the same into a buffer made once: the DIB's rows (bottom-up, blue-green-red or
  // palette indices) turned into 32-bit pixels from the top row down, unscaled. The
  // outputs are compared once.
  std::vector<std::uint32_t> pixman_out(w * h);
  pixman_image_t* pixman_dst =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, static_cast<int>(w), static_cast<int>(h),
                               pixman_out.data(), static_cast<int>(w * 4));
  // The DIB's rows run from the bottom: pixman is given its last row and a negative stride,
  // so that its plain (untransformed) paths copy them top row first.
  auto pixman_source = [&](Dib& d, pixman_format_code_t format, pixman_indexed_t* indexed) {
    const int stride = static_cast<int>((d.Info()->bmiHeader.biBitCount * w + 31) / 32 * 4);
    pixman_image_t* src =
        pixman_image_create_bits(format, static_cast<int>(w), static_cast<int>(h),
                                 reinterpret_cast<std::uint32_t*>(
                                     d.bits.data() + static_cast<std::size_t>(stride) * (h - 1)),
                                 -stride);
    if (indexed) pixman_image_set_indexed(src, indexed);
    return src;
  };
  pixman_indexed_t indexed8{};
  const RGBQUAD* table8 = dib8.Info()->bmiColors;
  for (int i = 0; i < colors8; ++i)
    indexed8.rgba[i] = 0xFF000000u | (static_cast<std::uint32_t>(table8[i].rgbRed) << 16) |
                       (table8[i].rgbGreen << 8) | table8[i].rgbBlue;
  pixman_image_t* pixman8 = pixman_source(dib8, PIXMAN_c8, &indexed8);
  pixman_image_t* pixman24 = pixman_source(dib24, PIXMAN_r8g8b8, nullptr);
  auto pixman_draw = [&](pixman_image_t* src) {
    return [&, src] {
      pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, pixman_dst, 0, 0, 0, 0, 0, 0,
                               static_cast<int>(w), static_cast<int>(h));
    };
  };
  auto same_output = [&](const char* name, Dib& d, pixman_image_t* src) {
    SetDIBitsToDevice(mem, 0, 0, static_cast<int>(w), static_cast<int>(h), 0, 0, 0,
                      static_cast<UINT>(h), d.bits.data(), d.Info(), DIB_RGB_COLORS);
    pixman_draw(src)();
    const platform::Surface* shown = platform::gdi::SurfaceOfBitmap(target);
    std::size_t differ = 0;
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x)
        if ((shown->Row32(static_cast<int>(y))[x] & 0xFFFFFF) != (pixman_out[y * w + x] & 0xFFFFFF))
          ++differ;
    std::printf("# %s: %zu pixels differ from pixman's\n", name, differ);
  };
  same_output("dib8_to_screen", dib8, pixman8);
  same_output("dib24_to_screen", dib24, pixman24);
  Compare(
      "dib8_to_screen", pixels,
      [&] {
        SetDIBitsToDevice(mem, 0, 0, static_cast<int>(w), static_cast<int>(h), 0, 0, 0,
                          static_cast<UINT>(h), dib8.bits.data(), dib8.Info(), DIB_RGB_COLORS);
      },
      "pixman", pixman_draw(pixman8));
  Compare(
      "dib8_to_screen_stretch", pixels,
      [&] {
        StretchDIBits(mem, 0, 0, static_cast<int>(w), static_cast<int>(h), 0, 0,
                      static_cast<int>(w), static_cast<int>(h), dib8.bits.data(), dib8.Info(),
                      DIB_RGB_COLORS, SRCCOPY);
      },
      "pixman", pixman_draw(pixman8));
  Compare(
      "dib24_to_screen", pixels,
      [&] {
        SetDIBitsToDevice(mem, 0, 0, static_cast<int>(w), static_cast<int>(h), 0, 0, 0,
                          static_cast<UINT>(h), dib24.bits.data(), dib24.Info(), DIB_RGB_COLORS);
      },
      "pixman", pixman_draw(pixman24));
  Compare(
      "dib24_to_screen_stretch", pixels,
      [&] {
        StretchDIBits(mem, 0, 0, static_cast<int>(w), static_cast<int>(h), 0, 0,
                      static_cast<int>(w), static_cast<int>(h), dib24.bits.data(), dib24.Info(),
                      DIB_RGB_COLORS, SRCCOPY);
      },
      "pixman", pixman_draw(pixman24));
  pixman_image_unref(pixman8);
  pixman_image_unref(pixman24);
  pixman_image_unref(pixman_dst);
  // The same on the 8-bit palette screen, where device pixels are palette indices.
  DeleteDC(mem);
  DeleteObject(target);
  DeleteObject(bitmap8);
  DeleteDC(screen);
  platform::host::ReleaseHost();
  platform::host::InstallHost(std::make_unique<BenchHost>(platform::PixelFormat::Indexed8));
  screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  SelectPalette(screen, pal8, FALSE);
  RealizePalette(screen);
  bitmap8 = CreateDIBitmap(screen, &dib8.Info()->bmiHeader, CBM_INIT, dib8.bits.data(), dib8.Info(),
                           DIB_RGB_COLORS);
  target = CreateCompatibleBitmap(screen, static_cast<int>(w), static_cast<int>(h));
  mem = CreateCompatibleDC(screen);
  SelectObject(mem, target);
  SelectPalette(mem, pal8, FALSE);
  out.Info()->bmiHeader.biSizeImage = static_cast<DWORD>(stream.size());
  Require(GetDIBits(screen, bitmap8, 0, static_cast<UINT>(h), stream.data(), out.Info(),
                    DIB_RGB_COLORS) == static_cast<int>(h),
          "GetDIBits on the 8-bit screen");
  Compare(
      "rle8_encode_getdibits_8bit_screen", pixels,
      [&] {
        out.Info()->bmiHeader.biSizeImage = static_cast<DWORD>(stream.size());
        GetDIBits(screen, bitmap8, 0, static_cast<UINT>(h), stream.data(), out.Info(),
                  DIB_RGB_COLORS);
      },
      "imagemagick_remap", magick_map_encode);
  Compare("rle8_decode_8bit_screen", pixels, ours_decode(rle8_file), "imagemagick",
          magick_decode(rle8_file));
  Compare("rle8_decode_8bit_screen", pixels, ours_decode(rle8_file), "gdk_pixbuf",
          pixbuf_decode(rle8_file));
  // A 24-bit DIB on the palette screen: each pixel mapped to the nearest colour of the
  // system palette. The peer does the same mapping: ImageMagick's remap onto the system
  // palette's colours, without dithering (from its decoded image, which it copies first).
  PALETTEENTRY system[256] = {};
  GetSystemPaletteEntries(screen, 0, 256, system);
  std::vector<unsigned char> system_rgb;
  for (const PALETTEENTRY& e : system)
    system_rgb.insert(system_rgb.end(), {e.peRed, e.peGreen, e.peBlue});
  Image* remap = ConstituteImage(256, 1, "RGB", CharPixel, system_rgb.data(), g_exception);
  QuantizeInfo remap_info;
  GetQuantizeInfo(&remap_info);
  remap_info.dither = MagickFalse;
  remap_info.dither_method = NoDitherMethod;
  Image* remapped = nullptr;
  auto magick_remap = [&] {
    if (remapped) DestroyImage(remapped);
    remapped = CloneImage(rgb, 0, 0, MagickTrue, g_exception);
    RemapImage(&remap_info, remapped, remap);
  };
  auto ours24 = [&] {
    SetDIBitsToDevice(mem, 0, 0, static_cast<int>(w), static_cast<int>(h), 0, 0, 0,
                      static_cast<UINT>(h), dib24.bits.data(), dib24.Info(), DIB_RGB_COLORS);
  };
  // The colours each chose, pixel for pixel, against the source's.
  auto chosen_colours = [&](const char* name, Image* from, Image* chosen) {
    std::vector<unsigned char> source(w * h * 3), theirs(w * h * 3);
    ExportImagePixels(from, 0, 0, w, h, "RGB", CharPixel, source.data(), g_exception);
    ExportImagePixels(chosen, 0, 0, w, h, "RGB", CharPixel, theirs.data(), g_exception);
    const platform::Surface* shown = platform::gdi::SurfaceOfBitmap(target);
    std::size_t same = 0, tie = 0, ours_nearer = 0, peer_nearer = 0;
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x) {
        const unsigned char* c = &source[(y * w + x) * 3];
        const unsigned char* p = &theirs[(y * w + x) * 3];
        const PALETTEENTRY& o = system[shown->Row(static_cast<int>(y))[x]];
        auto d = [c](int r, int g, int b) {
          return (r - c[0]) * (r - c[0]) + (g - c[1]) * (g - c[1]) + (b - c[2]) * (b - c[2]);
        };
        const int od = d(o.peRed, o.peGreen, o.peBlue), pd = d(p[0], p[1], p[2]);
        if (o.peRed == p[0] && o.peGreen == p[1] && o.peBlue == p[2])
          ++same;
        else if (od == pd)
          ++tie;
        else if (od < pd)
          ++ours_nearer;
        else
          ++peer_nearer;
      }
    std::printf(
        "# %s: %zu pixels the same colour, %zu as near; %zu nearer in ours, %zu in "
        "ImageMagick's\n",
        name, same, tie, ours_nearer, peer_nearer);
  };
  Compare("dib24_to_screen_8bit_screen", pixels, ours24, "imagemagick_remap", magick_remap);
  chosen_colours("dib24_to_screen_8bit_screen", rgb, remapped);
  // An 8-bit DIB on the palette screen: its colours mapped to the system palette's, each
  // pixel translated. The peer does the same mapping: ImageMagick's remap of the same
  // 256-colour picture onto the system palette's colours, without dithering.
  Image* remapped8 = nullptr;
  auto magick_remap8 = [&] {
    if (remapped8) DestroyImage(remapped8);
    remapped8 = CloneImage(p256_read, 0, 0, MagickTrue, g_exception);
    RemapImage(&remap_info, remapped8, remap);
  };
  auto ours8 = [&] {
    SetDIBitsToDevice(mem, 0, 0, static_cast<int>(w), static_cast<int>(h), 0, 0, 0,
                      static_cast<UINT>(h), dib8.bits.data(), dib8.Info(), DIB_RGB_COLORS);
  };
  Compare("dib8_to_screen_8bit_screen", pixels, ours8, "imagemagick_remap", magick_remap8);
  chosen_colours("dib8_to_screen_8bit_screen", p256_read, remapped8);
  if (remapped8) DestroyImage(remapped8);
  // Beside it pixman translating by tables as ours does: the DIB's indices to their
  // colours, and each colour to a device index through its 15-bit table, filled here with
  // the nearest entry of the system palette.
  {
    pixman_indexed_t source_indexed{}, system_indexed{};
    const RGBQUAD* colours8 = dib8.Info()->bmiColors;
    for (int i = 0; i < colors8; ++i)
      source_indexed.rgba[i] = 0xFF000000u |
                               (static_cast<std::uint32_t>(colours8[i].rgbRed) << 16) |
                               (colours8[i].rgbGreen << 8) | colours8[i].rgbBlue;
    for (int i = 0; i < 256; ++i)
      system_indexed.rgba[i] = 0xFF000000u | (static_cast<std::uint32_t>(system[i].peRed) << 16) |
                               (system[i].peGreen << 8) | system[i].peBlue;
    for (int k = 0; k < 32768; ++k) {
      const int r = (k >> 10) & 31, g = (k >> 5) & 31, b = k & 31;
      const int r8 = (r << 3) | (r >> 2), g8 = (g << 3) | (g >> 2), b8 = (b << 3) | (b >> 2);
      int best = 0, best_d = 1 << 30;
      for (int i = 0; i < 256; ++i) {
        const int dr = system[i].peRed - r8, dg = system[i].peGreen - g8,
                  db = system[i].peBlue - b8;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best_d) best_d = d, best = i;
      }
      system_indexed.ent[k] = static_cast<pixman_index_type>(best);
    }
    const int stride8 = static_cast<int>((8 * w + 31) / 32 * 4);
    pixman_image_t* src = pixman_image_create_bits(
        PIXMAN_c8, static_cast<int>(w), static_cast<int>(h),
        reinterpret_cast<std::uint32_t*>(dib8.bits.data() +
                                         static_cast<std::size_t>(stride8) * (h - 1)),
        -stride8);
    pixman_image_set_indexed(src, &source_indexed);
    std::vector<std::uint32_t> device((w * h + 3) / 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_c8, static_cast<int>(w),
                                                   static_cast<int>(h), device.data(), stride8);
    pixman_image_set_indexed(dst, &system_indexed);
    auto pixman_translate = [&] {
      pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0,
                               static_cast<int>(w), static_cast<int>(h));
    };
    pixman_translate();
    ours8();
    const platform::Surface* shown = platform::gdi::SurfaceOfBitmap(target);
    const auto* theirs = reinterpret_cast<const std::uint8_t*>(device.data());
    std::size_t other_index = 0, other_colour = 0;
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x) {
        const int o = shown->Row(static_cast<int>(y))[x],
                  p = theirs[y * static_cast<std::size_t>(stride8) + x];
        if (o != p) {
          ++other_index;
          if (system_indexed.rgba[o] != system_indexed.rgba[p]) ++other_colour;
        }
      }
    std::printf(
        "# dib8_to_screen_8bit_screen: %zu device indices differ from pixman's, %zu of them in "
        "colour\n",
        other_index, other_colour);
    // Its table is keyed by 15-bit colours, so its output is not ours: a figure to read
    // beside the line above, not a comparison line of its own.
    std::vector<double> o, t;
    for (int round = 0; round < 9; ++round) {
      o.push_back(Round(pixels, ours8));
      t.push_back(Round(pixels, pixman_translate));
    }
    std::sort(o.begin(), o.end());
    std::sort(t.begin(), t.end());
    std::printf("# dib8_to_screen_8bit_screen: ours %.1f Mpixel/s, pixman's tables %.1f Mpixel/s\n",
                o[4] / 1e6, t[4] / 1e6);
    pixman_image_unref(src);
    pixman_image_unref(dst);
  }
  if (remapped) DestroyImage(remapped);
  DestroyImage(remap);
  std::printf(
      "# picture %zux%zu; rle8 %zu bytes (ImageMagick %zu), rle4 %zu bytes\n", w, h,
      rle8.bits.size(),
      BmpBlob(p256_read, RLECompression).size() - 14 - 40 - 4 * static_cast<std::size_t>(colors8),
      rle4.bits.size());

  DeleteDC(mem);
  DeleteObject(target);
  DeleteObject(bitmap8);
  DeleteDC(screen);
  DestroyImage(p256_colours);
  DestroyImage(pal8_image);
  DestroyImage(p256_read);
  DestroyImage(p256);
  DestroyImage(p16);
  DestroyImage(rgb);
  DestroyExceptionInfo(g_exception);
  MagickCoreTerminus();
  return 0;
}
