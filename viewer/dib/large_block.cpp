#include "viewer/dib/large_block.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kPage = 4096;

// Asks for the machine's large pages (2 MB) where a new block of many megabytes holds whole
// ones: its pages are then made a few at a time instead of one fault for every 4 kB, which
// is most of the cost of a large picture's first write. Without large pages nothing changes.
void AskForLargePages(void* block, std::size_t count) {
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  if (count < 4 * kLarge) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t last = (start + count) & ~(kLarge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

void CopyLargeBlock(void* to, const void* from, std::size_t count) {
  if (count == 0) return;
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  AskForLargePages(to, count);
  const BlockShares shares(count);
  shares.Run([&](std::size_t i) {
    std::memcpy(out + shares.First(i), in + shares.First(i), shares.Last(i) - shares.First(i));
  });
}

void PrepareZeroedBlock(void* block, std::size_t count) {
  AskForLargePages(block, count);
  auto* bytes = static_cast<volatile unsigned char*>(block);
  const BlockShares shares(count);
  shares.Run([&](std::size_t i) {
    for (std::size_t at = shares.First(i); at < shares.Last(i); at += kPage) bytes[at] = 0;
  });
}
