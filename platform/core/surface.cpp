#include "platform/core/surface.h"

#include <cstring>
#include <system_error>
#include <thread>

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
  constexpr std::size_t kPage = 4096;
  constexpr unsigned kMostThreads = 8;
  const std::size_t shares = std::min<std::size_t>(
      {std::max(1u, std::thread::hardware_concurrency()), kMostThreads, count / kShare});
  if (count < kLeast || shares < 2) {
    std::memset(pixels, 0, count);
    return;
  }
  const std::size_t share = (count / shares + kPage - 1) / kPage * kPage;
  std::vector<std::thread> helpers;
  for (std::size_t first = share; first < count; first += share) {
    const std::size_t bytes = std::min(count - first, share);
    try {
      helpers.emplace_back([pixels, first, bytes] { std::memset(pixels + first, 0, bytes); });
    } catch (const std::system_error&) {
      std::memset(pixels + first, 0, bytes);
    }
  }
  std::memset(pixels, 0, std::min(count, share));
  for (std::thread& t : helpers) t.join();
}

}  // namespace platform
