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
  std::array<HPALETTE, 256> owner{};         // 0: static or free
  std::array<std::uint32_t, 256> foreign{};  // the tag of another program holding it, or 0
  std::array<bool, 256> is_static{};
  UINT use = SYSPAL_STATIC;
  int static_count = 20;
};

SystemPaletteState& SystemPaletteData();

// The colour of system palette entry `i`, as the nearest-colour search takes it.
inline void SystemRgb(const SystemPaletteState& s, int i, int* r, int* g, int* b) {
  const host::PaletteColor& c = s.colors[static_cast<std::size_t>(i)];
  *r = c.red, *g = c.green, *b = c.blue;
}

// The 20 static colours, in the order they occupy entries 0-9 and 246-255.
const std::array<PALETTEENTRY, 20>& StaticColors();

// The sixteen standard colours in the one order that 4-bit device bitmaps and the default
// 4-bit DIB colour table share: the seven dark colours after black, dark grey (index 7),
// light grey (8), the seven bright colours ending with white.
const std::array<COLORREF, 16>& StandardSixteenColors();

// Tells the host (and, when something changed, the palette-changed hook).
void PublishSystemPalette(HPALETTE realized, bool notify);

// Tells the windows that a realization through `dc` is about to change the screen's colours.
void AnnouncePaletteChange(HDC dc);

// Whether `dc` realizes its palette in the foreground.
bool IsForegroundDC(HDC dc);

// Whether a non-static entry is held by anyone (a palette of ours or another program).
inline bool InUse(const SystemPaletteState& s, int slot) {
  return s.is_static[slot] || s.owner[slot] != 0 || s.foreign[slot];
}

// Takes in the palette other programs share through the host: the entries they hold become
// theirs (a palette of ours that held one has lost it), those they let go become free.
// Returns whether any colour changed.
bool SyncSystemPaletteFromHost();

// A change to the system palette that other programs share: while it lives the shared
// palette is locked and this program's view of it is current; at its end the entries this
// program holds or let go are written back. Without a shared palette it does nothing.
class SharedPaletteChange {
 public:
  // `announce` false: the change is an animation of this program's own entries, which the
  // other programs show at once without being told.
  explicit SharedPaletteChange(bool announce = true);
  ~SharedPaletteChange();
  SharedPaletteChange(const SharedPaletteChange&) = delete;
  SharedPaletteChange& operator=(const SharedPaletteChange&) = delete;

 private:
  bool locked_ = false;
  bool announce_ = true;
};

// Drops a deleted palette's claims on system entries.
void ReleasePaletteEntries(HPALETTE palette);

}  // namespace platform::gdi
