// Text: measuring, alignment, opaque and transparent backgrounds, clipping, and DrawText's
// layout with word breaks, mnemonics and the computed rectangle.
#include <cstring>

#include "platform/gdi/font/raster_font.h"
#include "tests/platform/gdi/gdi_test_support.h"

namespace gdi_test {
namespace {

namespace font = platform::gdi::font;

// Draws text on small bitmaps and checks the painted pixels and returned sizes against what the
// raster font functions report, so the expected values follow the font's own metrics. Ink finds
// the painted area by comparing pixels with the background value, and several tests set a coloured
// opaque background so that the whole text cell counts as ink. Where the background is
// transparent, only glyph pixels show, and those tests count pixels or check bounds. Each test
// makes its own device context.
class TextTest : public GdiTest {
 protected:
  // The bounding box of the pixels not equal to `background`; empty when none.
  static PixelRect Ink(const Surface& s, std::uint32_t background) {
    // The box starts inside out, so the first ink pixel sets all four sides. Right and bottom are
    // exclusive: a single pixel at (3, 4) gives {3, 4, 4, 5}.
    PixelRect r{s.Width(), s.Height(), 0, 0};
    for (int y = 0; y < s.Height(); ++y) {
      for (int x = 0; x < s.Width(); ++x) {
        if (At(s, x, y) == background) continue;
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
      }
    }
    return r.Empty() ? PixelRect{} : r;
  }
};

TEST_F(TextTest, ExtentAndMetricsComeFromTheSelectedFont) {
  HDC dc = MakeDC(4, 4, PixelFormat::Indexed8);
  const font::RasterFont& sys = font::SystemFont();
  DWORD ext = GetTextExtent(dc, "Hello", 5);
  EXPECT_EQ(LOWORD(ext), font::TextWidth(sys, "Hello", 5));
  EXPECT_EQ(HIWORD(ext), font::Height(sys));
  TEXTMETRIC tm;
  EXPECT_TRUE(GetTextMetrics(dc, &tm));
  EXPECT_EQ(tm.tmHeight, font::Height(sys));
  EXPECT_EQ(tm.tmAscent, font::Ascent(sys));
  EXPECT_EQ(tm.tmAveCharWidth, font::AverageWidth(sys));
  SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  EXPECT_EQ(HIWORD(GetTextExtent(dc, "Hello", 5)), font::Height(font::DialogFont()));
  // A negative height asks for a character height rather than a cell height; this request is
  // expected to resolve to the dialog font.
  HFONT small = CreateFont(-8, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
  SelectObject(dc, small);
  EXPECT_EQ(HIWORD(GetTextExtent(dc, "x", 1)), font::Height(font::DialogFont()));
  // A font must not be deleted while it is selected, so a stock font takes its place first.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(small);
}

TEST_F(TextTest, AlignmentPlacesTheTextCell) {
  const font::RasterFont& f = font::SystemFont();
  const int width = font::TextWidth(f, "Wg", 2);
  struct Case {
    UINT align;
    int left, top;  // expected cell top-left for a reference point at (40, 30)
  };
  // Centring halves the width in whole pixels: a 15-pixel cell would start at 40 - 7 = 33.
  const Case cases[] = {
      {TA_LEFT | TA_TOP, 40, 30},
      {TA_RIGHT | TA_TOP, 40 - width, 30},
      {TA_CENTER | TA_TOP, 40 - width / 2, 30},
      {TA_LEFT | TA_BOTTOM, 40, 30 - font::Height(f)},
      {TA_LEFT | TA_BASELINE, 40, 30 - font::Ascent(f)},
  };
  for (const Case& c : cases) {
    // A new bitmap for each case keeps ink from the previous alignment out of the box.
    HDC dc = MakeDC(80, 60, PixelFormat::Indexed8, 255);
    SetTextAlign(dc, c.align);
    SetBkColor(dc, RGB(255, 0, 0));  // the opaque cell shows where the text went
    ASSERT_TRUE(TextOut(dc, 40, 30, "Wg", 2));
    PixelRect ink = Ink(SurfaceOf(dc), 255);
    EXPECT_EQ(ink.left, c.left) << c.align;
    EXPECT_EQ(ink.top, c.top) << c.align;
    EXPECT_EQ(ink.Width(), width);
    EXPECT_EQ(ink.Height(), font::Height(f));
  }
}

TEST_F(TextTest, TransparentTextPaintsOnlyTheGlyphsInTheTextColour) {
  HDC dc = MakeDC(40, 20, PixelFormat::Rgb32, 0xFFFFFF);
  SetBkMode(dc, TRANSPARENT);
  // RGB() keeps blue in its high byte, while a 32-bit surface pixel holds it in the low byte,
  // hence 0x0000FF in the checks below.
  SetTextColor(dc, RGB(0, 0, 255));
  TextOut(dc, 2, 2, "A", 1);
  int ink = 0;
  const Surface& s = SurfaceOf(dc);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      std::uint32_t v = At(s, x, y);
      EXPECT_TRUE(v == 0xFFFFFF || v == 0x0000FF);
      ink += v == 0x0000FF;
    }
  }
  int want = 0;
  // Walks the same glyph from the same origin without a surface, giving the number of pixels that
  // TextOut should have set.
  font::ForEachTextPixel(font::SystemFont(), "A", 1, 2, 2, [&](int, int) { ++want; });
  EXPECT_EQ(ink, want);
  // Without this, a glyph that drew nothing would pass with 0 equal to 0.
  EXPECT_GT(ink, 0);
}

TEST_F(TextTest, ExtTextOutOpaqueRectangleAndClipping) {
  HDC dc = MakeDC(60, 30, PixelFormat::Indexed8, 255);
  SetBkColor(dc, RGB(0, 0, 255));
  RECT r{5, 5, 15, 12};
  // Opaque and clipped: the rectangle is filled and nothing lands outside it.
  ASSERT_TRUE(ExtTextOut(dc, 5, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "MMMMMMMM", 8, nullptr));
  PixelRect ink = Ink(SurfaceOf(dc), 255);
  EXPECT_EQ(ink.left, 5);
  EXPECT_EQ(ink.top, 5);
  EXPECT_EQ(ink.right, 15);
  EXPECT_EQ(ink.bottom, 12);
  // A null string with a count of 3 must be refused.
  EXPECT_FALSE(ExtTextOut(dc, 0, 0, 0, nullptr, nullptr, 3, nullptr));
}

TEST_F(TextTest, UpdateCpMovesTheCurrentPosition) {
  HDC dc = MakeDC(80, 30, PixelFormat::Indexed8, 255);
  // TA_LEFT and TA_TOP are zero, so this flag alone keeps the cell's top-left corner at the
  // current position.
  SetTextAlign(dc, TA_UPDATECP);
  SetBkColor(dc, RGB(255, 0, 0));  // the opaque cell shows where the text went
  MoveTo(dc, 3, 4);
  TextOut(dc, 50, 50, "ab", 2);  // the given point is ignored
  EXPECT_EQ(LOWORD(GetCurrentPosition(dc)), 3 + font::TextWidth(font::SystemFont(), "ab", 2));
  EXPECT_EQ(Ink(SurfaceOf(dc), 255).top, 4);
}

TEST_F(TextTest, DrawTextCentresBreaksWordsAndUnderlinesMnemonics) {
  const font::RasterFont& f = font::SystemFont();
  HDC dc = MakeDC(200, 100, PixelFormat::Indexed8, 255);
  SetBkMode(dc, TRANSPARENT);

  // One line centred both ways.
  RECT box{0, 0, 200, 100};
  int h = DrawText(dc, "Hi", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EXPECT_EQ(h, font::Height(f));
  PixelRect ink = Ink(SurfaceOf(dc), 255);
  int w = font::TextWidth(f, "Hi", 2);
  // These are bounds, not equalities, because transparent text shows only glyph ink, which may be
  // narrower than its cell.
  EXPECT_GE(ink.left, (200 - w) / 2);
  EXPECT_LE(ink.right, (200 - w) / 2 + w);
  EXPECT_GE(ink.top, (100 - font::Height(f)) / 2);

  // The computed rectangle of a word-broken text: as wide as its widest line.
  const char* text = "one two three four";
  // Exactly wide enough for the first two words, so the full text needs at least two lines.
  int two_words = font::TextWidth(f, "one two", 7);
  RECT calc{0, 0, two_words, 0};
  int lines_height = DrawText(dc, text, -1, &calc, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GE(lines_height, 2 * font::Height(f));
  EXPECT_EQ(lines_height % font::Height(f), 0);
  EXPECT_LE(calc.right, two_words);
  EXPECT_EQ(calc.bottom, lines_height);

  // '&' is not drawn; the letter after it is underlined; "&&" shows one '&'.
  RECT a{0, 0, 200, 40}, b{0, 50, 200, 90};
  // Clears the centred text, which would otherwise upset the comparison of the two halves.
  PatBlt(dc, 0, 0, 200, 100, WHITENESS);
  DrawText(dc, "&File", -1, &a, DT_SINGLELINE);
  DrawText(dc, "File", -1, &b, DT_SINGLELINE);
  const Surface& s = SurfaceOf(dc);
  int underline = font::UnderlineOffset(f);
  int differing = 0;
  for (int y = 0; y < font::Height(f); ++y) {
    for (int x = 0; x < 100; ++x) {
      // The plain copy was drawn 50 rows lower, so equal glyphs cancel out and only the underline
      // is left as a difference.
      if (At(s, x, y) != At(s, x, y + 50)) {
        ++differing;
        EXPECT_EQ(y, underline);
        EXPECT_LT(x, font::CharWidth(f, 'F'));
      }
    }
  }
  EXPECT_GT(differing, 0);
  RECT c{0, 0, 200, 40};
  // The pair counts as one character, so the width is that of three characters; DT_NOPREFIX below
  // keeps all four.
  EXPECT_EQ(DrawText(dc, "a&&b", -1, &c, DT_CALCRECT | DT_SINGLELINE), font::Height(f));
  EXPECT_EQ(c.right, font::TextWidth(f, "a&b", 3));
  RECT d{0, 0, 200, 40};
  DrawText(dc, "a&&b", -1, &d, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(d.right, font::TextWidth(f, "a&&b", 4));
}

}  // namespace
}  // namespace gdi_test
