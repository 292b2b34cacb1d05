#include "platform/gdi/dib/color_lookup.h"

#include <algorithm>
#include <limits>

#include "platform/gdi/nearest_color.h"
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
  // A system entry that may be nearest to colours of a cell, with its least distance to
  // the cell; a cell's candidates are sorted by that distance.
  struct Candidate {
    std::int32_t dmin;
    std::uint8_t red, green, blue, entry;
  };
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFF;

  std::vector<std::uint8_t> eligible;
  std::vector<host::PaletteColor> colors;  // of the eligible entries
  std::vector<std::uint32_t> cells;        // first candidate << 8 | (count - 1), or kUnknown
  std::vector<Candidate> candidates;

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
    cells.assign(32768, kUnknown);
    candidates.clear();
  }
  std::uint32_t Find(int r, int g, int b);
};

RgbToPixel::RgbToPixel(const DeviceContext& dc, PixelFormat target, bool own_index,
                       std::size_t pixels)
    : target_(target) {
  if (target_ != PixelFormat::Indexed8) return;
  // From 4096 slots up to 262144 (2 MB) for pictures of two million pixels and more.
  int bits = 12;
  while (bits < 18 && (std::size_t{1} << (bits + 3)) < pixels) ++bits;
  cache_.resize(std::size_t{1} << bits);
  cache_shift_ = 32 - bits;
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
  if (own_index) {  // starts with what the shared one knows
    own_ = std::make_unique<CellIndex>(shared);
    cells_ = own_.get();
  }
}

RgbToPixel::RgbToPixel(RgbToPixel&&) noexcept = default;
RgbToPixel::~RgbToPixel() = default;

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

// The candidates of the cell holding (r, g, b): every entry whose least distance to the
// cell is no more than the least of the entries' greatest distances.
std::uint32_t RgbToPixel::CellIndex::Find(int r, int g, int b) {
  const std::size_t cell = static_cast<std::size_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
  if (cells[cell] != kUnknown) return cells[cell];
  const int lr = r & ~7, lg = g & ~7, lb = b & ~7;
  std::vector<Candidate> found;
  int bound = std::numeric_limits<int>::max();
  for (std::size_t k = 0; k < eligible.size(); ++k) {
    const auto& c = colors[k];
    int r0, r1, g0, g1, b0, b1;
    ChannelRange(c.red, lr, r0, r1);
    ChannelRange(c.green, lg, g0, g1);
    ChannelRange(c.blue, lb, b0, b1);
    found.push_back(Candidate{r0 + g0 + b0, c.red, c.green, c.blue, eligible[k]});
    bound = std::min(bound, r1 + g1 + b1);
  }
  std::erase_if(found, [bound](const Candidate& c) { return c.dmin > bound; });
  std::stable_sort(found.begin(), found.end(),
                   [](const Candidate& a, const Candidate& b2) { return a.dmin < b2.dmin; });
  const std::uint32_t packed = static_cast<std::uint32_t>(candidates.size()) << 8 |
                               static_cast<std::uint32_t>(found.size() - 1);
  candidates.insert(candidates.end(), found.begin(), found.end());
  cells[cell] = packed;
  return packed;
}

// Exactly the GDI's nearest system entry (first of equally near ones), found among the
// few entries that can win anywhere in the colour's cell.
std::uint32_t RgbToPixel::Match(std::uint32_t rgb) {
  CellIndex& ci = *cells_;
  const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  const std::uint32_t packed = ci.Find(r, g, b);
  const CellIndex::Candidate* c = ci.candidates.data() + (packed >> 8);
  const CellIndex::Candidate* end = c + (packed & 0xFF) + 1;
  int best = c->entry, best_d = std::numeric_limits<int>::max();
  for (; c != end && c->dmin <= best_d; ++c) {  // later candidates cannot be nearer
    const int d = Square(r - c->red) + Square(g - c->green) + Square(b - c->blue);
    // Of equally near entries the GDI takes the lowest.
    if (d < best_d || (d == best_d && c->entry < best)) {
      best_d = d;
      best = c->entry;
    }
  }
  return static_cast<std::uint32_t>(best);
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
      keys_.assign(kSlots, 0xFFFFFFFFu);
      values_.assign(kSlots, 0);
      break;
  }
}

std::uint8_t NearestIndex::Nearest(std::uint32_t rgb) const {
  const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  const int best = NearestColorIndex(
      static_cast<int>(table_.size()), r, g, b,
      [this](int i, int* cr, int* cg, int* cb) {
        const COLORREF c = table_[static_cast<std::size_t>(i)];
        *cr = GetRValue(c), *cg = GetGValue(c), *cb = GetBValue(c);
      },
      [](int) { return true; });
  return static_cast<std::uint8_t>(std::max(0, best));
}

}  // namespace platform::gdi::dib
