// Device contexts: creation and deletion, selected objects, attributes, saved states,
// the logical-to-device mapping and clipping.
#include "platform/gdi/dc.h"

#include <cstdlib>
#include <memory>

#include "platform/gdi/surface_dc.h"
#include "platform/gdi/system_palette.h"
#include "platform/host/host.h"

namespace platform::gdi {
namespace {

// The 1 by 1 monochrome bitmap every new memory context starts with.
HBITMAP DefaultBitmap() {
  // Made on the first call and shared from then on. The stock flag exempts it from the one-context
  // rule in SelectBitmap, so many memory contexts can hold it at once.
  static HBITMAP bitmap = [] {
    auto b = std::make_unique<BitmapObject>();
    b->stock = true;
    b->surface.Reset(1, 1, PixelFormat::Mono);
    b->surface.Row(0)[0] = 0xFF;
    return static_cast<HBITMAP>(core::AddHandle(core::HandleKind::Bitmap, std::move(b)));
  }();
  return bitmap;
}

// Rounds a * b / c to the nearest integer, halves away from zero.
int MulDivRound(int a, int b, int c) {
  // A zero divisor counts as 1, so no mapping can divide by zero.
  if (c == 0) c = 1;
  std::int64_t n = static_cast<std::int64_t>(a) * b;
  // Works on magnitudes and puts the sign back afterwards, which makes halves round away from
  // zero. For 5 * 1 / 2 this is (10 + 2) / 4 = 3, and -5 * 1 / 2 gives -3.
  std::int64_t q =
      (std::llabs(n) * 2 + std::llabs(c)) / (2 * std::llabs(static_cast<std::int64_t>(c)));
  bool negative = (n < 0) != (c < 0);
  return ClampCoord(negative ? -q : q);
}

// Counts one more context holding the object as its current one. A handle that finds no object is
// ignored, and each call needs a matching Release.
void Retain(HGDIOBJ h) {
  if (GdiObject* o = LookupAnyObject(h)) o->select_count++;
}
void Release(HGDIOBJ h) {
  if (GdiObject* o = LookupAnyObject(h)) {
    // The count stops at zero, so an unmatched Release cannot make it negative.
    if (o->select_count > 0) o->select_count--;
  }
}

// Overwrites the attributes without releasing what they held, so it suits only a context that
// holds no objects yet. The four stock objects are counted like any others, which lets
// SelectObject and DeselectAll release them without a special case.
void InitAttributes(DeviceContext& dc) {
  dc.attr = DcAttributes{};
  dc.attr.pen = GetStockObject(BLACK_PEN);
  dc.attr.brush = GetStockObject(WHITE_BRUSH);
  dc.attr.font = GetStockObject(SYSTEM_FONT);
  dc.attr.palette = GetStockObject(DEFAULT_PALETTE);
  Retain(dc.attr.pen);
  Retain(dc.attr.brush);
  Retain(dc.attr.font);
  Retain(dc.attr.palette);
}

// The handle table takes ownership of the context; from here on it is reached through LookupDC.
HDC AddDC(std::unique_ptr<DeviceContext> dc) {
  return core::AddHandle(core::HandleKind::DeviceContext, std::move(dc));
}

// Gives back what the current attributes hold. Pens, brushes, fonts and palettes are counted,
// while a bitmap records its one owner in `selected_in`, which is cleared only if it names this
// context.
void DeselectAll(HDC handle, DeviceContext& dc) {
  Release(dc.attr.pen);
  Release(dc.attr.brush);
  Release(dc.attr.font);
  Release(dc.attr.palette);
  if (BitmapObject* b = LookupObject<BitmapObject>(dc.attr.bitmap)) {
    if (b->selected_in == handle) b->selected_in = 0;
  }
  dc.attr.pen = dc.attr.brush = dc.attr.font = dc.attr.palette = dc.attr.bitmap = 0;
}

// Selects `bitmap` into memory context `dc`; false when it is selected elsewhere.
bool SelectBitmap(HDC handle, DeviceContext& dc, HBITMAP bitmap) {
  // The checks come before any change, so a refused bitmap leaves the context with its old one.
  BitmapObject* b = LookupObject<BitmapObject>(bitmap);
  if (!b) return false;
  if (!b->stock && b->selected_in != 0 && b->selected_in != handle) return false;
  // The old bitmap is let go before the new one is claimed. When both are the same bitmap, the
  // opposite order would clear the claim just made.
  if (BitmapObject* old = LookupObject<BitmapObject>(dc.attr.bitmap)) {
    if (old->selected_in == handle) old->selected_in = 0;
  }
  if (!b->stock) b->selected_in = handle;
  dc.attr.bitmap = bitmap;
  // The clip of a memory context is always the whole of its bitmap, so it has to follow each
  // selection.
  dc.clip = b->surface.Bounds();
  return true;
}

// Puts x in the low word and y in the high word, keeping 16 bits of each: -1 is returned as
// 0xFFFF, and larger coordinates lose their upper bits.
DWORD PackPoint(POINT p) {
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

bool Scalable(const DeviceContext& dc) {
  return dc.attr.map_mode == MM_ISOTROPIC || dc.attr.map_mode == MM_ANISOTROPIC;
}

// In the isotropic mode one logical unit is as wide as it is high: the viewport extent is
// shrunk in the direction that would otherwise stretch more.
void FixIsotropic(DeviceContext& dc) {
  if (dc.attr.map_mode != MM_ISOTROPIC) return;
  auto& a = dc.attr;
  // A zero window extent would make the ratios below meaningless, so nothing is adjusted.
  if (a.window_ext.x == 0 || a.window_ext.y == 0) return;
  double sx = std::abs(static_cast<double>(a.viewport_ext.x) / a.window_ext.x);
  double sy = std::abs(static_cast<double>(a.viewport_ext.y) / a.window_ext.y);
  // With window (100, 100) and viewport (200, 50) the scales are 2 and 0.5, so x becomes 100 * 50
  // / 100 = 50 and the viewport (50, 50). The sign is put back separately, which keeps a flipped
  // axis flipped.
  if (sx > sy) {
    int v =
        MulDivRound(std::abs(a.window_ext.x), std::abs(a.viewport_ext.y), std::abs(a.window_ext.y));
    a.viewport_ext.x = a.viewport_ext.x < 0 ? -v : v;
  } else if (sy > sx) {
    int v =
        MulDivRound(std::abs(a.window_ext.y), std::abs(a.viewport_ext.x), std::abs(a.window_ext.x));
    a.viewport_ext.y = a.viewport_ext.y < 0 ? -v : v;
  }
}

}  // namespace

DeviceContext* LookupDC(HDC dc) { return core::Lookup<DeviceContext>(dc); }

// The surface to draw on or read from, or null when there is none. Calling it can run a pending
// fill, so code that needs only the size uses SurfaceShapeOf.
Surface* SurfaceOf(DeviceContext& dc) {
  if (dc.kind == DcKind::Memory) {
    // The bitmap is looked up by handle each time, so one that no longer exists gives null and not
    // a stale pointer.
    BitmapObject* b = LookupObject<BitmapObject>(dc.attr.bitmap);
    return b ? &b->surface : nullptr;
  }
  if (dc.fill) {
    // The function is moved out and the member cleared before the call. It therefore runs once,
    // and a nested SurfaceOf on the same context does not start it again.
    const std::function<void()> fill = std::move(dc.fill);
    dc.fill = nullptr;
    fill();
  }
  return dc.surface;
}

// Finds the same surface as SurfaceOf but leaves a pending fill alone, so clipping queries do not
// trigger it.
const Surface* SurfaceShapeOf(const DeviceContext& dc) {
  if (dc.kind == DcKind::Memory) {
    const BitmapObject* b = LookupObject<BitmapObject>(dc.attr.bitmap);
    return b ? &b->surface : nullptr;
  }
  return dc.surface;
}

// The clip as one rectangle in surface coordinates, before exclusions. A context without a surface
// gets an empty one, so nothing in it is visible.
PixelRect EffectiveClip(const DeviceContext& dc) {
  const Surface* s = SurfaceShapeOf(dc);
  if (!s) return PixelRect{};
  PixelRect r = Intersect(dc.clip, s->Bounds());
  if (dc.attr.has_user_clip) {
    const PixelRect& u = dc.attr.user_clip;
    // The user clip is stored relative to the context's origin: with origin.x = 20, a left edge of
    // 5 is surface column 25.
    r = Intersect(r, PixelRect{u.left + dc.origin.x, u.top + dc.origin.y, u.right + dc.origin.x,
                               u.bottom + dc.origin.y});
  }
  return r;
}

// Returns the effective clip minus the excluded rectangles, cached in the context. Callers get a
// reference to that cache, so its contents can change with the next call after a clip or exclusion
// change.
const Region& VisibleRegion(const DeviceContext& dc) {
  const PixelRect c = EffectiveClip(dc);
  const PixelRect& was = dc.visible_for;
  // Changes to the clip, user clip, origin or surface size show up as a different rectangle. A new
  // exclusion list does not, which is why `visible_stale` exists.
  if (dc.visible_stale || c.left != was.left || c.top != was.top || c.right != was.right ||
      c.bottom != was.bottom) {
    Region visible(c);
    for (const PixelRect& r : dc.excluded) visible.Subtract(r);
    dc.visible = std::move(visible);
    dc.visible_for = c;
    dc.visible_stale = false;
  }
  return dc.visible;
}

bool PixelVisible(const DeviceContext& dc, int x, int y) {
  return VisibleRegion(dc).Contains(x, y);
}

// Maps a point by taking off the window origin, scaling by viewport extent over window extent and
// adding the viewport origin. In MM_LOMETRIC with zero origins, y = 254 gives 254 * -96 / 254 =
// -96. Sums are made in 64 bits and then clamped, so extreme coordinates do not overflow.
POINT LogicalToDevice(const DeviceContext& dc, POINT p) {
  const auto& a = dc.attr;
  if (a.map_mode == MM_TEXT) {
    return POINT{ClampCoord(std::int64_t{p.x} - a.window_org.x + a.viewport_org.x),
                 ClampCoord(std::int64_t{p.y} - a.window_org.y + a.viewport_org.y)};
  }
  return POINT{ClampCoord(std::int64_t{MulDivRound(ClampCoord(std::int64_t{p.x} - a.window_org.x),
                                                   a.viewport_ext.x, a.window_ext.x)} +
                          a.viewport_org.x),
               ClampCoord(std::int64_t{MulDivRound(ClampCoord(std::int64_t{p.y} - a.window_org.y),
                                                   a.viewport_ext.y, a.window_ext.y)} +
                          a.viewport_org.y)};
}

// The reverse mapping, with extents and origins swapped. Rounding makes it inexact: in
// MM_LOMETRIC, logical x = 1 maps to device 0, which maps back to 0.
POINT DeviceToLogical(const DeviceContext& dc, POINT p) {
  const auto& a = dc.attr;
  if (a.map_mode == MM_TEXT) {
    return POINT{ClampCoord(std::int64_t{p.x} - a.viewport_org.x + a.window_org.x),
                 ClampCoord(std::int64_t{p.y} - a.viewport_org.y + a.window_org.y)};
  }
  return POINT{ClampCoord(std::int64_t{MulDivRound(ClampCoord(std::int64_t{p.x} - a.viewport_org.x),
                                                   a.window_ext.x, a.viewport_ext.x)} +
                          a.window_org.x),
               ClampCoord(std::int64_t{MulDivRound(ClampCoord(std::int64_t{p.y} - a.viewport_org.y),
                                                   a.window_ext.y, a.viewport_ext.y)} +
                          a.window_org.y)};
}

// Device coordinates are relative to the context's origin; adding it gives positions in the
// surface, the space that `clip` and VisibleRegion use.
POINT LogicalToSurface(const DeviceContext& dc, POINT p) {
  POINT d = LogicalToDevice(dc, p);
  return POINT{ClampCoord(std::int64_t{d.x} + dc.origin.x),
               ClampCoord(std::int64_t{d.y} + dc.origin.y)};
}

// The corners are sorted after mapping, because a negative extent or a caller's reversed corners
// would otherwise give an empty rectangle. In MM_LOMETRIC, top 0 and bottom 254 map to 0 and -96,
// so the result runs from -96 to 0.
PixelRect LogicalRectToSurface(const DeviceContext& dc, int left, int top, int right, int bottom) {
  POINT a = LogicalToSurface(dc, POINT{left, top});
  POINT b = LogicalToSurface(dc, POINT{right, bottom});
  return PixelRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Scales a length without the origins. The sign follows the extents, so in MM_LOMETRIC a height of
// 254 comes back from ScaleLengthY as -96.
int ScaleLengthX(const DeviceContext& dc, int length) {
  if (!Scalable(dc) && dc.attr.map_mode == MM_TEXT) return length;
  return MulDivRound(length, dc.attr.viewport_ext.x, dc.attr.window_ext.x);
}
int ScaleLengthY(const DeviceContext& dc, int length) {
  if (!Scalable(dc) && dc.attr.map_mode == MM_TEXT) return length;
  return MulDivRound(length, dc.attr.viewport_ext.y, dc.attr.window_ext.y);
}

// ---------------------------------------------------------------------------------------
// Contexts the window manager makes over its surfaces.

HDC OpenSurfaceDC(Surface& surface, POINT origin, const PixelRect& clip) {
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DcKind::Surface;
  // The surface is borrowed, not owned: whoever destroys it first calls ForgetSurface or closes
  // the context.
  dc->surface = &surface;
  dc->origin = origin;
  // Unlike the user clip, this rectangle is in surface coordinates and is not moved by `origin`.
  dc->clip = clip;
  dc->format = surface.Format();
  InitAttributes(*dc);
  return AddDC(std::move(dc));
}

void SetSurfaceDCClip(HDC handle, const PixelRect& clip) {
  if (DeviceContext* dc = LookupDC(handle)) {
    // Memory contexts are left out because their clip follows the bitmap. No stale mark is needed,
    // since VisibleRegion compares the resulting rectangle itself.
    if (dc->kind != DcKind::Memory) dc->clip = clip;
  }
}

void SetSurfaceDCFill(HDC handle, std::function<void()> fill) {
  if (DeviceContext* dc = LookupDC(handle)) {
    // Only stored here; SurfaceOf runs it when the surface is first asked for. A second call
    // before that replaces the pending function.
    if (dc->kind != DcKind::Memory) dc->fill = std::move(fill);
  }
}

void SetSurfaceDCExclusions(HDC handle, std::vector<PixelRect> excluded) {
  if (DeviceContext* dc = LookupDC(handle)) {
    if (dc->kind != DcKind::Memory) {
      // Empty rectangles cover no pixels, so they are dropped before the region is built from the
      // list.
      std::erase_if(excluded, [](const PixelRect& r) { return r.Empty(); });
      dc->excluded = std::move(excluded);
      // The list can change while the clip rectangle stays the same, so the cached region has to
      // be marked by hand.
      dc->visible_stale = true;
    }
  }
}

void CloseSurfaceDC(HDC handle) { DeleteDC(handle); }

HDC AddNewDC(std::unique_ptr<DeviceContext> dc) {
  // Replaces the attributes as a whole, so a caller may prepare kind, surface, clip and format
  // beforehand, but anything it put in `attr` is lost.
  InitAttributes(*dc);
  return AddDC(std::move(dc));
}

// Detaches each context that points at `surface`, so that SurfaceOf returns null afterwards
// instead of a dangling pointer. The contexts stay open and still have to be deleted by their
// owners. Memory contexts reach their pixels through a bitmap handle and are not affected.
void ForgetSurface(const Surface& surface) {
  // Contexts are few; a scan of the table's device contexts is cheap enough here.
  for (unsigned h = 1; h <= 0xFFFF; ++h) {
    // The loop tries each nonzero 16-bit handle value, so other kinds of object are skipped before
    // the lookup.
    if (core::KindOfHandle(static_cast<HDC>(h)) != core::HandleKind::DeviceContext) continue;
    DeviceContext* dc = LookupDC(static_cast<HDC>(h));
    if (dc && dc->surface == &surface) dc->surface = nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// Public calls.

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

HDC CreateCompatibleDC(HDC other) {
  // `other` is only checked for validity; the new context takes nothing from it. Handle 0 is
  // accepted.
  if (other != 0 && !LookupDC(other)) return 0;
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DcKind::Memory;
  dc->format = PixelFormat::Mono;
  InitAttributes(*dc);
  HDC handle = AddDC(std::move(dc));
  // The bitmap is selected after the context has its handle, because SelectBitmap records
  // ownership by handle. It also sets the clip to 1 by 1, so a caller selects a bitmap of its own
  // before drawing anything larger.
  if (handle) SelectBitmap(handle, *LookupDC(handle), DefaultBitmap());
  return handle;
}

BOOL DeleteDC(HDC handle) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return FALSE;
  // Must come before the removal, which destroys the context and with it the list of objects to
  // release. Saved states hold no counts, so only the current attributes are given back.
  DeselectAll(handle, *dc);
  core::RemoveHandle(handle, core::HandleKind::DeviceContext);
  return TRUE;
}

// The kind of the handle decides which attribute is replaced, and the previous object is returned
// so the caller can select it back. A bad context, an unsupported kind or a refused bitmap gives 0
// and changes nothing.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return 0;
  HGDIOBJ* slot = nullptr;
  switch (core::KindOfHandle(object)) {
    case core::HandleKind::Pen:
      slot = &dc->attr.pen;
      break;
    case core::HandleKind::Brush:
      slot = &dc->attr.brush;
      break;
    case core::HandleKind::Font:
      slot = &dc->attr.font;
      break;
    case core::HandleKind::Bitmap: {
      if (dc->kind != DcKind::Memory) return 0;
      // Read before SelectBitmap, which overwrites the attribute.
      HBITMAP previous = dc->attr.bitmap;
      if (!SelectBitmap(handle, *dc, object)) return 0;
      return previous;
    }
    default:
      return 0;  // palettes go through SelectPalette; regions are not kept
  }
  HGDIOBJ previous = *slot;
  // Selecting the current object again leaves its count as it is.
  if (previous != object) {
    Retain(object);
    Release(previous);
    *slot = object;
  }
  return previous;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return 0;
  switch (type) {
    case OBJ_PEN:
      return dc->attr.pen;
    case OBJ_BRUSH:
      return dc->attr.brush;
    case OBJ_FONT:
      return dc->attr.font;
    case OBJ_PAL:
      return dc->attr.palette;
    case OBJ_BITMAP:
      return dc->attr.bitmap;
    default:
      return 0;
  }
}

int SaveDC(HDC handle) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return 0;
  // Copies the attributes, handles included, without raising any select count. A saved object can
  // therefore be gone by the time of the restore, which RestoreDC checks for.
  dc->saved.push_back(dc->attr);
  // Levels count from 1, so the new depth is also the number to pass to RestoreDC.
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int level) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return FALSE;
  int n = static_cast<int>(dc->saved.size());
  // Negative levels count back from the newest: with three saved states, -1 is level 3 and -3 is
  // level 1, while -4 becomes 0 and is refused.
  if (level < 0) level = n + 1 + level;
  if (level < 1 || level > n) return FALSE;
  // A copy, since the resize below destroys the saved entry.
  DcAttributes target = dc->saved[static_cast<std::size_t>(level - 1)];
  // Drops the restored state and those saved after it: restoring level 2 of 3 leaves one.
  dc->saved.resize(static_cast<std::size_t>(level - 1));
  // Objects deleted since the save fall back to the stock defaults.
  auto valid = [](HGDIOBJ h, core::HandleKind k, int stock) {
    // The handle has to name an object of the right kind, not just exist.
    return core::KindOfHandle(h) == k ? h : GetStockObject(stock);
  };
  target.pen = valid(target.pen, core::HandleKind::Pen, BLACK_PEN);
  target.brush = valid(target.brush, core::HandleKind::Brush, WHITE_BRUSH);
  target.font = valid(target.font, core::HandleKind::Font, SYSTEM_FONT);
  target.palette = valid(target.palette, core::HandleKind::Palette, DEFAULT_PALETTE);
  HBITMAP bitmap = target.bitmap;
  // The current bitmap stays in the attributes for now, so that SelectBitmap can later release the
  // right one and update `selected_in`.
  target.bitmap = dc->attr.bitmap;
  // The new set is retained before the old one is released, so an object in both never drops to a
  // count of zero in between.
  Retain(target.pen);
  Retain(target.brush);
  Retain(target.font);
  Retain(target.palette);
  Release(dc->attr.pen);
  Release(dc->attr.brush);
  Release(dc->attr.font);
  Release(dc->attr.palette);
  // Brings back colours, modes, mapping and the user clip in one step. VisibleRegion notices a
  // changed clip on its next call.
  dc->attr = target;
  if (dc->kind == DcKind::Memory && bitmap && bitmap != dc->attr.bitmap) {
    // Can be refused, for example when another context has taken the bitmap since the save; the
    // context then keeps its current one.
    SelectBitmap(handle, *dc, bitmap);
  }
  return TRUE;
}

int GetDeviceCaps(HDC handle, int index) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return 0;
  host::ScreenInfo screen;
  if (host::HasHost()) screen = host::CurrentHost().Screen();
  // A printer answers from its own table; the values below describe the screen.
  if (dc->kind == DcKind::Printer) return dc->printer->caps(index);
  bool palette = ScreenFormat() == PixelFormat::Indexed8;
  // A host that reports no resolution is treated as 96 dots per inch.
  int dpi = screen.dots_per_inch > 0 ? screen.dots_per_inch : 96;
  switch (index) {
    case DRIVERVERSION:
      return 0x300;
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZSIZE:
      // Pixels to millimetres at 25.4 per inch, in whole numbers: 1920 pixels at 96 dpi give 1920
      // * 254 / 960 = 508.
      return screen.width * 254 / (dpi * 10);
    case VERTSIZE:
      return screen.height * 254 / (dpi * 10);
    case HORZRES:
      return screen.width;
    case VERTRES:
      return screen.height;
    case BITSPIXEL:
      // Rgb32 reports 24, the bits that carry colour, though each pixel takes 32 in memory.
      return palette ? 8 : 24;
    case PLANES:
      return 1;
    case NUMBRUSHES:
      return -1;
    case NUMPENS:
      return -1;
    case NUMFONTS:
      return 2;
    case NUMCOLORS:
      return palette ? 20 : -1;
    case ASPECTX:
      return 10;
    case ASPECTY:
      return 10;
    case ASPECTXY:
      // The diagonal of a 10 by 10 pixel, about 14.1, as a whole number.
      return 14;
    case LOGPIXELSX:
      return dpi;
    case LOGPIXELSY:
      return dpi;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_FLOODFILL |
             RC_STRETCHDIB | (palette ? RC_PALETTE : 0);
    case SIZEPALETTE:
      return palette ? 256 : 0;
    case NUMRESERVED:
      return palette ? 20 : 0;
    case COLORRES:
      return palette ? 18 : 24;
    default:
      return 0;
  }
}

DWORD SetBrushOrg(HDC handle, int x, int y) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return 0;
  POINT old = dc->attr.brush_org;
  // Only the position within an 8-pixel tile is kept: 9 becomes 1 and -1 becomes 7.
  dc->attr.brush_org = POINT{x & 7, y & 7};
  return PackPoint(old);
}

// ---- attributes ----

#define DC_OR_RETURN(value)             \
  DeviceContext* dc = LookupDC(handle); \
  if (!dc) return value

COLORREF SetBkColor(HDC handle, COLORREF color) {
  // The macro declares `dc` and returns the given value for a bad handle. It relies on the
  // parameter being called `handle`.
  DC_OR_RETURN(CLR_INVALID);
  COLORREF old = dc->attr.bk_color;
  // Stored as given; a palette-index colour is resolved only when ColorToPixel turns it into a
  // pixel.
  dc->attr.bk_color = color;
  return old;
}
COLORREF GetBkColor(HDC handle) {
  DC_OR_RETURN(CLR_INVALID);
  return dc->attr.bk_color;
}
int SetBkMode(HDC handle, int mode) {
  DC_OR_RETURN(0);
  // An unknown mode is refused with 0 and the current one stays.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  int old = dc->attr.bk_mode;
  dc->attr.bk_mode = mode;
  return old;
}
int GetBkMode(HDC handle) {
  DC_OR_RETURN(0);
  return dc->attr.bk_mode;
}
COLORREF SetTextColor(HDC handle, COLORREF color) {
  DC_OR_RETURN(CLR_INVALID);
  COLORREF old = dc->attr.text_color;
  dc->attr.text_color = color;
  return old;
}
COLORREF GetTextColor(HDC handle) {
  DC_OR_RETURN(CLR_INVALID);
  return dc->attr.text_color;
}
int SetROP2(HDC handle, int mode) {
  DC_OR_RETURN(0);
  // The raster operations are consecutive numbers, so a range check covers them.
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  int old = dc->attr.rop2;
  dc->attr.rop2 = mode;
  return old;
}
int GetROP2(HDC handle) {
  DC_OR_RETURN(0);
  return dc->attr.rop2;
}
int SetStretchBltMode(HDC handle, int mode) {
  DC_OR_RETURN(0);
  if (mode < BLACKONWHITE || mode > COLORONCOLOR) return 0;
  int old = dc->attr.stretch_mode;
  dc->attr.stretch_mode = mode;
  return old;
}
int GetStretchBltMode(HDC handle) {
  DC_OR_RETURN(0);
  return dc->attr.stretch_mode;
}
UINT SetTextAlign(HDC handle, UINT align) {
  DC_OR_RETURN(0);
  UINT old = dc->attr.text_align;
  dc->attr.text_align = align;
  // TA_LEFT is 0, so a return of 0 can be the old alignment as well as a bad handle.
  return old;
}
UINT GetTextAlign(HDC handle) {
  DC_OR_RETURN(0);
  return dc->attr.text_align;
}

// ---- mapping ----

int SetMapMode(HDC handle, int mode) {
  DC_OR_RETURN(0);
  // The mode constants run without gaps from MM_TEXT to MM_ANISOTROPIC, so the cases below need no
  // further check.
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = dc->attr.map_mode;
  auto& a = dc->attr;
  a.map_mode = mode;
  // Fixed modes at the screen's resolution; y grows upwards in the metric ones.
  int dpi = 96;
  switch (mode) {
    case MM_TEXT:
      a.window_ext = a.viewport_ext = POINT{1, 1};
      break;
    case MM_LOMETRIC:
      // One inch on both sides: 254 tenths of a millimetre map to 96 pixels. The other fixed modes
      // follow the same pattern with their own units per inch, such as 1440 for twips.
      a.window_ext = POINT{254, 254};
      a.viewport_ext = POINT{dpi, -dpi};
      break;
    case MM_HIMETRIC:
      a.window_ext = POINT{2540, 2540};
      a.viewport_ext = POINT{dpi, -dpi};
      break;
    case MM_LOENGLISH:
      a.window_ext = POINT{100, 100};
      a.viewport_ext = POINT{dpi, -dpi};
      break;
    case MM_HIENGLISH:
      a.window_ext = POINT{1000, 1000};
      a.viewport_ext = POINT{dpi, -dpi};
      break;
    case MM_TWIPS:
      a.window_ext = POINT{1440, 1440};
      a.viewport_ext = POINT{dpi, -dpi};
      break;
    case MM_ISOTROPIC:
      // Keeps the extents of the previous mode and evens out their scales; SetWindowExt and
      // SetViewportExt can then change them.
      FixIsotropic(*dc);
      break;
    // Only MM_ANISOTROPIC gets here, and it keeps the present extents as its starting point.
    default:
      break;
  }
  return old;
}
int GetMapMode(HDC handle) {
  DC_OR_RETURN(0);
  return dc->attr.map_mode;
}

DWORD SetWindowOrg(HDC handle, int x, int y) {
  DC_OR_RETURN(0);
  POINT old = dc->attr.window_org;
  // The logical point that lands on the viewport origin: with window origin 10 and viewport origin
  // 5 in MM_TEXT, logical x = 10 is device x = 5.
  dc->attr.window_org = POINT{x, y};
  return PackPoint(old);
}
DWORD GetWindowOrg(HDC handle) {
  DC_OR_RETURN(0);
  return PackPoint(dc->attr.window_org);
}
DWORD OffsetWindowOrg(HDC handle, int x, int y) {
  DC_OR_RETURN(0);
  POINT old = dc->attr.window_org;
  dc->attr.window_org = POINT{old.x + x, old.y + y};
  return PackPoint(old);
}
DWORD SetViewportOrg(HDC handle, int x, int y) {
  DC_OR_RETURN(0);
  POINT old = dc->attr.viewport_org;
  // Measured in device units, so it is added after scaling.
  dc->attr.viewport_org = POINT{x, y};
  return PackPoint(old);
}
DWORD GetViewportOrg(HDC handle) {
  DC_OR_RETURN(0);
  return PackPoint(dc->attr.viewport_org);
}
DWORD OffsetViewportOrg(HDC handle, int x, int y) {
  DC_OR_RETURN(0);
  POINT old = dc->attr.viewport_org;
  dc->attr.viewport_org = POINT{old.x + x, old.y + y};
  return PackPoint(old);
}
DWORD SetWindowExt(HDC handle, int x, int y) {
  DC_OR_RETURN(0);
  POINT old = dc->attr.window_ext;
  if (!Scalable(*dc)) return PackPoint(old);  // extents are fixed in the other modes
  // A zero extent is refused, since both mapping directions divide by one of the extents.
  if (x == 0 || y == 0) return 0;
  dc->attr.window_ext = POINT{x, y};
  // In MM_ISOTROPIC this may shrink the viewport extent at once. It never grows it back, so the
  // order of the two extent calls affects the result: set the window extent first, then the
  // viewport extent.
  FixIsotropic(*dc);
  return PackPoint(old);
}
DWORD GetWindowExt(HDC handle) {
  DC_OR_RETURN(0);
  return PackPoint(dc->attr.window_ext);
}
DWORD SetViewportExt(HDC handle, int x, int y) {
  DC_OR_RETURN(0);
  POINT old = dc->attr.viewport_ext;
  if (!Scalable(*dc)) return PackPoint(old);
  if (x == 0 || y == 0) return 0;
  dc->attr.viewport_ext = POINT{x, y};
  FixIsotropic(*dc);
  return PackPoint(old);
}
DWORD GetViewportExt(HDC handle) {
  DC_OR_RETURN(0);
  return PackPoint(dc->attr.viewport_ext);
}

BOOL DPtoLP(HDC handle, LPPOINT points, int count) {
  DC_OR_RETURN(FALSE);
  if (!points || count < 0) return FALSE;
  // Converts in place. Device points are relative to the context's origin, so `origin` plays no
  // part.
  for (int i = 0; i < count; ++i) points[i] = DeviceToLogical(*dc, points[i]);
  return TRUE;
}
BOOL LPtoDP(HDC handle, LPPOINT points, int count) {
  DC_OR_RETURN(FALSE);
  if (!points || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = LogicalToDevice(*dc, points[i]);
  return TRUE;
}

// ---- clipping ----

int GetClipBox(HDC handle, LPRECT rect) {
  DC_OR_RETURN(ERROR);
  if (!rect) return ERROR;
  const Region& visible = VisibleRegion(*dc);
  PixelRect c = visible.Bounds();
  // An empty region has no meaningful corners to map back, so the caller gets a zero rectangle.
  if (c.Empty()) {
    *rect = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  // The bounds are in surface coordinates, so the origin is taken off before the reverse mapping.
  // The results are sorted because a negative extent swaps top and bottom.
  POINT a = DeviceToLogical(*dc, POINT{c.left - dc->origin.x, c.top - dc->origin.y});
  POINT b = DeviceToLogical(*dc, POINT{c.right - dc->origin.x, c.bottom - dc->origin.y});
  *rect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return visible.Simple() ? SIMPLEREGION : COMPLEXREGION;
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  DC_OR_RETURN(ERROR);
  PixelRect r = LogicalRectToSurface(*dc, left, top, right, bottom);
  // Back to device coordinates, the form in which the user clip is kept; EffectiveClip adds the
  // origin again. Later changes of mapping do not move a clip already set.
  r = PixelRect{r.left - dc->origin.x, r.top - dc->origin.y, r.right - dc->origin.x,
                r.bottom - dc->origin.y};
  // The first call sets the clip and later ones can only narrow it. RestoreDC brings back a wider
  // one.
  dc->attr.user_clip = dc->attr.has_user_clip ? Intersect(dc->attr.user_clip, r) : r;
  dc->attr.has_user_clip = true;
  const Region& visible = VisibleRegion(*dc);
  // The result describes what remains visible after exclusions, so a rectangular user clip can
  // still report a complex region.
  if (visible.Empty()) return NULLREGION;
  return visible.Simple() ? SIMPLEREGION : COMPLEXREGION;
}

BOOL RectVisible(HDC handle, const RECT* rect) {
  DC_OR_RETURN(FALSE);
  if (!rect) return FALSE;
  PixelRect r = LogicalRectToSurface(*dc, rect->left, rect->top, rect->right, rect->bottom);
  // True as soon as part of the rectangle is visible, even if the rest is clipped away.
  return VisibleRegion(*dc).Overlaps(r) ? TRUE : FALSE;
}

BOOL PtVisible(HDC handle, int x, int y) {
  DC_OR_RETURN(FALSE);
  // Takes the same path as GetPixel and SetPixel, so it agrees with them on which points are
  // inside the clip.
  POINT p = LogicalToSurface(*dc, POINT{x, y});
  return PixelVisible(*dc, p.x, p.y) ? TRUE : FALSE;
}
