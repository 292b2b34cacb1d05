/*
 * Splits a job into bands that may run at the same time and returns once all are done. Row ranges
 * and PageShares both size their split with BandCount and run it through RunBands. Bands finish in
 * no set order, so none may wait for another.
 */
#include "platform/banded_work.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::core {

// The smallest limit wins, but never below 1: 1000 units at 300 per band give 3 on eight cores.
int BandCount(long long units, long long least_per_band, int most) {
  const long long cores = std::max(1u, std::thread::hardware_concurrency());
  const long long worth = least_per_band > 0 ? units / least_per_band : units;
  return static_cast<int>(std::max(1LL, std::min({cores, static_cast<long long>(most), worth})));
}

void RunBands(int bands, const std::function<void(int band)>& work) {
  std::vector<std::thread> helpers;
  for (int b = 1; b < bands; ++b) {
    try {
      helpers.emplace_back(work, b);
    } catch (const std::system_error&) {
      // When no thread can be started, the caller does this band itself, so none is skipped.
      work(b);
    }
  }
  if (bands >= 1) work(0);
  for (std::thread& t : helpers) t.join();
}

void RunRowBands(int rows, int bands,
                 const std::function<void(int band, int row_begin, int row_end)>& work) {
  if (rows <= 0) return;
  // The wide type keeps rows * b from overflowing; 10 rows in 3 bands split as 0-3, 3-6, 6-10.
  const long long n = std::clamp(bands, 1, rows);
  RunBands(static_cast<int>(n), [&](int b) {
    work(b, static_cast<int>(rows * b / n), static_cast<int>(rows * (b + 1) / n));
  });
}

void RunInBands(int rows, int least_rows_per_band,
                const std::function<void(int row_begin, int row_end)>& work, int most) {
  RunRowBands(rows, BandCount(rows, least_rows_per_band, most),
              [&](int, int begin, int end) { work(begin, end); });
}

PageShares::PageShares(std::size_t count, std::size_t least_per_share, std::size_t most)
    : count_(count) {
  constexpr std::size_t kPage = 4096;
  shares_ = static_cast<std::size_t>(
      BandCount(static_cast<long long>(count), static_cast<long long>(least_per_share),
                static_cast<int>(std::min<std::size_t>(most, 1024))));
  // Rounding up can leave shares empty: 5000 in 4 shares gives size 4096, and the loop cuts them
  // to 2.
  size_ = shares_ == 1 ? count : (count / shares_ + kPage - 1) / kPage * kPage;
  while (shares_ > 1 && (shares_ - 1) * size_ >= count) --shares_;  // no empty last share
}

std::size_t PageShares::First(std::size_t i) const { return std::min(count_, i * size_); }

std::size_t PageShares::Last(std::size_t i) const {
  // The division above drops the remainder, so the last share runs to count_: 12289 in 3 shares
  // leaves one extra.
  return i + 1 == shares_ ? count_ : std::min(count_, (i + 1) * size_);
}

void PageShares::Run(const std::function<void(std::size_t)>& work) const {
  RunBands(static_cast<int>(shares_), [&](int i) { work(static_cast<std::size_t>(i)); });
}

}  // namespace platform::core
