// Objects and contexts: stock objects, selection and deletion rules, descriptions, bitmaps
// and their bits, and calls with bad handles or absurd sizes failing cleanly.
#include <cstring>

#include "platform/core/handle_table.h"
#include "tests/platform/gdi/gdi_test_support.h"

namespace gdi_test {
namespace {

// The fixture starts each test on an 8-bit indexed screen. Its teardown deletes only what MakeDC
// recorded, so a test that creates objects directly has to delete them itself.
class ObjectsTest : public GdiTest {};

TEST_F(ObjectsTest, StockObjectsAreStableAndOfTheirKind) {
  using platform::core::HandleKind;
  using platform::core::KindOfHandle;
  struct Case {
    int index;
    HandleKind kind;
  };
  const Case cases[] = {
      {WHITE_BRUSH, HandleKind::Brush},  {LTGRAY_BRUSH, HandleKind::Brush},
      {GRAY_BRUSH, HandleKind::Brush},   {DKGRAY_BRUSH, HandleKind::Brush},
      {BLACK_BRUSH, HandleKind::Brush},  {NULL_BRUSH, HandleKind::Brush},
      {WHITE_PEN, HandleKind::Pen},      {BLACK_PEN, HandleKind::Pen},
      {NULL_PEN, HandleKind::Pen},       {SYSTEM_FONT, HandleKind::Font},
      {ANSI_VAR_FONT, HandleKind::Font}, {DEFAULT_PALETTE, HandleKind::Palette},
  };
  // Asking twice for the same index must give the same handle, and the kind is checked again after
  // DeleteObject to show that the object survived.
  for (const Case& c : cases) {
    HGDIOBJ h = GetStockObject(c.index);
    EXPECT_EQ(KindOfHandle(h), c.kind) << c.index;
    EXPECT_EQ(GetStockObject(c.index), h);
    EXPECT_TRUE(DeleteObject(h));  // ignored: stock objects stay
    EXPECT_EQ(KindOfHandle(h), c.kind);
  }
  // Two names for one brush, hence one handle; an index outside the stock range gives 0.
  EXPECT_EQ(GetStockObject(HOLLOW_BRUSH), GetStockObject(NULL_BRUSH));
  EXPECT_EQ(GetStockObject(-1), 0);
  EXPECT_EQ(GetStockObject(99), 0);
}

TEST_F(ObjectsTest, SelectReturnsThePreviousObjectAndSelectedObjectsAreNotDeleted) {
  HDC dc = CreateCompatibleDC(0);
  ASSERT_NE(dc, 0);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  // SelectObject returns what it displaces, so the first selection of each kind reveals the
  // defaults of a new context: a black pen and a white brush.
  EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
  // Deletion is refused while a context holds the object. Selecting the stock pen and brush below
  // releases both, and only then do the same calls succeed.
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), pen);
  EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_BRUSH)), brush);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(pen));  // already gone

  // A bitmap lives in one memory context at a time.
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
  // The bitmap the new context came with is kept so that it can be selected again later, which is
  // how dc lets go of the test's bitmap.
  HGDIOBJ first = SelectObject(dc, bitmap);
  EXPECT_NE(first, 0);
  HDC other = CreateCompatibleDC(0);
  // The refusal shows as 0, and the bitmap stays with dc. Once dc has taken its first bitmap back,
  // the same selection succeeds.
  EXPECT_EQ(SelectObject(other, bitmap), 0);
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_EQ(SelectObject(dc, first), bitmap);
  EXPECT_NE(SelectObject(other, bitmap), 0);
  // Deleting the context frees what it held.
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
}

TEST_F(ObjectsTest, GetObjectDescribesBitmapsAndPalettes) {
  struct Case {
    UINT planes, bits;
    PixelFormat screen;
    int width_bytes, bits_pixel;
  };
  // Rows are padded to an even byte count: 37 pixels at 8 bits take 37 bytes, padded to 38, and at
  // 24 bits 111 bytes, padded to 112.
  const Case cases[] = {
      {1, 1, PixelFormat::Indexed8, 6, 1},  // 37 pixels: 5 bytes, padded to 6
      {1, 8, PixelFormat::Indexed8, 38, 8},
      {1, 8, PixelFormat::Rgb32, 112, 24},  // colour bitmaps follow the 24-bit screen
      {1, 24, PixelFormat::Rgb32, 112, 24},
  };
  for (const Case& c : cases) {
    // The screen must be in place before CreateBitmap, because the format of a colour bitmap is
    // settled from it: the same 8-bit request gives 8 or 24 bits per pixel.
    InstallScreen(c.screen);
    HBITMAP b = CreateBitmap(37, 5, c.planes, c.bits, nullptr);
    ASSERT_NE(b, 0);
    BITMAP bm;
    // Filling with a nonzero pattern keeps a field that GetObject failed to write from passing as
    // a correct 0.
    std::memset(&bm, 0xAB, sizeof bm);
    EXPECT_EQ(GetObject(b, sizeof bm, &bm), 14);
    EXPECT_EQ(bm.bmType, 0);
    EXPECT_EQ(bm.bmWidth, 37);
    EXPECT_EQ(bm.bmHeight, 5);
    EXPECT_EQ(bm.bmWidthBytes, c.width_bytes);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBitsPixel, c.bits_pixel);
    EXPECT_EQ(GetObject(b, 4, &bm), 4);  // a short buffer gets what fits
    DeleteObject(b);
  }
  // LOGPALETTE already contains one entry, so seven entries need room for six more.
  std::vector<std::uint8_t> buf(sizeof(LOGPALETTE) + 6 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 7;
  HPALETTE pal = CreatePalette(lp);
  // A palette is described by its entry count alone, as one 2-byte word.
  WORD count = 0;
  EXPECT_EQ(GetObject(pal, 2, &count), 2);
  EXPECT_EQ(count, 7);
  DeleteObject(pal);
}

TEST_F(ObjectsTest, BitmapBitsRoundTripAndConvertToTheScreenFormat) {
  // 1-bit rows are padded to 16 bits; set bits are white.
  const std::uint8_t mono[] = {0xA0, 0x00, 0x50, 0x00};  // rows: 1010, 0101
  HBITMAP b = CreateBitmap(4, 2, 1, 1, mono);
  HDC dc = CreateCompatibleDC(0);
  SelectObject(dc, b);
  // The high bit is the leftmost pixel: 0xA0 is 1010, so row 0 starts white, black; 0x50 is 0101,
  // so pixel 1 of row 1 is white.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
  std::uint8_t out[4] = {};
  EXPECT_EQ(GetBitmapBits(b, sizeof out, out), 4);
  EXPECT_EQ(std::memcmp(out, mono, 4), 0);

  // 4-bit device colours on the 8-bit screen: each becomes its palette entry.
  const std::uint8_t four[] = {0x9C, 0xF0};  // red, blue, white, black
  // Two pixels share a byte, the high half first: 0x9C gives 9 then 12, and 0xF0 gives 15 then 0.
  HBITMAP c = CreateBitmap(4, 1, 1, 4, four);
  SelectObject(dc, c);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 3, 0), RGB(0, 0, 0));
  // The bitmap now stores 8 bits per pixel, so its four pixels take four bytes here, not the two
  // it was created from, and the raw indices come back unchanged.
  const std::uint8_t eight[] = {7, 248, 1, 2};
  EXPECT_EQ(SetBitmapBits(c, 4, eight), 4);
  std::uint8_t back[4] = {};
  EXPECT_EQ(GetBitmapBits(c, 4, back), 4);
  EXPECT_EQ(std::memcmp(back, eight, 4), 0);
  SelectObject(dc, b);
  DeleteDC(dc);
  DeleteObject(b);
  DeleteObject(c);
}

TEST_F(ObjectsTest, CompatibleBitmapsOfAFreshMemoryContextAreMonochrome) {
  HDC mem = CreateCompatibleDC(0);
  // The format follows the bitmap selected in the context, and a new memory context holds a
  // monochrome one.
  HBITMAP mono = CreateCompatibleBitmap(mem, 5, 5);
  BITMAP bm{};
  GetObject(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(display, 0);
  HBITMAP colour = CreateCompatibleBitmap(display, 5, 5);
  GetObject(colour, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 8);
  // With a colour bitmap selected, the memory context makes colour bitmaps.
  SelectObject(mem, colour);
  HBITMAP colour2 = CreateCompatibleBitmap(mem, 2, 2);
  GetObject(colour2, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 8);
  // The contexts go first because mem still holds colour, which could not be deleted while
  // selected.
  DeleteDC(mem);
  DeleteDC(display);
  for (HBITMAP h : {mono, colour, colour2}) EXPECT_TRUE(DeleteObject(h));
}

TEST_F(ObjectsTest, BadHandlesAndAbsurdSizesFailCleanly) {
  HDC dc = MakeDC(4, 4, PixelFormat::Indexed8);
  HBRUSH stale = CreateSolidBrush(0);
  DeleteObject(stale);
  // Four ways to be wrong: null, already deleted, a value no object was given, and a live handle
  // of another kind, here a pen.
  const HANDLE bad[] = {0, stale, static_cast<HANDLE>(0xFFFF),
                        static_cast<HANDLE>(GetStockObject(BLACK_PEN))};
  for (HANDLE h : bad) {
    EXPECT_FALSE(BitBlt(h, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, h, 0, 0, SRCCOPY));
    EXPECT_FALSE(Rectangle(h, 0, 0, 2, 2));
    EXPECT_FALSE(LineTo(h, 1, 1));
    EXPECT_EQ(GetPixel(h, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetBkColor(h, 0), CLR_INVALID);
    EXPECT_EQ(SelectObject(h, GetStockObject(WHITE_BRUSH)), 0);
    EXPECT_EQ(CreateCompatibleBitmap(h, 2, 2), 0);
    if (h != 0) {
      EXPECT_EQ(CreateCompatibleDC(h), 0);  // 0 itself asks for a screen-compatible one
    }
    EXPECT_EQ(RealizePalette(h), 0u);
    EXPECT_EQ(SelectPalette(h, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE), 0);
    EXPECT_FALSE(DeleteDC(h));
    // The pen is a valid argument for GetObject, so 0 takes its place in that round.
    EXPECT_EQ(GetObject(h == GetStockObject(BLACK_PEN) ? 0 : h, 14, nullptr), 0);
    EXPECT_EQ(platform::gdi::SurfaceOfBitmap(h), nullptr);
  }
  EXPECT_EQ(SelectObject(dc, stale), 0);
  EXPECT_FALSE(DeleteObject(stale));

  struct Size {
    int w, h;
  };
  // Empty, beyond the sides' limit, or more than the memory budget holds (here 100 MB, as
  // the kernel would reserve it).
  platform::SetMemoryReserver(
      {[](std::uint64_t bytes) { return bytes <= (std::uint64_t{100} << 20); },
       [](std::uint64_t) {}});
  // 40000 by 1 needs only 40,000 bytes and so tests the side limit, while 30000 by 30000 at 8 bits
  // needs 900,000,000 bytes, far above the 104,857,600 allowed.
  for (Size s : {Size{0, 5}, Size{5, 0}, Size{-1, 5}, Size{40000, 1}, Size{30000, 30000}}) {
    EXPECT_EQ(CreateBitmap(s.w, s.h, 1, 8, nullptr), 0) << s.w << "x" << s.h;
    EXPECT_EQ(CreateCompatibleBitmap(dc, s.w, s.h), 0) << s.w << "x" << s.h;
  }
  // The reserver is not tied to this test, so it is cleared before the remaining checks and later
  // tests allocate anything.
  platform::SetMemoryReserver({});
  EXPECT_EQ(CreateBitmap(4, 4, 1, 3, nullptr), 0);  // no 3-bit bitmaps
  EXPECT_EQ(CreatePen(PS_SOLID, 100000, 0), 0);
  EXPECT_EQ(CreatePen(42, 1, 0), 0);
  EXPECT_EQ(CreatePatternBrush(0), 0);
}

TEST_F(ObjectsTest, SaveAndRestoreBringBackAttributesAndObjects) {
  HDC dc = MakeDC(4, 4, PixelFormat::Indexed8);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  SetBkColor(dc, RGB(1, 1, 1));
  int level = SaveDC(dc);
  EXPECT_EQ(level, 1);
  SelectObject(dc, pen);
  SetBkColor(dc, RGB(2, 2, 2));
  SetMapMode(dc, MM_ANISOTROPIC);
  // -1 means the most recent save. It undoes the pen, the background colour and the mapping mode
  // together.
  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetBkColor(dc), RGB(1, 1, 1));
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(pen));  // no longer selected
  // The restore above used up the only saved level, so nothing is left to go back to.
  EXPECT_FALSE(RestoreDC(dc, -1));
}

}  // namespace
}  // namespace gdi_test
