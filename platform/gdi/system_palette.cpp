#include "platform/gdi/system_palette.h"

#include <functional>

#include "platform/gdi/dc.h"
#include "platform/gdi/surface_dc.h"

namespace platform::gdi {
namespace {

std::function<void(HPALETTE)>& ChangedHook() {
  static std::function<void(HPALETTE)> hook;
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

SystemPaletteState& SystemPaletteData() {
  static SystemPaletteState state = MakeInitialState();
  return state;
}

const host::SystemPalette& CurrentSystemPalette() { return SystemPaletteData().colors; }

void SetPaletteChangedHook(std::function<void(HPALETTE)> hook) {
  ChangedHook() = std::move(hook);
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

bool SyncSystemPaletteFromHost() {
  if (!host::HasHost()) return false;
  host::SystemPalette shared{};
  if (!host::CurrentHost().ReadSystemPalette(shared)) return false;
  SystemPaletteState& s = SystemPaletteData();
  host::SystemPalette before = s.colors;
  bool changed = false;
  for (int i = 0; i < 256; ++i) {
    const auto& a = s.colors[i];
    const auto& b = shared[i];
    if (s.is_static[i] || (a.red == b.red && a.green == b.green && a.blue == b.blue)) continue;
    s.colors[i] = b;
    s.owner[i] = 0;
    s.foreign[i] = true;
    changed = true;
  }
  if (changed) s.previous = before;
  return changed;
}

void JoinSharedSystemPalette() { SyncSystemPaletteFromHost(); }

void ReleasePaletteEntries(HPALETTE palette) {
  auto& s = SystemPaletteData();
  for (auto& owner : s.owner) {
    if (owner == palette) owner = 0;
  }
}

}  // namespace platform::gdi
