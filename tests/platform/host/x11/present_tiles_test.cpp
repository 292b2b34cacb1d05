// The tile bookkeeping behind presenting: which tiles a rectangle touches, how found tiles
// come back as rectangles, and what a new size keeps.
#include "platform/host/x11/present_tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace platform {  // found by argument-dependent lookup, for comparing and printing
bool operator==(const PixelRect& a, const PixelRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
}  // namespace platform

namespace {

using platform::PixelFormat;
using platform::PixelRect;
using platform::host::x11::PresentTiles;

// Found rectangles in reading order: which order they come in is not their point.
std::vector<PixelRect> Sorted(std::vector<PixelRect> v) {
  std::sort(v.begin(), v.end(), [](const PixelRect& a, const PixelRect& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  return v;
}

constexpr std::uint8_t kExposed = PresentTiles::kExposed, kFresh = PresentTiles::kFresh;

// A window of 4 by 3 tiles whose last column and row are cut short (200 by 130 pixels).
TEST(PresentTiles, FoundTilesComeBackAsRowsJoinedWhereTheirRunsMatch) {
  PresentTiles t;
  t.Reset(200, 130, PixelFormat::Rgb32, false);
  t.Mark(PixelRect{70, 10, 71, 11}, kExposed, true);    // touches tile (1, 0) only
  t.Mark(PixelRect{64, 64, 200, 130}, kExposed, true);  // tiles (1..3, 1..2)
  const std::vector<PixelRect> want = {{64, 0, 128, 64}, {64, 64, 200, 130}};
  EXPECT_EQ(Sorted(t.Find(t.Bounds(), kExposed, kExposed)), want);
  // Within a part of the window, only the tiles the part touches.
  EXPECT_EQ(t.Find(PixelRect{0, 100, 65, 101}, kExposed, kExposed),
            (std::vector<PixelRect>{{64, 64, 128, 128}}));
  // The rest: tiles not exposed, a column of them joined across rows.
  EXPECT_EQ(Sorted(t.Find(t.Bounds(), kExposed, 0)),
            (std::vector<PixelRect>{{0, 0, 64, 130}, {128, 0, 200, 64}}));
  EXPECT_TRUE(t.Find(PixelRect{300, 0, 400, 10}, kExposed, 0).empty());  // outside
}

TEST(PresentTiles, NewSizeKeepsOnlyExposureOfTilesThatStay) {
  PresentTiles t;
  t.Reset(100, 100, PixelFormat::Indexed8, false);
  t.Mark(t.Bounds(), kExposed | kFresh | PresentTiles::kSourced, true);
  EXPECT_TRUE(t.Matches(100, 100, PixelFormat::Indexed8));
  EXPECT_FALSE(t.Matches(100, 100, PixelFormat::Rgb32));
  t.Reset(200, 100, PixelFormat::Indexed8, false);
  EXPECT_EQ(t.Find(t.Bounds(), kExposed, kExposed), (std::vector<PixelRect>{{0, 0, 128, 100}}));
  EXPECT_TRUE(t.Find(t.Bounds(), kFresh, kFresh).empty());
  EXPECT_TRUE(t.Find(t.Bounds(), PresentTiles::kSourced, PresentTiles::kSourced).empty());
  t.Reset(200, 100, PixelFormat::Indexed8, true);  // a shown window: every tile may be seen
  EXPECT_EQ(t.Find(t.Bounds(), kExposed, kExposed), (std::vector<PixelRect>{{0, 0, 200, 100}}));
}

}  // namespace
