// The GDI objects the programs hold by handle: bitmaps, brushes, pens, fonts and logical
// palettes. Each lives in the process-wide handle table under its own kind. Stock objects
// are ordinary entries marked `stock`, which DeleteObject leaves alone.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/core/surface.h"
#include "platform/gdi.h"
#include "platform/gdi/font/raster_font.h"

namespace platform::gdi {

// Shared by every object: how many device contexts have it selected, so that deleting a
// selected object can be refused.
struct GdiObject : core::HandleObject {
  bool stock = false;
  int select_count = 0;
};

struct BitmapObject : GdiObject {
  static constexpr core::HandleKind kKind = core::HandleKind::Bitmap;
  Surface surface;
  MemoryReservation reservation;  // the pixels' share of the memory budget
  HDC selected_in = 0;            // a bitmap is selected into at most one memory context
};

struct BrushObject : GdiObject {
  static constexpr core::HandleKind kKind = core::HandleKind::Brush;
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  // BS_PATTERN: an 8 by 8 copy of the bitmap made at creation, Mono or in the screen's
  // format. A Mono pattern is drawn with the context's text (0) and background (1) colours.
  Surface pattern;
};

struct PenObject : GdiObject {
  static constexpr core::HandleKind kKind = core::HandleKind::Pen;
  UINT style = PS_SOLID;
  int width = 1;  // 0 draws as 1
  COLORREF color = 0;
};

// A font is one of the raster fonts: the nearest to what was asked for.
struct FontObject : GdiObject {
  static constexpr core::HandleKind kKind = core::HandleKind::Font;
  const font::RasterFont* font = nullptr;
};

// The raster font of a font handle; the system font for anything else.
const font::RasterFont& FontOf(HFONT font);

struct PaletteObject : GdiObject {
  static constexpr core::HandleKind kKind = core::HandleKind::Palette;
  std::vector<PALETTEENTRY> entries;
  // System palette index of every entry, valid after RealizePalette; before it, entries
  // are matched to the nearest system colour on use.
  std::vector<std::uint8_t> mapping;
  bool realized = false;
};

template <class T>
T* LookupObject(HGDIOBJ handle) {
  return core::Lookup<T>(handle);
}

// What GetObject reports of a bitmap's surface: the row length of its packed bits (rows
// padded to 16 bits; colour bitmaps of the 24-bit screen pack 3 bytes a pixel) and its
// bits per pixel.
int BitmapWidthBytes(const Surface& surface);
int BitmapBitsPixel(const Surface& surface);

// The base of any GDI object handle (bitmap, brush, pen, font, palette), or nullptr.
GdiObject* LookupAnyObject(HGDIOBJ handle);

}  // namespace platform::gdi
