/*
 * Passes memory reservations to a replaceable pair of callbacks, and clears pixel storage with one
 * thread or several depending on its size.
 */
#include "platform/core/surface.h"

#include <cstring>

#include "platform/banded_work.h"

namespace platform {
namespace {

MemoryReserver& Reserver() {
  static MemoryReserver reserver;
  return reserver;
}

}  // namespace

void SetMemoryReserver(const MemoryReserver& reserver) { Reserver() = reserver; }

bool ReserveMemory(std::uint64_t bytes) {
  const MemoryReserver& r = Reserver();
  return r.reserve ? r.reserve(bytes) : true;
}

void ReleaseMemory(std::uint64_t bytes) {
  const MemoryReserver& r = Reserver();
  if (r.release) r.release(bytes);
}

void ZeroPixels(std::uint8_t* pixels, std::size_t count) {
  constexpr std::size_t kLeast = std::size_t{8} << 20;  // smaller is not worth threads
  constexpr std::size_t kShare = std::size_t{1} << 20;  // the least a thread is given
  // A 1920 by 1080 Rgb32 surface takes 8,294,400 bytes, just under the 8,388,608 limit, so a
  // single memset clears it.
  if (count < kLeast) {
    std::memset(pixels, 0, count);
    return;
  }
  const core::PageShares shares(count, kShare, 8);
  shares.Run([&](std::size_t i) {
    std::memset(pixels + shares.First(i), 0, shares.Last(i) - shares.First(i));
  });
}

}  // namespace platform
