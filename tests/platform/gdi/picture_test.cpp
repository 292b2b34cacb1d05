// Draws every primitive into one 8-bit picture and saves it as a BMP file in the build
// folder (gdi_primitives.bmp), to be looked at; each primitive must have drawn something.
#include <cstdio>
#include <fstream>
#include <functional>

#include "tests/platform/gdi/gdi_test_support.h"

namespace gdi_test {
namespace {

// Writes a true-colour surface as a 24-bit bottom-up BMP file.
bool WriteBmp(const Surface& s, const char* path) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16. The
  // padding stays zero from the vector's initial fill.
  const int row = (s.Width() * 3 + 3) & ~3;
  const std::uint32_t image = static_cast<std::uint32_t>(row * s.Height());
  std::vector<std::uint8_t> out(54 + image, 0);
  // BMP numbers are little-endian; writing them byte by byte makes the result independent of the
  // host's byte order and alignment.
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  // The 54 bytes are a 14-byte file header and a 40-byte info header. Fields not set here stay
  // zero, which for the compression field means plain uncompressed pixels.
  out[0] = 'B';
  out[1] = 'M';
  put32(2, 54 + image);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(s.Width()));
  // A positive height declares the rows bottom-up, which is why the loop below stores row 0 last.
  put32(22, static_cast<std::uint32_t>(s.Height()));
  put16(26, 1);
  put16(28, 24);
  put32(34, image);
  for (int y = 0; y < s.Height(); ++y) {
    std::uint8_t* dst = out.data() + 54 + static_cast<std::size_t>(s.Height() - 1 - y) * row;
    for (int x = 0; x < s.Width(); ++x) {
      std::uint32_t v = s.Row32(y)[x];
      // The low byte of the surface value is blue, and BMP stores blue first, so the bytes go out
      // in the order they are shifted down.
      dst[x * 3] = static_cast<std::uint8_t>(v);
      dst[x * 3 + 1] = static_cast<std::uint8_t>(v >> 8);
      dst[x * 3 + 2] = static_cast<std::uint8_t>(v >> 16);
    }
  }
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // False when the file could not be opened or the write failed.
  return static_cast<bool>(f);
}

class PictureTest : public GdiTest {};

TEST_F(PictureTest, EveryPrimitiveDrawsIntoItsCell) {
  // The grid has room for 5 * 4 = 20 cells. A primitive beyond the twentieth would get a cell
  // below the bitmap, so kRows must grow with the list.
  constexpr int kCell = 64, kCols = 5, kRows = 4;
  HDC dc = MakeDC(kCell * kCols, kCell * kRows, PixelFormat::Indexed8, 255);
  HPEN thin = CreatePen(PS_SOLID, 1, RGB(0, 0, 128));
  HPEN wide = CreatePen(PS_SOLID, 5, RGB(128, 0, 0));
  HPEN dots = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0));
  HDC small = MakeDC(8, 8, PixelFormat::Indexed8, 255);
  for (int i = 0; i < 8; ++i) SetPixel(small, i, i, RGB(255, 0, 0));
  // With an even size the two diagonals share no pixel, so the red one stays whole. This bitmap is
  // the source for the stretch and pattern brush cells.
  for (int i = 0; i < 8; ++i) SetPixel(small, 7 - i, i, RGB(0, 0, 255));

  struct Primitive {
    const char* name;
    std::function<void(int x, int y)> draw;  // cell top-left
  };
  // The entries run in order on one DC, and whatever they select or set carries over to the next.
  // An entry must therefore select what it depends on and restore modes that would disturb later
  // ones.
  const Primitive primitives[] = {
      {"lines",
       [&](int x, int y) {
         SelectObject(dc, thin);
         for (int i = 0; i <= 8; ++i) {
           // LineTo moves the current position, so each line of the fan has to return to the
           // corner first. The ends run from (4, 60) to (60, 4) in the cell.
           MoveTo(dc, x + 4, y + 4);
           LineTo(dc, x + 4 + i * 7, y + 60 - i * 7);
         }
       }},
      {"wide polyline",
       [&](int x, int y) {
         SelectObject(dc, wide);
         // The points keep at least 8 pixels from the cell's edges, leaving room for the half of
         // the 5-pixel pen that falls outside the path.
         POINT pts[] = {{x + 8, y + 8}, {x + 56, y + 16}, {x + 16, y + 40}, {x + 52, y + 56}};
         Polyline(dc, pts, 4);
       }},
      {"dotted line",
       [&](int x, int y) {
         SelectObject(dc, dots);
         // In transparent mode the gaps between dots keep what is beneath them; in opaque mode
         // they would be painted in the background colour.
         SetBkMode(dc, TRANSPARENT);
         MoveTo(dc, x + 4, y + 32);
         LineTo(dc, x + 60, y + 10);
         SetBkMode(dc, OPAQUE);
       }},
      {"rectangle",
       [&](int x, int y) {
         SelectObject(dc, thin);
         SelectObject(dc, yellow);
         Rectangle(dc, x + 6, y + 6, x + 58, y + 40);
       }},
      {"wide rectangle",
       [&](int x, int y) {
         SelectObject(dc, wide);
         SelectObject(dc, hatch);
         Rectangle(dc, x + 6, y + 6, x + 58, y + 58);
       }},
      {"ellipse",
       [&](int x, int y) {
         SelectObject(dc, thin);
         SelectObject(dc, yellow);
         Ellipse(dc, x + 4, y + 12, x + 60, y + 52);
       }},
      {"wide ellipse",
       [&](int x, int y) {
         SelectObject(dc, wide);
         SelectObject(dc, yellow);
         Ellipse(dc, x + 4, y + 4, x + 60, y + 60);
       }},
      {"focus rectangle",
       [&](int x, int y) {
         // DrawFocusRect inverts pixels along the border and uses neither the selected pen nor the
         // brush.
         RECT r{x + 8, y + 8, x + 56, y + 56};
         DrawFocusRect(dc, &r);
       }},
      {"flood fill",
       [&](int x, int y) {
         SelectObject(dc, thin);
         // Without a brush the ellipse leaves its inside as it was, still white for the fill that
         // follows.
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         Ellipse(dc, x + 8, y + 8, x + 56, y + 56);
         SelectObject(dc, hatch);
         // FLOODFILLSURFACE spreads over connected pixels of the given colour, so the fill starts
         // from white and stops at the thin outline.
         ExtFloodFill(dc, x + 32, y + 32, RGB(255, 255, 255), FLOODFILLSURFACE);
       }},
      {"stretch",
       [&](int x, int y) { StretchBlt(dc, x + 8, y + 8, 48, 48, small, 0, 0, 8, 8, SRCCOPY); }},
      {"pattern brush",
       [&](int x, int y) {
         // The brush repeats the 8 by 8 bitmap, so the 56 by 56 area shows 7 by 7 tiles.
         HBRUSH b = CreatePatternBrush(static_cast<HBITMAP>(GetCurrentObject(small, OBJ_BITMAP)));
         SelectObject(dc, b);
         PatBlt(dc, x + 4, y + 4, 56, 56, PATCOPY);
         // A selected brush cannot be deleted, so another one takes its place first.
         SelectObject(dc, yellow);
         DeleteObject(b);
       }},
      {"invert",
       [&](int x, int y) {
         SelectObject(dc, yellow);
         PatBlt(dc, x + 4, y + 4, 40, 40, PATCOPY);
         // The inverted square overlaps the yellow one from 20 to 44 and reaches beyond it, so
         // both yellow and untouched background are inverted.
         RECT r{x + 20, y + 20, x + 60, y + 60};
         InvertRect(dc, &r);
       }},
      {"text",
       [&](int x, int y) {
         SetTextColor(dc, RGB(128, 0, 128));
         SetBkMode(dc, TRANSPARENT);
         TextOut(dc, x + 2, y + 4, "Text", 4);
         RECT r{x + 2, y + 24, x + 62, y + 62};
         SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
         // The -1 lets DrawText find the end of the string, and the ampersand underlines the O
         // instead of being drawn. Without DT_NOCLIP the text is clipped to the rectangle.
         DrawText(dc, "&Open two words", -1, &r, DT_WORDBREAK | DT_CENTER);
         SelectObject(dc, GetStockObject(SYSTEM_FONT));
       }},
      {"xor rubber band",
       [&](int x, int y) {
         // A white XOR pen shows as white on black. The fill covers exactly the 64 by 64 cell and
         // may not be a pixel larger.
         PatBlt(dc, x, y, 64, 64, BLACKNESS);
         SelectObject(dc, GetStockObject(WHITE_PEN));
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         SetROP2(dc, R2_XORPEN);
         Ellipse(dc, x + 10, y + 10, x + 54, y + 40);
         MoveTo(dc, x + 4, y + 60);
         LineTo(dc, x + 60, y + 44);
         // Left in XOR mode, the pens and brushes of the following entries would combine with the
         // picture instead of replacing it.
         SetROP2(dc, R2_COPYPEN);
       }},
      {"opaque text",
       [&](int x, int y) {
         SetBkMode(dc, OPAQUE);
         SetBkColor(dc, RGB(0, 128, 128));
         SetTextColor(dc, RGB(255, 255, 255));
         SetTextAlign(dc, TA_CENTER);
         TextOut(dc, x + 32, y + 24, "Abc", 3);
         // TextOut placed x + 32 at the middle of the string; the default alignment is put back
         // for any text drawn later.
         SetTextAlign(dc, TA_LEFT | TA_TOP);
       }},
      {"round rectangle",
       [&](int x, int y) {
         SelectObject(dc, wide);
         SelectObject(dc, yellow);
         RoundRect(dc, x + 4, y + 8, x + 60, y + 56, 24, 24);
       }},
      {"polygon",
       [&](int x, int y) {
         SelectObject(dc, thin);
         SelectObject(dc, hatch);
         // The outline crosses itself to form a five-pointed star, and Polygon joins the last
         // point to the first. Under the default alternate fill mode the middle pentagon stays
         // empty. The gaps in the hatch take the opaque mode and background colour left by the
         // opaque text entry.
         const POINT star[] = {{x + 32, y + 2},
                               {x + 50, y + 60},
                               {x + 2, y + 22},
                               {x + 62, y + 22},
                               {x + 14, y + 60}};
         Polygon(dc, star, 5);
       }},
  };
  int i = 0;
  for (const Primitive& p : primitives) {
    // Cells fill row by row: entry 7 has column 7 % 5 = 2 and row 7 / 5 = 1, so it starts at (128,
    // 64).
    int x = (i % kCols) * kCell, y = (i / kCols) * kCell;
    // This must keep the pixels from before the drawing. If it shared them with the DC, no change
    // would be counted and the check below would fail.
    Surface before = SurfaceOf(dc);
    p.draw(x, y);
    int changed = 0;
    for (int yy = y; yy < y + kCell; ++yy) {
      for (int xx = x; xx < x + kCell; ++xx)
        changed += At(SurfaceOf(dc), xx, yy) != At(before, xx, yy);
    }
    EXPECT_GT(changed, 0) << p.name;
    // Nothing outside the cell.
    for (int yy = 0; yy < kCell * kRows; ++yy) {
      for (int xx = 0; xx < kCell * kCols; ++xx) {
        bool inside = xx >= x && xx < x + kCell && yy >= y && yy < y + kCell;
        if (!inside) {
          // This stops at the first stray pixel, since one bad primitive could otherwise report
          // thousands. The check above lets the test go on, so one run can name several primitives
          // that drew nothing.
          ASSERT_EQ(At(SurfaceOf(dc), xx, yy), At(before, xx, yy)) << p.name;
        }
      }
    }
    ++i;
  }
  // The DC still holds the thin pen and the hatch brush from the last entry; deleting them
  // succeeds once stock objects have replaced them.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(thin), wide, dots, yellow, hatch})
    EXPECT_TRUE(DeleteObject(o));

  // Shown through the system palette on a true-colour copy, magnified twice.
  HDC out = MakeDC(kCell * kCols * 2, kCell * kRows * 2, PixelFormat::Rgb32);
  StretchBlt(out, 0, 0, kCell * kCols * 2, kCell * kRows * 2, dc, 0, 0, kCell * kCols,
             kCell * kRows, SRCCOPY);
  // WriteBmp reads 32-bit rows, so it gets the true-colour copy and not the indexed picture. The
  // relative path puts the file in the current directory of the test run.
  EXPECT_TRUE(WriteBmp(SurfaceOf(out), "gdi_primitives.bmp"));
}

}  // namespace
}  // namespace gdi_test
