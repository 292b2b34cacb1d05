// An area of pixels as a list of rectangles: what a device context may draw on once the
// windows above and inside it are taken away.
//
// The rectangles are kept in one form only, so that two equal areas have equal lists:
//   - they are sorted by top, then by left, and none overlap;
//   - rectangles sharing rows form a band: the same top and bottom, left to right, with a
//     gap between neighbours (touching ones are one rectangle);
//   - two bands that touch vertically differ in their columns (else they are one band).
#pragma once

#include <algorithm>
#include <vector>

#include "platform/core/surface.h"

namespace platform {

class Region {
 public:
  Region() = default;
  explicit Region(const PixelRect& r) {
    if (!r.Empty()) rects_.push_back(r);
  }

  bool Empty() const { return rects_.empty(); }
  // One rectangle, or none.
  bool Simple() const { return rects_.size() <= 1; }
  const std::vector<PixelRect>& Rects() const { return rects_; }
  // The smallest rectangle holding the whole area (empty for an empty region).
  PixelRect Bounds() const;
  bool Contains(int x, int y) const;
  // Whether any pixel of `r` is in the area.
  bool Overlaps(const PixelRect& r) const;

  // The part of the area inside `r`: a drawing call that works within `r` walks fewer
  // rectangles, often one.
  Region Within(const PixelRect& r) const;

  void Unite(const PixelRect& r);
  void IntersectWith(const PixelRect& r);
  void Subtract(const PixelRect& r);

  // Calls f(piece) for every non-empty part of `r` inside the area, top to bottom and left
  // to right within a band; the pieces do not overlap.
  template <class F>
  void ForEachIn(const PixelRect& r, F f) const {
    if (r.Empty()) return;
    if (rects_.size() == 1) {
      const PixelRect c = Intersect(r, rects_[0]);
      if (!c.Empty()) f(c);
      return;
    }
    // Bands are sorted by top and do not overlap, so their bottoms are sorted too.
    auto it = std::upper_bound(rects_.begin(), rects_.end(), r.top,
                               [](int y, const PixelRect& b) { return y < b.bottom; });
    for (; it != rects_.end() && it->top < r.bottom; ++it) {
      if (it->left >= r.right) {
        // The rest of this band lies to the right; no later band reaches r when this one
        // goes down to its bottom.
        if (it->bottom >= r.bottom) break;
        continue;
      }
      const PixelRect c = Intersect(r, *it);
      if (!c.Empty()) f(c);
    }
  }

  friend bool operator==(const Region& a, const Region& b);

 private:
  enum class Op { Union, Intersect, Subtract };
  void Combine(const PixelRect& r, Op op);

  std::vector<PixelRect> rects_;
};

}  // namespace platform
