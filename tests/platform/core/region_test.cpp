// Regions: each operation gives the one banded, normalised list of rectangles for the area,
// whatever order the pieces came in, and the queries see exactly that area.
#include "platform/core/region.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::PixelRect;
using platform::Region;

// Rectangles include their left and top edges but not the right and bottom ones, so {0, 0, 4, 4}
// and {4, 0, 8, 4} touch without sharing a pixel.
struct Step {
  char op;  // '+' unite, '&' intersect, '-' subtract
  PixelRect r;
};

// Applies the steps in order to an empty region, so a list has to begin with '+' to have anything
// to cut. An op other than the three is passed over silently.
Region Build(const std::vector<Step>& steps) {
  Region g;
  for (const Step& s : steps) {
    if (s.op == '+') g.Unite(s.r);
    if (s.op == '&') g.IntersectWith(s.r);
    if (s.op == '-') g.Subtract(s.r);
  }
  return g;
}

// Comparing this text checks the order of the rectangles as well as their values, and a failure
// prints both lists.
std::string Show(const std::vector<PixelRect>& rects) {
  std::string out;
  for (const PixelRect& r : rects)
    out += "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
  return out;
}

TEST(Region, OperationsGiveTheNormalisedBands) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // The exact list: bands from top to bottom, pieces from left to right within a band, and
    // neighbours joined where possible. In the last case the holes cover rows 1 to 5 and 3 to 8,
    // so the edges at 1, 3, 5 and 8 make five bands of 1, 2, 3, 2 and 1 pieces, nine in all.
    std::vector<PixelRect> want;
  };
  const Case cases[] = {
      {"empty rectangles add nothing", {{'+', {5, 5, 5, 9}}, {'+', {1, 1, 0, 3}}}, {}},
      {"a hole in the middle leaves four pieces in three bands",
       {{'+', {0, 0, 10, 10}}, {'-', {3, 4, 6, 7}}},
       {{0, 0, 10, 4}, {0, 4, 3, 7}, {6, 4, 10, 7}, {0, 7, 10, 10}}},
      {"a hole on the top edge leaves no band above it",
       {{'+', {0, 0, 10, 10}}, {'-', {3, 0, 6, 2}}},
       {{0, 0, 3, 2}, {6, 0, 10, 2}, {0, 2, 10, 10}}},
      {"a hole across the whole width splits the rows",
       {{'+', {0, 0, 10, 10}}, {'-', {-5, 4, 20, 6}}},
       {{0, 0, 10, 4}, {0, 6, 10, 10}}},
      {"subtracting everything empties", {{'+', {0, 0, 4, 4}}, {'-', {-1, -1, 5, 5}}}, {}},
      {"subtracting outside changes nothing",
       {{'+', {0, 0, 4, 4}}, {'-', {4, 0, 8, 4}}},
       {{0, 0, 4, 4}}},
      {"side by side rectangles join into one",
       {{'+', {0, 0, 4, 4}}, {'+', {4, 0, 8, 4}}},
       {{0, 0, 8, 4}}},
      {"stacked rectangles of the same columns join into one",
       {{'+', {0, 4, 4, 8}}, {'+', {0, 0, 4, 4}}},
       {{0, 0, 4, 8}}},
      {"filling the hole back restores one rectangle",
       {{'+', {0, 0, 10, 10}}, {'-', {3, 4, 6, 7}}, {'+', {3, 4, 6, 7}}},
       {{0, 0, 10, 10}}},
      {"overlapping rectangles make bands where their rows differ",
       {{'+', {0, 0, 4, 4}}, {'+', {2, 2, 6, 6}}},
       {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}},
      {"apart on one row: two rectangles in one band",
       {{'+', {6, 0, 8, 2}}, {'+', {0, 0, 2, 2}}},
       {{0, 0, 2, 2}, {6, 0, 8, 2}}},
      {"intersecting keeps the common part of each piece",
       {{'+', {0, 0, 10, 10}}, {'-', {3, 0, 6, 10}}, {'&', {1, 2, 8, 5}}},
       {{1, 2, 3, 5}, {6, 2, 8, 5}}},
      {"intersecting with an empty rectangle empties",
       {{'+', {0, 0, 10, 10}}, {'&', {3, 3, 3, 9}}},
       {}},
      {"two holes in different rows, one touching the other's rows",
       {{'+', {0, 0, 10, 10}}, {'-', {1, 1, 3, 5}}, {'-', {6, 3, 8, 8}}},
       {{0, 0, 10, 1},
        {0, 1, 1, 3},
        {3, 1, 10, 3},
        {0, 3, 1, 5},
        {3, 3, 6, 5},
        {8, 3, 10, 5},
        {0, 5, 6, 8},
        {8, 5, 10, 8},
        {0, 8, 10, 10}}},
  };
  for (const Case& c : cases) {
    const Region g = Build(c.steps);
    EXPECT_EQ(Show(g.Rects()), Show(c.want)) << c.name;
    // Builds the region a second time so that two separate objects are compared.
    EXPECT_TRUE(g == Build(c.steps)) << c.name;
  }
}

// The same area reached in different orders is the same list, so it compares equal.
TEST(Region, EqualAreasCompareEqualWhateverTheirHistory) {
  const Region a = Build({{'+', {0, 0, 10, 10}}, {'-', {3, 4, 6, 7}}});
  // The same ring put together from four pieces. The one at {6, 4, 10, 10} runs past the hole's
  // lower edge, so it must be split at row 7, where its lower part joins {0, 7, 6, 10} into a
  // full-width band.
  const Region b = Build(
      {{'+', {0, 0, 10, 4}}, {'+', {6, 4, 10, 10}}, {'+', {0, 7, 6, 10}}, {'+', {0, 4, 3, 7}}});
  EXPECT_TRUE(a == b) << Show(a.Rects()) << " vs " << Show(b.Rects());
  EXPECT_FALSE(a == Build({{'+', {0, 0, 10, 10}}}));
}

TEST(Region, QueriesSeeTheHoles) {
  const Region g = Build({{'+', {0, 0, 10, 10}}, {'-', {3, 4, 6, 7}}, {'-', {8, 0, 10, 2}}});
  struct Point {
    int x, y;
    bool in;
  };
  // The points sit on both sides of the edges: (5, 6) is the last pixel of the middle hole and (6,
  // 6) the first one past it, while (9, 2) lies just under the corner hole.
  const Point points[] = {{0, 0, true},  {9, 9, true},  {10, 5, false}, {5, -1, false},
                          {3, 4, false}, {5, 6, false}, {6, 6, true},   {2, 5, true},
                          {8, 1, false}, {7, 1, true},  {9, 2, true},   {-1, 5, false}};
  for (const Point& p : points) EXPECT_EQ(g.Contains(p.x, p.y), p.in) << p.x << "," << p.y;

  // The rectangle equals the hole, so nothing overlaps although it lies within the bounds.
  // Starting one column further left, at 2, is enough to meet the area.
  EXPECT_FALSE(g.Overlaps(PixelRect{3, 4, 6, 7}));
  EXPECT_TRUE(g.Overlaps(PixelRect{2, 4, 6, 7}));
  EXPECT_FALSE(g.Overlaps(PixelRect{10, 0, 20, 10}));
  const PixelRect b = g.Bounds();
  // The missing corner doesn't shrink the bounds, since other rows still reach column 10 and other
  // columns still reach row 0.
  EXPECT_EQ(Show({b}), Show({{0, 0, 10, 10}}));
  EXPECT_TRUE(Region().Bounds().Empty());
  EXPECT_FALSE(g.Simple());
  EXPECT_TRUE(Region(PixelRect{1, 1, 2, 2}).Simple());
}

// The part of a region inside a rectangle is normalised again: bands that the cut leaves
// with the same columns join.
TEST(Region, WithinCutsAndRejoinsBands) {
  const Region g = Build({{'+', {0, 0, 10, 10}}, {'-', {4, 3, 8, 6}}});
  struct Case {
    PixelRect r;
    std::vector<PixelRect> want;
  };
  // In the first case the cut at column 3 removes what made the middle band differ, so three bands
  // become one. In the second the middle band keeps columns 2 to 4, as the hole starts at 4.
  const Case cases[] = {
      {{0, 0, 3, 10}, {{0, 0, 3, 10}}},
      {{2, 2, 6, 8}, {{2, 2, 6, 3}, {2, 3, 4, 6}, {2, 6, 6, 8}}},
      {{4, 3, 8, 6}, {}},
      {{-5, -5, 20, 20}, g.Rects()},
  };
  for (const Case& c : cases) {
    const Region part = g.Within(c.r);
    EXPECT_EQ(Show(part.Rects()), Show(c.want)) << Show({c.r});
  }
}

// The pieces of a rectangle inside the area cover exactly the pixels of both, once each.
TEST(Region, PiecesOfARectangleCoverItsVisiblePixelsOnce) {
  const Region g = Build({{'+', {0, 0, 12, 12}}, {'-', {2, 2, 5, 9}}, {'-', {7, 4, 10, 11}}});
  // Cuts through both holes. In row 5, for example, the pieces must cover columns 1, 5, 6 and 10
  // and nothing else.
  const PixelRect r{1, 3, 11, 10};
  // One counter for each pixel of the region's 12 by 12 bounds.
  int count[12][12] = {};
  g.ForEachIn(r, [&](const PixelRect& p) {
    EXPECT_FALSE(p.Empty());
    for (int y = p.top; y < p.bottom; ++y)
      for (int x = p.left; x < p.right; ++x) ++count[y][x];
  });
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      // A count of 2 means overlapping pieces, a 0 where 1 is wanted means a gap, and anything
      // outside the rectangle or in a hole means a piece was not clipped.
      EXPECT_EQ(count[y][x], inside && g.Contains(x, y) ? 1 : 0) << x << "," << y;
    }
}

}  // namespace
