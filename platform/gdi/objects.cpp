// Creating, looking up, describing and deleting pens, brushes, bitmaps, fonts and
// palettes, and the stock objects.
#include "platform/gdi/objects.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/gdi/dc.h"
#include "platform/gdi/system_palette.h"

namespace platform::gdi {
namespace {

// Size of the stock table and the exclusive bound GetStockObject checks, so each stock constant
// used as an index in StockTable must stay below it.
constexpr int kStockCount = 17;
constexpr int kMaxPenWidth = 0x7FFF;

// Hands ownership to the handle table. The handle is filed under T::kKind, the same kind
// LookupAnyObject and GetObject later switch on to find the concrete type.
template <class T>
HGDIOBJ AddObject(std::unique_ptr<T> object) {
  return core::AddHandle(T::kKind, std::move(object));
}

// The stock flag makes DeleteObject report success without removing the object, so the handle in
// StockTable stays valid.
HGDIOBJ MakeStockBrush(UINT style, COLORREF color) {
  auto b = std::make_unique<BrushObject>();
  b->stock = true;
  b->style = style;
  b->color = color;
  return AddObject(std::move(b));
}

HGDIOBJ MakeStockPen(UINT style, COLORREF color) {
  auto p = std::make_unique<PenObject>();
  p->stock = true;
  p->style = style;
  p->color = color;
  return AddObject(std::move(p));
}

HGDIOBJ MakeStockFont(const font::RasterFont& face) {
  auto f = std::make_unique<FontObject>();
  f->stock = true;
  f->font = &face;
  return AddObject(std::move(f));
}

// Builds the palette of static colours, with entries and mapping running in parallel. It is marked
// realized from the start because its mapping is filled in here.
HGDIOBJ MakeDefaultPalette() {
  auto p = std::make_unique<PaletteObject>();
  p->stock = true;
  for (const auto& e : StaticColors()) p->entries.push_back(e);
  // The first ten colours map to pixels 0-9 and the other ten to the top of the 256: i = 10 gives
  // 246 and i = 19 gives 255.
  for (int i = 0; i < 20; ++i)
    p->mapping.push_back(static_cast<std::uint8_t>(i < 10 ? i : 236 + i));
  p->realized = true;
  return AddObject(std::move(p));
}

// Built once, on the first call; later calls return the same handles. The array starts zeroed and
// has one slot more than the assignments below fill, so an index without an object yields 0.
std::array<HGDIOBJ, kStockCount>& StockTable() {
  static std::array<HGDIOBJ, kStockCount> table = [] {
    std::array<HGDIOBJ, kStockCount> t{};
    t[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
    t[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
    t[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
    t[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
    t[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0));
    t[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
    t[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
    t[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
    t[NULL_PEN] = MakeStockPen(PS_NULL, 0);
    // Created once and stored under several indices, so the three fixed-font names share one
    // handle, and SYSTEM_FONT and DEVICE_DEFAULT_FONT share another.
    HGDIOBJ system = MakeStockFont(font::SystemFont());
    HGDIOBJ fixed = MakeStockFont(font::FixedFont());
    t[OEM_FIXED_FONT] = fixed;
    t[ANSI_FIXED_FONT] = fixed;
    t[ANSI_VAR_FONT] = MakeStockFont(font::DialogFont());
    t[SYSTEM_FONT] = system;
    t[DEVICE_DEFAULT_FONT] = system;
    t[SYSTEM_FIXED_FONT] = fixed;
    t[DEFAULT_PALETTE] = MakeDefaultPalette();
    return t;
  }();
  return table;
}

// Whether the 8 by 8 hatch pattern has a line at (x, y).
bool HatchBit(int hatch, int x, int y) {
  // Expects x and y in 0-7, with y growing downwards: HS_FDIAGONAL falls from (0, 0) to (7, 7),
  // HS_BDIAGONAL from (7, 0) to (0, 7). An unknown hatch has no lines.
  switch (hatch) {
    case HS_HORIZONTAL:
      return y == 4;
    case HS_VERTICAL:
      return x == 4;
    case HS_FDIAGONAL:
      return x == y;
    case HS_BDIAGONAL:
      return x + y == 7;
    case HS_CROSS:
      return x == 4 || y == 4;
    case HS_DIAGCROSS:
      return x == y || x + y == 7;
    default:
      return false;
  }
}

// A pattern pixel of format `from` shown on a surface of format `to`.
std::uint32_t ConvertPatternPixel(const DeviceContext& dc, std::uint32_t v, PixelFormat from,
                                  PixelFormat to) {
  // Must come before the mono case: a mono pattern on a mono surface keeps its raw bits and
  // ignores the context's colours.
  if (from == to) return v;
  // A mono pixel carries no colour of its own: set pixels take the background colour, clear ones
  // the text colour.
  if (from == PixelFormat::Mono) {
    return ColorToPixel(dc, v ? dc.attr.bk_color : dc.attr.text_color, to);
  }
  return ColorToPixel(dc, PixelToColor(v, from), to);
}

}  // namespace

// LookupObject needs the concrete type, so the handle's kind picks it. Callers that read the same
// kind may therefore cast the result back down, as DeleteObject does for bitmaps. Any other kind
// gives null.
GdiObject* LookupAnyObject(HGDIOBJ handle) {
  switch (core::KindOfHandle(handle)) {
    case core::HandleKind::Bitmap:
      return LookupObject<BitmapObject>(handle);
    case core::HandleKind::Brush:
      return LookupObject<BrushObject>(handle);
    case core::HandleKind::Pen:
      return LookupObject<PenObject>(handle);
    case core::HandleKind::Font:
      return LookupObject<FontObject>(handle);
    case core::HandleKind::Palette:
      return LookupObject<PaletteObject>(handle);
    default:
      return nullptr;
  }
}

// Falls back to the system font for a handle that is not a font or has no face set, so callers get
// a usable reference without checking.
const font::RasterFont& FontOf(HFONT handle) {
  const FontObject* f = LookupObject<FontObject>(handle);
  return f && f->font ? *f->font : font::SystemFont();
}

// Bytes in a row, rounded up to whole 16-bit words. Rgb32 surfaces count as 24 bits a pixel: 5
// pixels are 120 bits, (120 + 15) / 16 = 8 words, so 16 bytes. Five mono pixels take 2 bytes.
int BitmapWidthBytes(const Surface& s) {
  int bits = s.Format() == PixelFormat::Mono ? 1 : (s.Format() == PixelFormat::Rgb32 ? 24 : 8);
  return ((s.Width() * bits + 15) / 16) * 2;
}

// Must use the same depths as BitmapWidthBytes, since GetObject reports both in one BITMAP.
int BitmapBitsPixel(const Surface& s) {
  return s.Format() == PixelFormat::Mono ? 1 : (s.Format() == PixelFormat::Rgb32 ? 24 : 8);
}

// Resolves a brush into 8 by 8 pixel values of the target format. The context's colours and
// background mode are read now, so a pattern made earlier does not follow later changes to them. A
// handle that is not a brush acts like the null brush.
Pattern BrushPattern(const DeviceContext& dc, HBRUSH brush, PixelFormat format) {
  Pattern pat;
  const BrushObject* b = LookupObject<BrushObject>(brush);
  if (!b || b->style == BS_NULL) {
    pat.null = true;
    return pat;
  }
  switch (b->style) {
    case BS_SOLID: {
      // Colours missing from the palette are shown as the nearest colour, not dithered.
      std::uint32_t v = ColorToPixel(dc, b->color, format);
      for (auto& row : pat.pixels) {
        for (auto& p : row) p = v;
      }
      break;
    }
    case BS_HATCHED: {
      std::uint32_t fg = ColorToPixel(dc, b->color, format);
      std::uint32_t bg = ColorToPixel(dc, dc.attr.bk_color, format);
      pat.solid = false;
      // In transparent mode the gaps still get the background pixel below; only the mask, 1 on
      // lines and 0 between them, tells them apart.
      pat.masked = dc.attr.bk_mode == TRANSPARENT;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          bool line = HatchBit(b->hatch, x, y);
          pat.pixels[y][x] = line ? fg : bg;
          pat.mask[y][x] = line ? 1 : 0;
        }
      }
      break;
    }
    default: {
      pat.solid = false;
      // CreatePatternBrush makes this surface exactly 8 by 8, which keeps the fixed loops in
      // range. Formats other than Rgb32, mono included, are read as one byte a pixel.
      const Surface& s = b->pattern;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          std::uint32_t v = s.Format() == PixelFormat::Rgb32 ? s.Row32(y)[x] : s.Row(y)[x];
          pat.pixels[y][x] = ConvertPatternPixel(dc, v, s.Format(), format);
        }
      }
      break;
    }
  }
  return pat;
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= kStockCount) return 0;
  // The first valid request creates all the stock objects.
  return StockTable()[index];
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_unique<BrushObject>();
  b->style = BS_SOLID;
  b->color = color;
  return AddObject(std::move(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // Relies on the HS_ constants being consecutive; it keeps values HatchBit does not know out of
  // hatched brushes.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return 0;
  auto b = std::make_unique<BrushObject>();
  b->style = BS_HATCHED;
  b->color = color;
  b->hatch = hatch;
  return AddObject(std::move(b));
}

// Copies the pixels into the brush's own surface, so the bitmap may be redrawn or deleted
// afterwards. Of a bitmap larger than 8 by 8 only the top-left corner is used.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  BitmapObject* bm = LookupObject<BitmapObject>(bitmap);
  // An empty bitmap must be refused here, because the loops below take remainders by its width and
  // height.
  if (!bm || bm->surface.Width() <= 0 || bm->surface.Height() <= 0) return 0;
  auto b = std::make_unique<BrushObject>();
  b->style = BS_PATTERN;
  const Surface& src = bm->surface;
  b->pattern.Reset(8, 8, src.Format());
  int bpp = BytesPerPixel(src.Format());
  // With a bitmap 3 pixels wide, pattern column 7 reads source column 7 % 3 = 1.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // A bitmap smaller than 8 by 8 repeats to fill the pattern.
      std::memcpy(b->pattern.Row(y) + x * bpp, src.Row(y % src.Height()) + (x % src.Width()) * bpp,
                  bpp);
    }
  }
  return AddObject(std::move(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return 0;
  switch (brush->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(brush->lbColor);
    case BS_HATCHED:
      return CreateHatchBrush(brush->lbHatch, brush->lbColor);
    case BS_PATTERN:
      // For this style lbHatch carries a bitmap handle instead of a hatch number.
      return CreatePatternBrush(static_cast<HBITMAP>(brush->lbHatch));
    case BS_NULL:
      // Returns the shared stock handle, not a new object; passing it to DeleteObject succeeds and
      // changes nothing.
      return GetStockObject(NULL_BRUSH);
    default:
      return 0;
  }
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < static_cast<int>(PS_SOLID) || style > static_cast<int>(PS_INSIDEFRAME)) return 0;
  width = std::abs(width);
  // The limit applies to the magnitude, so -3 makes a pen 3 wide while 40000 is refused. Width 0
  // is accepted and stored as it is.
  if (width > kMaxPenWidth) return 0;
  auto p = std::make_unique<PenObject>();
  p->style = static_cast<UINT>(style);
  p->width = width;
  p->color = color;
  return AddObject(std::move(p));
}

// Only the x of lopnWidth is the pen's width; y is ignored here, and GetObject writes it as 0.
HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return 0;
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HFONT CreateFont(int height, int /*width*/, int /*escapement*/, int /*orientation*/, int /*weight*/,
                 BYTE /*italic*/, BYTE /*underline*/, BYTE /*strike_out*/, BYTE /*charset*/,
                 BYTE /*out_precision*/, BYTE /*clip_precision*/, BYTE /*quality*/,
                 BYTE pitch_and_family, LPCSTR face) {
  // Only the raster fonts exist: the request gets the nearest of them.
  auto f = std::make_unique<FontObject>();
  // The low two bits hold the pitch and 1 means fixed: 0x31 & 0x03 is 1, so that request gets the
  // fixed font whatever its face. The object only points at the constant font data and does not
  // own it.
  f->font = &font::MatchFont(face, height, (pitch_and_family & 0x03) == 1);
  return AddObject(std::move(f));
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return 0;
  return CreateFont(font->lfHeight, font->lfWidth, font->lfEscapement, font->lfOrientation,
                    font->lfWeight, font->lfItalic, font->lfUnderline, font->lfStrikeOut,
                    font->lfCharSet, font->lfOutPrecision, font->lfClipPrecision, font->lfQuality,
                    font->lfPitchAndFamily, font->lfFaceName);
}

BOOL DeleteObject(HGDIOBJ handle) {
  core::HandleKind kind = core::KindOfHandle(handle);
  GdiObject* object = LookupAnyObject(handle);
  if (!object) return FALSE;
  // Tested before the selection count, so deleting a stock object succeeds even while it is
  // selected.
  if (object->stock) return TRUE;  // stock objects live for the whole process
  if (object->select_count > 0) return FALSE;
  // Bitmaps also record where they are selected, and that alone blocks deletion. The cast is valid
  // because LookupAnyObject chose the type by the same kind.
  if (kind == core::HandleKind::Bitmap && static_cast<BitmapObject*>(object)->selected_in) {
    return FALSE;
  }
  // Has to run while the handle still resolves to the palette, hence before RemoveHandle.
  if (kind == core::HandleKind::Palette) ReleasePaletteEntries(handle);
  core::RemoveHandle(handle, kind);
  return TRUE;
}

int GetObject(HGDIOBJ handle, int size, void* buffer) {
  // A null buffer asks for the full size. Otherwise at most `size` bytes are copied and their
  // number returned: a 2-byte palette count with size 1 copies 1, and a negative size copies none.
  auto copy_out = [&](const void* data, int n) {
    if (!buffer) return n;
    int c = std::min(std::max(size, 0), n);
    std::memcpy(buffer, data, static_cast<std::size_t>(c));
    return c;
  };
  switch (core::KindOfHandle(handle)) {
    case core::HandleKind::Bitmap: {
      const Surface& s = LookupObject<BitmapObject>(handle)->surface;
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = static_cast<std::int16_t>(s.Width());
      bm.bmHeight = static_cast<std::int16_t>(s.Height());
      bm.bmWidthBytes = static_cast<std::int16_t>(BitmapWidthBytes(s));
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<BYTE>(BitmapBitsPixel(s));
      bm.bmBits = 0;
      return copy_out(&bm, sizeof bm);
    }
    case core::HandleKind::Palette: {
      // A palette reports only its number of entries, not the colours.
      WORD count = static_cast<WORD>(LookupObject<PaletteObject>(handle)->entries.size());
      return copy_out(&count, sizeof count);
    }
    case core::HandleKind::Pen: {
      const PenObject* p = LookupObject<PenObject>(handle);
      LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
      return copy_out(&lp, sizeof lp);
    }
    case core::HandleKind::Brush: {
      const BrushObject* b = LookupObject<BrushObject>(handle);
      LOGBRUSH lb{b->style, b->color, b->hatch};
      return copy_out(&lb, sizeof lb);
    }
    case core::HandleKind::Font: {
      const font::RasterFont& f = FontOf(handle);
      LOGFONT lf{};
      // Positive, so it means the cell height if the record goes back to CreateFontIndirect;
      // MatchFont then compares it without adding leading.
      lf.lfHeight = f.height;
      lf.lfWidth = f.average_width;
      lf.lfWeight = f.weight;
      // Matches the test in CreateFont: 1 asks for the fixed font again, 2 does not.
      lf.lfPitchAndFamily = f.fixed_pitch ? 1 : 2;
      // One byte short of the field: the zeroed LOGFONT supplies the terminator even when the name
      // is cut.
      std::strncpy(lf.lfFaceName, f.face_name, sizeof lf.lfFaceName - 1);
      return copy_out(&lf, sizeof lf);
    }
    default:
      return 0;
  }
}
