// The device-context record and the helpers every drawing call (and the DIB transfers)
// builds on: where a context draws, how its logical coordinates map to surface pixels,
// what it clips to, and how colours become pixel values of its surface and back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/core/region.h"
#include "platform/core/surface.h"
#include "platform/gdi.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/pdf_pages.h"

namespace platform::gdi {

enum class DcKind : std::uint8_t {
  Memory,   // CreateCompatibleDC: draws into its selected bitmap
  Surface,  // window, client and screen contexts of the window manager (OpenSurfaceDC)
  Display,  // CreateDC("DISPLAY"): the whole screen
  Info,     // an information-only context: answers queries, draws nothing
  Printer,  // a printer: draws into a page that each NEWFRAME sends out (printer.h)
};

// The job of a printer context: its page, the abort procedure and the document.
struct PrinterState {
  Surface page;
  std::string device;
  BOOL (*abort_proc)(HDC, int) = nullptr;
  bool in_document = false;
  std::string job;
  int page_number = 0;
  std::string queue;  // the print queue the document goes to at ENDDOC; empty: page files
  PdfPages spooled;   // the document's pages kept for that queue
  int (*caps)(int index) = nullptr;  // the device's answers to GetDeviceCaps
};

// The attributes SaveDC keeps and RestoreDC puts back.
struct DcAttributes {
  HPEN pen = 0;
  HBRUSH brush = 0;
  HFONT font = 0;
  HBITMAP bitmap = 0;  // memory contexts only
  HPALETTE palette = 0;
  bool palette_background = false;
  COLORREF bk_color = RGB(255, 255, 255);
  COLORREF text_color = RGB(0, 0, 0);
  int bk_mode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretch_mode = BLACKONWHITE;
  UINT text_align = TA_LEFT | TA_TOP;
  POINT position{0, 0};   // current position, logical
  POINT brush_org{0, 0};  // device units
  int map_mode = MM_TEXT;
  POINT window_org{0, 0}, window_ext{1, 1};
  POINT viewport_org{0, 0}, viewport_ext{1, 1};
  bool has_user_clip = false;
  PixelRect user_clip;  // IntersectClipRect, in device units (relative to `origin`)
};

struct DeviceContext : core::HandleObject {
  static constexpr core::HandleKind kKind = core::HandleKind::DeviceContext;

  DcKind kind = DcKind::Memory;
  Surface* surface = nullptr;  // nullptr: draws nothing (info contexts, detached surfaces)
  // Brings `surface` up to date when the context first draws or reads (a copy of the
  // screen is made only for the screen contexts that use their pixels).
  std::function<void()> fill;
  POINT origin{0, 0};  // device (0,0) in surface pixels
  PixelRect clip;      // surface pixels; for memory contexts the bitmap's bounds
  // Parts of `clip` the context must leave alone (surface pixels): the children and the
  // overlapping siblings a window's context is clipped against. Empty for most contexts.
  std::vector<PixelRect> excluded;
  // What the context draws on: its effective clip less `excluded`, made once for each clip
  // the context has (VisibleRegion).
  mutable Region visible;
  mutable PixelRect visible_for;
  mutable bool visible_stale = true;
  PixelFormat format = PixelFormat::Indexed8;  // format of compatible bitmaps
  DcAttributes attr;
  std::vector<DcAttributes> saved;
  std::unique_ptr<PrinterState> printer;  // printer contexts only
};

DeviceContext* LookupDC(HDC dc);
// Gives a new context the default attributes and a handle (0 when the table is full).
HDC AddNewDC(std::unique_ptr<DeviceContext> dc);

// The surface a context draws into, or nullptr; up to date for drawing and reading.
Surface* SurfaceOf(DeviceContext& dc);
// The same for its size and format only: a screen copy is not brought up to date.
const Surface* SurfaceShapeOf(const DeviceContext& dc);

// Everything a drawing call may touch, in surface pixels: the context's clip, the user
// clip and the surface bounds. Empty when the context draws nothing.
PixelRect EffectiveClip(const DeviceContext& dc);

// The pixels a drawing call may touch, in surface pixels: the effective clip less the
// excluded rectangles. Every drawing loop walks its rectangles (Region::ForEachIn).
const Region& VisibleRegion(const DeviceContext& dc);

// Whether a surface pixel is inside the clip and outside every excluded rectangle.
bool PixelVisible(const DeviceContext& dc, int x, int y);

// Device and surface coordinates stay within +-2^28, so that sums of coordinates and
// extents never overflow; anything that far out is clipped away anyway.
constexpr std::int64_t kCoordLimit = std::int64_t{1} << 28;
constexpr int ClampCoord(std::int64_t v) {
  return static_cast<int>(v < -kCoordLimit ? -kCoordLimit : (v > kCoordLimit ? kCoordLimit : v));
}

// Logical to device (relative to the context's origin) and to surface pixels.
POINT LogicalToDevice(const DeviceContext& dc, POINT p);
POINT DeviceToLogical(const DeviceContext& dc, POINT p);
POINT LogicalToSurface(const DeviceContext& dc, POINT p);
// A logical rectangle in surface pixels, normalised (left <= right, top <= bottom).
PixelRect LogicalRectToSurface(const DeviceContext& dc, int left, int top, int right, int bottom);
// A logical length along x (or y) in device units, keeping its sign.
int ScaleLengthX(const DeviceContext& dc, int length);
int ScaleLengthY(const DeviceContext& dc, int length);

// Colour matching. Pixel values: Mono 0x00/0xFF, Indexed8 a system palette index,
// Rgb32 0x00RRGGBB.
//
// The pixel value `color` takes on a surface of `format` drawn through `dc` (its selected
// palette decides PALETTEINDEX and PALETTERGB colours).
std::uint32_t ColorToPixel(const DeviceContext& dc, COLORREF color, PixelFormat format);
// The same without a context: the default palette.
std::uint32_t ColorToPixel(COLORREF color, PixelFormat format);
// The RGB colour a pixel value shows.
COLORREF PixelToColor(std::uint32_t pixel, PixelFormat format);

// The nearest system palette entry to an RGB colour, among the static colours in use and
// the entries claimed by the given palette's realization (0: static colours only).
std::uint8_t NearestSystemIndex(COLORREF rgb, HPALETTE palette);
// The system palette index a palette entry maps to (realized, or nearest colour).
std::uint8_t PaletteEntryToSystemIndex(HPALETTE palette, UINT index);

// Draw-time snapshot of a brush in a surface's format: an 8 by 8 grid of pixel values.
struct Pattern {
  std::uint32_t pixels[8][8] = {};
  bool solid = true;
  bool null = false;  // BS_NULL: paints nothing
  // A hatch on a transparent background paints its lines only: where `mask` is 0 the
  // destination is left alone.
  bool masked = false;
  std::uint8_t mask[8][8] = {};
};
Pattern BrushPattern(const DeviceContext& dc, HBRUSH brush, PixelFormat format);

// The format of the screen (Indexed8 or Rgb32).
PixelFormat ScreenFormat();

}  // namespace platform::gdi
