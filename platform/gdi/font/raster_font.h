// The platform's raster fonts: bitmap glyphs drawn without anti-aliasing.
//
// Every glyph is a cell as wide as its advance and as high as the font; its pixels never leave
// the cell, so a text of n characters covers exactly [x0, x0 + TextWidth) x [y0, y0 + Height).
// Each glyph keeps at least one blank column at the right edge of its cell, so neighbouring
// letters never touch (the underscore and the block characters are the deliberate exceptions:
// they join up).
//
// Character codes are the platform's code page: printable ASCII, the Latin-1 letters and signs
// 0xA0-0xFF and the code page's extra signs in 0x80-0x9F (euro, quotes, dashes, ...) have their
// own glyphs; every other code (controls, and the five codes of 0x80-0x9F the code page leaves
// undefined, among them the replacement mark) draws the font's default character, a hollow box.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace platform::gdi::font {

struct RasterFont {
  const char* face_name;     // "System", "Helv", ...
  int point_size;            // nominal size at 96 dpi
  int height;                // cell height in pixels: ascent + descent
  int ascent;                // rows from the cell top down to the baseline
  int internal_leading;      // cell height less the em height: room above capitals for accents
  int external_leading;      // blank rows the font advises between lines
  int average_width;         // the dialog base unit in x: average width of 'a'-'z', 'A'-'Z'
  int max_width;             // widest advance of any code
  int weight;                // 400 regular, 700 bold
  bool fixed_pitch;          // every code has the same advance
  unsigned char first_char;  // the lowest and highest codes with a glyph of their own
  unsigned char last_char;
  unsigned char default_char;  // drawn for codes without a glyph
  unsigned char break_char;    // the word separator (space)
  int underline_offset;        // row of the underline (for '&' mnemonics), from the cell top
  const std::uint8_t* widths;  // 256 advances, one a code
  const std::uint32_t* rows;   // 256 * height rows, glyph after glyph; bit 31 is the cell's
                               // leftmost column
};

const RasterFont& SystemFont();  // the proportional bold system font (captions, menus, labels)
const RasterFont& DialogFont();  // the 8-point dialog font "Helv" 8 (dialogs and controls)
const RasterFont& FixedFont();   // the fixed-pitch system font (terminal-like text)

// The font that stands in for a requested one (a dialog template's font, a created font), as a
// font mapper would pick it. `height` is in pixels as font requests give it: > 0 the cell height,
// < 0 the character height (cell less internal leading), 0 the face's usual size.
//   - a fixed-pitch request, or the typewriter face "Courier", gets FixedFont;
//   - the face "System" gets SystemFont;
//   - any other face gets the dialog font when the requested size is no larger than the dialog
//     font's (or not given for "Helv"), else the system font.
// Faces are compared without regard to case; a null face counts as no face.
const RasterFont& MatchFont(const char* face_name, int height, bool fixed_pitch);

inline int Height(const RasterFont& f) { return f.height; }
inline int Ascent(const RasterFont& f) { return f.ascent; }
inline int Descent(const RasterFont& f) { return f.height - f.ascent; }
inline int InternalLeading(const RasterFont& f) { return f.internal_leading; }
inline int ExternalLeading(const RasterFont& f) { return f.external_leading; }
inline int AverageWidth(const RasterFont& f) { return f.average_width; }
inline int MaxWidth(const RasterFont& f) { return f.max_width; }
// The row, from the cell top, where a mnemonic's underline is drawn (one pixel thick).
inline int UnderlineOffset(const RasterFont& f) { return f.underline_offset; }

// Advance of one character in pixels.
inline int CharWidth(const RasterFont& f, unsigned char c) { return f.widths[c]; }

// Sum of the advances of the first `length` characters; 0 for a null text or a length <= 0.
int TextWidth(const RasterFont& f, const char* text, int length);

// The rows of one glyph (Height(f) words; bit 31 is the cell's leftmost column).
inline const std::uint32_t* GlyphRows(const RasterFont& f, unsigned char c) {
  return f.rows + static_cast<std::size_t>(c) * static_cast<std::size_t>(f.height);
}

// Calls span(x_start, x_end_exclusive, y) for every horizontal run of set pixels of the text
// drawn with its cell top-left at (x0, y0). Row by row from the top; within a row from left to
// right; runs that meet across a glyph boundary are joined into one.
template <class Span>
void ForEachTextSpan(const RasterFont& f, const char* text, int length, int x0, int y0, Span span) {
  if (text == nullptr || length <= 0) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (int y = 0; y < f.height; ++y) {
    int x = x0;
    int open_start = 0;
    int open_end = 0;  // end of the run not yet reported; open_start == open_end when none
    for (int i = 0; i < length; ++i) {
      const unsigned char c = bytes[i];
      std::uint32_t bits = f.rows[static_cast<std::size_t>(c) * f.height + y];
      while (bits != 0) {
        const int start = std::countl_zero(bits);
        const int run = std::countl_one(static_cast<std::uint32_t>(bits << start));
        const int run_start = x + start;
        const int run_end = run_start + run;
        if (open_end != open_start && open_end == run_start) {
          open_end = run_end;
        } else {
          if (open_end != open_start) span(open_start, open_end, y0 + y);
          open_start = run_start;
          open_end = run_end;
        }
        const int consumed = start + run;
        bits &= consumed >= 32 ? 0u : (0xFFFFFFFFu >> consumed);
      }
      x += f.widths[c];
    }
    if (open_end != open_start) span(open_start, open_end, y0 + y);
  }
}

// Calls plot(x, y) for every set pixel of the text drawn with its cell top-left at (x0, y0).
template <class Plot>
void ForEachTextPixel(const RasterFont& f, const char* text, int length, int x0, int y0,
                      Plot plot) {
  ForEachTextSpan(f, text, length, x0, y0, [&plot](int xs, int xe, int y) {
    for (int x = xs; x < xe; ++x) plot(x, y);
  });
}

}  // namespace platform::gdi::font
