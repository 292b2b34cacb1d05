// The one system palette of the 8-bit screen: its colours, which entries are static,
// which logical palette holds each of the others, and the palette it had before the
// last change (UpdateColors re-matches pixels from that one to the current one).
#pragma once

#include <array>
#include <cstdint>

#include "platform/gdi.h"
#include "platform/host/host.h"

namespace platform::gdi {

struct SystemPaletteState {
  host::SystemPalette colors{};
  host::SystemPalette previous{};
  std::array<HPALETTE, 256> owner{};  // 0: static or free
  std::array<bool, 256> foreign{};    // held by another program sharing the palette
  std::array<bool, 256> is_static{};
  UINT use = SYSPAL_STATIC;
  int static_count = 20;
};

SystemPaletteState& SystemPaletteData();

// The 20 static colours, in the order they occupy entries 0-9 and 246-255.
const std::array<PALETTEENTRY, 20>& StaticColors();

// Tells the host (and, when something changed, the palette-changed hook).
void PublishSystemPalette(HPALETTE realized, bool notify);

// Whether `dc` realizes its palette in the foreground.
bool IsForegroundDC(HDC dc);

// Whether a non-static entry is held by anyone (a palette of ours or another program).
inline bool InUse(const SystemPaletteState& s, int slot) {
  return s.is_static[slot] || s.owner[slot] != 0 || s.foreign[slot];
}

// Takes in the palette other programs share through the host: entries whose colour they
// changed become theirs. Returns whether anything changed.
bool SyncSystemPaletteFromHost();

// Drops a deleted palette's claims on system entries.
void ReleasePaletteEntries(HPALETTE palette);

}  // namespace platform::gdi
