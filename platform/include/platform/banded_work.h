// Work over many rows (or bytes) shared out among threads: each band is independent of the
// others, so the machine's cores can each take one. Small work stays on the calling thread.
// The platform's own pixel loops use it, and programs that turn large pictures may too.
#pragma once

#include <cstddef>
#include <functional>

namespace platform::core {

// How many bands `units` of work are worth: one for each thread the machine runs at once,
// at most `most`, none smaller than `least_per_band` units. Never fewer than one.
int BandCount(long long units, long long least_per_band, int most = 8);

// Runs work(band) for every band in [0, bands) and returns when all have finished: band 0
// on the calling thread, each other on a thread of its own (or on the caller when no thread
// can be started).
void RunBands(int bands, const std::function<void(int band)>& work);

// Cuts rows [0, rows) into `bands` bands of nearly equal height (at most one a row) and runs
// work(band, row_begin, row_end) for each through RunBands.
void RunRowBands(int rows, int bands,
                 const std::function<void(int band, int row_begin, int row_end)>& work);

// The same with as many bands as the rows are worth, each at least `least_rows_per_band`.
void RunInBands(int rows, int least_rows_per_band,
                const std::function<void(int row_begin, int row_end)>& work, int most = 8);

// A block of `count` bytes cut into shares of whole pages, as many as BandCount(count,
// least_per_share, most) allows with no share empty: share i is the bytes [First(i),
// Last(i)). Threads that each write their own pages of a new block have them made side by
// side, which costs several times the writing itself when done one after another.
class PageShares {
 public:
  PageShares(std::size_t count, std::size_t least_per_share, std::size_t most);
  std::size_t Count() const { return shares_; }
  std::size_t First(std::size_t i) const;
  std::size_t Last(std::size_t i) const;
  // Runs work(i) for every share through RunBands.
  void Run(const std::function<void(std::size_t)>& work) const;

 private:
  std::size_t count_, shares_, size_;
};

}  // namespace platform::core
