// The GIF writer: the file layout, codes byte for byte as a plain encoder of the same rules
// writes them, files that Pillow, giflib and our reader decode to the same pixels, and
// failures that leave any previous file alone.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/viewer/support/viewer_test_support.h"
#include "viewer/gif/gif.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using viewer_test::IndexImage;
using viewer_test::ReadFileBytes;
using viewer_test::ScratchDir;

// Each pixel draws a new colour with a chance of 1 in runs and otherwise repeats the last one. So
// runs = 1 gives noise that fills the string table quickly, and 40 gives long repeats and long
// strings.
IndexImage RandomImage(int width, int height, int bits, std::uint32_t seed, int runs) {
  viewer_test::Random rnd(seed);
  IndexImage image;
  image.width = width;
  image.height = height;
  image.bits = bits;
  const int colors = 1 << bits;
  for (int i = 0; i < colors; ++i) {
    // RGBQUAD lists blue first, so i * 7 is the blue value and i * 13 + 1 the red one.
    image.colors.push_back(RGBQUAD{static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i),
                                   static_cast<BYTE>(i * 13 + 1), 0});
  }
  std::uint32_t v = 0;
  for (int i = 0; i < width * height; ++i) {
    if (rnd.Below(runs) == 0) v = static_cast<std::uint32_t>(rnd.Below(colors));
    image.pixels.push_back(v);
  }
  return image;
}

// The encoder's rules written out plainly: a map for the string table, codes placed bit by
// bit into sub-blocks of at most 254 bytes.
struct PlainEncoder {
  Bytes out;
  BYTE block[256] = {};
  int p = 8;
  void Emit(int n, int v) {
    // A code that does not fit fills up only the current byte before the block is written, and its
    // other bits open the next block. At p = 2035 a 9-bit code leaves 5 bits here and 4 there. At
    // p = 2030 a 12-bit code leaves 2, and that block ends with 253 bytes. A negative v carries no
    // code: it pads the last byte with ones and writes the block out.
    if (p + n > 2040 || v < 0) {
      const int q = (p + 7) / 8 * 8;
      for (; p < q; ++p, --n) {
        if (v < 0 || (v & 1)) block[p / 8] |= static_cast<BYTE>(1 << (p % 8));
        if (v >= 0) v >>= 1;
      }
      block[0] = static_cast<BYTE>(p / 8 - 1);
      // A block without data is skipped, since its count of 0 would end the chain early.
      if (p / 8 - 1 != 0) out.insert(out.end(), block, block + p / 8);
      std::memset(block, 0, sizeof block);
      p = 8;
    }
    if (v >= 0) {
      for (int i = 0; i < n; ++i, ++p) {
        if ((v >> i) & 1) block[p / 8] |= static_cast<BYTE>(1 << (p % 8));
      }
    }
  }
};

// Needs at least one pixel, as the first one starts the string e before the loop. From then on e
// is the code of the longest string matched so far, and a code goes out only when e followed by
// the next pixel is not in the table.
Bytes PlainGif(const IndexImage& image) {
  const int w = image.width, h = image.height, d = image.bits;
  Bytes f = {'G', 'I', 'F', '8', '7', 'a'};
  auto word = [&](int v) {
    f.push_back(static_cast<BYTE>(v));
    f.push_back(static_cast<BYTE>(v >> 8));
  };
  word(w);
  word(h);
  // Both the colour resolution and the table size are stored less one: 4 bits give 0x80 | 0x30 | 3
  // = 0xB3.
  f.push_back(static_cast<BYTE>(0x80 | ((d - 1) << 4) | (d - 1)));
  f.push_back(0);
  f.push_back(0);
  for (int i = 0; i < (1 << d); ++i) {
    const RGBQUAD c = i < static_cast<int>(image.colors.size()) ? image.colors[i] : RGBQUAD{};
    f.push_back(c.rgbRed);
    f.push_back(c.rgbGreen);
    f.push_back(c.rgbBlue);
  }
  f.push_back(',');
  word(0);
  word(0);
  word(w);
  word(h);
  f.push_back(0);
  // One-bit images still use a minimum code size of 2, so their codes start 3 bits wide.
  const int m = d < 2 ? 2 : d;
  f.push_back(static_cast<BYTE>(m));
  PlainEncoder enc;
  const int b = m + 1, clear = 1 << m, end = clear + 1;
  int width = b, next = clear + 2;
  std::map<std::pair<int, int>, int> table;
  enc.Emit(width, clear);
  std::size_t i = 0;
  int e = static_cast<int>(image.pixels[i++]);
  while (i < image.pixels.size()) {
    const int c = static_cast<int>(image.pixels[i++]);
    auto found = table.find({e, c});
    if (found != table.end()) {
      e = found->second;
      continue;
    }
    table[{e, c}] = next;
    enc.Emit(width, e);
    // The encoder's table is one entry ahead of a decoder's, so the width grows only when next no
    // longer fits in it. At width 3 the entries are 6, 7 and 8, and the code sent with entry 8 is
    // the last of 3 bits. The decoder has then just filled slot 7 and widens too.
    if (next > (1 << width) - 1) ++width;
    if (next < 4095) {
      ++next;
    } else {
      table.clear();
      // The clear code still goes out at the old width, because the decoder changes its width only
      // after reading it.
      enc.Emit(width, clear);
      width = b;
      next = clear + 2;
    }
    e = c;
  }
  enc.Emit(width, e);
  enc.Emit(width, end);
  enc.Emit(width, -1);
  f.insert(f.end(), enc.out.begin(), enc.out.end());
  f.push_back(0);
  f.push_back(';');
  return f;
}

class GifWriterTest : public ::testing::Test {
 protected:
  // Goes through a packed DIB in global memory, as the writer takes a header and a pointer to the
  // bits. Both pointers hold only while the block is locked, so the save comes before the unlock.
  int Save(const IndexImage& image, const std::string& path) {
    HGLOBAL dib = viewer_test::MakePackedDib(image);
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
    const int result = SaveGifFile(path.c_str(), reinterpret_cast<const BITMAPINFOHEADER*>(p),
                                   p + DibBitsOffset(p));
    GlobalUnlock(dib);
    GlobalFree(dib);
    return result;
  }
  // Drops what a test left in the warning list, so that it does not turn up in the next test's.
  void TearDown() override { viewer_test::TakeWarnings(); }
  ScratchDir dir_;
};

TEST_F(GifWriterTest, LayoutOfTheHeadersForEachDepth) {
  struct Case {
    int bits;
    BYTE packed;
    BYTE min_code;
  } cases[] = {{1, 0x80, 2}, {4, 0xB3, 4}, {8, 0xF7, 8}};
  for (const Case& c : cases) {
    const IndexImage image = RandomImage(5, 3, c.bits, 1, 2);
    const std::string path = dir_.Path("h.gif");
    ASSERT_EQ(Save(image, path), 0);
    const Bytes f = ReadFileBytes(path);
    // Three bytes for each of 2^bits entries: 6, 48 or 768.
    const std::size_t table = 3u << c.bits;
    ASSERT_GT(f.size(), 13 + table + 12);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 13),
              (Bytes{'G', 'I', 'F', '8', '7', 'a', 5, 0, 3, 0, c.packed, 0, 0}));
    EXPECT_EQ(f[13], image.colors[0].rgbRed);
    EXPECT_EQ(f[14], image.colors[0].rgbGreen);
    EXPECT_EQ(f[15], image.colors[0].rgbBlue);
    EXPECT_EQ(Bytes(f.begin() + 13 + static_cast<long>(table),
                    f.begin() + 13 + static_cast<long>(table) + 11),
              (Bytes{',', 0, 0, 0, 0, 5, 0, 3, 0, 0, c.min_code}));
    EXPECT_EQ(f[f.size() - 2], 0);
    EXPECT_EQ(f.back(), ';');
    if (c.bits == 1) {
      // After the table come 10 bytes of image descriptor, the code size and the first count, so
      // the first data byte is at offset 12. Its low three bits are the clear code 1 << 2.
      EXPECT_EQ(f[13 + table + 12] & 7, 4);  // the clear code, 3 bits wide
    }
  }
}

TEST_F(GifWriterTest, CodesAreThoseOfThePlainEncoder) {
  struct Case {
    int width, height, bits, runs;
  } cases[] = {
      // 301 x 211 is random enough to run the table to 4095 codes several times.
      {1, 1, 1, 1},     {7, 3, 1, 3},      {33, 17, 4, 2}, {64, 64, 8, 1},
      {301, 211, 8, 1}, {640, 480, 8, 40}, {255, 7, 4, 1}, {1000, 3, 1, 1},
  };
  std::uint32_t seed = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bits);
    const IndexImage image = RandomImage(c.width, c.height, c.bits, seed++, c.runs);
    const std::string path = dir_.Path("c.gif");
    ASSERT_EQ(Save(image, path), 0);
    const Bytes ours = ReadFileBytes(path);
    const Bytes plain = PlainGif(image);
    // The sizes are asserted first; the bytes are then compared as one truth value, so a mismatch
    // does not print both files.
    ASSERT_EQ(ours.size(), plain.size());
    EXPECT_TRUE(ours == plain);
    // Every sub-block holds 1 to 254 bytes.
    std::size_t pos = 13 + (3u << c.bits) + 11;
    while (ours[pos] != 0) {
      EXPECT_LE(ours[pos], 254);
      pos += ours[pos] + 1u;
    }
    // The walk from count to count must end at the terminator, with only the trailer behind it.
    EXPECT_EQ(pos, ours.size() - 2);
  }
}

TEST_F(GifWriterTest, OtherDecodersReadTheSamePixels) {
  struct Case {
    int width, height, bits, runs;
  } cases[] = {{1, 1, 1, 1}, {13, 9, 1, 2}, {40, 31, 4, 3}, {257, 120, 8, 1}, {100, 90, 8, 25}};
  std::uint32_t seed = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bits);
    IndexImage image = RandomImage(c.width, c.height, c.bits, seed++, c.runs);
    const std::string path = dir_.Path("o.gif");
    ASSERT_EQ(Save(image, path), 0);

    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 1);
    const SavedImage& frame = gif->SavedImages[0];
    ASSERT_EQ(frame.ImageDesc.Width, c.width);
    ASSERT_EQ(frame.ImageDesc.Height, c.height);
    // giflib gives one byte for each pixel; they are widened to compare with the image's 32-bit
    // indices.
    std::vector<std::uint32_t> giflib(frame.RasterBits, frame.RasterBits + c.width * c.height);
    EXPECT_EQ(giflib, image.pixels);
    DGifCloseFile(gif, &error);

    int w = 0, h = 0;
    std::vector<std::uint32_t> rgb;
    ASSERT_TRUE(viewer_test::DecodeWithPillow(path, &w, &h, &rgb));
    // Pillow is compared by colour, not by index, so this also checks the colour table and its
    // byte order.
    EXPECT_EQ(rgb, viewer_test::RgbOf(image));

    // The handle belongs to the test, which frees it after reading the pixels back.
    HGLOBAL back = LoadGifFile(path.c_str());
    ASSERT_NE(back, 0);
    const IndexImage ours = viewer_test::ReadPackedDib(back);
    EXPECT_EQ(ours.pixels, image.pixels);
    EXPECT_EQ(viewer_test::RgbOf(ours), viewer_test::RgbOf(image));
    GlobalFree(back);
  }
}

TEST_F(GifWriterTest, ColoursTheDibDoesNotHaveAreBlack) {
  IndexImage image = RandomImage(4, 4, 8, 3, 1);
  // The header still announces 256 entries. Entry 99 is the last with a colour, and the other 156
  // fill 156 * 3 = 468 bytes with zeros, from offset 313 up to 781.
  image.colors.resize(100);
  const std::string path = dir_.Path("p.gif");
  ASSERT_EQ(Save(image, path), 0);
  const Bytes f = ReadFileBytes(path);
  EXPECT_EQ(f[13 + 3 * 99], image.colors[99].rgbRed);
  EXPECT_EQ(Bytes(f.begin() + 13 + 300, f.begin() + 13 + 768), Bytes(468, 0));
}

TEST_F(GifWriterTest, FailuresAreReportedAndKeepThePreviousFile) {
  // Noise of 90000 pixels hardly compresses, so the file is sure to outgrow the 4096-byte limit
  // set below.
  const IndexImage image = RandomImage(300, 300, 8, 5, 1);
  // Empties the list first, so the comparisons below see only the warnings of this test's own
  // saves.
  viewer_test::TakeWarnings();
  EXPECT_EQ(Save(image, dir_.Path("missing/folder/x.gif")), -1);
  EXPECT_EQ(viewer_test::TakeWarnings(),
            std::vector<std::string>{"Unable to save the specified file"});

  const std::string path = dir_.Path("keep.gif");
  viewer_test::WriteFileBytes(path, {1, 2, 3});
  {
    viewer_test::FileSizeLimit limit(4096);
    EXPECT_EQ(Save(image, path), -1);
  }
  EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3}));
  EXPECT_EQ(viewer_test::TakeWarnings(),
            std::vector<std::string>{"Unable to save the specified file"});

  // A depth the writer refuses must leave the old file alone too, with a single warning that names
  // the depth.
  IndexImage deep = image;
  deep.bits = 24;
  deep.colors.clear();
  EXPECT_EQ(Save(deep, path), -1);
  EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3}));
  const auto warnings = viewer_test::TakeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("24-bit"), std::string::npos);
}

TEST_F(GifWriterTest, NoPixelsIsPrematureEndOfData) {
  const BYTE red[2] = {}, green[2] = {}, blue[2] = {};
  const std::string path = dir_.Path("empty.gif");
  // Five rows of width 0 hold no pixel at all. The call must fail with its own warning and leave
  // no empty file at the path.
  EXPECT_EQ(WriteGif(path.c_str(), 0, 5, 1, red, green, blue, [](BYTE*, int) { return 0; }), -1);
  EXPECT_EQ(viewer_test::TakeWarnings(), std::vector<std::string>{"premature end of data"});
  EXPECT_FALSE(viewer_test::FileExists(path));
}

}  // namespace
