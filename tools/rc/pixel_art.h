// Pixel art: pictures kept as text, one character a pixel, one line a row, so that a change
// to an icon reads in a diff. The file holds:
//   # a comment                 (any line whose first character is '#')
//   hotspot X Y                 (cursors: the pixel the pointer points with)
//   bits N                      (bitmaps: 1, 4, 8 or 24 bits a pixel)
//   color L RRGGBB              (adds the letter L to the legend with that colour)
//   then the rows, every one as wide as the first, letters only.
// The legend holds the sixteen standard colours
//   k black      r dark red     g dark green   y dark yellow  b dark blue   m dark magenta
//   c dark cyan  K dark grey    w light grey   R red          G green       Y yellow
//   B blue       M magenta      C cyan         W white
// and, for icons and cursors, '.' transparent and '~' the inverted screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

// Colour of a pixel: 0x00RRGGBB, or one of the two see-through kinds.
inline constexpr std::uint32_t kTransparent = 0x01000000;
inline constexpr std::uint32_t kInverted = 0x02000000;

// The standard sixteen colours in the order of the 4-bit colour table that icons and
// bitmaps are written with; its index is a pixel's value in those files.
extern const std::uint32_t kStandardColors[16];
extern const char kStandardLetters[17];

struct PixelArt {
  std::string file;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // top row first
  std::vector<int> row_lines;         // the art file's line of each row, for messages
  bool has_hotspot = false;
  int hot_x = 0, hot_y = 0;
  int bits = 0;                             // 0 when not given
  std::vector<std::uint32_t> extra_colors;  // colours added by "color", in order
  int hotspot_line = 0;
  int bits_line = 0;

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Throws CompileError with the art file's name and line.
PixelArt ParsePixelArt(const std::string& text, const std::string& file_name);

// ICO file image: one image of the art's size, 4 bits a pixel, with its AND mask.
std::vector<std::uint8_t> EncodeIcon(const PixelArt& art);

// CUR file image: one monochrome image with its AND mask and the hot spot.
std::vector<std::uint8_t> EncodeCursor(const PixelArt& art, int hot_x, int hot_y);

// Packed DIB: 40-byte header, colour table, bottom-up rows. Chooses 4 bits when every
// colour is a standard one, 8 bits when there are at most 256 colours, else 24; the
// art's "bits" line overrides the choice (an impossible one is an error).
std::vector<std::uint8_t> EncodeBitmap(const PixelArt& art);

}  // namespace rc
