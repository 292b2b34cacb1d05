// The DIB transfers through their public calls, on both screen formats: colour matching
// both ways, both header forms and colour uses, bands, offsets, clipping, stretching, and
// run-length data in and out.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib/color_lookup.h"
#include "platform/gdi/dib/rle_codec.h"
#include "platform/gdi/surface_dc.h"
#include "tests/platform/gdi/dib/dib_builder.h"
#include "tests/platform/gdi/dib/test_host.h"

using namespace dib_test;
using platform::PixelFormat;
using platform::Surface;

namespace {

// The sixteen colours of the icon editor's files, in their file order.
const std::vector<std::uint32_t> kStandard16 = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

std::vector<std::uint32_t> DistinctColors(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint32_t> c;
  while (c.size() < n) {
    std::uint32_t v = rng() & 0xFFFFFF;
    if (std::find(c.begin(), c.end(), v) == c.end()) c.push_back(v);
  }
  return c;
}

std::uint32_t RrGgBb(COLORREF c) {
  return static_cast<std::uint32_t>(GetRValue(c)) << 16 |
         static_cast<std::uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
}

// The colour table behind the header (the header itself gains biSizeImage).
void ExpectSameTable(TestDib& got, TestDib& want, bool core) {
  const std::size_t header = core ? 12 : 40;
  EXPECT_EQ(std::vector<std::uint8_t>(got.info.begin() + static_cast<std::ptrdiff_t>(header),
                                      got.info.end()),
            std::vector<std::uint8_t>(want.info.begin() + static_cast<std::ptrdiff_t>(header),
                                      want.info.end()));
}

HPALETTE PaletteOf(const std::vector<std::uint32_t>& colors) {
  // The header with room for every entry a palette can have, laid out as LOGPALETTE.
  struct {
    WORD version = 0x300, count = 0;
    PALETTEENTRY entries[256];
  } lp;
  lp.count = static_cast<WORD>(std::min<std::size_t>(colors.size(), 256));
  for (std::size_t i = 0; i < lp.count; ++i) {
    lp.entries[i] =
        PALETTEENTRY{GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i]), 0};
  }
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
}

class DibTransfer : public ::testing::TestWithParam<PixelFormat> {
 protected:
  void SetUp() override {
    screen_ = std::make_unique<ScopedScreen>(GetParam());
    display_ = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display_, 0);
  }
  void TearDown() override {
    for (HDC dc : dcs_) DeleteDC(dc);
    for (HGDIOBJ o : objects_) DeleteObject(o);
    DeleteDC(display_);
    screen_.reset();
  }
  HBITMAP Keep(HBITMAP b) {
    objects_.push_back(b);
    return b;
  }
  HPALETTE KeepPalette(HPALETTE p) {
    objects_.push_back(p);
    return p;
  }
  HBITMAP ScreenBitmap(int w, int h) { return Keep(CreateCompatibleBitmap(display_, w, h)); }
  // A memory context drawing into `bitmap`.
  HDC On(HBITMAP bitmap) {
    HDC dc = CreateCompatibleDC(display_);
    SelectObject(dc, bitmap);
    dcs_.push_back(dc);
    return dc;
  }
  static COLORREF ColorAt(HBITMAP bitmap, int x, int y) {
    Surface* s = platform::gdi::SurfaceOfBitmap(bitmap);
    std::uint32_t v = s->Format() == PixelFormat::Rgb32 ? s->Row32(y)[x] : s->Row(y)[x];
    return platform::gdi::PixelToColor(v, s->Format());
  }
  static void Fill(HBITMAP bitmap, COLORREF color) {
    Surface* s = platform::gdi::SurfaceOfBitmap(bitmap);
    std::uint32_t v = platform::gdi::ColorToPixel(color, s->Format());
    for (int y = 0; y < s->Height(); ++y) {
      for (int x = 0; x < s->Width(); ++x) {
        if (s->Format() == PixelFormat::Rgb32)
          s->Row32(y)[x] = v;
        else
          s->Row(y)[x] = static_cast<std::uint8_t>(v);
      }
    }
  }

  std::unique_ptr<ScopedScreen> screen_;
  HDC display_ = 0;
  std::vector<HDC> dcs_;
  std::vector<HGDIOBJ> objects_;
};

// Every colour of the picture is one the device holds exactly (the sixteen standard
// colours are static colours of the 8-bit screen): a DIB made into a bitmap and read back
// at the same depth gives back its bits byte for byte, with either header form.
TEST_P(DibTransfer, StandardColorsRoundTripAtEveryDepth) {
  struct Depth {
    int bits;
    std::vector<std::uint32_t> table;
  };
  std::vector<Depth> depths = {{1, {RGB(0, 0, 0), RGB(255, 255, 255)}}, {4, kStandard16}, {24, {}}};
  for (bool core : {false, true}) {
    for (const Depth& d : depths) {
      SCOPED_TRACE("bits " + std::to_string(d.bits) + (core ? " core" : " info"));
      const int w = 37, h = 9;
      auto pixel = [&](int x, int y) -> std::uint32_t {
        std::uint32_t i = static_cast<std::uint32_t>(x * 7 + y * 3) % 16;
        if (d.bits == 24) return RrGgBb(kStandard16[i]);
        return i % static_cast<std::uint32_t>(d.table.size());
      };
      TestDib dib = MakeDib(w, h, d.bits, d.table, pixel, core);
      HBITMAP b =
          Keep(CreateDIBitmap(display_, reinterpret_cast<const BITMAPINFOHEADER*>(dib.info.data()),
                              CBM_INIT, dib.bits.data(), dib.Info(), DIB_RGB_COLORS));
      ASSERT_NE(b, 0);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          std::uint32_t v = pixel(x, y);
          ASSERT_EQ(
              ColorAt(b, x, y),
              d.bits == 24 ? kStandard16[static_cast<std::size_t>(x * 7 + y * 3) % 16] : d.table[v])
              << x << "," << y;
        }
      }
      TestDib back = MakeDib(
          w, h, d.bits, d.table, [](int, int) { return 0u; }, core);
      std::fill(back.info.begin() + (core ? 12 : 40), back.info.end(), 0xCD);
      EXPECT_EQ(GetDIBits(display_, b, 0, h, back.bits.data(), back.Info(), DIB_RGB_COLORS), h);
      EXPECT_EQ(back.bits, dib.bits);
      ExpectSameTable(back, dib, core);
      if (!core) {
        EXPECT_EQ(back.Header().biSizeImage, Stride(w, d.bits) * h);
      }
    }
  }
}

// 4-bit device bitmaps number the sixteen standard colours as 4-bit DIBs do: a bitmap of
// the 16 indices shows the standard colours in order, and a 4-bit GetDIBits of it under the
// default palette gives back the same indices.
TEST_P(DibTransfer, FourBitBitmapsAndDibsShareTheStandardColours) {
  const std::uint8_t indices[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  HBITMAP b = Keep(CreateBitmap(16, 1, 1, 4, indices));
  ASSERT_NE(b, 0);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(ColorAt(b, i, 0), kStandard16[static_cast<std::size_t>(i)]) << "index " << i;
  TestDib back = MakeDib(16, 1, 4, kStandard16, [](int, int) { return 0u; });
  std::fill(back.info.begin() + 40, back.info.end(), 0xCD);
  ASSERT_EQ(GetDIBits(display_, b, 0, 1, back.bits.data(), back.Info(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(back.bits.begin(), back.bits.begin() + 8),
            std::vector<std::uint8_t>(indices, indices + 8));
  TestDib want = MakeDib(16, 1, 4, kStandard16, [](int, int) { return 0u; });
  ExpectSameTable(back, want, false);
}

// The colour table of a DIB read from a bitmap comes from the palette selected in the
// context, and every pixel gets the index of its colour there.
TEST_P(DibTransfer, EightBitPaletteColorsComeBackAsTheirIndices) {
  const std::size_t n = GetParam() == PixelFormat::Indexed8 ? 200 : 256;
  std::vector<std::uint32_t> colors = DistinctColors(n, 7);
  HPALETTE pal = KeepPalette(PaletteOf(colors));
  SelectPalette(display_, pal, FALSE);
  RealizePalette(display_);
  const int w = 41, h = 17;
  auto pixel = [&](int x, int y) { return static_cast<std::uint32_t>(x * 31 + y * 17) % n; };
  TestDib dib = MakeDib(w, h, 8, colors, pixel);
  HBITMAP b = Keep(CreateDIBitmap(display_, &dib.Header(), CBM_INIT, dib.bits.data(), dib.Info(),
                                  DIB_RGB_COLORS));
  ASSERT_NE(b, 0);
  EXPECT_EQ(ColorAt(b, 3, 4), colors[pixel(3, 4)]) << "realized colours are shown exactly";
  TestDib back = MakeDib(w, h, 8, colors, [](int, int) { return 0u; });
  EXPECT_EQ(GetDIBits(display_, b, 0, h, back.bits.data(), back.Info(), DIB_RGB_COLORS), h);
  EXPECT_EQ(back.bits, dib.bits);
  ExpectSameTable(back, dib, false);
}

TEST_P(DibTransfer, ColorsOutsideThePaletteGoToTheNearest) {
  // With only the default palette, a nearly red pixel becomes the static red.
  TestDib dib = MakeDib(2, 1, 24, {}, [](int x, int) { return x ? 0xFA0505u : 0x102030u; });
  HBITMAP b = Keep(CreateDIBitmap(display_, &dib.Header(), CBM_INIT, dib.bits.data(), dib.Info(),
                                  DIB_RGB_COLORS));
  if (GetParam() == PixelFormat::Indexed8) {
    EXPECT_EQ(ColorAt(b, 1, 0), RGB(255, 0, 0));
    EXPECT_EQ(ColorAt(b, 0, 0), RGB(0, 0, 0));
  } else {
    EXPECT_EQ(ColorAt(b, 1, 0), RGB(250, 5, 5));
  }
  // Back to a 4-bit DIB: each pixel takes the nearest of the sixteen standard colours.
  TestDib back = MakeDib(2, 1, 4, kStandard16, [](int, int) { return 0u; });
  GetDIBits(display_, b, 0, 1, back.bits.data(), back.Info(), DIB_RGB_COLORS);
  EXPECT_EQ(back.bits[0], 0x09) << "black and red";
}

TEST_P(DibTransfer, MonochromeBitmapsReadAsBlackAndWhite) {
  const std::uint8_t rows[2] = {0xA0, 0x50};  // packed 1-bit rows, top row first
  HBITMAP mono = Keep(CreateBitmap(4, 2, 1, 1, nullptr));
  SetBitmapBits(mono, 0, nullptr);
  std::uint8_t packed[4] = {rows[0], 0, rows[1], 0};  // rows padded to 16 bits
  SetBitmapBits(mono, sizeof packed, packed);
  TestDib back = MakeDib(4, 2, 1, {0x123456, 0x654321}, [](int, int) { return 0u; });
  EXPECT_EQ(GetDIBits(display_, mono, 0, 2, back.bits.data(), back.Info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(back.bits[0], 0x50) << "the bottom row comes first";
  EXPECT_EQ(back.bits[4], 0xA0);
  const RGBQUAD* t = back.Info()->bmiColors;
  EXPECT_EQ(t[0].rgbRed + t[0].rgbGreen + t[0].rgbBlue, 0);
  EXPECT_EQ(t[1].rgbRed + t[1].rgbGreen + t[1].rgbBlue, 3 * 255);
}

TEST_P(DibTransfer, PaletteIndexTablesNameEntriesOfTheSelectedPalette) {
  std::vector<std::uint32_t> colors = {RGB(10, 200, 30), RGB(250, 250, 0), RGB(0, 0, 255)};
  HPALETTE pal = KeepPalette(PaletteOf(colors));
  HBITMAP b = ScreenBitmap(3, 1);
  HDC dc = On(b);
  SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  // The DIB's table holds palette indices 2, 0, 1.
  TestDib dib = MakeDib(
      3, 1, 8, {2, 0, 1}, [](int x, int) { return static_cast<std::uint32_t>(x); }, false, true);
  EXPECT_EQ(
      SetDIBitsToDevice(dc, 0, 0, 3, 1, 0, 0, 0, 1, dib.bits.data(), dib.Info(), DIB_PAL_COLORS),
      1);
  // Realized (8-bit screen) or direct (24-bit screen), the entries show exactly.
  EXPECT_EQ(ColorAt(b, 0, 0), colors[2]);
  EXPECT_EQ(ColorAt(b, 1, 0), colors[0]);
  EXPECT_EQ(ColorAt(b, 2, 0), colors[1]);
  // Read back with palette indices: the table is 0, 1, 2 and each pixel names its entry.
  TestDib back = MakeDib(
      3, 1, 8, {9, 9, 9}, [](int, int) { return 0u; }, false, true);
  EXPECT_EQ(GetDIBits(dc, b, 0, 1, back.bits.data(), back.Info(), DIB_PAL_COLORS), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(back.info.begin() + 40, back.info.end()),
            (std::vector<std::uint8_t>{0, 0, 1, 0, 2, 0}));
  EXPECT_EQ(back.bits[0], 2);
  EXPECT_EQ(back.bits[1], 0);
  EXPECT_EQ(back.bits[2], 1);

  // With only the default palette the indices name its entries, in its own order: its
  // entry 7 is the light grey, entry 12 the dark grey.
  HBITMAP grey = ScreenBitmap(2, 1);
  TestDib greys = MakeDib(2, 1, 24, {}, [](int x, int) { return x ? 0x808080u : 0xC0C0C0u; });
  SetDIBits(display_, grey, 0, 1, greys.bits.data(), greys.Info(), DIB_RGB_COLORS);
  TestDib indices = MakeDib(
      2, 1, 8, std::vector<std::uint32_t>(20, 0), [](int, int) { return 0u; }, false, true);
  EXPECT_EQ(GetDIBits(display_, grey, 0, 1, indices.bits.data(), indices.Info(), DIB_PAL_COLORS),
            1);
  EXPECT_EQ(indices.bits[0], 7);
  EXPECT_EQ(indices.bits[1], 12);
}

// The viewer draws large images from their file in bands, each band a call with its
// first scan line and count; together they must give what one call gives.
TEST_P(DibTransfer, BandsGiveTheSameImageAsOneTransfer) {
  const int w = 13, h = 130, band = 50;
  TestDib dib = MakeDib(w, h, 4, kStandard16,
                        [](int x, int y) { return static_cast<std::uint32_t>(x + y) % 16; });
  HBITMAP whole = ScreenBitmap(w, h), banded = ScreenBitmap(w, h);
  EXPECT_EQ(SetDIBitsToDevice(On(whole), 0, 0, w, h, 0, 0, 0, h, dib.bits.data(), dib.Info(),
                              DIB_RGB_COLORS),
            h);
  HDC dc = On(banded);
  const std::uint32_t stride = Stride(w, 4);
  for (int k = h; k > 0;) {
    int m = std::min(band, k);
    int first = h - k;
    EXPECT_EQ(
        SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, static_cast<UINT>(first), static_cast<UINT>(m),
                          dib.bits.data() + static_cast<std::size_t>(first) * stride, dib.Info(),
                          DIB_RGB_COLORS),
        m);
    k -= m;
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(ColorAt(banded, x, y), ColorAt(whole, x, y)) << x << "," << y;
  }
  // Rows past the image are not there: the count is what the image holds.
  EXPECT_EQ(
      SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 120, 50, dib.bits.data(), dib.Info(), DIB_RGB_COLORS),
      10);
}

// A 24-bit picture of millions of pixels is drawn a band of rows a thread: it lands as
// pictures of its rows small enough for one thread put it down, on both screens.
TEST_P(DibTransfer, LargePictureIsDrawnAsItsSmallPartsAre) {
  // 2101 by 100 stays below a thread's share, also where every pixel is matched to a palette
  const int w = 2101, h = 2100, part = 100;
  auto pixel = [](int x, int y) {
    std::uint32_t v =
        static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
    return (v ^ (v >> 13)) & 0xFFFFFF;
  };
  HBITMAP whole = ScreenBitmap(w, h), parts = ScreenBitmap(w, h);
  HPALETTE pal = KeepPalette(PaletteOf(DistinctColors(200, 5)));
  HDC whole_dc = On(whole), parts_dc = On(parts);
  for (HDC dc : {whole_dc, parts_dc}) {
    SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
  }
  TestDib dib = MakeDib(w, h, 24, {}, pixel);
  EXPECT_EQ(SetDIBitsToDevice(whole_dc, 0, 0, w, h, 0, 0, 0, h, dib.bits.data(), dib.Info(),
                              DIB_RGB_COLORS),
            h);
  for (int top = 0; top < h; top += part) {
    TestDib piece = MakeDib(w, part, 24, {}, [&](int x, int y) { return pixel(x, top + y); });
    EXPECT_EQ(SetDIBitsToDevice(parts_dc, 0, top, w, part, 0, 0, 0, part, piece.bits.data(),
                                piece.Info(), DIB_RGB_COLORS),
              part);
  }
  const Surface* a = platform::gdi::SurfaceOfBitmap(whole);
  const Surface* b = platform::gdi::SurfaceOfBitmap(parts);
  const std::size_t row = static_cast<std::size_t>(w) * platform::BytesPerPixel(a->Format());
  for (int y = 0; y < h; ++y) ASSERT_EQ(std::memcmp(a->Row(y), b->Row(y), row), 0) << "row " << y;
}

// The viewer's band bitmaps are as tall as its first band; the last, shorter band is set
// with biHeight lowered to its rows and then copied from the bitmap's top rows.
TEST_P(DibTransfer, ShortBandLandsAtTheTopOfATallerBitmap) {
  const int w = 5, band = 3;
  auto pixel = [](int x, int y) { return static_cast<std::uint32_t>(1 + x + y) % 16; };
  TestDib dib = MakeDib(w, band, 4, kStandard16, pixel);
  HBITMAP b = ScreenBitmap(w, 8);
  Fill(b, RGB(255, 255, 255));
  EXPECT_EQ(SetDIBits(display_, b, 0, band, dib.bits.data(), dib.Info(), DIB_RGB_COLORS), band);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(ColorAt(b, x, y), y < band ? kStandard16[pixel(x, y)] : RGB(255, 255, 255))
          << x << "," << y;
    }
  }
}

TEST_P(DibTransfer, SourceOffsetsAndClippingPickTheRightPixels) {
  const int w = 10, h = 8;
  auto pixel = [](int x, int y) { return static_cast<std::uint32_t>(x + 2 * y) % 16; };
  TestDib dib = MakeDib(w, h, 8, kStandard16, pixel);
  HBITMAP b = ScreenBitmap(6, 5);
  Fill(b, RGB(255, 255, 255));
  // A 5 by 4 block whose lower-left corner is DIB pixel (3, 2), i.e. picture columns 3-7
  // and rows 2-5 from the top, placed one pixel left of and below the bitmap's corner.
  EXPECT_EQ(SetDIBitsToDevice(On(b), -1, 1, 5, 4, 3, 2, 0, h, dib.bits.data(), dib.Info(),
                              DIB_RGB_COLORS),
            h);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      COLORREF want = RGB(255, 255, 255);
      if (x < 4 && y >= 1 && y < 5) want = kStandard16[pixel(x + 1 + 3, y - 1 + 2)];
      ASSERT_EQ(ColorAt(b, x, y), want) << x << "," << y;
    }
  }
}

TEST_P(DibTransfer, StretchingScalesMirrorsAndCombines) {
  const int w = 4, h = 3;
  auto pixel = [](int x, int y) { return static_cast<std::uint32_t>(x + 4 * y) % 16; };
  TestDib dib = MakeDib(w, h, 4, kStandard16, pixel);
  {
    SCOPED_TRACE("twice the size");
    HBITMAP b = ScreenBitmap(8, 6);
    EXPECT_EQ(StretchDIBits(On(b), 0, 0, 8, 6, 0, 0, w, h, dib.bits.data(), dib.Info(),
                            DIB_RGB_COLORS, SRCCOPY),
              h);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(ColorAt(b, x, y), kStandard16[pixel(x / 2, y / 2)]);
  }
  {
    SCOPED_TRACE("mirrored by a negative width");
    HBITMAP b = ScreenBitmap(4, 3);
    StretchDIBits(On(b), 4, 0, -4, 3, 0, 0, w, h, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                  SRCCOPY);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(ColorAt(b, x, y), kStandard16[pixel(3 - x, y)]);
  }
  {
    SCOPED_TRACE("a source rectangle in DIB coordinates");
    HBITMAP b = ScreenBitmap(2, 2);
    // Columns 1-2, DIB rows 1-2 from the bottom: picture rows 0-1.
    StretchDIBits(On(b), 0, 0, 2, 2, 1, 1, 2, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                  SRCCOPY);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) ASSERT_EQ(ColorAt(b, x, y), kStandard16[pixel(x + 1, y)]);
  }
  {
    SCOPED_TRACE("a raster operation that combines: twice restores");
    HBITMAP b = ScreenBitmap(4, 3);
    Fill(b, RGB(0, 0, 128));
    HDC dc = On(b);
    StretchDIBits(dc, 0, 0, 4, 3, 0, 0, w, h, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                  SRCINVERT);
    EXPECT_NE(ColorAt(b, 1, 1), RGB(0, 0, 128));
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 3, 0, 0, w, h, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                            SRCINVERT),
              h);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(ColorAt(b, x, y), RGB(0, 0, 128));
  }
  {
    SCOPED_TRACE("shrinking with the colour-on-colour mode keeps the pixels under the centres");
    HBITMAP b = ScreenBitmap(2, 3);
    HDC dc = On(b);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 0, 0, 2, 3, 0, 0, w, h, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 2; ++x) ASSERT_EQ(ColorAt(b, x, y), kStandard16[pixel(2 * x + 1, y)]);
  }
}

// An RLE8 stream over a 4 by 2 picture that moves past pixels: bottom row "1 . . 2",
// top row ". 3 3 .".
std::vector<std::uint8_t> SparseRle8() {
  return {1, 1, 0, 2, 2, 0, 1, 2, 0, 0, 0, 2, 1, 0, 2, 3, 0, 1};
}

TEST_P(DibTransfer, PixelsARunLengthStreamSkipsKeepTheirColour) {
  std::vector<std::uint32_t> table = {RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 255, 0),
                                      RGB(255, 255, 0)};
  TestDib dib = MakeDib(4, 2, 8, table, [](int, int) { return 0u; });
  SetRle(dib, BI_RLE8, SparseRle8());
  const COLORREF white = RGB(255, 255, 255);
  const COLORREF want[2][4] = {{white, table[3], table[3], white},
                               {table[1], white, white, table[2]}};
  HBITMAP b = ScreenBitmap(4, 2);
  Fill(b, white);
  EXPECT_EQ(
      SetDIBitsToDevice(On(b), 0, 0, 4, 2, 0, 0, 0, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS),
      2);
  HBITMAP s = ScreenBitmap(4, 2);
  Fill(s, white);
  EXPECT_EQ(SetDIBits(display_, s, 0, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS), 2);
  HBITMAP t = ScreenBitmap(4, 2);
  Fill(t, white);
  StretchDIBits(On(t), 0, 0, 4, 2, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                SRCCOPY);
  HBITMAP fresh = Keep(CreateDIBitmap(display_, &dib.Header(), CBM_INIT, dib.bits.data(),
                                      dib.Info(), DIB_RGB_COLORS));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(ColorAt(b, x, y), want[y][x]) << x << "," << y;
      EXPECT_EQ(ColorAt(s, x, y), want[y][x]) << x << "," << y;
      EXPECT_EQ(ColorAt(t, x, y), want[y][x]) << x << "," << y;
      // A new bitmap has nothing to keep: skipped pixels show colour index 0.
      EXPECT_EQ(ColorAt(fresh, x, y), want[y][x] == white ? table[0] : want[y][x]) << x << "," << y;
    }
  }
}

// GetDIBits asked for run-length data: a first call without bits reports the size, a
// second call fills a buffer of that size, and the stream decodes to the same pixels.
TEST_P(DibTransfer, RunLengthOutputRoundTrips) {
  struct Case {
    int bits;
    DWORD compression;
  };
  for (Case c : {Case{8, BI_RLE8}, Case{4, BI_RLE4}}) {
    SCOPED_TRACE(c.bits);
    const int w = 53, h = 11;
    auto pixel = [](int x, int y) -> std::uint32_t {
      return y % 3 == 0 ? 5u : static_cast<std::uint32_t>((x / 4 + y + (x % 7 == 0 ? x : 0)) % 16);
    };
    TestDib dib = MakeDib(w, h, c.bits, kStandard16, pixel);
    // 4 bits take the standard colours of the default palette; 8 bits the first entries
    // of the selected one.
    HPALETTE pal = KeepPalette(PaletteOf(kStandard16));
    SelectPalette(display_,
                  c.bits == 8 ? pal : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)),
                  FALSE);
    RealizePalette(display_);
    HBITMAP b = Keep(CreateDIBitmap(display_, &dib.Header(), CBM_INIT, dib.bits.data(), dib.Info(),
                                    DIB_RGB_COLORS));
    TestDib out = MakeDib(w, h, c.bits, kStandard16, [](int, int) { return 0u; });
    std::fill(out.info.begin() + 40, out.info.end(), 0);
    out.Header().biCompression = c.compression;
    EXPECT_EQ(GetDIBits(display_, b, 0, h, nullptr, out.Info(), DIB_RGB_COLORS), h);
    const DWORD size = out.Header().biSizeImage;
    EXPECT_GT(size, 0u);
    EXPECT_LT(size, dib.bits.size()) << "this picture compresses";
    EXPECT_EQ(std::vector<std::uint8_t>(out.info.begin() + 40, out.info.end()),
              std::vector<std::uint8_t>(dib.info.begin() + 40, dib.info.end()))
        << "the colour table is filled without bits too";

    // A buffer one byte short is refused, and not written past.
    std::vector<std::uint8_t> small(size + 8, 0xAB);
    out.Header().biSizeImage = size - 1;
    EXPECT_EQ(GetDIBits(display_, b, 0, h, small.data(), out.Info(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(out.Header().biSizeImage, size) << "tells the size needed";
    for (std::size_t i = size - 1; i < small.size(); ++i) ASSERT_EQ(small[i], 0xAB);

    std::vector<std::uint8_t> stream(size + size / 2, 0xAB);  // room to spare, as the viewer leaves
    out.Header().biSizeImage = static_cast<DWORD>(stream.size());
    EXPECT_EQ(GetDIBits(display_, b, 0, h, stream.data(), out.Info(), DIB_RGB_COLORS), h);
    EXPECT_EQ(out.Header().biSizeImage, size);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(w) * h);
    platform::gdi::dib::IndexImage image{indices.data(), nullptr, w, h, w};
    auto result = platform::gdi::dib::DecodeRle(
        c.bits == 8 ? platform::gdi::dib::RleKind::Rle8 : platform::gdi::dib::RleKind::Rle4,
        stream.data(), size, image);
    EXPECT_TRUE(result.reached_end);
    for (int r = 0; r < h; ++r)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(indices[static_cast<std::size_t>(r) * w + x], pixel(x, h - 1 - r));
  }
}

TEST_P(DibTransfer, HeaderOnlyRequestDescribesTheBitmap) {
  HBITMAP b = ScreenBitmap(33, 7);
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  EXPECT_NE(GetDIBits(display_, b, 0, 7, nullptr, &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(info.bmiHeader.biWidth, 33);
  EXPECT_EQ(info.bmiHeader.biHeight, 7);
  const int bits = GetParam() == PixelFormat::Rgb32 ? 24 : 8;
  EXPECT_EQ(info.bmiHeader.biBitCount, bits);
  EXPECT_EQ(info.bmiHeader.biSizeImage, Stride(33, bits) * 7u);
}

TEST_P(DibTransfer, BadArgumentsFailCleanly) {
  TestDib good = MakeDib(4, 4, 8, kStandard16, [](int, int) { return 1u; });
  HBITMAP b = ScreenBitmap(4, 4);
  HDC dc = On(b);
  HBITMAP stale = CreateCompatibleBitmap(display_, 4, 4);
  DeleteObject(stale);
  struct Bad {
    const char* what;
    std::function<void(TestDib&)> spoil;
  };
  std::vector<Bad> spoilt = {
      {"unknown header size", [](TestDib& d) { d.Header().biSize = 41; }},
      {"16 bits", [](TestDib& d) { d.Header().biBitCount = 16; }},
      {"bit fields", [](TestDib& d) { d.Header().biCompression = 3; }},
      {"top-down rows", [](TestDib& d) { d.Header().biHeight = -4; }},
      {"absurd width", [](TestDib& d) { d.Header().biWidth = 0x7FFFFFFF; }},
  };
  for (const Bad& bad : spoilt) {
    SCOPED_TRACE(bad.what);
    TestDib d = good;
    bad.spoil(d);
    EXPECT_EQ(SetDIBits(dc, b, 0, 4, d.bits.data(), d.Info(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(
        SetDIBitsToDevice(dc, 0, 0, 4, 4, 0, 0, 0, 4, d.bits.data(), d.Info(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(
        StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 4, d.bits.data(), d.Info(), DIB_RGB_COLORS, SRCCOPY),
        0);
    EXPECT_EQ(CreateDIBitmap(dc, &d.Header(), CBM_INIT, d.bits.data(), d.Info(), DIB_RGB_COLORS),
              0);
    EXPECT_EQ(GetDIBits(dc, b, 0, 4, d.bits.data(), d.Info(), DIB_RGB_COLORS), 0);
  }
  EXPECT_EQ(SetDIBits(dc, stale, 0, 4, good.bits.data(), good.Info(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(dc, stale, 0, 4, good.bits.data(), good.Info(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBits(dc, b, 0, 4, good.bits.data(), good.Info(), 2), 0) << "unknown colour use";
  EXPECT_EQ(SetDIBits(dc, b, 0, 4, nullptr, good.Info(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(
      SetDIBitsToDevice(0, 0, 0, 4, 4, 0, 0, 0, 4, good.bits.data(), good.Info(), DIB_RGB_COLORS),
      0);
  EXPECT_EQ(
      SetDIBitsToDevice(dc, 0, 0, -4, 4, 0, 0, 0, 4, good.bits.data(), good.Info(), DIB_RGB_COLORS),
      0);
  // Coordinates near the limits of int would overflow on the way to pixels.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, INT_MIN, 4, good.bits.data(), good.Info(),
                          DIB_RGB_COLORS, SRCCOPY),
            0);
  EXPECT_EQ(SetDIBitsToDevice(dc, INT_MAX - 1, 0, 4, 4, 0, 0, 0, 4, good.bits.data(), good.Info(),
                              DIB_RGB_COLORS),
            0);
  EXPECT_EQ(CreateDIBitmap(dc, nullptr, 0, nullptr, nullptr, DIB_RGB_COLORS), 0);
  // Without CBM_INIT only the header is needed.
  EXPECT_NE(Keep(CreateDIBitmap(dc, &good.Header(), 0, nullptr, nullptr, DIB_RGB_COLORS)), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, DibTransfer,
                         ::testing::Values(PixelFormat::Indexed8, PixelFormat::Rgb32),
                         [](const ::testing::TestParamInfo<PixelFormat>& p) {
                           return p.param == PixelFormat::Indexed8 ? std::string("Palette8")
                                                                   : std::string("TrueColor24");
                         });

}  // namespace

namespace {

// 24-bit pixels reach the 8-bit screen through a faster search than the GDI's own
// matching; both must pick the same system entry for every colour.
TEST(DibColorMatching, FastNearestEntryIsTheGdisNearestEntry) {
  ScopedScreen screen(PixelFormat::Indexed8);
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HPALETTE pal = PaletteOf(DistinctColors(150, 3));
  for (bool realized : {false, true}) {
    if (realized) {
      SelectPalette(display, pal, FALSE);
      RealizePalette(display);
    }
    const platform::gdi::DeviceContext& dc = *platform::gdi::LookupDC(display);
    // The shared index and one of a matching's own (as a drawing thread has) agree.
    for (bool own : {false, true}) {
      platform::gdi::dib::RgbToPixel fast(dc, PixelFormat::Indexed8, own);
      std::mt19937 rng(realized ? 11 : 12);
      for (int i = 0; i < 20000; ++i) {
        std::uint32_t rgb = rng() & 0xFFFFFF;
        COLORREF c =
            RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
        ASSERT_EQ(fast(rgb), platform::gdi::NearestSystemIndex(c, dc.attr.palette))
            << std::hex << rgb << " own " << own;
      }
    }
  }
  DeleteDC(display);
  DeleteObject(pal);
}

}  // namespace
