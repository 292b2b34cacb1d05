#include "platform/gdi/dib/color_lookup.h"

#include <algorithm>
#include <limits>

#include "platform/gdi/system_palette.h"

namespace platform::gdi::dib {

std::array<std::uint32_t, 256> IndexPixels(const DeviceContext& dc, const DibFormat& format,
                                           const ColorTable& table, ColorUse use,
                                           PixelFormat target) {
  std::array<std::uint32_t, 256> pixels{};
  const int entries = format.bit_count <= 8 ? FullTableEntries(format.bit_count) : 0;
  for (int i = 0; i < entries; ++i) {
    // Indices past the table take entry 0's place holder: black, or palette entry 0.
    std::uint32_t v = i < format.table_entries ? table[i] : 0;
    COLORREF color = use == ColorUse::PaletteIndices ? PALETTEINDEX(static_cast<WORD>(v))
                                                     : static_cast<COLORREF>(v);
    pixels[i] = ColorToPixel(dc, color, target);
  }
  return pixels;
}

// The 8-bit screen: the system entries a colour may match (the static colours and those
// of the context's realized palette), and for each 8 by 8 by 8 cell of colour space, found
// when first needed, the entries that can be nearest to some colour in it. Kept between
// transfers while the entries and their colours stay the same, since every repaint of a
// picture asks for the same cells again.
struct RgbToPixel::CellIndex {
  std::vector<std::uint8_t> eligible;
  std::vector<host::PaletteColor> colors;  // of the eligible entries
  std::vector<std::int32_t> cell_start;    // -1: not yet found
  std::vector<std::uint8_t> cell_count;    // candidates - 1
  std::vector<std::uint8_t> candidates;
  std::vector<int> cand_dmin;              // each candidate's least distance to the cell

  bool Same(const std::vector<std::uint8_t>& e, const host::SystemPalette& sys) const {
    if (e != eligible) return false;
    for (std::size_t k = 0; k < e.size(); ++k) {
      const auto& a = colors[k];
      const auto& b = sys[e[k]];
      if (a.red != b.red || a.green != b.green || a.blue != b.blue) return false;
    }
    return true;
  }
  void Reset(std::vector<std::uint8_t> e, const host::SystemPalette& sys) {
    eligible = std::move(e);
    colors.clear();
    for (std::uint8_t i : eligible) colors.push_back(sys[i]);
    cell_start.assign(32768, -1);
    cell_count.assign(32768, 0);
    candidates.clear();
    cand_dmin.clear();
  }
};

RgbToPixel::RgbToPixel(const DeviceContext& dc, PixelFormat target) : target_(target) {
  if (target_ != PixelFormat::Indexed8) return;
  cache_.resize(4096);
  // The entries the GDI's nearest-colour matching considers for a plain RGB colour.
  const SystemPaletteState& sys = SystemPaletteData();
  const HPALETTE palette = dc.attr.palette;
  const PaletteObject* p = palette ? LookupObject<PaletteObject>(palette) : nullptr;
  const bool with_palette = p && p->realized && !p->stock;
  std::vector<std::uint8_t> eligible;
  for (int i = 0; i < 256; ++i) {
    if (sys.is_static[i] || (with_palette && sys.owner[i] == palette)) {
      eligible.push_back(static_cast<std::uint8_t>(i));
    }
  }
  if (eligible.empty()) eligible.push_back(0);
  static CellIndex shared;
  if (!shared.Same(eligible, sys.colors)) shared.Reset(std::move(eligible), sys.colors);
  cells_ = &shared;
}

namespace {

int Square(int v) { return v * v; }

// The smallest and largest squared distance along one channel from value c to the
// values lo .. lo + 7 of a cell.
void ChannelRange(int c, int lo, int& dmin, int& dmax) {
  const int hi = lo + 7;
  dmin = c < lo ? Square(lo - c) : c > hi ? Square(c - hi) : 0;
  dmax = std::max(Square(c - lo), Square(c - hi));
}

}  // namespace

// Exactly the GDI's nearest system entry (first of equally near ones), found among the
// few entries that can win anywhere in the colour's cell.
std::uint32_t RgbToPixel::Match(std::uint32_t rgb) {
  CellIndex& ci = *cells_;
  const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  const std::size_t cell = static_cast<std::size_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
  if (ci.cell_start[cell] < 0) {
    const int lr = r & ~7, lg = g & ~7, lb = b & ~7;
    std::vector<int> dmins(ci.eligible.size());
    int bound = std::numeric_limits<int>::max();
    for (std::size_t k = 0; k < ci.eligible.size(); ++k) {
      const auto& c = ci.colors[k];
      int r0, r1, g0, g1, b0, b1;
      ChannelRange(c.red, lr, r0, r1);
      ChannelRange(c.green, lg, g0, g1);
      ChannelRange(c.blue, lb, b0, b1);
      dmins[k] = r0 + g0 + b0;
      bound = std::min(bound, r1 + g1 + b1);
    }
    // Candidates nearest to the cell first, so the search below can stop early.
    std::vector<std::pair<int, std::uint8_t>> found;
    for (std::size_t k = 0; k < ci.eligible.size(); ++k) {
      if (dmins[k] <= bound) found.emplace_back(dmins[k], static_cast<std::uint8_t>(k));
    }
    std::sort(found.begin(), found.end());
    ci.cell_start[cell] = static_cast<std::int32_t>(ci.candidates.size());
    for (const auto& f : found) {
      ci.candidates.push_back(f.second);  // position in `eligible`
      ci.cand_dmin.push_back(f.first);
    }
    ci.cell_count[cell] = static_cast<std::uint8_t>(found.size() - 1);
  }
  const std::size_t first = static_cast<std::size_t>(ci.cell_start[cell]);
  const std::uint8_t* cand = ci.candidates.data() + first;
  const int* dmin = ci.cand_dmin.data() + first;
  const int n = ci.cell_count[cell] + 1;
  int best = cand[0], best_d = std::numeric_limits<int>::max();
  for (int k = 0; k < n; ++k) {
    if (dmin[k] > best_d) break;  // no later candidate can be as near
    const auto& c = ci.colors[cand[k]];
    const int d = Square(r - c.red) + Square(g - c.green) + Square(b - c.blue);
    // Of equally near entries the GDI takes the lowest; `eligible` is in entry order.
    if (d < best_d || (d == best_d && cand[k] < best)) {
      best_d = d;
      best = cand[k];
    }
  }
  return ci.eligible[static_cast<std::size_t>(best)];
}

NearestIndex::NearestIndex(const std::vector<COLORREF>& table, PixelFormat source)
    : table_(table), source_(source) {
  if (table_.empty()) table_.push_back(RGB(0, 0, 0));
  switch (source_) {
    case PixelFormat::Mono:
      by_pixel_.fill(Nearest(0));
      by_pixel_[0xFF] = Nearest(0xFFFFFF);
      break;
    case PixelFormat::Indexed8:
      for (int i = 0; i < 256; ++i) {
        COLORREF c = PixelToColor(static_cast<std::uint32_t>(i), PixelFormat::Indexed8);
        by_pixel_[i] = Nearest((static_cast<std::uint32_t>(GetRValue(c)) << 16) |
                               (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c));
      }
      break;
    case PixelFormat::Rgb32:
      keys_.assign(kSlots, 0);
      values_.assign(kSlots, 0);
      break;
  }
}

std::uint8_t NearestIndex::Nearest(std::uint32_t rgb) const {
  const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  int best = 0, best_d = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < table_.size(); ++i) {
    const int dr = r - GetRValue(table_[i]), dg = g - GetGValue(table_[i]),
              db = b - GetBValue(table_[i]);
    const int d = dr * dr + dg * dg + db * db;
    if (d < best_d) {
      best_d = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return static_cast<std::uint8_t>(best);
}

}  // namespace platform::gdi::dib
