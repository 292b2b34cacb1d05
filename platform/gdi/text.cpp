// Text output with the raster fonts: TextOut, ExtTextOut, measuring, metrics and
// DrawText's layout (alignment, word breaks, '&' mnemonics). Glyphs are drawn in the text
// colour; an opaque background fills the text's cells with the background colour.
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/font/raster_font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/raster.h"

namespace platform::gdi {
namespace {

Pattern Solid(std::uint32_t v) {
  Pattern p;
  for (auto& row : p.pixels) {
    for (auto& px : row) px = v;
  }
  return p;
}

// Fills the part of `r` within `clip` that the context may draw on.
void FillClipped(const Region& visible, Surface& s, const PixelRect& r, const PixelRect& clip,
                 std::uint32_t v) {
  PixelRect c = Intersect(r, clip);
  if (c.Empty()) return;
  Pattern p = Solid(v);
  visible.ForEachIn(c, [&](const PixelRect& piece) {
    raster::Fill(s, piece, raster::PlacedPattern{&p, POINT{0, 0}}, 0xF0);
  });
}

// Draws `text` with its cell top-left at surface (x, y); underlines character `mnemonic`
// (-1: none). Opaque contexts fill the cells first.
void DrawRun(DeviceContext& dc, Surface& s, const font::RasterFont& f, int x, int y,
             const char* text, int length, const PixelRect& clip, int mnemonic, bool opaque) {
  if (length <= 0) return;
  const PixelFormat fmt = s.Format();
  int width = font::TextWidth(f, text, length);
  // All the run draws lies in its cells (a glyph's bits reach at most 32 columns past its
  // start) and its underline: the visible part of that box is often one rectangle.
  const int underline = font::UnderlineOffset(f) + 1;
  const PixelRect cells{x, y, x + width + 32, y + std::max(f.height, underline)};
  const Region visible = VisibleRegion(dc).Within(Intersect(cells, clip));
  if (visible.Empty()) return;
  if (opaque) {
    FillClipped(visible, s, PixelRect{x, y, x + width, y + f.height}, clip,
                ColorToPixel(dc, dc.attr.bk_color, fmt));
  }
  std::uint32_t ink = ColorToPixel(dc, dc.attr.text_color, fmt);
  font::ForEachTextSpan(f, text, length, x, y, [&](int x0, int x1, int yy) {
    FillClipped(visible, s, PixelRect{x0, yy, x1, yy + 1}, clip, ink);
  });
  if (mnemonic >= 0 && mnemonic < length) {
    int ux = x + font::TextWidth(f, text, mnemonic);
    int uw = font::CharWidth(f, static_cast<unsigned char>(text[mnemonic]));
    int uy = y + font::UnderlineOffset(f);
    // The underline spans the letter, not the blank column its cell keeps at the right.
    FillClipped(visible, s, PixelRect{ux, uy, ux + std::max(1, uw - 1), uy + 1}, clip, ink);
  }
}

const font::RasterFont& FontOfDC(const DeviceContext& dc) { return FontOf(dc.attr.font); }

int LengthOf(LPCSTR text, int length) {
  if (!text) return 0;
  if (length < 0) return static_cast<int>(std::strlen(text));
  return length;
}

// One line of DrawText: its characters with the mnemonic markers taken out.
struct Line {
  std::string text;
  int mnemonic = -1;
  int width = 0;
};

// Removes '&' prefixes: "&x" underlines x, "&&" is one '&'.
Line StripPrefix(const std::string& raw, bool prefix, const font::RasterFont& f) {
  Line line;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (prefix && c == '&') {
      if (i + 1 < raw.size() && raw[i + 1] == '&') {
        line.text.push_back('&');
        ++i;
        continue;
      }
      if (i + 1 < raw.size()) line.mnemonic = static_cast<int>(line.text.size());
      continue;
    }
    line.text.push_back(c);
  }
  line.width = font::TextWidth(f, line.text.data(), static_cast<int>(line.text.size()));
  return line;
}

std::string ExpandTabs(const std::string& s, const font::RasterFont& f) {
  std::string out;
  int tab = std::max(1, 8 * font::AverageWidth(f));
  int space = std::max(1, font::CharWidth(f, ' '));
  for (char c : s) {
    if (c != '\t') {
      out.push_back(c);
      continue;
    }
    int x = font::TextWidth(f, out.data(), static_cast<int>(out.size()));
    int next = (x / tab + 1) * tab;
    while (x < next) {
      out.push_back(' ');
      x += space;
    }
  }
  return out;
}

// Splits the text into lines at line ends and, with word breaks, where a word would pass
// the right edge. A word longer than the width stays whole on its own line.
std::vector<Line> LayOut(const std::string& text, UINT format, int width,
                         const font::RasterFont& f) {
  bool prefix = !(format & DT_NOPREFIX);
  std::vector<std::string> paragraphs;
  if (format & DT_SINGLELINE) {
    std::string one;
    for (char c : text) {
      if (c != '\r' && c != '\n') one.push_back(c);
    }
    paragraphs.push_back(one);
  } else {
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '\r' || c == '\n') {
        paragraphs.push_back(cur);
        cur.clear();
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        cur.push_back(c);
      }
    }
    paragraphs.push_back(cur);
  }
  std::vector<Line> lines;
  for (std::string p : paragraphs) {
    if (format & DT_EXPANDTABS) p = ExpandTabs(p, f);
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
      lines.push_back(StripPrefix(p, prefix, f));
      continue;
    }
    std::size_t pos = 0;
    do {
      std::size_t end = pos, best = std::string::npos;
      while (end <= p.size()) {
        std::size_t next = p.find(' ', end);
        if (next == std::string::npos) next = p.size();
        Line candidate = StripPrefix(p.substr(pos, next - pos), prefix, f);
        if (candidate.width > width && best != std::string::npos) break;
        best = next;
        if (next >= p.size()) break;
        end = next + 1;
      }
      if (best == std::string::npos) best = p.size();
      lines.push_back(StripPrefix(p.substr(pos, best - pos), prefix, f));
      pos = best;
      while (pos < p.size() && p[pos] == ' ') ++pos;
    } while (pos < p.size());
  }
  return lines;
}

// Where a text drawn at logical (x, y) with the context's alignment has its cell top-left
// in surface pixels; moves the current position when the context asks for it.
POINT AlignedOrigin(DeviceContext& dc, int x, int y, int width, const font::RasterFont& f) {
  UINT align = dc.attr.text_align;
  if (align & TA_UPDATECP) {
    x = dc.attr.position.x;
    y = dc.attr.position.y;
  }
  POINT p = LogicalToSurface(dc, POINT{x, y});
  UINT horizontal = align & TA_CENTER;  // TA_LEFT 0, TA_RIGHT 2, TA_CENTER 6
  if (horizontal == TA_RIGHT) {
    p.x -= width;
  } else if (horizontal == TA_CENTER) {
    p.x -= width / 2;
  }
  UINT vertical = align & TA_BASELINE;  // TA_TOP 0, TA_BOTTOM 8, TA_BASELINE 24
  if (vertical == TA_BOTTOM) {
    p.y -= f.height;
  } else if (vertical == TA_BASELINE) {
    p.y -= f.ascent;
  }
  if (align & TA_UPDATECP) {
    // The text's width in logical units.
    int advance = DeviceToLogical(dc, POINT{width, 0}).x - DeviceToLogical(dc, POINT{0, 0}).x;
    if (horizontal == TA_LEFT) dc.attr.position.x += advance;
    if (horizontal == TA_RIGHT) dc.attr.position.x -= advance;
  }
  return p;
}

}  // namespace
}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

BOOL ExtTextOut(HDC handle, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                const int* dx) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return FALSE;
  if (!text && length > 0) return FALSE;
  Surface* s = SurfaceOf(*dc);
  if (!s) return TRUE;
  const font::RasterFont& f = FontOfDC(*dc);
  int n = static_cast<int>(std::min<UINT>(length, 0x7FFF));
  PixelRect clip = EffectiveClip(*dc);
  PixelRect box;
  if (rect) box = LogicalRectToSurface(*dc, rect->left, rect->top, rect->right, rect->bottom);
  if (rect && (options & ETO_OPAQUE)) {
    FillClipped(VisibleRegion(*dc), *s, box, clip,
                ColorToPixel(*dc, dc->attr.bk_color, s->Format()));
  }
  if (rect && (options & ETO_CLIPPED)) clip = Intersect(clip, box);
  int width = 0;
  if (dx) {
    for (int i = 0; i < n; ++i) width += ScaleLengthX(*dc, dx[i]);
  } else {
    width = font::TextWidth(f, text, n);
  }
  POINT at = AlignedOrigin(*dc, x, y, width, f);
  bool opaque = dc->attr.bk_mode == OPAQUE;
  if (!dx) {
    DrawRun(*dc, *s, f, at.x, at.y, text, n, clip, -1, opaque);
  } else {
    int cx = at.x;
    for (int i = 0; i < n; ++i) {
      DrawRun(*dc, *s, f, cx, at.y, text + i, 1, clip, -1, opaque);
      cx += ScaleLengthX(*dc, dx[i]);
    }
  }
  return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
  if (length < 0) return FALSE;
  return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

DWORD GetTextExtent(HDC handle, LPCSTR text, int length) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return 0;
  const font::RasterFont& f = FontOfDC(*dc);
  int cx = font::TextWidth(f, text, LengthOf(text, length < 0 ? 0 : length));
  int cy = f.height;
  // Device pixels back to logical units.
  POINT o = DeviceToLogical(*dc, POINT{0, 0});
  POINT e = DeviceToLogical(*dc, POINT{cx, cy});
  cx = std::abs(e.x - o.x);
  cy = std::abs(e.y - o.y);
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(cx), static_cast<WORD>(cy)));
}

BOOL GetTextMetrics(HDC handle, TEXTMETRIC* tm) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc || !tm) return FALSE;
  const font::RasterFont& f = FontOfDC(*dc);
  *tm = TEXTMETRIC{};
  tm->tmHeight = f.height;
  tm->tmAscent = f.ascent;
  tm->tmDescent = f.height - f.ascent;
  tm->tmInternalLeading = f.internal_leading;
  tm->tmExternalLeading = f.external_leading;
  tm->tmAveCharWidth = f.average_width;
  tm->tmMaxCharWidth = f.max_width;
  tm->tmWeight = f.weight;
  tm->tmFirstChar = f.first_char;
  tm->tmLastChar = f.last_char;
  tm->tmDefaultChar = f.default_char;
  tm->tmBreakChar = f.break_char;
  tm->tmPitchAndFamily = f.fixed_pitch ? 0 : 1;  // the low bit set means variable pitch
  tm->tmCharSet = 0;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  return TRUE;
}

int DrawText(HDC handle, LPCSTR text, int length, LPRECT rect, UINT format) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc || !rect) return 0;
  const font::RasterFont& f = FontOfDC(*dc);
  int n = LengthOf(text, length);
  std::string s = text ? std::string(text, static_cast<std::size_t>(n)) : std::string();
  PixelRect box = LogicalRectToSurface(*dc, rect->left, rect->top, rect->right, rect->bottom);
  std::vector<Line> lines = LayOut(s, format, box.Width(), f);
  int line_height = f.height + ((format & DT_EXTERNALLEADING) ? f.external_leading : 0);
  int total = line_height * static_cast<int>(lines.size());

  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    POINT o = DeviceToLogical(*dc, POINT{0, 0});
    POINT e = DeviceToLogical(*dc, POINT{widest, total});
    rect->right = rect->left + std::abs(e.x - o.x);
    rect->bottom = rect->top + std::abs(e.y - o.y);
    return std::abs(e.y - o.y);
  }
  Surface* surface = SurfaceOf(*dc);
  if (!surface) return total;
  PixelRect clip = EffectiveClip(*dc);
  if (!(format & DT_NOCLIP)) clip = Intersect(clip, box);
  int y = box.top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) {
      y = box.top + (box.Height() - f.height) / 2;
    } else if (format & DT_BOTTOM) {
      y = box.bottom - f.height;
    }
  }
  bool opaque = dc->attr.bk_mode == OPAQUE;
  for (const Line& l : lines) {
    int x = box.left;
    if (format & DT_CENTER) {
      x = box.left + (box.Width() - l.width) / 2;
    } else if (format & DT_RIGHT) {
      x = box.right - l.width;
    }
    DrawRun(*dc, *surface, f, x, y, l.text.data(), static_cast<int>(l.text.size()), clip,
            l.mnemonic, opaque);
    y += line_height;
  }
  POINT o = DeviceToLogical(*dc, POINT{0, 0});
  POINT e = DeviceToLogical(*dc, POINT{0, total});
  return std::abs(e.y - o.y);
}
