// Logical palettes and their realization into the system palette of the 8-bit screen.
// On the 24-bit screen palettes only name colours: nothing is realized or animated.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/gdi/dc.h"
#include "platform/gdi/nearest_color.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/surface_dc.h"
#include "platform/gdi/system_palette.h"

namespace platform::gdi {
namespace {

constexpr UINT kMaxPaletteEntries = 1024;

bool SameColor(const host::PaletteColor& c, const PALETTEENTRY& e) {
  return c.red == e.peRed && c.green == e.peGreen && c.blue == e.peBlue;
}

// The system palette entry of InUse (or `mine`) slots nearest `e`; slot 0 when none is.
template <typename Usable>
int NearestSlot(const SystemPaletteState& s, const PALETTEENTRY& e, Usable usable) {
  const int best = NearestColorIndex(
      256, e.peRed, e.peGreen, e.peBlue,
      [&s](int i, int* r, int* g, int* b) { SystemRgb(s, i, r, g, b); }, usable);
  return std::max(0, best);
}

bool IsPaletteScreen() { return ScreenFormat() == PixelFormat::Indexed8; }

// The non-static entries, in the order realizations claim them.
bool Claimable(const SystemPaletteState& s, int slot) { return !s.is_static[slot]; }

// Realizes `handle` into the system palette. A foreground palette that needs entries has
// the first claim on every one that is not static: what other palettes (of this program or
// another) hold becomes free for it, keeping its colour, and they realize again in the
// background, into what is left, when they hear of the change. A background realization
// uses only free entries and otherwise the nearest colour. Entries the palette already holds
// with the right colour are kept, so realizing the same palette again changes nothing (and
// takes nothing from the others). Returns the number of system entries whose colour
// changed; the caller publishes the change. `remapped` counts the palette's entries that now
// stand for another system entry than at its previous realization: a window behind whose
// entries were taken shows wrong colours until it matches its pixels again, although it
// changed no colour itself.
UINT Realize(HPALETTE handle, PaletteObject& pal, bool foreground, UINT& remapped) {
  SystemPaletteState& s = SystemPaletteData();
  const std::size_t n = pal.entries.size();
  std::vector<int> mapping(n, -1);
  std::array<bool, 256> mine{};  // slots this realization holds
  std::array<bool, 256> reserved_slot{};
  host::SystemPalette before = s.colors;

  auto exclusive = [&](std::size_t i) {
    return (pal.entries[i].peFlags & (PC_RESERVED | PC_NOCOLLAPSE)) != 0;
  };

  // Explicit entries name a system entry directly.
  for (std::size_t i = 0; i < n; ++i) {
    if (pal.entries[i].peFlags & PC_EXPLICIT) mapping[i] = pal.entries[i].peRed;
  }
  // Keep the slots of the previous realization whose colour still matches.
  if (pal.realized) {
    for (std::size_t i = 0; i < n && i < pal.mapping.size(); ++i) {
      if (mapping[i] >= 0) continue;
      int slot = pal.mapping[i];
      if (s.owner[slot] == handle && !s.is_static[slot] && !reserved_slot[slot] &&
          SameColor(s.colors[slot], pal.entries[i]) && !(exclusive(i) && mine[slot])) {
        mapping[i] = slot;
        mine[slot] = true;
        if (exclusive(i)) reserved_slot[slot] = true;
      }
    }
  }
  // Ordinary entries share an exact colour already there.
  for (std::size_t i = 0; i < n; ++i) {
    if (mapping[i] >= 0 || exclusive(i)) continue;
    for (int slot = 0; slot < 256; ++slot) {
      bool others = (s.owner[slot] != 0 && s.owner[slot] != handle) || s.foreign[slot];
      bool usable =
          s.is_static[slot] || (mine[slot] && !reserved_slot[slot]) || (!foreground && others);
      if (usable && SameColor(s.colors[slot], pal.entries[i])) {
        mapping[i] = slot;
        break;
      }
    }
  }
  // Slots of the old realization that are not kept become free.
  for (int slot = 0; slot < 256; ++slot) {
    if (s.owner[slot] == handle && !mine[slot]) s.owner[slot] = 0;
  }
  // The rest claim free entries; a foreground palette first frees every other palette's.
  bool others_freed = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (mapping[i] >= 0) continue;
    if (!exclusive(i)) {
      // An earlier entry of this realization may have claimed the same colour.
      for (int slot = 0; slot < 256 && mapping[i] < 0; ++slot) {
        if (mine[slot] && !reserved_slot[slot] && SameColor(s.colors[slot], pal.entries[i])) {
          mapping[i] = slot;
        }
      }
      if (mapping[i] >= 0) continue;
    }
    if (foreground && !others_freed) {
      others_freed = true;
      for (int slot = 0; slot < 256; ++slot) {
        if (s.is_static[slot] || mine[slot]) continue;
        s.owner[slot] = 0;
        s.foreign[slot] = 0;
      }
    }
    // A free entry that already shows the colour is taken first: nothing on screen changes.
    const auto& e = pal.entries[i];
    auto pick = [&](bool same_colour) {
      for (int slot = 0; slot < 256; ++slot) {
        if (!Claimable(s, slot) || mine[slot] || InUse(s, slot)) continue;
        if (!same_colour || SameColor(s.colors[slot], e)) return slot;
      }
      return -1;
    };
    int found = pick(true);
    if (found < 0) found = pick(false);
    if (found >= 0) {
      s.colors[found] = host::PaletteColor{e.peRed, e.peGreen, e.peBlue};
      s.owner[found] = handle;
      s.foreign[found] = 0;
      mine[found] = true;
      if (exclusive(i)) reserved_slot[found] = true;
      mapping[i] = found;
      continue;
    }
    // Nothing free: the nearest colour in use.
    mapping[i] =
        NearestSlot(s, pal.entries[i], [&](int slot) { return InUse(s, slot) || mine[slot]; });
  }
  for (int slot = 0; slot < 256; ++slot) {
    if (mine[slot]) s.owner[slot] = handle;
  }
  remapped = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (pal.realized && i < pal.mapping.size() && pal.mapping[i] != mapping[i]) ++remapped;
  pal.mapping.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) pal.mapping[i] = static_cast<std::uint8_t>(mapping[i]);
  pal.realized = true;

  UINT changed = 0;
  for (int slot = 0; slot < 256; ++slot) {
    if (before[slot].red != s.colors[slot].red || before[slot].green != s.colors[slot].green ||
        before[slot].blue != s.colors[slot].blue) {
      ++changed;
    }
  }
  if (changed) s.previous = before;
  return changed;
}

void SetStaticUse(UINT use) {
  SharedPaletteChange change;
  SystemPaletteState& s = SystemPaletteData();
  const auto& statics = StaticColors();
  host::SystemPalette before = s.colors;
  s.use = use;
  s.static_count = use == SYSPAL_NOSTATIC ? 2 : 20;
  for (int i = 0; i < 20; ++i) {
    int slot = i < 10 ? i : 236 + i;
    bool keep = use == SYSPAL_STATIC || slot == 0 || slot == 255;
    if (keep && !s.is_static[slot]) {
      // The entry returns to its static colour; the palette that held it must realize again.
      if (HPALETTE owner = s.owner[slot]) {
        if (auto* p = LookupObject<PaletteObject>(owner)) p->realized = false;
      }
      s.owner[slot] = 0;
      s.foreign[slot] = 0;
      s.colors[slot] = host::PaletteColor{statics[i].peRed, statics[i].peGreen, statics[i].peBlue};
    }
    s.is_static[slot] = keep;
  }
  if (std::memcmp(&before, &s.colors, sizeof before) != 0) {
    s.previous = before;
    PublishSystemPalette(0, false);
  }
}

}  // namespace
}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300) return 0;
  if (palette->palNumEntries == 0 || palette->palNumEntries > kMaxPaletteEntries) return 0;
  auto p = std::make_unique<PaletteObject>();
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return core::AddHandle(core::HandleKind::Palette, std::move(p));
}

HPALETTE SelectPalette(HDC handle, HPALETTE palette, BOOL force_background) {
  DeviceContext* dc = LookupDC(handle);
  PaletteObject* p = LookupObject<PaletteObject>(palette);
  if (!dc || !p) return 0;
  HPALETTE previous = dc->attr.palette;
  if (previous != palette) {
    p->select_count++;
    if (auto* old = LookupObject<PaletteObject>(previous)) {
      if (old->select_count > 0) old->select_count--;
    }
    dc->attr.palette = palette;
  }
  dc->attr.palette_background = force_background != FALSE;
  return previous;
}

UINT RealizePalette(HDC handle) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return 0;
  PaletteObject* p = LookupObject<PaletteObject>(dc->attr.palette);
  if (!p || p->stock || !IsPaletteScreen()) return 0;
  bool foreground = !dc->attr.palette_background && IsForegroundDC(handle);
  UINT changed = 0, remapped = 0;
  {
    SharedPaletteChange change;  // entries other programs took since we last looked come in
    changed = Realize(dc->attr.palette, *p, foreground, remapped);
  }
  if (changed) {
    const HPALETTE realized = dc->attr.palette;
    AnnouncePaletteChange(handle);
    PublishSystemPalette(realized, true);
  }
  // What the caller repaints for: colours it changed, or its own entries matched anew.
  return std::max(changed, remapped);
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
  PaletteObject* p = LookupObject<PaletteObject>(palette);
  if (!p) return 0;
  UINT size = static_cast<UINT>(p->entries.size());
  if (!entries) return size;
  if (start >= size) return 0;
  UINT n = std::min(count, size - start);
  std::copy_n(p->entries.begin() + start, n, entries);
  return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  PaletteObject* p = LookupObject<PaletteObject>(palette);
  if (!p || p->stock || !entries) return 0;
  UINT size = static_cast<UINT>(p->entries.size());
  if (start >= size) return 0;
  UINT n = std::min(count, size - start);
  std::copy_n(entries, n, p->entries.begin() + start);
  return n;
}

BOOL ResizePalette(HPALETTE palette, UINT count) {
  PaletteObject* p = LookupObject<PaletteObject>(palette);
  if (!p || p->stock || count == 0 || count > kMaxPaletteEntries) return FALSE;
  p->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
  if (p->mapping.size() > count) p->mapping.resize(count);
  if (p->mapping.size() < count) p->realized = false;
  return TRUE;
}

void AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  PaletteObject* p = LookupObject<PaletteObject>(palette);
  if (!p || p->stock || !entries) return;
  UINT size = static_cast<UINT>(p->entries.size());
  if (start >= size) return;
  UINT n = std::min(count, size - start);
  SystemPaletteState& s = SystemPaletteData();
  bool changed = false;
  SharedPaletteChange change(false);  // an animation: no other window is told
  for (UINT k = 0; k < n; ++k) {
    UINT i = start + k;
    PALETTEENTRY& e = p->entries[i];
    if (!(e.peFlags & PC_RESERVED)) continue;  // only reserved entries animate
    e.peRed = entries[k].peRed;
    e.peGreen = entries[k].peGreen;
    e.peBlue = entries[k].peBlue;
    if (p->realized && i < p->mapping.size() && IsPaletteScreen()) {
      int slot = p->mapping[i];
      if (s.owner[slot] == palette && !s.is_static[slot]) {
        s.colors[slot] = host::PaletteColor{e.peRed, e.peGreen, e.peBlue};
        changed = true;
      }
    }
  }
  // What shows those entries changes colour at once; no other window is told.
  if (changed) PublishSystemPalette(palette, false);
}

int UpdateColors(HDC handle) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return FALSE;
  Surface* surface = SurfaceOf(*dc);
  if (!surface || surface->Format() != PixelFormat::Indexed8) return TRUE;
  const SystemPaletteState& s = SystemPaletteData();
  // Each index kept its old colour's place; re-match it against the palette now in use.
  std::array<std::uint8_t, 256> lut{};
  for (int v = 0; v < 256; ++v) {
    const auto& c = s.previous[v];
    PALETTEENTRY want{c.red, c.green, c.blue, 0};
    if (SameColor(s.colors[v], want)) {
      lut[v] = static_cast<std::uint8_t>(v);
      continue;
    }
    lut[v] =
        static_cast<std::uint8_t>(NearestSlot(s, want, [&s](int slot) { return InUse(s, slot); }));
  }
  const Region& visible = VisibleRegion(*dc);
  for (const PixelRect& r : visible.Rects()) {
    for (int y = r.top; y < r.bottom; ++y) {
      std::uint8_t* row = surface->Row(y);
      for (int x = r.left; x < r.right; ++x) row[x] = lut[row[x]];
    }
  }
  surface->Touch(visible.Bounds());
  return TRUE;
}

UINT SetSystemPaletteUse(HDC handle, UINT use) {
  if (!LookupDC(handle) || !IsPaletteScreen()) return SYSPAL_ERROR;
  if (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC) return SYSPAL_ERROR;
  UINT previous = SystemPaletteData().use;
  if (use != previous) SetStaticUse(use);
  return previous;
}

UINT GetSystemPaletteUse(HDC handle) {
  if (!LookupDC(handle) || !IsPaletteScreen()) return SYSPAL_ERROR;
  return SystemPaletteData().use;
}

UINT GetSystemPaletteEntries(HDC handle, UINT start, UINT count, LPPALETTEENTRY entries) {
  if (!LookupDC(handle) || !IsPaletteScreen()) return 0;
  if (!entries) return 256;
  if (start >= 256) return 0;
  UINT n = std::min(count, 256 - start);
  const auto& c = SystemPaletteData().colors;
  for (UINT i = 0; i < n; ++i)
    entries[i] = PALETTEENTRY{c[start + i].red, c[start + i].green, c[start + i].blue, 0};
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  PaletteObject* p = LookupObject<PaletteObject>(palette);
  if (!p || p->entries.empty()) return CLR_INVALID;
  const auto& entries = p->entries;
  const int best = NearestColorIndex(
      static_cast<int>(entries.size()), GetRValue(color), GetGValue(color), GetBValue(color),
      [&entries](int i, int* r, int* g, int* b) {
        *r = entries[i].peRed, *g = entries[i].peGreen, *b = entries[i].peBlue;
      },
      [](int) { return true; });
  return static_cast<UINT>(std::max(0, best));
}

COLORREF GetNearestColor(HDC handle, COLORREF color) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return CLR_INVALID;
  PixelFormat f = ScreenFormat();
  if (const Surface* s = SurfaceShapeOf(*dc)) f = s->Format();
  return PixelToColor(ColorToPixel(*dc, color, f), f);
}
