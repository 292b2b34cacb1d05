// The half turn: every pixel (x, y) to (w - 1 - x, h - 1 - y) at each depth and for widths
// that do and do not fill whole bytes, pad bits kept behind the last pixel, the choice shown
// first; a PackedDib turned by its own header, and the forms the turn refuses.
#include "viewer/transform/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/viewer/support/viewer_test_support.h"
#include "viewer/dib/packed_dib.h"

namespace {

using viewer_test::IndexImage;

// Header and bits are held apart because TransformDib takes them as two arguments; the colour
// table is dropped.
struct Dib {
  BITMAPINFOHEADER header{};
  std::vector<BYTE> bits;
};

// Copies what it needs and frees the block, so a test has no handle to look after.
Dib MakeDib(const IndexImage& image) {
  HGLOBAL block = viewer_test::MakePackedDib(image);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(block));
  Dib dib;
  std::memcpy(&dib.header, p, sizeof dib.header);
  // MakePackedDib sets biSizeImage to stride * height, so the copy includes the pad bytes of every
  // row.
  dib.bits.assign(p + DibBitsOffset(p), p + DibBitsOffset(p) + dib.header.biSizeImage);
  GlobalUnlock(block);
  GlobalFree(block);
  return dib;
}

// Makes a repeatable scattered pattern, so that a misplaced pixel is likely to differ from the one
// expected.
IndexImage Numbered(int width, int height, int bits) {
  IndexImage image;
  image.width = width;
  image.height = height;
  image.bits = bits;
  const std::uint32_t mask = bits == 24 ? 0xFFFFFF : (1u << bits) - 1;
  for (int i = 0; i < width * height; ++i) {
    // The product wraps at 32 bits. Its lowest bit merely alternates with i, and an alternating
    // row of odd length reads the same backwards, so the shift by 7 takes higher bits instead.
    image.pixels.push_back(static_cast<std::uint32_t>(i * 2654435761u >> 7) & mask);
  }
  // The entries stay zero because these tests compare indices; a full table of 2^bits entries,
  // such as 16 for 4 bits, only gives the block its proper layout.
  if (bits != 24) image.colors.resize(1u << bits);
  return image;
}

TEST(TransformDib, EveryPixelGoesToTheOppositeCorner) {
  struct Case {
    int width, height, bits;
  } cases[] = {
      {3, 3, 8}, {4, 2, 8},  {1, 1, 8}, {4, 3, 4},  {3, 5, 4},  {16, 2, 1}, {5, 3, 1},
      {5, 4, 1}, {13, 7, 1}, {9, 1, 4}, {2, 3, 24}, {3, 3, 24}, {7, 4, 24}, {33, 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bits);
    const IndexImage before = Numbered(c.width, c.height, c.bits);
    Dib dib = MakeDib(before);
    EXPECT_EQ(TransformDib(&dib.header, dib.bits.data(), 986), 0);
    const IndexImage after = viewer_test::ReadDibBits(dib.header, nullptr, dib.bits.data());
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // In the 5 x 3 case, pixel (0, 0) at index 0 must arrive at (4, 2), which is index 2 * 5 +
        // 4 = 14.
        ASSERT_EQ(
            after
                .pixels[static_cast<std::size_t>((c.height - 1 - y) * c.width + (c.width - 1 - x))],
            before.pixels[static_cast<std::size_t>(y * c.width + x)])
            << "pixel " << x << "," << y;
      }
    }
    // Drops the notice of this turn, so the record is empty for tests that compare it exactly.
    viewer_test::TakeWarnings();
  }
}

TEST(TransformDib, PadBitsStayBehindTheLastPixelAndTwiceIsIdentity) {
  viewer_test::Random rnd(11);
  struct Case {
    int width, height, bits;
  } cases[] = {{5, 3, 1}, {3, 4, 4}, {13, 5, 1}, {7, 7, 4}, {6, 3, 8}, {5, 5, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bits);
    Dib dib = MakeDib(Numbered(c.width, c.height, c.bits));
    for (BYTE& b : dib.bits) b = static_cast<BYTE>(rnd.Next());  // pad bits and bytes too
    const std::vector<BYTE> start = dib.bits;
    TransformDib(&dib.header, dib.bits.data(), 984);
    // Bytes past a row's data are never touched.
    const DWORD stride = DibRowStride(static_cast<DWORD>(c.width), static_cast<DWORD>(c.bits));
    // Bytes that hold at least one pixel, rounded up: 13 pixels at 1 bit need (13 + 7) / 8 = 2.
    // The bytes from there to the stride are pure padding.
    const DWORD n = (static_cast<DWORD>(c.width * c.bits) + 7) / 8;
    for (int row = 0; row < c.height; ++row) {
      for (DWORD k = n; k < stride; ++k)
        EXPECT_EQ(dib.bits[row * stride + k], start[row * stride + k]);
    }
    TransformDib(&dib.header, dib.bits.data(), 985);
    // Compares whole buffers, so it also covers the spare bits inside the last data byte of a row,
    // which the loop above does not look at. The two turns use different choices, which must not
    // matter.
    EXPECT_EQ(dib.bits, start);
    viewer_test::TakeWarnings();
  }
}

TEST(TransformDib, TheChoiceIsShownAndChangesNothing) {
  std::vector<BYTE> results[3];
  const int choices[3] = {984, 985, 986};
  for (int i = 0; i < 3; ++i) {
    Dib dib = MakeDib(Numbered(9, 5, 4));
    TransformDib(&dib.header, dib.bits.data(), choices[i]);
    results[i] = dib.bits;
    // Taking the record in each round and comparing the whole vector proves that one turn gives
    // exactly one notice.
    EXPECT_EQ(viewer_test::TakeWarnings(),
              std::vector<std::string>{"flipping " + std::to_string(choices[i])});
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[1], results[2]);
}

// A PackedDib is turned in place by its own header; a block in another form, or too short
// for the rows its header gives, is left alone without the notice.
TEST(TurnPackedDib, TurnsUncompressedBlocksAndRefusesOthers) {
  const IndexImage image = Numbered(7, 3, 8);
  HGLOBAL dib = viewer_test::MakePackedDib(image);
  EXPECT_TRUE(TurnPackedDib(dib, 985));
  EXPECT_EQ(viewer_test::TakeWarnings(), std::vector<std::string>{"flipping 985"});
  // Reversing the whole list is the half turn: index y * w + x becomes w * h - 1 - (y * w + x), so
  // in this 7 x 3 image index 0 goes to 20.
  std::vector<std::uint32_t> turned(image.pixels.rbegin(), image.pixels.rend());
  EXPECT_EQ(viewer_test::ReadPackedDib(dib).pixels, turned);

  // The same block in forms the turn cannot work on.
  auto altered = [&](auto change, DWORD size) {
    HGLOBAL copy = GlobalAlloc(GHND, size);
    BYTE* to = static_cast<BYTE*>(GlobalLock(copy));
    const BYTE* from = static_cast<const BYTE*>(GlobalLock(dib));
    // Copies no more than the smaller block holds, since the new block may be shorter than the
    // original.
    std::memcpy(to, from, std::min<DWORD>(size, GlobalSize(dib)));
    change(to);
    GlobalUnlock(dib);
    GlobalUnlock(copy);
    return copy;
  };
  const DWORD whole = GlobalSize(dib);
  // The changes hit the low bytes of little-endian header fields: offset 16 is biCompression, 14
  // is biBitCount and 0 is biSize. The short block keeps its header intact, so only the size of
  // the block can reveal the lost byte.
  struct Case {
    const char* what;
    HGLOBAL block;
  } cases[] = {
      {"run-length encoded", altered([](BYTE* p) { p[16] = BI_RLE8; }, whole)},
      {"16 bits", altered([](BYTE* p) { p[14] = 16; }, whole)},
      {"a 12-byte header", altered([](BYTE* p) { p[0] = 12; }, whole)},
      {"a block short of its last row", altered([](BYTE*) {}, whole - 1)},
      {"no block", 0},
  };
  for (const Case& c : cases) {
    // A snapshot of the entire block, header included, so that a refused turn that still wrote
    // something is caught.
    std::vector<BYTE> before;
    if (c.block) {
      const BYTE* p = static_cast<const BYTE*>(GlobalLock(c.block));
      before.assign(p, p + GlobalSize(c.block));
      GlobalUnlock(c.block);
    }
    EXPECT_FALSE(TurnPackedDib(c.block, 984)) << c.what;
    EXPECT_TRUE(viewer_test::TakeWarnings().empty()) << c.what;
    if (c.block) {
      const BYTE* p = static_cast<const BYTE*>(GlobalLock(c.block));
      EXPECT_EQ(std::vector<BYTE>(p, p + GlobalSize(c.block)), before) << c.what;
      GlobalUnlock(c.block);
      GlobalFree(c.block);
    }
  }
  GlobalFree(dib);
}

}  // namespace
