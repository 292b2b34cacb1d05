// Writing large blocks in shares: every byte is copied, whatever the size and however the
// shares fall, and a zero-filled block stays zero.
#include "viewer/dib/large_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Sizes below one share, of several shares, and ending inside a page.
const std::size_t kSizes[] = {0, 1, 4095, (std::size_t{8} << 20) + 12345,
                              (std::size_t{37} << 20) + 1};

TEST(LargeBlock, CopyTakesEveryByte) {
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> from(size), to(size + 1, 0xEE);
    for (std::size_t i = 0; i < size; ++i) from[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
    CopyLargeBlock(to.data(), from.data(), size);
    EXPECT_TRUE(std::equal(from.begin(), from.end(), to.begin()));
    EXPECT_EQ(to[size], 0xEE);  // nothing past the end
  }
}

TEST(LargeBlock, PreparedZeroBlockStaysZero) {
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> block(size + 1, 0);
    block[size] = 0xEE;
    PrepareZeroedBlock(block.data(), size);
    EXPECT_EQ(std::count(block.begin(), block.end() - 1, 0), static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(block[size], 0xEE);
  }
}

}  // namespace
