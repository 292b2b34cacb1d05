// Banded work: whatever the sizes, every row or byte is handed to exactly one band, bands
// are contiguous and in order, and none is empty.
#include "platform/banded_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

using platform::core::BandCount;
using platform::core::PageShares;
using platform::core::RunInBands;
using platform::core::RunRowBands;

// The count depends on how many threads the machine runs, so each case holds a range and not one
// value. For {1000, 10, 8} there is work for 1000 / 10 = 100 bands, the cap cuts that to 8, and
// anything from 1 to 8 passes.
TEST(BandedWork, BandCountStaysWithinItsLimits) {
  struct Case {
    long long units, least;
    int most, at_least, at_most;
  } cases[] = {
      {0, 10, 8, 1, 1},     // nothing to do is still one band
      {9, 10, 8, 1, 1},     // less than one band's worth
      {1000, 10, 1, 1, 1},  // the cap wins
      {1000, 10, 8, 1, 8},  // as many as the machine runs, at most 8
      {1000, 0, 4, 1, 4},   // no least size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    const int n = BandCount(c.units, c.least, c.most);
    EXPECT_GE(n, c.at_least);
    EXPECT_LE(n, c.at_most);
  }
}

TEST(BandedWork, RowBandsCoverEveryRowOnce) {
  struct Case {
    // A band count of 0 or -2 must still get all five rows done, and more bands than rows must not
    // give empty bands.
    int rows, bands;
  } cases[] = {{0, 4}, {1, 4}, {3, 8}, {7, 3}, {1000, 8}, {1001, 16}, {5, 0}, {5, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows in " << c.bands);
    // The counters are atomic because bands may run at the same time.
    std::vector<std::atomic<int>> seen(static_cast<std::size_t>(c.rows));
    // Each band writes only the slot of its own number, so plain ints do. The 64 slots must stay
    // above the largest band count asked for, here 16.
    std::vector<int> begins(64, -1), ends(64, -1);
    std::atomic<int> calls{0};
    RunRowBands(c.rows, c.bands, [&](int band, int begin, int end) {
      ++calls;
      begins[static_cast<std::size_t>(band)] = begin;
      ends[static_cast<std::size_t>(band)] = end;
      for (int r = begin; r < end; ++r) ++seen[static_cast<std::size_t>(r)];
    });
    for (const auto& s : seen) EXPECT_EQ(s.load(), 1);
    // This relies on bands being numbered from 0 without gaps: a skipped number leaves -1 and -1
    // in its slot, which fails the strict comparison. An empty call for zero rows fails it too.
    for (int b = 0; b < calls; ++b) {
      EXPECT_LT(begins[static_cast<std::size_t>(b)], ends[static_cast<std::size_t>(b)]);
      if (b > 0) {
        EXPECT_EQ(begins[static_cast<std::size_t>(b)], ends[static_cast<std::size_t>(b - 1)]);
      }
    }
    EXPECT_LE(calls.load(), std::max(1, c.rows));
  }
}

TEST(BandedWork, InBandsKeepsTheLeastRowsABand) {
  std::atomic<int> rows{0}, smallest{1 << 30};
  RunInBands(100, 30, [&](int begin, int end) {
    rows += end - begin;
    int s = smallest.load();
    // Lowers the shared minimum without a lock. A failed exchange reloads s, so the loop ends as
    // soon as another band has stored a size at least as small.
    while (end - begin < s && !smallest.compare_exchange_weak(s, end - begin)) {
    }
  });
  EXPECT_EQ(rows.load(), 100);
  // With 30 rows as the least, 100 rows allow at most three bands; four would have 25 each.
  EXPECT_GE(smallest.load(), 30);
}

TEST(BandedWork, PageSharesStartOnPagesAndCoverTheBlock) {
  const std::size_t kSizes[] = {0, 1, 4095, 4096 * 3 + 7, (std::size_t{8} << 20) + 12345};
  for (std::size_t size : kSizes) {
    for (std::size_t most : {1u, 3u, 8u}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, at most " << most);
      const PageShares shares(size, 4096, most);
      ASSERT_GE(shares.Count(), 1u);
      EXPECT_LE(shares.Count(), most);
      EXPECT_EQ(shares.First(0), 0u);
      EXPECT_EQ(shares.Last(shares.Count() - 1), size);
      for (std::size_t i = 0; i < shares.Count(); ++i) {
        EXPECT_EQ(shares.First(i) % 4096, 0u);
        // A block of 0 bytes still has one share, running from 0 to 0, so only the other sizes
        // demand a strict order.
        if (size > 0) {
          EXPECT_LT(shares.First(i), shares.Last(i));  // no empty share
        }
        if (i > 0) {
          EXPECT_EQ(shares.First(i), shares.Last(i - 1));
        }
      }
      std::vector<std::atomic<int>> runs(shares.Count());
      shares.Run([&](std::size_t i) { ++runs[i]; });
      for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
    }
  }
}

}  // namespace
