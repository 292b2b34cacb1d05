// The nearest colour of a set: the one search that palettes, the system palette and the
// DIB transfers' colour matching all make. It knows nothing of palettes or contexts, so
// everything that matches colours can sit above it.
#pragma once

#include <limits>

namespace platform::gdi {

// How far apart two colours are: the squared distance between them in RGB.
inline int ColorDistance(int r1, int g1, int b1, int r2, int g2, int b2) {
  const int dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
  return dr * dr + dg * dg + db * db;
}

// The index in [0, count) of the candidate nearest (r, g, b), the first of equals; -1 when
// none may be chosen. `rgb_of(i, &r, &g, &b)` gives candidate i's colour, and
// `usable(i)` whether it may be chosen.
template <typename RgbOf, typename Usable>
int NearestColorIndex(int count, int r, int g, int b, RgbOf rgb_of, Usable usable) {
  int best = -1, best_d = std::numeric_limits<int>::max();
  for (int i = 0; i < count; ++i) {
    if (!usable(i)) continue;
    int cr = 0, cg = 0, cb = 0;
    rgb_of(i, &cr, &cg, &cb);
    const int d = ColorDistance(r, g, b, cr, cg, cb);
    if (d < best_d) {
      best_d = d;
      best = i;
      if (d == 0) break;  // nothing comes nearer
    }
  }
  return best;
}

}  // namespace platform::gdi
