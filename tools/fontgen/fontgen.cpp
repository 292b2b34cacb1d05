// Generates the platform's raster glyph tables (platform/gdi/font/*_glyphs.cpp).
//
// Each font is rendered from a freely licensed outline font with FreeType, hinted, in monochrome,
// at a chosen pixel size (horizontal and vertical sizes may differ, which narrows a face without
// spoiling its hinting). Every glyph is then placed in a cell of the font's height: baseline at
// the ascent, ink cut to the cell, a blank column kept at the right edge. Glyphs that need a
// hand's touch are replaced by pixel art from tools/fontgen/overrides/<font>.txt.
//
// Usage: fontgen <font-name> <outline-font-dir> <overrides-dir> <output.cpp> [preview.txt]
// The build never runs this; it uses the committed output (see tools/fontgen/regenerate).

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/code_page.h"

namespace {

struct FontConfig {
  std::string name;       // generator name and file stem
  std::string symbol;     // C++ name of the table
  std::string face_name;  // the name the platform reports
  std::string outline;    // file in the outline-font directory
  int point_size;         // nominal size at 96 dpi
  int x_ppem, y_ppem;     // rendering sizes in pixels
  int height, ascent;     // the cell
  int weight;
  int fixed_width;       // 0 for proportional
  int max_left_bearing;  // blank columns kept at most on a glyph's left
  int space_width;
  bool autohint;
  bool compose_accents;  // redraw the accented letters from their base and small accents
  bool lift_ascenders;   // ascender stems one row above the capitals (tells l from I)
  int caps_x_ppem;       // horizontal size of the capitals when it differs, else 0
};

bool IsCapital(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x8A ||
         c == 0x8C || c == 0x8E || c == 0x9F;
}

const FontConfig kFonts[] = {
    {"system", "kSystemFontData", "System", "DejaVuSansCondensed-Bold.ttf", 10, 11, 14, 16, 13, 700,
     0, 0, 4, true, false, false, 12},
    {"dialog", "kDialogFontData", "Helv", "DejaVuSansCondensed.ttf", 8, 10, 11, 13, 11, 400, 0, 0,
     3, true, true, true, 11},
    {"fixed", "kFixedFontData", "System", "DejaVuSansMono.ttf", 10, 12, 14, 16, 13, 400, 8, 8, 8,
     false, false, false, 0},
};

struct Glyph {
  int width = 0;
  std::vector<std::uint32_t> rows;  // bit 31 = leftmost column
};

// Printable ASCII, Latin-1 and the code page's extra signs and letters in 0x80-0x9F; the five
// codes the code page leaves undefined (one of them the replacement mark) draw the box.
bool HasOwnGlyph(int c) {
  if (c >= 0x80 && c < 0xA0) {
    return platform::core::CodePageToUnicode(static_cast<unsigned char>(c)) != 0xFFFD;
  }
  return (c >= 0x20 && c <= 0x7E) || c >= 0xA0;
}

// The outline font's character for a code: the code page's, except that the soft hyphen shows
// as the hyphen.
FT_ULong OutlineCharacter(int code) {
  if (code == 0xAD) return '-';
  return static_cast<FT_ULong>(platform::core::CodePageToUnicode(static_cast<unsigned char>(code)));
}

// Ink columns [first, last] of a glyph, or first > last when blank.
void InkColumns(const Glyph& g, int& first, int& last) {
  std::uint32_t all = 0;
  for (auto r : g.rows) all |= r;
  if (all == 0) {
    first = 1;
    last = 0;
    return;
  }
  first = std::countl_zero(all);
  last = 31 - std::countr_zero(all);
}

Glyph Render(FT_Face face, const FontConfig& cfg, int code) {
  Glyph g;
  g.rows.assign(cfg.height, 0);
  const FT_UInt index = FT_Get_Char_Index(face, OutlineCharacter(code));
  if (index == 0) throw std::runtime_error("no outline for code " + std::to_string(code));
  FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
  if (cfg.autohint) flags |= FT_LOAD_FORCE_AUTOHINT;
  if (FT_Load_Glyph(face, index, flags) != 0) throw std::runtime_error("cannot load glyph");
  FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  int advance = static_cast<int>((slot->advance.x + 32) >> 6);
  auto ink = [&](unsigned r, unsigned c) {
    return (bm.buffer[static_cast<std::ptrdiff_t>(r) * bm.pitch + (c >> 3)] & (0x80 >> (c & 7))) !=
           0;
  };
  // The ink's columns within the bitmap: the bitmap may carry blank columns of its own.
  int ink_first = static_cast<int>(bm.width), ink_last = -1;
  for (unsigned r = 0; r < bm.rows; ++r) {
    for (unsigned c = 0; c < bm.width; ++c) {
      if (ink(r, c)) {
        ink_first = std::min(ink_first, static_cast<int>(c));
        ink_last = std::max(ink_last, static_cast<int>(c));
      }
    }
  }
  int left = slot->bitmap_left;  // cell column of bitmap column 0
  if (ink_last >= 0) {
    const int ink_width = ink_last - ink_first + 1;
    if (cfg.fixed_width != 0) {
      advance = cfg.fixed_width;
      // Centre the ink in the cell less its blank right column.
      left = std::max(0, (advance - 1 - ink_width) / 2) - ink_first;
    } else {
      // Proportional: keep at most max_left_bearing blank columns on the left; the right
      // bearing becomes exactly one blank column.
      int bearing = std::clamp(slot->bitmap_left + ink_first, 0, cfg.max_left_bearing);
      // Bold stems set one blank column apart run together ("ili"): a lone stem gets a blank
      // column on its left as well.
      if (cfg.weight >= 700 && ink_width <= 2) bearing = std::max(bearing, 1);
      left = bearing - ink_first;
      advance = bearing + ink_width + 1;
    }
  } else if (cfg.fixed_width != 0) {
    advance = cfg.fixed_width;
  }
  g.width = advance;
  for (unsigned r = 0; r < bm.rows; ++r) {
    const int y = cfg.ascent - slot->bitmap_top + static_cast<int>(r);
    if (y < 0 || y >= cfg.height) continue;
    for (unsigned c = 0; c < bm.width; ++c) {
      if (!ink(r, c)) continue;
      const int x = left + static_cast<int>(c);
      if (x < 0 || x >= advance || x >= 32) continue;
      g.rows[y] |= 0x80000000u >> x;
    }
  }
  return g;
}

int InkTop(const Glyph& g) {
  for (int y = 0; y < static_cast<int>(g.rows.size()); ++y) {
    if (g.rows[y] != 0) return y;
  }
  return -1;
}

// Accents of the capitals, small enough for the rows above the capital height. Each is drawn
// centred over the letter's ink, its last row `gap` rows above the letter.
struct Accent {
  std::vector<std::string> rows;
  int gap;
};
const Accent kGrave{{"#.", ".#"}, 1}, kAcute{{".#", "#."}, 1}, kCircumflex{{".#.", "#.#"}, 1},
    kTilde{{".#.#", "#.#."}, 1}, kDiaeresis{{"#.#"}, 1}, kRing{{".#.", "#.#", ".#."}, 0},
    kCaron{{"#.#", ".#."}, 1};

struct AccentedLetter {
  int code;
  char base;
  const Accent* accent;
};
const AccentedLetter kAccentedLetters[] = {
    {0xC0, 'A', &kGrave},      {0xC1, 'A', &kAcute},      {0xC2, 'A', &kCircumflex},
    {0xC3, 'A', &kTilde},      {0xC4, 'A', &kDiaeresis},  {0xC5, 'A', &kRing},
    {0xC8, 'E', &kGrave},      {0xC9, 'E', &kAcute},      {0xCA, 'E', &kCircumflex},
    {0xCB, 'E', &kDiaeresis},  {0xCC, 'I', &kGrave},      {0xCD, 'I', &kAcute},
    {0xCE, 'I', &kCircumflex}, {0xCF, 'I', &kDiaeresis},  {0xD1, 'N', &kTilde},
    {0xD2, 'O', &kGrave},      {0xD3, 'O', &kAcute},      {0xD4, 'O', &kCircumflex},
    {0xD5, 'O', &kTilde},      {0xD6, 'O', &kDiaeresis},  {0xD9, 'U', &kGrave},
    {0xDA, 'U', &kAcute},      {0xDB, 'U', &kCircumflex}, {0xDC, 'U', &kDiaeresis},
    {0xDD, 'Y', &kAcute},      {0xE0, 'a', &kGrave},      {0xE1, 'a', &kAcute},
    {0xE2, 'a', &kCircumflex}, {0xE3, 'a', &kTilde},      {0xE4, 'a', &kDiaeresis},
    {0xE5, 'a', &kRing},       {0xE8, 'e', &kGrave},      {0xE9, 'e', &kAcute},
    {0xEA, 'e', &kCircumflex}, {0xEB, 'e', &kDiaeresis},  {0xEC, 'i', &kGrave},
    {0xED, 'i', &kAcute},      {0xEE, 'i', &kCircumflex}, {0xEF, 'i', &kDiaeresis},
    {0xF1, 'n', &kTilde},      {0xF2, 'o', &kGrave},      {0xF3, 'o', &kAcute},
    {0xF4, 'o', &kCircumflex}, {0xF5, 'o', &kTilde},      {0xF6, 'o', &kDiaeresis},
    {0xF9, 'u', &kGrave},      {0xFA, 'u', &kAcute},      {0xFB, 'u', &kCircumflex},
    {0xFC, 'u', &kDiaeresis},  {0xFD, 'y', &kAcute},      {0xFF, 'y', &kDiaeresis},
    {0x8A, 'S', &kCaron},      {0x8E, 'Z', &kCaron},      {0x9F, 'Y', &kDiaeresis},
    {0x9A, 's', &kCaron},      {0x9E, 'z', &kCaron},
};

// `body_top` is the first row of the letter's body: anything above it (the dot of an i) goes.
Glyph ComposeAccented(const Glyph& base, const Accent& accent, int body_top) {
  Glyph g = base;
  for (int y = 0; y < body_top; ++y) g.rows[y] = 0;
  int first, last;
  InkColumns(g, first, last);
  const int accent_width = static_cast<int>(accent.rows[0].size());
  // A letter narrower than its accent moves right so the accent stays centred over it.
  const int shift = std::max(0, (accent_width - (last - first + 1)) / 2 - first);
  if (shift > 0) {
    for (auto& r : g.rows) r >>= shift;
    g.width += shift;
    first += shift;
    last += shift;
  }
  const int left = std::max(0, (first + last + 1 - accent_width) / 2);
  g.width = std::max(g.width, left + accent_width + 1);  // a narrow letter widens for its accent
  const int bottom = InkTop(g) - 1 - accent.gap;
  const int top = bottom - static_cast<int>(accent.rows.size()) + 1;
  for (int r = 0; r < static_cast<int>(accent.rows.size()); ++r) {
    const int y = top + r;
    if (y < 0) continue;
    for (int x = 0; x < accent_width; ++x) {
      if (accent.rows[r][x] == '#') g.rows[y] |= 0x80000000u >> (left + x);
    }
  }
  return g;
}

// The default character: a hollow box standing on the baseline, capital high.
Glyph Box(const FontConfig& cfg, int cap_top, int width) {
  Glyph g;
  g.width = width;
  g.rows.assign(cfg.height, 0);
  const int ink = width - 1;
  const std::uint32_t full = ink >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> ink);
  const std::uint32_t sides = 0x80000000u | (0x80000000u >> (ink - 1));
  for (int y = cap_top; y < cfg.ascent; ++y) {
    g.rows[y] = (y == cap_top || y == cfg.ascent - 1) ? full : sides;
  }
  return g;
}

// Override file: "glyph <code>" followed by exactly height rows of '#' and '.', the cell's
// width being the row length. '#' is ink. "rebase <code> <base>" keeps the accent of a rendered
// letter (its rows above the base letter's top) and takes the rest from the (redrawn) base.
// Codes are written 0xNN or 'c'. Lines starting with ';' are comments.
struct Overrides {
  std::map<int, Glyph> glyphs;
  std::vector<std::pair<int, int>> rebases;
};

int ParseCode(const std::string& text) {
  if (text.size() == 3 && text[0] == '\'' && text[2] == '\'')
    return static_cast<unsigned char>(text[1]);
  return std::stoi(text, nullptr, 0);
}

Overrides ReadOverrides(const std::string& path, const FontConfig& cfg) {
  Overrides result;
  auto& out = result.glyphs;
  std::ifstream in(path);
  if (!in) return result;
  std::string line;
  int line_no = 0;
  auto fail = [&](const std::string& why) {
    throw std::runtime_error(path + ":" + std::to_string(line_no) + ": " + why);
  };
  while (std::getline(in, line)) {
    ++line_no;
    if (line.empty() || line[0] == ';') continue;
    std::istringstream words(line);
    std::string keyword, code_text, base_text;
    words >> keyword >> code_text;
    const int code = ParseCode(code_text);
    if (code < 0 || code > 255) fail("code out of range");
    if (keyword == "rebase") {
      words >> base_text;
      result.rebases.push_back({code, ParseCode(base_text)});
      continue;
    }
    if (keyword != "glyph") fail("expected 'glyph <code>' or 'rebase <code> <base>'");
    Glyph g;
    for (int y = 0; y < cfg.height; ++y) {
      if (!std::getline(in, line)) fail("glyph ends early");
      ++line_no;
      if (g.width == 0) g.width = static_cast<int>(line.size());
      if (static_cast<int>(line.size()) != g.width || g.width > 32) fail("ragged or wide row");
      std::uint32_t bits = 0;
      for (int x = 0; x < g.width; ++x) {
        if (line[x] == '#')
          bits |= 0x80000000u >> x;
        else if (line[x] != '.')
          fail("rows hold only '#' and '.'");
      }
      g.rows.push_back(bits);
    }
    out[code] = g;
  }
  return result;
}

// The accent rows of `accented` (above the base's top, less one blank row) over `base`.
Glyph Rebase(const Glyph& accented, const Glyph& base) {
  Glyph g = base;
  const int base_top = InkTop(base);
  for (int y = 0; y + 1 < base_top; ++y) g.rows[y] = accented.rows[y];
  int first, last;
  InkColumns(g, first, last);
  g.width = std::max(g.width, last + 2);
  return g;
}

std::string Art(const Glyph& g, int y) {
  std::string s;
  for (int x = 0; x < g.width; ++x) s += (g.rows[y] & (0x80000000u >> x)) ? '#' : '.';
  return s;
}

void Generate(const FontConfig& cfg, const std::string& font_dir, const std::string& override_dir,
              const std::string& output, const std::string& preview) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) throw std::runtime_error("FreeType init failed");
  FT_Face face;
  const std::string file = font_dir + "/" + cfg.outline;
  if (FT_New_Face(lib, file.c_str(), 0, &face) != 0)
    throw std::runtime_error("cannot open " + file);
  if (FT_Set_Pixel_Sizes(face, cfg.x_ppem, cfg.y_ppem) != 0) throw std::runtime_error("size");

  std::vector<Glyph> glyphs(256);
  for (int c = 0; c < 256; ++c) {
    if (!HasOwnGlyph(c)) continue;
    const int x_ppem = cfg.caps_x_ppem != 0 && IsCapital(c) ? cfg.caps_x_ppem : cfg.x_ppem;
    if (FT_Set_Pixel_Sizes(face, x_ppem, cfg.y_ppem) != 0) throw std::runtime_error("size");
    glyphs[c] = Render(face, cfg, c);
  }
  glyphs[0x20].width = cfg.fixed_width ? cfg.fixed_width : cfg.space_width;
  std::fill(glyphs[0x20].rows.begin(), glyphs[0x20].rows.end(), 0u);
  glyphs[0xA0] = glyphs[0x20];
  // The underscore fills its whole cell on the underline row, so that a run of them makes one
  // unbroken line, as mnemonic underlines and blank fields expect.
  const int underline = std::min(cfg.height - 1, cfg.ascent + 1);
  {
    Glyph& g = glyphs['_'];
    std::fill(g.rows.begin(), g.rows.end(), 0u);
    g.rows[underline] = ~(0xFFFFFFFFu >> g.width);
  }

  // Hand-drawn glyphs first, so the accented letters are built on them.
  const Overrides overrides = ReadOverrides(override_dir + "/" + cfg.name + ".txt", cfg);
  for (const auto& [code, g] : overrides.glyphs) glyphs[code] = g;
  if (cfg.lift_ascenders) {
    for (int c : {int{'b'}, int{'d'}, int{'h'}, int{'k'}, int{'l'}, 0xFE}) {
      Glyph& g = glyphs[c];
      const int top = InkTop(g);
      if (top > 0) g.rows[top - 1] = g.rows[top];
    }
  }
  if (cfg.compose_accents) {
    const int x_top = InkTop(glyphs['x']);
    for (const auto& a : kAccentedLetters) {
      const auto base = static_cast<unsigned char>(a.base);
      glyphs[a.code] = ComposeAccented(glyphs[base], *a.accent, IsCapital(base) ? 0 : x_top);
    }
  }
  for (const auto& [code, base] : overrides.rebases)
    glyphs[code] = Rebase(glyphs[code], glyphs[base]);

  // The capital height is read from 'H' so the box matches the letters.
  int cap_top = 0;
  while (cap_top < cfg.height && glyphs['H'].rows[cap_top] == 0) ++cap_top;
  const int box_width = cfg.fixed_width ? cfg.fixed_width : std::max(4, glyphs['n'].width);
  const Glyph box = Box(cfg, cap_top, box_width);
  for (int c = 0; c < 256; ++c) {
    if (!HasOwnGlyph(c)) glyphs[c] = box;
  }

  // Check every cell: width within the row word, blank right column except for the glyphs
  // meant to join their neighbours.
  int max_width = 0;
  for (int c = 0; c < 256; ++c) {
    const Glyph& g = glyphs[c];
    if (g.width <= 0 || g.width > 32)
      throw std::runtime_error("bad width for " + std::to_string(c));
    max_width = std::max(max_width, g.width);
    int first, last;
    InkColumns(g, first, last);
    const bool joins = c == '_';
    if (!joins && first <= last && last >= g.width - 1) {
      throw std::runtime_error("glyph " + std::to_string(c) + " touches its right edge");
    }
  }
  int letters = 0;
  for (int c = 'a'; c <= 'z'; ++c) letters += glyphs[c].width;
  for (int c = 'A'; c <= 'Z'; ++c) letters += glyphs[c].width;
  const int average = (letters + 26) / 52;
  const int em = (cfg.point_size * 96 + 36) / 72;
  const int internal_leading = std::max(0, cfg.height - em);

  // The box stands for codes without a glyph; the replacement mark is one of them.
  char default_char[8];
  std::snprintf(default_char, sizeof default_char, "0x%02X", platform::core::kReplacementMark);

  std::ofstream out(output);
  out << "// Generated by tools/fontgen from " << cfg.outline
      << ", rendered hinted and monochrome\n"
      << "// at " << cfg.x_ppem << "x" << cfg.y_ppem << " pixels"
      << (cfg.caps_x_ppem ? " (capitals " + std::to_string(cfg.caps_x_ppem) + " wide)" : "")
      << ", then tuned by hand (tools/fontgen/overrides/" << cfg.name << ".txt).\n"
      << "// DejaVu fonts: Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. Bitstream "
         "Vera\n"
      << "// is a trademark of Bitstream, Inc. DejaVu changes are in public domain. Used under "
         "the\n"
      << "// Bitstream Vera license, a permissive free license: see DEJAVU-LICENSE.txt beside this "
         "file.\n"
      << "// Regenerate with tools/fontgen/regenerate; do not edit by hand.\n"
      << "#include \"platform/gdi/font/glyph_tables.h\"\n\n"
      << "namespace platform::gdi::font {\n"
      << "namespace {\n\n"
      << "// clang-format off\n"
      << "constexpr std::uint8_t kWidths[256] = {\n";
  for (int c = 0; c < 256; ++c) {
    out << (c % 16 == 0 ? "    " : " ") << glyphs[c].width << ",";
    if (c % 16 == 15) out << "\n";
  }
  out << "};\n// clang-format on\n\n// One word a row; bit 31 is the leftmost column.\n"
      << "constexpr std::uint32_t kRows[256 * " << cfg.height << "] = {\n";
  for (int c = 0; c < 256; ++c) {
    char title[64];
    if (c > 0x20 && c < 0x7F && c != '\\') {
      std::snprintf(title, sizeof title, "0x%02X '%c'", c, c);
    } else {
      std::snprintf(title, sizeof title, "0x%02X", c);
    }
    out << "    // " << title << ", width " << glyphs[c].width << "\n";
    for (int y = 0; y < cfg.height; ++y) {
      char word[16];
      std::snprintf(word, sizeof word, "0x%08X", glyphs[c].rows[y]);
      out << "    " << word << ",  // " << Art(glyphs[c], y) << "\n";
    }
  }
  out << "};\n\n}  // namespace\n\n"
      << "extern const RasterFont " << cfg.symbol << ";\n"
      << "const RasterFont " << cfg.symbol << "{\n"
      << "    \"" << cfg.face_name << "\", " << cfg.point_size << ", " << cfg.height << ", "
      << cfg.ascent << ", " << internal_leading << ", 0, " << average << ", " << max_width << ", "
      << cfg.weight << ", " << (cfg.fixed_width ? "true" : "false") << ",\n"
      << "    0x20, 0xFF, " << default_char << ", 0x20, " << underline << ", kWidths, kRows};\n\n"
      << "}  // namespace platform::gdi::font\n";

  if (!preview.empty()) {
    std::ofstream pv(preview);
    pv << cfg.name << ": height " << cfg.height << " ascent " << cfg.ascent << " average "
       << average << " max " << max_width << " cap top " << cap_top << "\n";
    for (int c = 0x20; c < 256; ++c) {
      if (!HasOwnGlyph(c)) continue;
      pv << "glyph 0x" << std::hex << c << std::dec << "\n";
      for (int y = 0; y < cfg.height; ++y) pv << Art(glyphs[c], y) << "\n";
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: fontgen <font> <outline-dir> <overrides-dir> <out.cpp> [preview.txt]\n";
    return 2;
  }
  try {
    for (const auto& cfg : kFonts) {
      if (cfg.name == argv[1]) {
        Generate(cfg, argv[2], argv[3], argv[4], argc > 5 ? argv[5] : "");
        return 0;
      }
    }
    std::cerr << "unknown font " << argv[1] << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "fontgen: " << e.what() << "\n";
    return 1;
  }
}
