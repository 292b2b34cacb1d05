#include "platform/core/region.h"

namespace platform {
namespace {

struct Span {
  int x0, x1;
};

// The bands of a rectangle list, one at a time, for the rows starting at `y`.
class BandReader {
 public:
  explicit BandReader(const std::vector<PixelRect>& rects) : rects_(rects) {}
  // The columns of the band covering row y (none when no band does); rows are asked for
  // in increasing order.
  void SpansAt(int y, std::vector<Span>& out) {
    out.clear();
    while (next_ < rects_.size() && rects_[next_].bottom <= y) ++next_;
    for (std::size_t i = next_; i < rects_.size() && rects_[i].top <= y; ++i)
      out.push_back(Span{rects_[i].left, rects_[i].right});
  }

 private:
  const std::vector<PixelRect>& rects_;
  std::size_t next_ = 0;
};

// The columns where the operation holds, from two sorted lists of disjoint spans.
template <class Keep>
void CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Keep keep,
                  std::vector<Span>& out) {
  out.clear();
  std::vector<int> edges;
  edges.reserve(2 * (a.size() + b.size()));
  for (const Span& s : a) edges.insert(edges.end(), {s.x0, s.x1});
  for (const Span& s : b) edges.insert(edges.end(), {s.x0, s.x1});
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::size_t ia = 0, ib = 0;
  for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
    const int x0 = edges[e], x1 = edges[e + 1];
    while (ia < a.size() && a[ia].x1 <= x0) ++ia;
    while (ib < b.size() && b[ib].x1 <= x0) ++ib;
    const bool in_a = ia < a.size() && a[ia].x0 <= x0;
    const bool in_b = ib < b.size() && b[ib].x0 <= x0;
    if (!keep(in_a, in_b)) continue;
    if (!out.empty() && out.back().x1 == x0) {
      out.back().x1 = x1;
    } else {
      out.push_back(Span{x0, x1});
    }
  }
}

}  // namespace

PixelRect Region::Bounds() const {
  if (rects_.empty()) return PixelRect{};
  PixelRect b{rects_.front().left, rects_.front().top, rects_.front().right, rects_.back().bottom};
  for (const PixelRect& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
  }
  return b;
}

bool Region::Contains(int x, int y) const {
  bool found = false;
  ForEachIn(PixelRect{x, y, x + 1, y + 1}, [&](const PixelRect&) { found = true; });
  return found;
}

bool Region::Overlaps(const PixelRect& r) const {
  bool found = false;
  ForEachIn(r, [&](const PixelRect&) { found = true; });
  return found;
}

Region Region::Within(const PixelRect& r) const {
  Region part;
  ForEachIn(r, [&](const PixelRect& piece) { part.rects_.push_back(piece); });
  // Pieces cut from bands stay banded, but bands that now have the same columns join.
  if (part.rects_.size() > 1) {
    std::vector<PixelRect> pieces = std::move(part.rects_);
    part.rects_.clear();
    for (const PixelRect& piece : pieces) part.Unite(piece);
  }
  return part;
}

void Region::Unite(const PixelRect& r) {
  if (r.Empty()) return;
  if (rects_.empty()) {
    rects_.push_back(r);
    return;
  }
  Combine(r, Op::Union);
}

void Region::IntersectWith(const PixelRect& r) {
  if (rects_.empty()) return;
  if (r.Empty()) {
    rects_.clear();
    return;
  }
  Combine(r, Op::Intersect);
}

void Region::Subtract(const PixelRect& r) {
  if (rects_.empty() || r.Empty()) return;
  const PixelRect b = Bounds();
  if (Intersect(b, r).Empty()) return;
  Combine(r, Op::Subtract);
}

// Walks the rows band by band: between any two neighbouring tops or bottoms of either
// operand each operand's columns stay the same, so each such slab is one band of the
// result. A slab with the same columns as the band just above it extends that band.
void Region::Combine(const PixelRect& r, Op op) {
  const std::vector<PixelRect> other{r};
  std::vector<int> ys;
  ys.reserve(2 * rects_.size() + 2);
  for (const PixelRect& q : rects_) ys.insert(ys.end(), {q.top, q.bottom});
  ys.insert(ys.end(), {r.top, r.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  std::vector<PixelRect> out;
  out.reserve(rects_.size() + 4);
  BandReader ra(rects_), rb(other);
  std::vector<Span> sa, sb, band;
  std::size_t last_band = 0;  // where the last band written starts in `out`
  auto keep = [op](bool a, bool b) {
    switch (op) {
      case Op::Union:
        return a || b;
      case Op::Intersect:
        return a && b;
      case Op::Subtract:
        return a && !b;
    }
    return false;
  };
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
    const int y0 = ys[i], y1 = ys[i + 1];
    ra.SpansAt(y0, sa);
    rb.SpansAt(y0, sb);
    CombineSpans(sa, sb, keep, band);
    if (band.empty()) continue;
    // The same columns right below the last band: that band grows.
    bool same = !out.empty() && out.back().bottom == y0 && out.size() - last_band == band.size();
    for (std::size_t k = 0; same && k < band.size(); ++k)
      same = out[last_band + k].left == band[k].x0 && out[last_band + k].right == band[k].x1;
    if (same) {
      for (std::size_t k = last_band; k < out.size(); ++k) out[k].bottom = y1;
      continue;
    }
    last_band = out.size();
    for (const Span& s : band) out.push_back(PixelRect{s.x0, y0, s.x1, y1});
  }
  rects_ = std::move(out);
}

bool operator==(const Region& a, const Region& b) {
  if (a.rects_.size() != b.rects_.size()) return false;
  for (std::size_t i = 0; i < a.rects_.size(); ++i) {
    const PixelRect &p = a.rects_[i], &q = b.rects_[i];
    if (p.left != q.left || p.top != q.top || p.right != q.right || p.bottom != q.bottom)
      return false;
  }
  return true;
}

}  // namespace platform
