// Raster operations: the 16 mix modes on their truth table, all 256 ternary codes against
// their definition (with and without the fast paths), format conversions, stretching,
// overlapping copies and clipping.
#include "platform/gdi/raster.h"

#include <array>

#include "tests/platform/gdi/gdi_test_support.h"

namespace gdi_test {
namespace {

class RasterTest : public GdiTest {
 protected:
  void TearDown() override {
    platform::gdi::raster::SetFastPathsEnabled(true);
    GdiTest::TearDown();
  }
};

// The result of a ternary code for one bit of pattern, source and destination.
int CodeBit(int code, int p, int s, int d) { return (code >> (p * 4 + s * 2 + d)) & 1; }

std::uint32_t Expected(int code, std::uint32_t p, std::uint32_t s, std::uint32_t d, int bits) {
  std::uint32_t r = 0;
  for (int b = 0; b < bits; ++b) {
    r |= static_cast<std::uint32_t>(CodeBit(code, (p >> b) & 1, (s >> b) & 1, (d >> b) & 1)) << b;
  }
  return r;
}

TEST_F(RasterTest, EveryMixModeFollowsItsTruthTable) {
  // Result for (pen, destination) = (0,0), (0,1), (1,0), (1,1), in monochrome bits.
  struct Case {
    int mode;
    const char* name;
    int results[4];
  };
  const Case cases[] = {
      {R2_BLACK, "BLACK", {0, 0, 0, 0}},
      {R2_NOTMERGEPEN, "NOTMERGEPEN", {1, 0, 0, 0}},
      {R2_MASKNOTPEN, "MASKNOTPEN", {0, 1, 0, 0}},
      {R2_NOTCOPYPEN, "NOTCOPYPEN", {1, 1, 0, 0}},
      {R2_MASKPENNOT, "MASKPENNOT", {0, 0, 1, 0}},
      {R2_NOT, "NOT", {1, 0, 1, 0}},
      {R2_XORPEN, "XORPEN", {0, 1, 1, 0}},
      {R2_NOTMASKPEN, "NOTMASKPEN", {1, 1, 1, 0}},
      {R2_MASKPEN, "MASKPEN", {0, 0, 0, 1}},
      {R2_NOTXORPEN, "NOTXORPEN", {1, 0, 0, 1}},
      {R2_NOP, "NOP", {0, 1, 0, 1}},
      {R2_MERGENOTPEN, "MERGENOTPEN", {1, 1, 0, 1}},
      {R2_COPYPEN, "COPYPEN", {0, 0, 1, 1}},
      {R2_MERGEPENNOT, "MERGEPENNOT", {1, 0, 1, 1}},
      {R2_MERGEPEN, "MERGEPEN", {0, 1, 1, 1}},
      {R2_WHITE, "WHITE", {1, 1, 1, 1}},
  };
  HPEN pens[2] = {CreatePen(PS_SOLID, 1, RGB(0, 0, 0)), CreatePen(PS_SOLID, 1, RGB(255, 255, 255))};
  for (bool fast : {true, false}) {
    platform::gdi::raster::SetFastPathsEnabled(fast);
    for (const Case& c : cases) {
      for (int p = 0; p < 2; ++p) {
        HDC dc = MakeDC(2, 1, PixelFormat::Mono);
        Surface& s = SurfaceOf(dc);
        Put(s, 0, 0, 0x00);
        Put(s, 1, 0, 0xFF);
        SelectObject(dc, pens[p]);
        SetROP2(dc, c.mode);
        MoveTo(dc, 0, 0);
        LineTo(dc, 2, 0);
        EXPECT_EQ(At(s, 0, 0), c.results[p * 2] ? 0xFFu : 0u) << c.name << " pen " << p;
        EXPECT_EQ(At(s, 1, 0), c.results[p * 2 + 1] ? 0xFFu : 0u) << c.name << " pen " << p;
        SelectObject(dc, GetStockObject(BLACK_PEN));
      }
    }
  }
  DeleteObject(pens[0]);
  DeleteObject(pens[1]);
}

TEST_F(RasterTest, MixModesWorkOnPaletteIndices) {
  // On the palette screen the pen's system index is combined with the pixel's index:
  // white (255) exclusive-or light grey (7) is index 248, the dark grey.
  HDC dc = MakeDC(4, 1, PixelFormat::Indexed8, 7);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  SetROP2(dc, R2_XORPEN);
  MoveTo(dc, 0, 0);
  LineTo(dc, 3, 0);
  EXPECT_EQ(At(SurfaceOf(dc), 0, 0), 248u);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(128, 128, 128));
  EXPECT_EQ(At(SurfaceOf(dc), 3, 0), 7u);  // the last point is left out
}

// Every code on random odd-sized surfaces, at offsets, with a patterned brush: the fast
// routines and the general one both give the code's definition, bit by bit.
TEST_F(RasterTest, AllTernaryCodesMatchTheirDefinitionInEveryFormat) {
  std::mt19937 rng(12345);
  const PixelFormat formats[] = {PixelFormat::Mono, PixelFormat::Indexed8, PixelFormat::Rgb32};
  for (PixelFormat f : formats) {
    const int bits = f == PixelFormat::Rgb32 ? 24 : 8;
    HDC src = MakeDC(11, 9, f);
    Randomize(SurfaceOf(src), rng);
    HDC pat_dc = MakeDC(8, 8, f);
    Randomize(SurfaceOf(pat_dc), rng);
    HBRUSH brush = CreatePatternBrush(static_cast<HBITMAP>(GetCurrentObject(pat_dc, OBJ_BITMAP)));
    ASSERT_NE(brush, 0);
    Surface pattern = SurfaceOf(pat_dc);
    for (int code = 0; code < 256; ++code) {
      for (int fast = 0; fast < 2; ++fast) {
        platform::gdi::raster::SetFastPathsEnabled(fast == 1);
        HDC dst = MakeDC(13, 7, f);
        std::mt19937 same(static_cast<unsigned>(code));  // identical destinations for both runs
        Randomize(SurfaceOf(dst), same);
        Surface before = SurfaceOf(dst);
        HGDIOBJ old = SelectObject(dst, brush);
        ASSERT_TRUE(BitBlt(dst, 1, 2, 9, 5, src, 2, 1, static_cast<DWORD>(code) << 16));
        SelectObject(dst, old);
        const Surface& after = SurfaceOf(dst);
        for (int y = 0; y < 7; ++y) {
          for (int x = 0; x < 13; ++x) {
            bool inside = x >= 1 && x < 10 && y >= 2 && y < 7;
            std::uint32_t want = At(before, x, y);
            if (inside) {
              want = Expected(code, At(pattern, x & 7, y & 7), At(SurfaceOf(src), x + 1, y - 1),
                              At(before, x, y), bits);
            }
            ASSERT_EQ(At(after, x, y), want) << "code " << code << " format " << static_cast<int>(f)
                                             << " fast " << fast << " at " << x << "," << y;
          }
        }
      }
    }
    DeleteObject(brush);
  }
}

TEST_F(RasterTest, MonochromeAndColourConvertByTextAndBackgroundColours) {
  // Monochrome to colour: 0 becomes the destination's text colour, 1 its background colour.
  HDC mono = MakeDC(2, 1, PixelFormat::Mono);
  Put(SurfaceOf(mono), 0, 0, 0x00);
  Put(SurfaceOf(mono), 1, 0, 0xFF);
  HDC colour = MakeDC(2, 1, PixelFormat::Rgb32);
  SetTextColor(colour, RGB(255, 0, 0));
  SetBkColor(colour, RGB(0, 0, 255));
  BitBlt(colour, 0, 0, 2, 1, mono, 0, 0, SRCCOPY);
  EXPECT_EQ(At(SurfaceOf(colour), 0, 0), 0xFF0000u);
  EXPECT_EQ(At(SurfaceOf(colour), 1, 0), 0x0000FFu);

  // Colour to monochrome: the source's background colour becomes white, all else black.
  HDC src = MakeDC(3, 1, PixelFormat::Indexed8);
  Put(SurfaceOf(src), 0, 0, 249);  // red
  Put(SurfaceOf(src), 1, 0, 252);  // blue
  Put(SurfaceOf(src), 2, 0, 255);  // white
  SetBkColor(src, RGB(0, 0, 255));
  HDC dst = MakeDC(3, 1, PixelFormat::Mono);
  BitBlt(dst, 0, 0, 3, 1, src, 0, 0, SRCCOPY);
  EXPECT_EQ(At(SurfaceOf(dst), 0, 0), 0x00u);
  EXPECT_EQ(At(SurfaceOf(dst), 1, 0), 0xFFu);
  EXPECT_EQ(At(SurfaceOf(dst), 2, 0), 0x00u);

  // Palette pixels shown on a true-colour surface take their system palette colour.
  HDC rgb = MakeDC(3, 1, PixelFormat::Rgb32);
  BitBlt(rgb, 0, 0, 3, 1, src, 0, 0, SRCCOPY);
  EXPECT_EQ(At(SurfaceOf(rgb), 0, 0), 0xFF0000u);
  EXPECT_EQ(At(SurfaceOf(rgb), 2, 0), 0xFFFFFFu);
}

TEST_F(RasterTest, StretchGrowsToWholeCellsAndShrinksOnePixelPerCell) {
  // Growing by a whole number k gives k by k cells; shrinking by k takes the pixel under
  // the centre of each k by k cell (offset k / 2).
  struct Case {
    PixelFormat format;
    int from, to;
  };
  const Case cases[] = {
      {PixelFormat::Indexed8, 32, 192}, {PixelFormat::Rgb32, 32, 192}, {PixelFormat::Rgb32, 19, 38},
      {PixelFormat::Indexed8, 192, 32}, {PixelFormat::Rgb32, 192, 32}, {PixelFormat::Rgb32, 51, 17},
      {PixelFormat::Mono, 13, 39},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    for (bool fast : {true, false}) {
      platform::gdi::raster::SetFastPathsEnabled(fast);
      HDC src = MakeDC(c.from, c.from, c.format);
      Randomize(SurfaceOf(src), rng);
      HDC dst = MakeDC(c.to, c.to, c.format);
      ASSERT_TRUE(StretchBlt(dst, 0, 0, c.to, c.to, src, 0, 0, c.from, c.from, SRCCOPY));
      auto source_of = [&](int i) {
        return c.to >= c.from ? i / (c.to / c.from) : i * (c.from / c.to) + c.from / c.to / 2;
      };
      for (int y = 0; y < c.to; ++y) {
        for (int x = 0; x < c.to; ++x) {
          ASSERT_EQ(At(SurfaceOf(dst), x, y), At(SurfaceOf(src), source_of(x), source_of(y)))
              << c.from << "->" << c.to << " at " << x << "," << y << " fast " << fast;
        }
      }
    }
  }
}

TEST_F(RasterTest, StretchWithNegativeExtentMirrors) {
  HDC src = MakeDC(4, 1, PixelFormat::Indexed8);
  for (int x = 0; x < 4; ++x) Put(SurfaceOf(src), x, 0, 10 + x);
  HDC dst = MakeDC(8, 1, PixelFormat::Indexed8);
  // Destination from x = 7 leftwards: the image is turned over.
  ASSERT_TRUE(StretchBlt(dst, 7, 0, -8, 1, src, 0, 0, 4, 1, SRCCOPY));
  const std::uint32_t want[8] = {13, 13, 12, 12, 11, 11, 10, 10};
  // The mirrored block covers x = 0..7 when drawn from 7 leftwards with width 8: [-1, 7).
  for (int x = 0; x < 7; ++x) EXPECT_EQ(At(SurfaceOf(dst), x, 0), want[x + 1]) << x;
}

TEST_F(RasterTest, OverlappingCopyWithinOneBitmapMovesTheOriginalPixels) {
  std::mt19937 rng(3);
  for (bool fast : {true, false}) {
    platform::gdi::raster::SetFastPathsEnabled(fast);
    struct Move {
      int dx, dy;
    };
    for (Move m : {Move{2, 1}, Move{-2, -1}, Move{3, 0}, Move{-3, 0}, Move{0, 2}}) {
      HDC dc = MakeDC(17, 9, PixelFormat::Rgb32);
      Randomize(SurfaceOf(dc), rng);
      Surface before = SurfaceOf(dc);
      BitBlt(dc, 4 + m.dx, 3 + m.dy, 8, 4, dc, 4, 3, SRCCOPY);
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
          ASSERT_EQ(At(SurfaceOf(dc), 4 + m.dx + x, 3 + m.dy + y), At(before, 4 + x, 3 + y));
        }
      }
    }
  }
}

TEST_F(RasterTest, BlocksAreClippedToBothBitmaps) {
  HDC src = MakeDC(4, 4, PixelFormat::Indexed8, 9);
  HDC dst = MakeDC(6, 6, PixelFormat::Indexed8, 1);
  // The source block starts above-left of the source: only its inside part is copied.
  BitBlt(dst, 0, 0, 6, 6, src, -2, -2, SRCCOPY);
  auto pic = Picture(SurfaceOf(dst), 1);
  const std::vector<std::string> want = {"......", "......", "..####",
                                         "..####", "..####", "..####"};
  EXPECT_EQ(pic, want);
  // Far outside: nothing, and no failure.
  EXPECT_TRUE(BitBlt(dst, 5000, -5000, 100, 100, src, 0, 0, SRCCOPY));
  EXPECT_TRUE(StretchBlt(dst, -300, -300, 200, 200, src, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(Picture(SurfaceOf(dst), 1), want);
}

TEST_F(RasterTest, PatBltPaintsTheBrushAndRefusesSourceCodes) {
  HDC dc = MakeDC(5, 3, PixelFormat::Rgb32);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(dc, red);
  EXPECT_TRUE(PatBlt(dc, 1, 1, 3, 1, PATCOPY));
  EXPECT_EQ(At(SurfaceOf(dc), 1, 1), 0xFF0000u);
  EXPECT_EQ(At(SurfaceOf(dc), 0, 1), 0u);
  EXPECT_TRUE(PatBlt(dc, 0, 0, 5, 3, DSTINVERT));
  EXPECT_EQ(At(SurfaceOf(dc), 1, 1), 0x00FFFFu);
  EXPECT_EQ(At(SurfaceOf(dc), 0, 0), 0xFFFFFFu);
  EXPECT_FALSE(PatBlt(dc, 0, 0, 5, 3, SRCCOPY));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST_F(RasterTest, MonochromePatternBrushUsesTextAndBackgroundColours) {
  HDC bits = MakeDC(8, 8, PixelFormat::Mono, 0xFF);
  Put(SurfaceOf(bits), 0, 0, 0x00);
  HBRUSH brush = CreatePatternBrush(static_cast<HBITMAP>(GetCurrentObject(bits, OBJ_BITMAP)));
  HDC dc = MakeDC(9, 1, PixelFormat::Rgb32);
  SetTextColor(dc, RGB(0, 255, 0));
  SetBkColor(dc, RGB(0, 0, 255));
  SelectObject(dc, brush);
  PatBlt(dc, 0, 0, 9, 1, PATCOPY);
  EXPECT_EQ(At(SurfaceOf(dc), 0, 0), 0x00FF00u);
  EXPECT_EQ(At(SurfaceOf(dc), 1, 0), 0x0000FFu);
  EXPECT_EQ(At(SurfaceOf(dc), 8, 0), 0x00FF00u);  // the pattern repeats every 8 pixels
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST_F(RasterTest, HatchGapsTakeTheBackgroundColourOnlyWhenOpaque) {
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
  for (int mode : {OPAQUE, TRANSPARENT}) {
    HDC dc = MakeDC(8, 8, PixelFormat::Rgb32, 0x00FF00);
    SetBkMode(dc, mode);
    SetBkColor(dc, RGB(0, 0, 255));
    SelectObject(dc, hatch);
    PatBlt(dc, 0, 0, 8, 8, PATCOPY);
    int lines = 0, gaps = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        std::uint32_t v = At(SurfaceOf(dc), x, y);
        if (v == 0xFF0000u) {
          ++lines;
        } else {
          ++gaps;
          EXPECT_EQ(v, mode == OPAQUE ? 0x0000FFu : 0x00FF00u) << x << "," << y;
        }
      }
    }
    EXPECT_EQ(lines, 15);  // one row and one column of the 8 by 8 cell
    EXPECT_EQ(gaps, 49);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
  }
  EXPECT_TRUE(DeleteObject(hatch));
}

}  // namespace
}  // namespace gdi_test
