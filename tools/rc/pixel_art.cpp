/*
 * Turns pictures written as text into the bytes of icon, cursor and bitmap resources.
 * ParsePixelArt resolves each letter to a colour while reading, so the encoders work on colour
 * values and never see the legend. Each encoder first checks that its format can hold the colours,
 * then computes the sizes its headers must state, and last writes headers, colour table and rows
 * through one ByteWriter. Problems leave as CompileError, with the art file's line where one is
 * known; the line numbers gathered while parsing serve the encoders' messages too.
 */
#include "tools/rc/pixel_art.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "tools/rc/byte_writer.h"
#include "tools/rc/compile_error.h"

namespace rc {

const std::uint32_t kStandardColors[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
    0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};
// Letter i names kStandardColors[i], so the two orders must change together: 'R' stands at index
// 9, as 0xFF0000 does. The seventeenth element is the terminating zero.
const char kStandardLetters[17] = "krgybmcKwRGYBMCW";

namespace {

constexpr int kMaxSide = 1024;

int StandardIndex(std::uint32_t rgb) {
  for (int i = 0; i < 16; ++i) {
    if (kStandardColors[i] == rgb) return i;
  }
  return -1;
}

// Accepts digits only, so a result is never negative. The limit of six digits keeps it at 999999
// or less, which cannot overflow an int, and *out changes only on success.
bool ParseInt(const std::string& s, int* out) {
  if (s.empty() || s.size() > 6) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

// Bytes in one row, rounded up to a multiple of four as a DIB requires. At 1 bit a pixel, 32
// pixels take (32 + 31) / 32 = 1 group of four bytes, and 33 pixels take 2 groups, or 8 bytes.
std::size_t Stride(int width, int bits) {
  return ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
}

// Writes the 40-byte BITMAPINFOHEADER. Icons and cursors pass twice the picture's height, since
// their mask rows follow the colour rows under the same header.
void WriteInfoHeader(ByteWriter& w, int width, int height, int bits, std::size_t image_size,
                     std::uint32_t colors_used) {
  w.U32(40);
  w.U32(static_cast<std::uint32_t>(width));
  w.U32(static_cast<std::uint32_t>(height));
  w.U16(1);
  w.U16(static_cast<std::uint32_t>(bits));
  w.U32(0);  // uncompressed
  w.U32(static_cast<std::uint32_t>(image_size));
  w.U32(0);
  w.U32(0);
  w.U32(colors_used);
  w.U32(0);
}

// A colour table entry is blue, green, red and a zero byte, so 0x00RRGGBB goes out from its low
// end.
void WriteColor(ByteWriter& w, std::uint32_t rgb) {
  w.U8(rgb & 0xFF);
  w.U8((rgb >> 8) & 0xFF);
  w.U8((rgb >> 16) & 0xFF);
  w.U8(0);
}

// Packs rows bottom-up: value(x, y) gives the sample of each pixel, y counted from the top.
template <class Value>
void WriteRows(ByteWriter& w, int width, int height, int bits, Value value) {
  const std::size_t stride = Stride(width, bits);
  for (int y = height - 1; y >= 0; --y) {
    // A fresh zeroed row is needed because the 1 and 4-bit cases OR their samples in; it also
    // leaves the padding bytes zero.
    std::vector<std::uint8_t> row(stride, 0);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = value(x, y);
      // The leftmost pixel takes the highest bits of its byte. At 1 bit, x = 9 falls in byte 1,
      // shifted left by 6; at 4 bits, an even x takes the high half and an odd x the low half.
      switch (bits) {
        case 1:
          row[x >> 3] |= static_cast<std::uint8_t>((v & 1) << (7 - (x & 7)));
          break;
        case 4:
          row[x >> 1] |= static_cast<std::uint8_t>((v & 0xF) << ((x & 1) ? 0 : 4));
          break;
        case 8:
          row[x] = static_cast<std::uint8_t>(v);
          break;
        case 24:
          row[3 * x] = v & 0xFF;
          row[3 * x + 1] = (v >> 8) & 0xFF;
          row[3 * x + 2] = (v >> 16) & 0xFF;
          break;
      }
    }
    w.Bytes(row);
  }
}

std::uint32_t MaskBit(std::uint32_t p) { return (p == kTransparent || p == kInverted) ? 1 : 0; }

}  // namespace

PixelArt ParsePixelArt(const std::string& text, const std::string& file_name) {
  PixelArt art;
  art.file = file_name;
  std::map<char, std::uint32_t> legend;
  for (int i = 0; i < 16; ++i) legend[kStandardLetters[i]] = kStandardColors[i];
  legend['.'] = kTransparent;
  legend['~'] = kInverted;

  std::istringstream in(text);
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // This always throws, and the code below relies on that: nothing after a failed check runs.
    auto fail = [&](const std::string& message) {
      throw CompileError(file_name, line_no, message);
    };
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) {
      if (art.height > 0) fail("blank line inside the picture");
      continue;
    }
    // Only a '#' in the first column starts a comment. The blank-line test above guarantees that
    // line[0] exists.
    if (line[0] == '#') continue;
    std::size_t end = line.find_last_not_of(" \t");
    const std::string body = line.substr(start, end - start + 1);
    // White space inside the trimmed line is what tells a directive from a row of pixels, which is
    // a single unbroken word.
    if (body.find_first_of(" \t") != std::string::npos) {
      // A directive: a word and its arguments.
      std::istringstream words(body);
      std::string word;
      std::vector<std::string> args;
      words >> word;
      for (std::string a; words >> a;) args.push_back(a);
      // Rows are turned into colours as they are read, so a directive after them would come too
      // late to affect them.
      if (art.height > 0) fail("'" + word + "' after the first row of pixels");
      if (word == "hotspot") {
        if (args.size() != 2 || !ParseInt(args[0], &art.hot_x) || !ParseInt(args[1], &art.hot_y))
          fail("hotspot needs two numbers: hotspot X Y");
        art.has_hotspot = true;
        art.hotspot_line = line_no;
      } else if (word == "bits") {
        if (args.size() != 1 || !ParseInt(args[0], &art.bits) ||
            (art.bits != 1 && art.bits != 4 && art.bits != 8 && art.bits != 24))
          fail("bits must be 1, 4, 8 or 24");
        art.bits_line = line_no;
      } else if (word == "color") {
        if (args.size() != 2 || args[0].size() != 1 || args[1].size() != 6 ||
            args[1].find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
          fail("color needs a letter and six hex digits: color L RRGGBB");
        const char letter = args[0][0];
        // '#' would make a row that begins with it a comment, and the two see-through marks must
        // keep their meaning for the encoders.
        if (letter == '#' || letter == '.' || letter == '~')
          fail(std::string("'") + letter + "' cannot name a colour");
        const std::uint32_t rgb = static_cast<std::uint32_t>(std::stoul(args[1], nullptr, 16));
        // A later line for the same letter replaces the earlier colour, and a standard letter can
        // be redefined in the same way.
        legend[letter] = rgb;
        art.extra_colors.push_back(rgb);
      } else {
        fail("unknown directive '" + word + "'");
      }
      continue;
    }
    // Directives may be indented, but rows may not, so that columns in the text match columns in
    // the picture.
    if (start != 0) fail("a row of pixels must start in the first column");
    if (art.height == 0) {
      art.width = static_cast<int>(body.size());
      if (art.width > kMaxSide) fail("picture wider than " + std::to_string(kMaxSide));
    } else if (static_cast<int>(body.size()) != art.width) {
      fail("row is " + std::to_string(body.size()) + " pixels wide, the first row " +
           std::to_string(art.width));
    }
    for (char c : body) {
      auto it = legend.find(c);
      if (it == legend.end()) fail(std::string("unknown colour letter '") + c + "'");
      art.pixels.push_back(it->second);
    }
    art.row_lines.push_back(line_no);
    if (++art.height > kMaxSide) fail("picture taller than " + std::to_string(kMaxSide));
  }
  if (art.height == 0) throw CompileError(file_name, line_no, "no rows of pixels");
  // The hot spot can be checked only now, when the size is known. ParseInt has already excluded
  // negative values.
  if (art.has_hotspot && (art.hot_x >= art.width || art.hot_y >= art.height))
    throw CompileError(file_name, art.hotspot_line, "hotspot lies outside the picture");
  return art;
}

std::vector<std::uint8_t> EncodeIcon(const PixelArt& art) {
  if (art.width > 256 || art.height > 256)
    throw CompileError(art.file, 1, "an icon is at most 256 by 256 pixels");
  // Every pixel must be a standard colour or see-through.
  for (int y = 0; y < art.height; ++y) {
    for (int x = 0; x < art.width; ++x) {
      const std::uint32_t p = art.At(x, y);
      // This check lets the row writer below use StandardIndex without meeting its -1.
      if (p != kTransparent && p != kInverted && StandardIndex(p) < 0)
        throw CompileError(art.file, art.row_lines[y],
                           "icons use the sixteen standard colours only");
    }
  }
  const std::size_t xor_size = Stride(art.width, 4) * art.height;
  const std::size_t and_size = Stride(art.width, 1) * art.height;
  // Header, sixteen colour entries, colour rows and mask rows. A 32 by 32 icon takes 40 + 64 + 512
  // + 128 = 744 bytes.
  const std::size_t image_size = 40 + 16 * 4 + xor_size + and_size;
  ByteWriter w;
  w.U16(0);
  w.U16(1);                // icon
  w.U16(1);                // one image
  w.U8(art.width & 0xFF);  // 256 is written as 0
  w.U8(art.height & 0xFF);
  w.U8(16);
  w.U8(0);
  w.U16(1);  // planes
  w.U16(4);  // bits a pixel
  w.U32(static_cast<std::uint32_t>(image_size));
  // The image starts after the 6-byte directory and its single 16-byte entry. Adding a field or an
  // image above would change this offset.
  w.U32(22);
  WriteInfoHeader(w, art.width, art.height * 2, 4, xor_size + and_size, 0);
  for (std::uint32_t c : kStandardColors) WriteColor(w, c);
  // A see-through pixel is black in the colour image (the screen shows unchanged) or white
  // (the screen is inverted); the AND mask lets the screen through for both.
  WriteRows(w, art.width, art.height, 4, [&](int x, int y) -> std::uint32_t {
    const std::uint32_t p = art.At(x, y);
    if (p == kTransparent) return 0;
    if (p == kInverted) return 15;
    return static_cast<std::uint32_t>(StandardIndex(p));
  });
  WriteRows(w, art.width, art.height, 1, [&](int x, int y) { return MaskBit(art.At(x, y)); });
  return w.Take();
}

std::vector<std::uint8_t> EncodeCursor(const PixelArt& art, int hot_x, int hot_y) {
  if (art.width > 256 || art.height > 256)
    throw CompileError(art.file, 1, "a cursor is at most 256 by 256 pixels");
  for (int y = 0; y < art.height; ++y) {
    for (int x = 0; x < art.width; ++x) {
      const std::uint32_t p = art.At(x, y);
      if (p != kTransparent && p != kInverted && p != 0x000000 && p != 0xFFFFFF)
        throw CompileError(art.file, art.row_lines[y],
                           "cursors use only k (black), W (white), '.' and '~'");
    }
  }
  // Colour rows and mask rows are both 1 bit a pixel, so one size serves for both.
  const std::size_t xor_size = Stride(art.width, 1) * art.height;
  const std::size_t image_size = 40 + 2 * 4 + 2 * xor_size;
  ByteWriter w;
  w.U16(0);
  w.U16(2);  // cursor
  w.U16(1);
  w.U8(art.width & 0xFF);
  w.U8(art.height & 0xFF);
  w.U8(2);
  w.U8(0);
  // In a cursor's directory entry the hot spot takes the place of an icon's planes and bit count.
  w.U16(static_cast<std::uint32_t>(hot_x));
  w.U16(static_cast<std::uint32_t>(hot_y));
  w.U32(static_cast<std::uint32_t>(image_size));
  w.U32(22);
  WriteInfoHeader(w, art.width, art.height * 2, 1, 2 * xor_size, 0);
  WriteColor(w, 0x000000);
  WriteColor(w, 0xFFFFFF);
  // Colour bit and mask bit together give four kinds of pixel: black 0 and 0, white 1 and 0,
  // transparent 0 and 1, inverted 1 and 1.
  WriteRows(w, art.width, art.height, 1, [&](int x, int y) -> std::uint32_t {
    const std::uint32_t p = art.At(x, y);
    return (p == 0xFFFFFF || p == kInverted) ? 1 : 0;
  });
  WriteRows(w, art.width, art.height, 1, [&](int x, int y) { return MaskBit(art.At(x, y)); });
  return w.Take();
}

std::vector<std::uint8_t> EncodeBitmap(const PixelArt& art) {
  // The colours the picture uses, in the order of first use after the standard ones.
  std::vector<std::uint32_t> table(kStandardColors, kStandardColors + 16);
  bool all_standard = true;
  for (int y = 0; y < art.height; ++y) {
    for (int x = 0; x < art.width; ++x) {
      const std::uint32_t p = art.At(x, y);
      if (p == kTransparent || p == kInverted)
        throw CompileError(art.file, art.row_lines[y],
                           "'.' and '~' are for icons and cursors, not bitmaps");
      if (StandardIndex(p) < 0) {
        all_standard = false;
        if (std::find(table.begin(), table.end(), p) == table.end()) table.push_back(p);
      }
    }
  }
  int bits = art.bits;
  // The table starts with all sixteen standard colours, used or not, so 240 others still fit in 8
  // bits and one more moves the picture to 24. One bit is never chosen here; the art has to ask
  // for it.
  if (bits == 0) bits = all_standard ? 4 : (table.size() <= 256 ? 8 : 24);
  const int line = art.bits_line ? art.bits_line : 1;
  if (bits == 1) {
    // Black must come first and white second, because a pixel's value is its position in this
    // table.
    table = {0x000000, 0xFFFFFF};
    for (std::uint32_t p : art.pixels) {
      if (p != 0x000000 && p != 0xFFFFFF)
        throw CompileError(art.file, line, "a 1-bit bitmap uses only k (black) and W (white)");
    }
  } else if (bits == 4 && !all_standard) {
    throw CompileError(art.file, line, "a 4-bit bitmap uses the sixteen standard colours only");
  } else if (bits == 8 && table.size() > 256) {
    throw CompileError(art.file, line, "more than 256 colours for an 8-bit bitmap");
  } else if (bits == 24) {
    // At 24 bits each pixel carries its own colour, so no table is written.
    table.clear();
  }
  if (bits == 4) table.resize(16);

  const std::size_t image_size = Stride(art.width, bits) * art.height;
  ByteWriter w;
  // An 8-bit table lists only the colours used; 1 and 4-bit tables are full.
  WriteInfoHeader(w, art.width, art.height, bits, image_size,
                  bits == 8 ? static_cast<std::uint32_t>(table.size()) : 0);
  for (std::uint32_t c : table) WriteColor(w, c);
  WriteRows(w, art.width, art.height, bits, [&](int x, int y) -> std::uint32_t {
    const std::uint32_t p = art.At(x, y);
    // This must come before the search, as the table is empty at 24 bits. At the other depths the
    // checks above ensure that the colour is found.
    if (bits == 24) return p;
    return static_cast<std::uint32_t>(std::find(table.begin(), table.end(), p) - table.begin());
  });
  return w.Take();
}

}  // namespace rc
