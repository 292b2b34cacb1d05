// Renders sample lines in each platform font to a PPM picture, through the same span calls
// that text drawing uses, so the committed glyph tables can be looked at.
// Usage: fontsample <out.ppm> [scale]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/font/raster_font.h"

namespace font = platform::gdi::font;

// Works in two passes over the same fonts and lines: the first only measures, so the pixel buffer
// can be allocated once, and the second draws. Returns 2 on a missing argument and 1 when the
// picture cannot be opened or closed.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fontsample <out.ppm> [scale]\n");
    return 2;
  }
  // atoi gives 0 for text that is not a number, so such a scale becomes 1.
  const int scale = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;

  std::string ascii, latin;
  for (int c = 0x20; c < 0x7F; ++c) ascii += static_cast<char>(c);
  for (int c = 0xA0; c <= 0xFF; ++c) latin += static_cast<char>(c);
  std::string extra;  // the code page's signs in 0x80-0x9F, the undefined codes left out
  for (int c : {0x80, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8E, 0x91,
                0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9E, 0x9F})
    extra += static_cast<char>(c);
  // A line starting with '\x01' is drawn as a menu or dialog label: "&x" underlines x.
  const std::vector<std::string> lines = {
      "\x01&File  &Edit  &Colors  &Tools  &Utilities  &Help",
      "File Edit Colors Tools Utilities Help",
      "Save Icon As:",
      "The specified path is invalid.",
      "GLINTMARK! Professional Icon Editor",
      "Ombrel Image File Viewer  Version 1.2  640x480  &Open... Cancel OK",
      ascii.substr(0, 48),
      ascii.substr(48),
      latin.substr(0, 48),
      latin.substr(48),
      extra,
      "\x80 12,50 \x93quoted\x94 \x91single\x92 na\xEFve \x96 draft\x85 \x84low\x93 \x8Bx\x9B",
      "Unmapped: \x02\x7F\x81\x8D\x8F\x90\x9D",
      "\x01"
      "File &Name:  &Directories  &OK  &Cancel  Format>>  24 bpp",
  };
  struct Sample {
    const char* label;
    const font::RasterFont* f;
  };
  const Sample fonts[] = {{"system", &font::SystemFont()},
                          {"dialog", &font::DialogFont()},
                          {"fixed", &font::FixedFont()}};

  // The 4 is the top margin. The steps added below must match those of y in the drawing pass, or
  // rows would land outside the buffer.
  int width = 0, height = 4;
  for (const auto& s : fonts) {
    for (const auto& l : lines) {
      width = std::max(width, font::TextWidth(*s.f, l.c_str(), static_cast<int>(l.size())));
      height += font::Height(*s.f) + 2;
    }
    height += 8;
  }
  // Four columns of margin on each side; drawing starts at x = 4.
  width += 8;
  // One grey byte a pixel, row after row, without padding.
  std::vector<unsigned char> px(static_cast<std::size_t>(width) * height, 0xC0);
  int y = 4;
  for (const auto& s : fonts) {
    for (const auto& raw : lines) {
      std::string l = raw;
      std::vector<std::size_t> underlined;
      if (!l.empty() && l[0] == '\x01') {
        std::string plain;
        for (std::size_t i = 1; i < l.size(); ++i) {
          // "&&" yields one plain '&' with no underline, and a '&' at the very end stays as text.
          // For "&File  &Edit" the recorded positions are 0 and 6, counted in the text without its
          // marks.
          if (l[i] == '&' && i + 1 < l.size()) {
            ++i;
            if (l[i] != '&') underlined.push_back(plain.size());
          }
          plain += l[i];
        }
        l = plain;
      }
      const int w = font::TextWidth(*s.f, l.c_str(), static_cast<int>(l.size()));
      // White behind the measured width makes the line's extent visible against the grey.
      for (int yy = 0; yy < font::Height(*s.f); ++yy) {
        for (int xx = 0; xx < w; ++xx) px[static_cast<std::size_t>(y + yy) * width + 4 + xx] = 0xFF;
      }
      font::ForEachTextSpan(*s.f, l.c_str(), static_cast<int>(l.size()), 4, y,
                            [&](int xs, int xe, int yy) {
                              // xe is exclusive, and the coordinates already include the origin
                              // passed in.
                              for (int x = xs; x < xe; ++x)
                                px[static_cast<std::size_t>(yy) * width + x] = 0;
                            });
      for (std::size_t i : underlined) {
        const int ux = 4 + font::TextWidth(*s.f, l.c_str(), static_cast<int>(i));
        // One column less than the cell, so the underline stops short of the next character.
        const int uw = font::CharWidth(*s.f, static_cast<unsigned char>(l[i])) - 1;
        const int uy = y + font::UnderlineOffset(*s.f);
        for (int x = ux; x < ux + uw; ++x) px[static_cast<std::size_t>(uy) * width + x] = 0;
      }
      y += font::Height(*s.f) + 2;
    }
    y += 8;
  }

  FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;
  std::fprintf(out, "P6\n%d %d\n255\n", width * scale, height * scale);
  for (int yy = 0; yy < height * scale; ++yy) {
    for (int xx = 0; xx < width * scale; ++xx) {
      // Integer division repeats each pixel: at scale 3, output columns 3 to 5 all read source
      // column 1.
      const unsigned char v = px[static_cast<std::size_t>(yy / scale) * width + xx / scale];
      const unsigned char rgb[3] = {v, v, v};
      std::fwrite(rgb, 1, 3, out);
    }
  }
  // Buffered data may reach the disk only here, so a failed close counts as a failed write.
  return std::fclose(out) == 0 ? 0 : 1;
}
