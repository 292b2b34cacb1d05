#include "viewer/dib/large_block.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kShare = std::size_t{4} << 20;  // the least one thread is given
constexpr unsigned kMostThreads = 8;

// Runs work(first, last) over [0, count) in page-aligned shares, one a thread; shares whose
// thread cannot be had are done by the caller.
template <class Work>
void InShares(std::size_t count, Work work) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t shares =
      std::min<std::size_t>({cores, kMostThreads, std::max<std::size_t>(1, count / kShare)});
  if (shares <= 1) {
    work(std::size_t{0}, count);
    return;
  }
  const std::size_t share = (count / shares + kPage - 1) / kPage * kPage;
  std::vector<std::thread> helpers;
  std::size_t first = share;  // the caller keeps the first share
  for (; first < count; first += share) {
    const std::size_t last = std::min(count, first + share);
    try {
      helpers.emplace_back(work, first, last);
    } catch (const std::system_error&) {
      work(first, last);
    }
  }
  work(std::size_t{0}, std::min(count, share));
  for (std::thread& t : helpers) t.join();
}

}  // namespace

void CopyLargeBlock(void* to, const void* from, std::size_t count) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  InShares(count, [out, in](std::size_t first, std::size_t last) {
    std::memcpy(out + first, in + first, last - first);
  });
}

void PrepareZeroedBlock(void* block, std::size_t count) {
  auto* bytes = static_cast<volatile unsigned char*>(block);
  InShares(count, [bytes](std::size_t first, std::size_t last) {
    for (std::size_t at = first; at < last; at += kPage) bytes[at] = 0;
  });
}
