#include "viewer/dib/large_block.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kPage = 4096;

}  // namespace

void CopyLargeBlock(void* to, const void* from, std::size_t count) {
  if (count == 0) return;
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  const BlockShares shares(count);
  shares.Run([&](std::size_t i) {
    std::memcpy(out + shares.First(i), in + shares.First(i), shares.Last(i) - shares.First(i));
  });
}

void PrepareZeroedBlock(void* block, std::size_t count) {
  auto* bytes = static_cast<volatile unsigned char*>(block);
  const BlockShares shares(count);
  shares.Run([&](std::size_t i) {
    for (std::size_t at = shares.First(i); at < shares.Last(i); at += kPage) bytes[at] = 0;
  });
}
