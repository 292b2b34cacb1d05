#include "platform/gdi/font/raster_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/code_page.h"

namespace font = platform::gdi::font;

namespace {

struct FontCase {
  const char* name;
  const font::RasterFont& (*get)();
  int min_average, max_average;  // the dialog base unit in x that layouts expect
  int height;
  bool bold;
};

const FontCase kFonts[] = {
    {"System", &font::SystemFont, 6, 7, 16, true},
    {"Helv8", &font::DialogFont, 5, 6, 13, false},
    {"Fixed", &font::FixedFont, 8, 8, 16, false},
};

class RasterFontTest : public ::testing::TestWithParam<FontCase> {
 protected:
  const font::RasterFont& F() const { return GetParam().get(); }
};

// The code page's signs and letters in 0x80-0x9F (the euro, quotes, dashes, the bullet, the
// ellipsis, the trade mark, S, Z, Y and OE with their accents...); the other five codes there
// are undefined.
const std::set<int> kExtraCodes = {0x80, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
                                   0x8A, 0x8B, 0x8C, 0x8E, 0x91, 0x92, 0x93, 0x94, 0x95,
                                   0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9E, 0x9F};
const int kUndefinedCodes[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

bool HasOwnGlyph(int c) { return (c >= 0x20 && c <= 0x7E) || c >= 0xA0 || kExtraCodes.count(c); }

bool SameGlyph(const font::RasterFont& f, unsigned char a, unsigned char b) {
  return font::CharWidth(f, a) == font::CharWidth(f, b) &&
         std::equal(font::GlyphRows(f, a), font::GlyphRows(f, a) + font::Height(f),
                    font::GlyphRows(f, b));
}

bool Ink(const font::RasterFont& f, unsigned char c, int x, int y) {
  return (font::GlyphRows(f, c)[y] & (0x80000000u >> x)) != 0;
}

// Top and bottom rows with ink, or {-1, -1} for a blank glyph.
std::pair<int, int> InkRows(const font::RasterFont& f, unsigned char c) {
  int top = -1, bottom = -1;
  for (int y = 0; y < font::Height(f); ++y) {
    if (font::GlyphRows(f, c)[y] != 0) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  return {top, bottom};
}

using PixelSet = std::set<std::pair<int, int>>;

// The pixels of a text found glyph by glyph, bit by bit: the reference the span walk must match.
PixelSet ReferencePixels(const font::RasterFont& f, const std::string& text, int x0, int y0) {
  PixelSet out;
  int x = x0;
  for (unsigned char c : text) {
    for (int y = 0; y < font::Height(f); ++y) {
      for (int i = 0; i < font::CharWidth(f, c); ++i) {
        if (Ink(f, c, i, y)) out.insert({x + i, y0 + y});
      }
    }
    x += font::CharWidth(f, c);
  }
  return out;
}

TEST_P(RasterFontTest, MetricsAreConsistent) {
  const auto& f = F();
  EXPECT_EQ(font::Height(f), GetParam().height);
  EXPECT_EQ(font::Ascent(f) + font::Descent(f), font::Height(f));
  EXPECT_GE(font::Descent(f), 2) << "room for descenders";
  EXPECT_GT(font::InternalLeading(f), 0);
  EXPECT_LT(font::InternalLeading(f), font::Ascent(f));
  EXPECT_GE(font::ExternalLeading(f), 0);
  EXPECT_GE(font::AverageWidth(f), GetParam().min_average);
  EXPECT_LE(font::AverageWidth(f), GetParam().max_average);
  EXPECT_EQ(f.weight >= 700, GetParam().bold);
  EXPECT_GT(font::UnderlineOffset(f), font::Ascent(f) - 1) << "the underline is below the baseline";
  EXPECT_LT(font::UnderlineOffset(f), font::Height(f));

  int widest = 0;
  for (int c = 0; c < 256; ++c)
    widest = std::max(widest, font::CharWidth(f, static_cast<unsigned char>(c)));
  EXPECT_EQ(font::MaxWidth(f), widest);
  if (f.fixed_pitch) {
    for (int c = 0; c < 256; ++c)
      EXPECT_EQ(font::CharWidth(f, static_cast<unsigned char>(c)), widest) << c;
  }
}

TEST_P(RasterFontTest, EveryGlyphStaysInItsCellWithABlankColumnAfterIt) {
  const auto& f = F();
  for (int c = 0; c < 256; ++c) {
    const int w = font::CharWidth(f, static_cast<unsigned char>(c));
    ASSERT_GT(w, 0) << c;
    ASSERT_LE(w, 32) << c;
    const std::uint32_t outside = w == 32 ? 0u : 0xFFFFFFFFu >> w;
    const std::uint32_t last_column = 0x80000000u >> (w - 1);
    for (int y = 0; y < font::Height(f); ++y) {
      const std::uint32_t row = font::GlyphRows(f, static_cast<unsigned char>(c))[y];
      EXPECT_EQ(row & outside, 0u) << "code " << c << " row " << y;
      if (c != '_') {
        EXPECT_EQ(row & last_column, 0u) << "code " << c << " touches its neighbour";
      }
    }
  }
}

TEST_P(RasterFontTest, VisibleGlyphsHaveInkAndSpacesHaveNone) {
  const auto& f = F();
  for (int c = 0x20; c < 256; ++c) {
    if (!HasOwnGlyph(c)) continue;
    const bool blank = c == 0x20 || c == 0xA0;
    EXPECT_EQ(InkRows(f, static_cast<unsigned char>(c)).first < 0, blank) << "code " << c;
  }
  EXPECT_EQ(font::CharWidth(f, 0xA0), font::CharWidth(f, ' '));
  EXPECT_GE(font::CharWidth(f, ' '), 3);
}

TEST_P(RasterFontTest, DistinctCharactersLookDistinct) {
  const auto& f = F();
  // Characters that are the same sign under two codes.
  const std::set<std::pair<int, int>> same = {{0x20, 0xA0}, {'-', 0xAD}, {',', 0x82}};
  std::vector<std::pair<std::vector<std::uint32_t>, int>> seen;
  for (int c = 0x20; c < 256; ++c) {
    if (!HasOwnGlyph(c)) continue;
    const auto* rows = font::GlyphRows(f, static_cast<unsigned char>(c));
    std::vector<std::uint32_t> key(rows, rows + font::Height(f));
    key.push_back(static_cast<std::uint32_t>(font::CharWidth(f, static_cast<unsigned char>(c))));
    for (const auto& [other_key, other] : seen) {
      if (other_key == key && !same.count({other, c})) {
        ADD_FAILURE() << "codes " << other << " and " << c << " have the same glyph";
      }
    }
    seen.push_back({key, c});
  }
}

TEST_P(RasterFontTest, CodesWithoutAGlyphDrawTheDefaultBox) {
  const auto& f = F();
  // The replacement mark for characters the code page lacks must show as the box.
  EXPECT_EQ(f.default_char, platform::core::kReplacementMark);
  ASSERT_GE(InkRows(f, f.default_char).first, 0);
  std::vector<int> codes = {0x00, 0x01, 0x0A, 0x1F, 0x7F};
  codes.insert(codes.end(), std::begin(kUndefinedCodes), std::end(kUndefinedCodes));
  for (int c : codes) {
    EXPECT_TRUE(SameGlyph(f, static_cast<unsigned char>(c), f.default_char)) << c;
  }
}

TEST_P(RasterFontTest, TheCodePagesExtraSignsHaveGlyphsOfTheirOwn) {
  const auto& f = F();
  const int cap_top = InkRows(f, 'H').first;
  const int baseline = font::Ascent(f) - 1;
  for (int c : kExtraCodes) {
    const auto code = static_cast<unsigned char>(c);
    EXPECT_GE(InkRows(f, code).first, 0) << c;
    EXPECT_FALSE(SameGlyph(f, code, f.default_char)) << c << " draws the box";
  }
  // A few that show where they stand: the euro and the accented capitals are capital high (the
  // accents above), the low quote sits on the baseline, the dashes between.
  EXPECT_EQ(InkRows(f, 0x80).second, baseline);
  for (int c : {0x8A, 0x8E, 0x9F}) {
    EXPECT_LT(InkRows(f, static_cast<unsigned char>(c)).first, cap_top) << c;
    EXPECT_EQ(InkRows(f, static_cast<unsigned char>(c)).second, baseline) << c;
  }
  EXPECT_GE(InkRows(f, 0x84).second, baseline);
  EXPECT_LE(InkRows(f, 0x93).second, InkRows(f, 'x').first);
  for (int c : {0x96, 0x97}) {
    const auto [top, bottom] = InkRows(f, static_cast<unsigned char>(c));
    EXPECT_GT(top, cap_top) << c;
    EXPECT_LT(bottom, baseline) << c;
  }
  const auto ink_width = [&f](unsigned char c) {
    std::uint32_t all = 0;
    for (int y = 0; y < font::Height(f); ++y) all |= font::GlyphRows(f, c)[y];
    return std::popcount(all);
  };
  EXPECT_GT(ink_width(0x97), ink_width(0x96)) << "the em dash is the longer";
}

// Letters share one baseline, one capital height and one x-height; descenders go below the
// baseline. An uneven letter stands out in every word it is in.
TEST_P(RasterFontTest, LettersLineUp) {
  const auto& f = F();
  const int baseline = font::Ascent(f) - 1;
  const int cap_top = InkRows(f, 'H').first;
  const int x_top = InkRows(f, 'x').first;
  EXPECT_EQ(InkRows(f, 'H').second, baseline);
  EXPECT_GE(cap_top, 1);
  EXPECT_GT(x_top, cap_top);
  for (char c : std::string("ABCDEFGHIKLMNOPRSTUVWXYZ")) {
    EXPECT_EQ(InkRows(f, c), std::make_pair(cap_top, baseline)) << c;
  }
  for (char c : std::string("acemnorsuvwxz")) {
    EXPECT_EQ(InkRows(f, c), std::make_pair(x_top, baseline)) << c;
  }
  for (char c : std::string("gjpqy")) {
    EXPECT_GT(InkRows(f, c).second, baseline + 1) << c << " needs a descender";
  }
  for (char c : std::string("bdhkl")) {
    EXPECT_LE(InkRows(f, c).first, cap_top) << c << " needs an ascender";
  }
}

TEST_P(RasterFontTest, TextWidthIsTheSumOfTheAdvances) {
  const auto& f = F();
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  int sum = 0;
  for (unsigned char c : all) sum += font::CharWidth(f, c);
  EXPECT_EQ(font::TextWidth(f, all.c_str(), static_cast<int>(all.size())), sum);
  EXPECT_EQ(font::TextWidth(f, "Save Icon As:", 4), font::TextWidth(f, "Save", 4));
  EXPECT_EQ(font::TextWidth(f, "A\0B", 3),
            font::CharWidth(f, 'A') + font::CharWidth(f, 0) + font::CharWidth(f, 'B'));
  EXPECT_EQ(font::TextWidth(f, "abc", 0), 0);
  EXPECT_EQ(font::TextWidth(f, "abc", -1), 0);
  EXPECT_EQ(font::TextWidth(f, nullptr, 5), 0);
}

TEST_P(RasterFontTest, SpansCoverExactlyTheGlyphPixelsInsideTheTextBox) {
  const auto& f = F();
  const std::string texts[] = {"File Edit Colors Tools Utilities Help",
                               "The specified path is invalid.", "__--||@@WWmm",
                               "\xC0\xC9\xD1\xE7\xFF\x01\x7F", "i"};
  for (const auto& text : texts) {
    const int x0 = -3, y0 = 7;  // negative origins must work as well (clipping is the caller's)
    const int len = static_cast<int>(text.size());
    const int right = x0 + font::TextWidth(f, text.c_str(), len);
    PixelSet from_spans;
    int last_y = y0 - 1, last_end = 0;
    font::ForEachTextSpan(f, text.c_str(), len, x0, y0, [&](int xs, int xe, int y) {
      EXPECT_LT(xs, xe);
      EXPECT_GE(xs, x0);
      EXPECT_LE(xe, right);
      EXPECT_GE(y, y0);
      EXPECT_LT(y, y0 + font::Height(f));
      // Rows top to bottom, runs left to right, never touching: each run is maximal.
      EXPECT_TRUE(y > last_y || (y == last_y && xs > last_end)) << text;
      last_y = y;
      last_end = xe;
      for (int x = xs; x < xe; ++x) EXPECT_TRUE(from_spans.insert({x, y}).second);
    });
    EXPECT_EQ(from_spans, ReferencePixels(f, text, x0, y0)) << text;

    PixelSet from_plot;
    font::ForEachTextPixel(f, text.c_str(), len, x0, y0, [&](int x, int y) {
      EXPECT_TRUE(from_plot.insert({x, y}).second);
    });
    EXPECT_EQ(from_plot, from_spans) << text;
  }
}

TEST_P(RasterFontTest, UnderscoresJoinIntoOneRun) {
  const auto& f = F();
  int runs = 0, width = 0;
  font::ForEachTextSpan(f, "___", 3, 0, 0, [&](int xs, int xe, int) {
    ++runs;
    width += xe - xs;
  });
  const auto [top, bottom] = InkRows(f, '_');
  EXPECT_EQ(runs, bottom - top + 1) << "one run a row";
  EXPECT_EQ(width, (bottom - top + 1) * 3 * font::CharWidth(f, '_'));
}

TEST_P(RasterFontTest, NothingIsDrawnForEmptyText) {
  const auto& f = F();
  int calls = 0;
  auto count = [&](int, int, int) { ++calls; };
  font::ForEachTextSpan(f, "abc", 0, 0, 0, count);
  font::ForEachTextSpan(f, "abc", -2, 0, 0, count);
  font::ForEachTextSpan(f, nullptr, 3, 0, 0, count);
  font::ForEachTextSpan(f, "   ", 3, 0, 0, count);
  EXPECT_EQ(calls, 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, RasterFontTest, ::testing::ValuesIn(kFonts),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(RasterFonts, DialogFontIsTheSmallerRegularFace) {
  const auto& dialog = font::DialogFont();
  const auto& system = font::SystemFont();
  EXPECT_STREQ(dialog.face_name, "Helv");
  EXPECT_EQ(dialog.point_size, 8);
  EXPECT_LT(font::Height(dialog), font::Height(system));
  EXPECT_LT(font::TextWidth(dialog, "Save Icon As:", 13),
            font::TextWidth(system, "Save Icon As:", 13));
  EXPECT_FALSE(dialog.fixed_pitch);
  EXPECT_FALSE(system.fixed_pitch);
  EXPECT_NE(font::CharWidth(system, 'i'), font::CharWidth(system, 'W')) << "proportional";
}

TEST(RasterFonts, MatchFontPicksTheStandIn) {
  const font::RasterFont* dialog = &font::DialogFont();
  const font::RasterFont* system = &font::SystemFont();
  const font::RasterFont* fixed = &font::FixedFont();
  struct Case {
    const char* face;
    int height;
    bool fixed_pitch;
    const font::RasterFont* want;
  } cases[] = {
      {"Helv", 0, false, dialog},    // a dialog template's FONT 8, "Helv" with no size
      {"helv", 13, false, dialog},   // case does not matter
      {"Helv", -11, false, dialog},  // 8 points at 96 dpi as a character height
      {"Helv", -14, false, system},  // larger than the dialog font
      {"Helv", 14, false, system},
      {"Serif", 12, false, dialog},  // an unknown small face
      {"Serif", 0, false, system},   // an unknown face at its usual size
      {"System", 0, false, system},
      {"SYSTEM", 10, false, system},  // the system face stays itself whatever the size
      {"System", 0, true, fixed},
      {"Courier", 13, false, fixed},
      {nullptr, 0, false, system},
      {nullptr, 0, true, fixed},
      {"", 8, false, dialog},
      {"Helvetica", 0, false, system},  // a longer name is another face
  };
  for (const auto& c : cases) {
    EXPECT_EQ(&font::MatchFont(c.face, c.height, c.fixed_pitch), c.want)
        << (c.face ? c.face : "(null)") << " " << c.height << " " << c.fixed_pitch;
  }
}

// Dialog layouts are given in dialog units, 4 to the average character width: the labels of
// the programs' dialogs must fit their boxes in the font the dialog uses. The ink of a label
// ends one column before its width (the blank column after the last letter).
TEST(RasterFonts, DialogLabelsFitTheirBoxes) {
  struct Label {
    const char* text;
    int box_units;  // the control's width in dialog units, less a radio button's circle
    bool helv;      // the dialog names "Helv" 8; otherwise it uses the system font
  } labels[] = {
      {"Filename:", 40, true},      {"Ombrel Image File Viewer", 144, true},
      {"24 bpp", 50 - 12, true},    {"Format>>", 45 - 4, true},
      {"Cancel", 45 - 4, true},     {"File Name:", 42, false},
      {"Directories", 37, false},   {"File Name", 34, false},
      {"Directories", 48, false},   {"Description:", 41, false},
      {"Command Line:", 56, false}, {"File already exists, overwrite?", 105, false},
      {"Cancel", 30 - 4, false},    {"Cancel Printing", 120, false},
  };
  for (const auto& l : labels) {
    const auto& f = l.helv ? font::DialogFont() : font::SystemFont();
    const int ink = font::TextWidth(f, l.text, static_cast<int>(std::string(l.text).size())) - 1;
    EXPECT_LE(ink, l.box_units * font::AverageWidth(f) / 4) << l.text;
  }
}

}  // namespace
