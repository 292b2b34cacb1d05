#include "platform/gdi/system_palette.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/gdi/dc.h"
#include "platform/gdi/surface_dc.h"

namespace platform::gdi {
namespace {

std::function<void(HPALETTE)>& ChangedHook() {
  static std::function<void(HPALETTE)> hook;
  return hook;
}
std::function<void(HDC)>& ChangingHook() {
  static std::function<void(HDC)> hook;
  return hook;
}
std::function<bool(HDC)>& ForegroundQuery() {
  static std::function<bool(HDC)> query;
  return query;
}

SystemPaletteState MakeInitialState() {
  SystemPaletteState s;
  const auto& statics = StaticColors();
  for (int i = 0; i < 20; ++i) {
    int slot = i < 10 ? i : 236 + i;
    s.colors[slot] = host::PaletteColor{statics[i].peRed, statics[i].peGreen, statics[i].peBlue};
    s.is_static[slot] = true;
  }
  s.previous = s.colors;
  return s;
}

}  // namespace

const std::array<PALETTEENTRY, 20>& StaticColors() {
  static const std::array<PALETTEENTRY, 20> colors = {{
      {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
      {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
      {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
      {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
      {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
  }};
  return colors;
}

const std::array<COLORREF, 16>& StandardSixteenColors() {
  static const std::array<COLORREF, 16> colors = [] {
    // Static entries 0-6, then the dark grey (12), the light grey (7) and 13-19.
    static constexpr int kFromStatic[16] = {0, 1, 2, 3, 4, 5, 6, 12, 7, 13, 14, 15, 16, 17, 18, 19};
    std::array<COLORREF, 16> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
      const PALETTEENTRY& e = StaticColors()[static_cast<std::size_t>(kFromStatic[i])];
      out[i] = RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return out;
  }();
  return colors;
}

SystemPaletteState& SystemPaletteData() {
  static SystemPaletteState state = MakeInitialState();
  return state;
}

const host::SystemPalette& CurrentSystemPalette() { return SystemPaletteData().colors; }

void SetPaletteChangedHook(std::function<void(HPALETTE)> hook) { ChangedHook() = std::move(hook); }

void SetPaletteChangingHook(std::function<void(HDC)> hook) { ChangingHook() = std::move(hook); }

void AnnouncePaletteChange(HDC dc) {
  if (ChangingHook()) {
    auto hook = ChangingHook();
    hook(dc);
  }
}

void SetForegroundQuery(std::function<bool(HDC)> query) { ForegroundQuery() = std::move(query); }

bool IsForegroundDC(HDC dc) {
  const auto& query = ForegroundQuery();
  return !query || query(dc);
}

void PublishSystemPalette(HPALETTE realized, bool notify) {
  if (host::HasHost()) host::CurrentHost().SetSystemPalette(SystemPaletteData().colors);
  if (notify && ChangedHook()) {
    auto hook = ChangedHook();  // the hook may replace itself while it runs
    hook(realized);
  }
}

namespace {

// The shared palette as this program last read or wrote it, to write back only what changed.
host::SharedPalette& LastShared() {
  static host::SharedPalette last;
  return last;
}

bool Sync(const host::SharedPalette& shared, std::uint32_t me) {
  SystemPaletteState& s = SystemPaletteData();
  host::SystemPalette before = s.colors;
  bool changed = false;
  for (int i = 0; i < 256; ++i) {
    if (s.is_static[i]) continue;
    const std::uint32_t holder = shared.holders[i];
    if (holder == me) continue;  // ours: our own view of it is the current one
    const auto& a = s.colors[i];
    const auto& b = shared.colors[i];
    if (a.red != b.red || a.green != b.green || a.blue != b.blue) {
      s.colors[i] = b;
      changed = true;
    }
    // Held by another program, or let go by the one that took it from us: either way no
    // palette of ours holds it now.
    s.owner[i] = 0;
    s.foreign[i] = holder;
  }
  if (changed) s.previous = before;
  return changed;
}

}  // namespace

bool SyncSystemPaletteFromHost() {
  if (!host::HasHost()) return false;
  host::Host& h = host::CurrentHost();
  host::SharedPalette shared;
  if (!h.ReadSharedPalette(shared)) return false;
  LastShared() = shared;
  return Sync(shared, h.ProgramTag());
}

namespace {
bool& InSharedChange() {
  static bool inside = false;
  return inside;
}
}  // namespace

SharedPaletteChange::SharedPaletteChange(bool announce) : announce_(announce) {
  // A change made while another is open (a palette deleted while realizing) is part of it.
  if (InSharedChange() || !host::HasHost() || host::CurrentHost().ProgramTag() == 0) return;
  host::CurrentHost().LockSharedPalette();
  locked_ = InSharedChange() = true;
  SyncSystemPaletteFromHost();
}

SharedPaletteChange::~SharedPaletteChange() {
  if (!locked_) return;
  InSharedChange() = false;
  host::Host& h = host::CurrentHost();
  const std::uint32_t me = h.ProgramTag();
  const SystemPaletteState& s = SystemPaletteData();
  host::SharedPalette mine = LastShared();
  for (int i = 0; i < 256; ++i) {
    if (s.is_static[i]) {
      // A static entry is nobody's; one we held before static use returned gets its static
      // colour back. Another program using no static colours may hold it: that stays.
      if (mine.holders[i] == me) {
        mine.colors[i] = s.colors[i];
        mine.holders[i] = 0;
      }
      continue;
    }
    if (s.owner[i] != 0) {
      mine.colors[i] = s.colors[i];
      mine.holders[i] = me;
    } else if (s.foreign[i] == 0) {
      // Free, or let go by us: the colour stays what it shows.
      mine.colors[i] = s.colors[i];
      mine.holders[i] = 0;
    }
  }
  if (std::memcmp(&mine, &LastShared(), sizeof mine) != 0) {
    h.WriteSharedPalette(mine, announce_);
    LastShared() = mine;
  }
  h.UnlockSharedPalette();
}

void ReleasePaletteEntries(HPALETTE palette) {
  auto& s = SystemPaletteData();
  if (std::find(s.owner.begin(), s.owner.end(), palette) == s.owner.end()) return;
  SharedPaletteChange change;
  for (auto& owner : s.owner) {
    if (owner == palette) owner = 0;
  }
}

}  // namespace platform::gdi
