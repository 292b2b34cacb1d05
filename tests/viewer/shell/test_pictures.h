// Pictures the viewer's tests put in files or on the clipboard, held as their files hold
// them: a true-colour picture with more colours than the palette screen has free entries
// and a palette picture of colours no screen palette holds; DIB files and 12-byte-header
// clipboard blocks of them, and the rectangles a selection cuts.
#pragma once

#include "tests/viewer/shell/viewer_fixture.h"

namespace viewer_shell_test {

struct Quad {
  std::uint8_t b, g, r;
  std::uint32_t Rgb() const { return (static_cast<std::uint32_t>(r) << 16) | (g << 8) | b; }
  bool operator==(const Quad&) const = default;
};

// A picture as its file holds it: pixel indices and a table, or colours for 24 bits; top
// row first.
struct Picture {
  int width = 0, height = 0, bits = 24;
  DWORD compression = 0;
  std::vector<std::uint32_t> pixels;
  std::vector<Quad> table;
  std::vector<std::uint32_t> Colours() const {
    if (bits == 24) return pixels;
    std::vector<std::uint32_t> out;
    for (std::uint32_t i : pixels) out.push_back(i < table.size() ? table[i].Rgb() : 0xFF000000u);
    return out;
  }
};

// 24 x 16 pixels, every one a colour of its own (384 in all).
inline Picture TrueColourPicture() {
  Picture p;
  p.width = 24;
  p.height = 16;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.pixels.push_back((static_cast<std::uint32_t>(10 * x + 5) << 16) |
                         (static_cast<std::uint32_t>(15 * y + 7) << 8) | ((7 * x + 13 * y) & 0xFF));
  return p;
}

// 32 x 8 pixels using each of 256 entries once, in a scrambled order; the entries are
// colours no screen palette holds, and two of them repeat earlier ones.
inline Picture PalettePicture() {
  Picture p;
  p.width = 32;
  p.height = 8;
  p.bits = 8;
  for (int i = 0; i < 256; ++i)
    p.table.push_back(Quad{static_cast<std::uint8_t>((91 * i + 13) & 0xFF),
                           static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>((37 * i + 3) & 0xFF)});
  p.table[200] = p.table[5];
  p.table[201] = p.table[6];
  for (int k = 0; k < 256; ++k)
    p.pixels.push_back(static_cast<std::uint32_t>((k * 167 + 11) & 0xFF));
  return p;
}

inline void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A DIB file of the picture: uncompressed, or for 8 bits as RLE8 absolute runs.
inline std::vector<std::uint8_t> FileOf(const Picture& p, DWORD compression = 0) {
  const std::size_t stride = (static_cast<std::size_t>(p.width) * p.bits + 31) / 32 * 4;
  std::vector<std::uint8_t> bits;
  for (int y = p.height - 1; y >= 0; --y) {
    const std::uint32_t* row = &p.pixels[static_cast<std::size_t>(y) * p.width];
    if (compression == 1) {
      bits.push_back(0);
      bits.push_back(static_cast<std::uint8_t>(p.width));
      for (int x = 0; x < p.width; ++x) bits.push_back(static_cast<std::uint8_t>(row[x]));
      bits.push_back(0);
      bits.push_back(y == 0 ? 1 : 0);
      continue;
    }
    std::vector<std::uint8_t> packed(stride, 0);
    for (int x = 0; x < p.width; ++x) {
      if (p.bits == 24) {
        packed[3 * x] = static_cast<std::uint8_t>(row[x]);
        packed[3 * x + 1] = static_cast<std::uint8_t>(row[x] >> 8);
        packed[3 * x + 2] = static_cast<std::uint8_t>(row[x] >> 16);
      } else {
        packed[x] = static_cast<std::uint8_t>(row[x]);
      }
    }
    bits.insert(bits.end(), packed.begin(), packed.end());
  }
  const std::uint32_t offset = 54 + 4 * static_cast<std::uint32_t>(p.table.size());
  std::vector<std::uint8_t> f = {'B', 'M'};
  Put32(f, offset + static_cast<std::uint32_t>(bits.size()));
  Put32(f, 0);
  Put32(f, offset);
  for (std::uint32_t v :
       {40u, static_cast<std::uint32_t>(p.width), static_cast<std::uint32_t>(p.height)})
    Put32(f, v);
  Put16(f, 1);
  Put16(f, static_cast<unsigned>(p.bits));
  for (std::uint32_t v :
       {static_cast<std::uint32_t>(compression), static_cast<std::uint32_t>(bits.size()), 0u, 0u,
        static_cast<std::uint32_t>(p.table.size()), 0u})
    Put32(f, v);
  for (const Quad& q : p.table) {
    f.push_back(q.b);
    f.push_back(q.g);
    f.push_back(q.r);
    f.push_back(0);
  }
  f.insert(f.end(), bits.begin(), bits.end());
  return f;
}

// The picture as another program may put it on the clipboard: a 12-byte header and, for
// an 8-bit picture, three-byte entries (a full table of 256).
inline HGLOBAL CoreHeaderDib(const Picture& picture) {
  const std::vector<std::uint8_t> file = FileOf(picture);
  std::vector<std::uint8_t> block = {12, 0, 0, 0};
  Put16(block, static_cast<unsigned>(picture.width));
  Put16(block, static_cast<unsigned>(picture.height));
  Put16(block, 1);
  Put16(block, static_cast<unsigned>(picture.bits));
  for (const Quad& q : picture.table) block.insert(block.end(), {q.b, q.g, q.r});
  block.insert(block.end(),
               file.begin() + 54 + 4 * static_cast<std::ptrdiff_t>(picture.table.size()),
               file.end());
  HGLOBAL dib = GlobalAlloc(GHND, static_cast<DWORD>(block.size()));
  std::memcpy(GlobalLock(dib), block.data(), block.size());
  GlobalUnlock(dib);
  return dib;
}

// Puts the DIB on the clipboard and runs "Paste DIB".
inline void PasteDib(HWND window, HGLOBAL dib, const std::function<void(WORD)>& command) {
  ASSERT_TRUE(OpenClipboard(window));
  EmptyClipboard();
  SetClipboardData(CF_DIB, dib);
  CloseClipboard();
  command(1020);
  ASSERT_EQ(ViewerState.ImageLoaded, 1);
}

// The squared distance between two 0x00RRGGBB colours.
inline int Distance(std::uint32_t a, std::uint32_t b) {
  const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// The rectangle of a picture, top row first; pixels outside the picture are index 0 (black
// at 24 bits).
inline Picture PartOf(const Picture& p, const RECT& r) {
  Picture part = p;
  part.width = r.right - r.left;
  part.height = r.bottom - r.top;
  part.pixels.clear();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const bool inside = x >= 0 && y >= 0 && x < p.width && y < p.height;
      part.pixels.push_back(inside ? p.pixels[static_cast<std::size_t>(y) * p.width + x] : 0);
    }
  return part;
}

}  // namespace viewer_shell_test
