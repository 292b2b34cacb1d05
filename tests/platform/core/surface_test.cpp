// A surface's pixels start zero, however they were filled before a reset and however large
// the surface is (large ones are zeroed by several threads), and copies carry them along.
#include "platform/core/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using platform::PixelFormat;
using platform::Surface;

bool AllZero(const Surface& s) {
  const std::size_t row = static_cast<std::size_t>(s.Width()) * platform::BytesPerPixel(s.Format());
  for (int y = 0; y < s.Height(); ++y) {
    const std::uint8_t* p = s.Row(y);
    if (std::any_of(p, p + row, [](std::uint8_t b) { return b != 0; })) return false;
  }
  return true;
}

void FillWith(Surface& s, std::uint8_t value) {
  std::memset(s.Data(), value, static_cast<std::size_t>(s.Stride()) * s.Height());
}

TEST(Surface, ResetGivesZeroPixelsAtEverySize) {
  struct Size {
    int width, height;
    PixelFormat format;
  };
  // From a single pixel to surfaces of many megabytes, with row padding.
  const Size sizes[] = {{1, 1, PixelFormat::Mono},
                        {13, 7, PixelFormat::Indexed8},
                        {3001, 1499, PixelFormat::Rgb32},
                        {4001, 3001, PixelFormat::Indexed8}};
  Surface s;
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.width);
    s.Reset(size.width, size.height, size.format);
    EXPECT_TRUE(AllZero(s));
    FillWith(s, 0xA5);
    s.Reset(size.width, size.height, size.format);  // the same size again
    EXPECT_TRUE(AllZero(s));
    FillWith(s, 0x5A);
  }
  Surface fresh(2500, 2000, PixelFormat::Rgb32);
  EXPECT_TRUE(AllZero(fresh));
}

// Zeroing in shares reaches every byte of a dirty block and none past it.
TEST(Surface, ZeroPixelsClearsEveryByte) {
  const std::size_t sizes[] = {0, 1, 4095, (std::size_t{9} << 20) + 3, (std::size_t{33} << 20) + 1};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> block(size + 1, 0xA5);
    platform::ZeroPixels(block.data(), size);
    EXPECT_EQ(std::count(block.begin(), block.end() - 1, 0), static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(block[size], 0xA5);
  }
}

TEST(Surface, CopyCarriesThePixels) {
  Surface s(2049, 1025, PixelFormat::Rgb32);
  s.Row32(0)[0] = 0x123456;
  s.Row32(1024)[2048] = 0xABCDEF;
  Surface copy = s;
  EXPECT_EQ(copy.Row32(0)[0], 0x123456u);
  EXPECT_EQ(copy.Row32(1024)[2048], 0xABCDEFu);
  s.Row32(0)[0] = 0;
  EXPECT_EQ(copy.Row32(0)[0], 0x123456u);
}

}  // namespace
