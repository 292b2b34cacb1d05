// Depth and compression conversions of PackedDibs from their own pixels: every source form
// to every target form, what is kept and what is reduced, the headers written, the forms
// refused, and run-length files judged by ImageMagick.
#include "viewer/dib/dib_depth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/viewer/support/viewer_test_support.h"
#include "viewer/dib/dib_file.h"

namespace {

using viewer_test::IndexImage;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t RgbOf(const RGBQUAD& q) {
  return (static_cast<std::uint32_t>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
}
bool Same(const RGBQUAD& a, const RGBQUAD& b) { return RgbOf(a) == RgbOf(b); }

// A source block and what it holds, top row first: indices with their table, or colours.
struct Source {
  std::string name;
  HGLOBAL dib = 0;
  IndexImage image;
};

// An 8-bit image of 13 x 7 (rows padded) over a table of 256 in which entries 40 and 41
// repeat entries 3 and 4.
IndexImage EightBit() {
  IndexImage m;
  m.width = 13;
  m.height = 7;
  m.bits = 8;
  for (int i = 0; i < 256; ++i)
    m.colors.push_back(RGBQUAD{static_cast<BYTE>(3 * i + 1), static_cast<BYTE>(255 - i),
                               static_cast<BYTE>((i * 71) & 0xFF), 0});
  m.colors[40] = m.colors[3];
  m.colors[41] = m.colors[4];
  for (int k = 0; k < m.width * m.height; ++k)
    m.pixels.push_back(static_cast<std::uint32_t>((k * 53 + 40) % 256));
  return m;
}

IndexImage Indexed(int bits, int width, int height) {
  IndexImage m;
  m.width = width;
  m.height = height;
  m.bits = bits;
  const int n = 1 << bits;
  for (int i = 0; i < n; ++i)
    m.colors.push_back(RGBQUAD{static_cast<BYTE>(200 - 11 * i), static_cast<BYTE>(17 * i + 5),
                               static_cast<BYTE>(90 + 9 * i), 0});
  for (int k = 0; k < width * height; ++k)
    m.pixels.push_back(static_cast<std::uint32_t>((k * 7 + k / 5) % n));
  return m;
}

IndexImage TrueColour() {
  IndexImage m;
  m.width = 11;
  m.height = 9;
  m.bits = 24;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      m.pixels.push_back((static_cast<std::uint32_t>(23 * x) << 16) |
                         (static_cast<std::uint32_t>(28 * y) << 8) | ((x * y * 5) & 0xFF));
  // Two colours the reduction table holds exactly.
  m.pixels[0] = 0x102030;
  m.pixels[1] = 0xFFFFFF;
  return m;
}

// A block of a header, a table and raw bits.
HGLOBAL Block(const BITMAPINFOHEADER& h, const std::vector<RGBQUAD>& table, const Bytes& bits) {
  const std::size_t size = sizeof h + table.size() * sizeof(RGBQUAD) + bits.size();
  HGLOBAL dib = GlobalAlloc(GHND, static_cast<DWORD>(size));
  BYTE* p = static_cast<BYTE*>(GlobalLock(dib));
  std::memcpy(p, &h, sizeof h);
  if (!table.empty()) std::memcpy(p + sizeof h, table.data(), table.size() * sizeof(RGBQUAD));
  if (!bits.empty())
    std::memcpy(p + sizeof h + table.size() * sizeof(RGBQUAD), bits.data(), bits.size());
  GlobalUnlock(dib);
  return dib;
}

BITMAPINFOHEADER Header(int width, int height, int bits, DWORD compression, DWORD colors,
                        DWORD size) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = compression;
  h.biSizeImage = size;
  h.biClrUsed = colors;
  return h;
}

// 6 x 3 in RLE8: an encoded run, an absolute run, and a move that leaves one row and the
// start of the next unwritten (index 0).
Source Rle8Source() {
  Source s;
  s.name = "RLE8";
  s.image.width = 6;
  s.image.height = 3;
  s.image.bits = 8;
  for (int i = 0; i < 8; ++i)
    s.image.colors.push_back(
        RGBQUAD{static_cast<BYTE>(30 * i), 0x44, static_cast<BYTE>(250 - 20 * i), 0});
  s.image.pixels = {0, 0, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 7, 7, 7, 1, 2, 3};
  const Bytes stream = {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 4, 5, 0, 1};
  s.dib =
      Block(Header(6, 3, 8, BI_RLE8, 8, static_cast<DWORD>(stream.size())), s.image.colors, stream);
  return s;
}

// 5 x 2 in RLE4: an alternating encoded run, an absolute run of three and a run of two.
Source Rle4Source() {
  Source s;
  s.name = "RLE4";
  s.image = Indexed(4, 5, 2);
  s.image.pixels = {3, 4, 5, 6, 6, 1, 2, 1, 2, 1};
  const Bytes stream = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x66, 0, 1};
  s.dib =
      Block(Header(5, 2, 4, BI_RLE4, 0, static_cast<DWORD>(stream.size())), s.image.colors, stream);
  return s;
}

// The 8-bit image after a 12-byte header with three-byte entries, as the clipboard may hold it.
Source CoreSource() {
  Source s;
  s.name = "core";
  s.image = EightBit();
  HGLOBAL plain = viewer_test::MakePackedDib(s.image);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(plain));
  const DWORD stride = DibRowStride(13, 8);
  Bytes block(12 + 3 * 256 + stride * 7);
  BITMAPCOREHEADER core{12, 13, 7, 1, 8};
  std::memcpy(block.data(), &core, sizeof core);
  for (int i = 0; i < 256; ++i) std::memcpy(&block[12 + 3 * i], p + 40 + 4 * i, 3);
  std::memcpy(&block[12 + 3 * 256], p + DibBitsOffset(p), stride * 7);
  GlobalUnlock(plain);
  GlobalFree(plain);
  s.dib = GlobalAlloc(GHND, static_cast<DWORD>(block.size()));
  std::memcpy(GlobalLock(s.dib), block.data(), block.size());
  GlobalUnlock(s.dib);
  return s;
}

Source Plain(const std::string& name, const IndexImage& image) {
  return Source{name, viewer_test::MakePackedDib(image), image};
}

// The table reductions take: 256 colours, of which entry 9 (and again entry 200) is one of
// the true-colour image's colours and entry 1 white.
std::vector<RGBQUAD> ReductionTable() {
  std::vector<RGBQUAD> t;
  for (int i = 0; i < 256; ++i)
    t.push_back(RGBQUAD{static_cast<BYTE>(255 - i), static_cast<BYTE>((i * 97) & 0xFF),
                        static_cast<BYTE>(i), 0});
  t[9] = RGBQUAD{0x30, 0x20, 0x10, 0};
  t[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
  t[200] = t[9];  // of equally near entries the first is taken
  return t;
}

// The result's pixels: read directly when uncompressed, else after a conversion to the
// same depth uncompressed (whose indices fit, so they are kept).
IndexImage Pixels(HGLOBAL dib) {
  BITMAPINFOHEADER h;
  std::memcpy(&h, GlobalLock(dib), sizeof h);
  GlobalUnlock(dib);
  if (h.biCompression == BI_RGB) return viewer_test::ReadPackedDib(dib);
  HGLOBAL plain = ConvertDibDepth(dib, BI_RGB, h.biBitCount, nullptr, 0, nullptr);
  EXPECT_NE(plain, 0);
  if (!plain) return {};
  IndexImage m = viewer_test::ReadPackedDib(plain);
  GlobalFree(plain);
  return m;
}

int Distance(std::uint32_t a, std::uint32_t b) {
  const int dr = static_cast<int>(a >> 16 & 0xFF) - static_cast<int>(b >> 16 & 0xFF);
  const int dg = static_cast<int>(a >> 8 & 0xFF) - static_cast<int>(b >> 8 & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

struct Target {
  WORD bits;
  DWORD compression;
};
const Target kTargets[] = {{1, BI_RGB}, {4, BI_RGB},  {4, BI_RLE4},
                           {8, BI_RGB}, {8, BI_RLE8}, {24, BI_RGB}};

TEST(DibDepth, EveryFormToEveryForm) {
  std::vector<Source> sources = {
      Plain("1-bit", Indexed(1, 21, 3)),
      Plain("4-bit", Indexed(4, 9, 5)),
      Plain("8-bit", EightBit()),
      Plain("24-bit", TrueColour()),
      Rle8Source(),
      Rle4Source(),
      CoreSource(),
  };
  const std::vector<RGBQUAD> reduction = ReductionTable();
  for (const Source& s : sources) {
    const std::vector<std::uint32_t> colours = viewer_test::RgbOf(s.image);
    std::uint32_t highest = 0;
    if (s.image.bits <= 8)
      highest = *std::max_element(s.image.pixels.begin(), s.image.pixels.end());
    for (const Target& t : kTargets) {
      SCOPED_TRACE(s.name + " to " + std::to_string(t.bits) + " bits, compression " +
                   std::to_string(t.compression));
      const UINT entries = t.bits <= 8 ? 1u << t.bits : 0;
      BOOL exact = 2;
      HGLOBAL out =
          ConvertDibDepth(s.dib, t.compression, t.bits, reduction.data(), entries, &exact);
      ASSERT_NE(out, 0);
      // The header says what the block holds, and the block holds no more.
      BITMAPINFOHEADER h;
      std::memcpy(&h, GlobalLock(out), sizeof h);
      GlobalUnlock(out);
      EXPECT_EQ(h.biSize, 40u);
      EXPECT_EQ(h.biWidth, s.image.width);
      EXPECT_EQ(h.biHeight, s.image.height);
      EXPECT_EQ(h.biBitCount, t.bits);
      EXPECT_EQ(h.biCompression, t.compression);
      EXPECT_EQ(GlobalSize(out), 40 + DibColorTableSize(&h) + h.biSizeImage);
      if (t.compression == BI_RGB) {
        EXPECT_EQ(h.biSizeImage,
                  DibRowStride(static_cast<DWORD>(s.image.width), t.bits) * s.image.height);
      }

      const IndexImage back = Pixels(out);
      ASSERT_EQ(back.pixels.size(), s.image.pixels.size());
      if (t.bits == 24) {
        EXPECT_EQ(back.pixels, colours);
        EXPECT_EQ(exact, TRUE);
      } else if (s.image.bits <= 8 && highest < entries) {
        // Kept: the same indices, and the table's entries the new depth can address, the
        // table filled up with black to every entry of the depth.
        EXPECT_EQ(back.pixels, s.image.pixels);
        const std::size_t n = std::min<std::size_t>(s.image.colors.size(), entries);
        ASSERT_EQ(back.colors.size(), entries);
        for (std::size_t i = 0; i < entries; ++i)
          EXPECT_TRUE(Same(back.colors[i], i < n ? s.image.colors[i] : RGBQUAD{0, 0, 0, 0})) << i;
        EXPECT_EQ(exact, TRUE);
      } else {
        // Reduced: the given table, each pixel its first nearest entry.
        ASSERT_EQ(back.colors.size(), entries);
        for (UINT i = 0; i < entries; ++i) EXPECT_TRUE(Same(back.colors[i], reduction[i])) << i;
        bool all_found = true;
        int wrong = 0;
        for (std::size_t k = 0; k < colours.size() && wrong < 3; ++k) {
          UINT best = 0;
          for (UINT i = 1; i < entries; ++i)
            if (Distance(colours[k], RgbOf(reduction[i])) <
                Distance(colours[k], RgbOf(reduction[best])))
              best = i;
          if (Distance(colours[k], RgbOf(reduction[best])) != 0) all_found = false;
          if (back.pixels[k] != best) {
            ++wrong;
            ADD_FAILURE() << "pixel " << k << " is " << back.pixels[k] << ", nearest " << best;
          }
        }
        EXPECT_EQ(exact, all_found ? TRUE : FALSE);
      }
      GlobalFree(out);
    }
  }
  // A picture of one colour fits 1 bit: its table is that colour twice, and not the given one.
  HGLOBAL all_white = viewer_test::MakePackedDib(IndexImage{2, 1, 24, {0xFFFFFF, 0xFFFFFF}, {}});
  BOOL exact = FALSE;
  HGLOBAL one = ConvertDibDepth(all_white, BI_RGB, 1, reduction.data(), 2, &exact);
  ASSERT_NE(one, 0);
  EXPECT_EQ(exact, TRUE);
  const IndexImage white = viewer_test::ReadPackedDib(one);
  EXPECT_EQ(white.pixels, (std::vector<std::uint32_t>{0, 0}));
  EXPECT_EQ(viewer_test::RgbOf(white), (std::vector<std::uint32_t>{0xFFFFFF, 0xFFFFFF}));
  GlobalFree(one);
  GlobalFree(all_white);
  for (Source& s : sources) GlobalFree(s.dib);
}

// Reductions of many colours to 8 bits give each pixel its first nearest entry, with a table
// of random colours and with the 3-3-2 spread whose equally near entries are everywhere.
TEST(DibDepth, ReductionFindsTheFirstNearestEntryForEveryColour) {
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  std::vector<RGBQUAD> random_table, spread;
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t v = next() >> 8;
    random_table.push_back(
        RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), 0});
    spread.push_back(RGBQUAD{static_cast<BYTE>(64 * (i / 64)),
                             static_cast<BYTE>(32 * ((i / 8) % 8)), static_cast<BYTE>(32 * (i % 8)),
                             0});
  }
  random_table[77] = random_table[5];  // a repeated entry: the first is taken
  IndexImage photo;
  photo.width = 97;
  photo.height = 83;
  photo.bits = 24;
  for (int k = 0; k < photo.width * photo.height; ++k)
    photo.pixels.push_back(k % 5 == 0 ? (next() >> 8) & 0xF0F0F0 : (next() >> 8) & 0xFFFFFF);
  HGLOBAL dib = viewer_test::MakePackedDib(photo);
  for (const auto* table : {&random_table, &spread}) {
    BOOL exact = TRUE;
    HGLOBAL out = ConvertDibDepth(dib, BI_RGB, 8, table->data(), 256, &exact);
    ASSERT_NE(out, 0);
    const IndexImage back = viewer_test::ReadPackedDib(out);
    int wrong = 0;
    for (std::size_t k = 0; k < photo.pixels.size() && wrong < 5; ++k) {
      UINT best = 0;
      for (UINT i = 1; i < 256; ++i)
        if (Distance(photo.pixels[k], RgbOf((*table)[i])) <
            Distance(photo.pixels[k], RgbOf((*table)[best])))
          best = i;
      if (back.pixels[k] != best) {
        ++wrong;
        ADD_FAILURE() << "pixel " << k << " is " << back.pixels[k] << ", first nearest " << best;
      }
    }
    EXPECT_EQ(exact, FALSE);
    GlobalFree(out);
  }
  GlobalFree(dib);
}

TEST(DibDepth, FormsItCannotMakeOrReadAreRefused) {
  HGLOBAL eight = viewer_test::MakePackedDib(EightBit());
  HGLOBAL colour = viewer_test::MakePackedDib(TrueColour());
  const std::vector<RGBQUAD> table = ReductionTable();
  BITMAPINFOHEADER top_down = Header(2, -2, 8, BI_RGB, 2, 8);
  HGLOBAL upside = Block(top_down, {RGBQUAD{}, RGBQUAD{}}, Bytes(8));
  HGLOBAL sixteen = Block(Header(2, 2, 16, BI_RGB, 0, 8), {}, Bytes(8));
  HGLOBAL tiny = GlobalAlloc(GHND, 8);
  HGLOBAL no_colours = Block(Header(2, 2, 8, BI_RGB, 0x10000, 8), {}, Bytes(8));
  struct Case {
    const char* what;
    HGLOBAL source;
    DWORD compression;
    WORD bits;
    UINT entries;
  };
  const Case cases[] = {
      {"RLE8 at 4 bits", eight, BI_RLE8, 4, 16},
      {"RLE4 at 8 bits", eight, BI_RLE4, 8, 256},
      {"24 bits run-length encoded", eight, BI_RLE8, 24, 0},
      {"16 bits", eight, BI_RGB, 16, 0},
      {"no source", 0, BI_RGB, 8, 256},
      {"a reduction without a table", colour, BI_RGB, 8, 0},
      {"a table larger than the depth", colour, BI_RGB, 4, 17},
      {"rows from the top down", upside, BI_RGB, 24, 0},
      {"a source of 16 bits", sixteen, BI_RGB, 24, 0},
      {"a block too small for a header", tiny, BI_RGB, 24, 0},
      {"an indexed source with no colours", no_colours, BI_RGB, 8, 256},
  };
  for (const Case& c : cases) {
    BOOL exact = 2;
    EXPECT_EQ(ConvertDibDepth(c.source, c.compression, c.bits, c.entries ? table.data() : nullptr,
                              c.entries, &exact),
              0)
        << c.what;
    EXPECT_EQ(exact, 2) << c.what;
  }
  for (HGLOBAL h : {eight, colour, upside, sixteen, tiny, no_colours}) GlobalFree(h);
}

TEST(DibDepth, ShortBlockReadsItsMissingBitsAsZero) {
  // A 24-bit image of 4 rows whose block stops half way into its third row from the bottom.
  IndexImage m = TrueColour();
  m.width = 4;
  m.height = 4;
  m.pixels.resize(16);
  for (auto& p : m.pixels) p = 0x808080;
  HGLOBAL whole = viewer_test::MakePackedDib(m);
  const DWORD stride = DibRowStride(4, 24);
  HGLOBAL cut = GlobalAlloc(GHND, 40 + 2 * stride + stride / 2);
  std::memcpy(GlobalLock(cut), GlobalLock(whole), GlobalSize(cut));
  GlobalUnlock(cut);
  GlobalUnlock(whole);
  HGLOBAL out = ConvertDibDepth(cut, BI_RGB, 24, nullptr, 0, nullptr);
  ASSERT_NE(out, 0);
  const IndexImage back = viewer_test::ReadPackedDib(out);
  // Top row first: the two top rows lost (the third's first two pixels survive), the rest kept.
  const std::vector<std::uint32_t> expected = {
      0,        0,        0,        0,        0x808080, 0x808080, 0,        0,
      0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080};
  EXPECT_EQ(back.pixels, expected);
  for (HGLOBAL h : {whole, cut, out}) GlobalFree(h);
}

// Run-length files of the BMP suite, decoded here and encoded here, agree with ImageMagick.
TEST(DibDepth, RunLengthFilesAgreeWithImageMagick) {
  viewer_test::ScratchDir dir;
  struct Case {
    const char* file;
    DWORD compression;
    WORD bits;
  };
  for (const Case& c : {Case{"pal8rle.bmp", BI_RLE8, 8}, Case{"pal4rle.bmp", BI_RLE4, 4}}) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string(TEST_DATA_DIR) + "/bmpsuite/g/" + c.file;
    int w = 0, h = 0;
    std::vector<std::uint32_t> judged;
    ASSERT_TRUE(viewer_test::DecodeWithMagick(path, &w, &h, &judged));
    HGLOBAL loaded = LoadDibFile(path.c_str());
    ASSERT_NE(loaded, 0);
    // Decoded: 24 bits of the colours ImageMagick sees.
    HGLOBAL colour = ConvertDibDepth(loaded, BI_RGB, 24, nullptr, 0, nullptr);
    ASSERT_NE(colour, 0);
    EXPECT_EQ(viewer_test::ReadPackedDib(colour).pixels, judged);
    // Encoded anew from the true colours through the file's own table: ImageMagick reads
    // the same picture back.
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(loaded));
    std::vector<RGBQUAD> table(reinterpret_cast<const RGBQUAD*>(p + 40),
                               reinterpret_cast<const RGBQUAD*>(p + 40) + DibColorCount(p));
    GlobalUnlock(loaded);
    HGLOBAL encoded = ConvertDibDepth(colour, c.compression, c.bits, table.data(),
                                      static_cast<UINT>(table.size()), nullptr);
    ASSERT_NE(encoded, 0);
    const std::string out = dir.Path(std::string("again-") + c.file);
    ASSERT_TRUE(SaveDibFile(out.c_str(), encoded));
    std::vector<std::uint32_t> again;
    ASSERT_TRUE(viewer_test::DecodeWithMagick(out, &w, &h, &again));
    EXPECT_EQ(again, judged);
    for (HGLOBAL b : {loaded, colour, encoded}) GlobalFree(b);
  }
}

}  // namespace
