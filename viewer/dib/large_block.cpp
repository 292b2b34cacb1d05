#include "viewer/dib/large_block.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kShare = std::size_t{4} << 20;  // the least one thread is given

}  // namespace

BlockShares::BlockShares(std::size_t count, std::size_t most) : count_(count) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  shares_ = std::max<std::size_t>(1, std::min({cores, most, count / kShare}));
  size_ = shares_ == 1 ? count : (count / shares_ + kPage - 1) / kPage * kPage;
  while (shares_ > 1 && (shares_ - 1) * size_ >= count) --shares_;  // no empty last share
}

std::size_t BlockShares::First(std::size_t i) const { return std::min(count_, i * size_); }

std::size_t BlockShares::Last(std::size_t i) const {
  return i + 1 == shares_ ? count_ : std::min(count_, (i + 1) * size_);
}

void BlockShares::Run(const std::function<void(std::size_t)>& work) const {
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < shares_; ++i) {
    try {
      helpers.emplace_back(work, i);
    } catch (const std::system_error&) {
      work(i);
    }
  }
  work(0);
  for (std::thread& t : helpers) t.join();
}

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
