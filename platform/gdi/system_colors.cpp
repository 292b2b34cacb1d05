// The system colours the window manager and the programs paint with, under their classic
// defaults; SetSysColors changes them for the whole process.
#include <array>

#include "platform/gdi.h"

namespace {

constexpr int kColorCount = COLOR_BTNHIGHLIGHT + 1;

std::array<COLORREF, kColorCount>& Colors() {
  static std::array<COLORREF, kColorCount> colors = {
      RGB(192, 192, 192),  // COLOR_SCROLLBAR
      RGB(192, 192, 192),  // COLOR_BACKGROUND
      RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
      RGB(255, 255, 255),  // COLOR_INACTIVECAPTION
      RGB(255, 255, 255),  // COLOR_MENU
      RGB(255, 255, 255),  // COLOR_WINDOW
      RGB(0, 0, 0),        // COLOR_WINDOWFRAME
      RGB(0, 0, 0),        // COLOR_MENUTEXT
      RGB(0, 0, 0),        // COLOR_WINDOWTEXT
      RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
      RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
      RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
      RGB(255, 255, 255),  // COLOR_APPWORKSPACE
      RGB(0, 0, 128),      // COLOR_HIGHLIGHT
      RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
      RGB(192, 192, 192),  // COLOR_BTNFACE
      RGB(128, 128, 128),  // COLOR_BTNSHADOW
      RGB(128, 128, 128),  // COLOR_GRAYTEXT
      RGB(0, 0, 0),        // COLOR_BTNTEXT
      RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
      RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
  };
  return colors;
}

}  // namespace

DWORD GetSysColor(int index) {
  if (index < 0 || index >= kColorCount) return 0;
  return Colors()[static_cast<std::size_t>(index)];
}

void SetSysColors(int count, const int* indices, const COLORREF* colors) {
  if (!indices || !colors) return;
  for (int i = 0; i < count; ++i) {
    if (indices[i] >= 0 && indices[i] < kColorCount) {
      Colors()[static_cast<std::size_t>(indices[i])] = colors[i] & 0x00FFFFFF;
    }
  }
}
