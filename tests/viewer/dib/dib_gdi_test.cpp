// Palettes made from DIBs, the conversions between PackedDibs and device bitmaps, and the
// drawing routines, on a true-colour and on a palette screen.
#include "viewer/dib/dib_gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/user.h"
#include "tests/viewer/support/viewer_test_support.h"

namespace {

using viewer_test::IndexImage;

// Each test runs twice, once per screen format, because the fixture takes the format as its
// parameter and installs a headless host with it before the body and removes that host afterwards.
// The bodies build packed DIBs from index images, derive palettes from them, pass them through
// device bitmaps or draw them into a memory DC, and read the result back as palette entries,
// pixels or another DIB. Global blocks, palettes, bitmaps and DCs are freed by hand, so a body has
// to release what it made while its host is still installed.
class DibGdiTest : public ::testing::TestWithParam<platform::PixelFormat> {
 protected:
  void SetUp() override {
    platform::host::ScreenInfo screen;
    screen.format = GetParam();
    platform::host::InstallHost(platform::host::CreateHeadlessHost(screen));
  }
  void TearDown() override { platform::host::InstallHost(nullptr); }
};

// For a palette, GetObject writes the entry count as a WORD, which sizes the vector before the
// entries are fetched. The palette stays with the caller.
std::vector<PALETTEENTRY> EntriesOf(HPALETTE palette) {
  WORD count = 0;
  GetObject(palette, sizeof count, &count);
  std::vector<PALETTEENTRY> entries(count);
  GetPaletteEntries(palette, 0, count, entries.data());
  return entries;
}

IndexImage SixteenColours(int width, int height) {
  IndexImage image;
  image.width = width;
  image.height = height;
  image.bits = 4;
  for (int i = 0; i < 16; ++i) {
    // RGBQUAD is laid out blue, green, red, so the first value is blue: entry 5 has blue 80, green
    // 215 and red 55. The three ramps differ, so swapped channels show up.
    image.colors.push_back(RGBQUAD{static_cast<BYTE>(i * 16), static_cast<BYTE>(255 - i * 8),
                                   static_cast<BYTE>(i * 3 + 40), 0});
  }
  // The outer modulo keeps indices within 0 to 15, as 4 bits require; pixel 10 is 3 + 3 = 6.
  for (int i = 0; i < width * height; ++i)
    image.pixels.push_back(static_cast<std::uint32_t>((i / 3 + i % 7) % 16));
  return image;
}

TEST_P(DibGdiTest, PalettesFromHeaders) {
  // A colour table gives its colours.
  HGLOBAL dib = viewer_test::MakePackedDib(SixteenColours(4, 4));
  HPALETTE palette = PaletteFromDib(dib);
  ASSERT_NE(palette, 0);
  const auto entries = EntriesOf(palette);
  ASSERT_EQ(entries.size(), 16u);
  EXPECT_EQ(entries[5].peRed, 5 * 3 + 40);
  EXPECT_EQ(entries[5].peGreen, 255 - 40);
  EXPECT_EQ(entries[5].peBlue, 80);
  EXPECT_EQ(entries[5].peFlags, 0);
  DeleteObject(palette);
  GlobalFree(dib);

  // 24 bits without a table: the fixed spread, red fastest.
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = h.biHeight = 1;
  h.biPlanes = 1;
  h.biBitCount = 24;
  palette = PaletteFromHeader(&h);
  ASSERT_NE(palette, 0);
  const auto spread = EntriesOf(palette);
  ASSERT_EQ(spread.size(), 256u);
  // Entry 9 splits into red step 9 % 8 = 1, green step 9 / 8 = 1 and blue step 9 / 64 = 0. Red and
  // green go up by 32, blue by 64, so the last entry ends at 224, 224, 192.
  EXPECT_EQ((std::vector<int>{spread[9].peRed, spread[9].peGreen, spread[9].peBlue}),
            (std::vector<int>{32, 32, 0}));
  EXPECT_EQ((std::vector<int>{spread[255].peRed, spread[255].peGreen, spread[255].peBlue}),
            (std::vector<int>{224, 224, 192}));
  DeleteObject(palette);

  // Nothing to make a palette of.
  BITMAPCOREHEADER core{12, 1, 1, 1, 8};
  // The object is only 12 bytes long, so its size field has to be looked at before fields that
  // only the longer header has.
  EXPECT_EQ(PaletteFromHeader(reinterpret_cast<const BITMAPINFOHEADER*>(&core)), 0);
  h.biBitCount = 16;
  EXPECT_EQ(PaletteFromHeader(&h), 0);
  EXPECT_EQ(PaletteFromHeader(nullptr), 0);
  EXPECT_EQ(PaletteFromDib(0), 0);
}

// A block with a 12-byte header, as another program may put on the clipboard: its palette
// holds the colours of its three-byte entries, or the spread at 24 bits; a block too short
// for the table its header promises gives none.
TEST_P(DibGdiTest, PalettesFromCoreHeaderBlocks) {
  // Byte i of the table is 7 * i + 1 cut to 8 bits, so neighbouring channels differ. The caller
  // frees the block.
  auto block = [](WORD bits, std::size_t table_bytes) {
    const BITMAPCOREHEADER core{12, 3, 2, 1, bits};
    HGLOBAL dib = GlobalAlloc(GHND, static_cast<DWORD>(sizeof core + table_bytes));
    auto* p = static_cast<BYTE*>(GlobalLock(dib));
    std::memcpy(p, &core, sizeof core);
    for (std::size_t i = 0; i < table_bytes; ++i) p[sizeof core + i] = static_cast<BYTE>(7 * i + 1);
    GlobalUnlock(dib);
    return dib;
  };
  // A full table takes three bytes for each of 2^bits colours: 6, 48 and 768. The 767-byte case is
  // one byte short of that.
  struct Case {
    WORD bits;
    std::size_t table_bytes;
    std::size_t entries;  // 0: no palette
  } cases[] = {{1, 6, 2}, {4, 48, 16}, {8, 768, 256}, {8, 767, 0}, {24, 0, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, " << c.table_bytes << " table bytes");
    HGLOBAL dib = block(c.bits, c.table_bytes);
    HPALETTE palette = PaletteFromDib(dib);
    // The block goes before the palette is read, so the palette must hold its own copy of the
    // colours.
    GlobalFree(dib);
    if (c.entries == 0) {
      EXPECT_EQ(palette, 0);
      continue;
    }
    ASSERT_NE(palette, 0);
    const auto entries = EntriesOf(palette);
    DeleteObject(palette);
    ASSERT_EQ(entries.size(), c.entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Blue, green, red a triple; the spread has red fastest.
      const int red = c.bits == 24 ? 32 * (i % 8) : (7 * (3 * i + 2) + 1) & 0xFF;
      const int green = c.bits == 24 ? 32 * ((i / 8) % 8) : (7 * (3 * i + 1) + 1) & 0xFF;
      const int blue = c.bits == 24 ? 64 * (i / 64) : (7 * (3 * i) + 1) & 0xFF;
      ASSERT_EQ((std::vector<int>{entries[i].peRed, entries[i].peGreen, entries[i].peBlue,
                                  entries[i].peFlags}),
                (std::vector<int>{red, green, blue, 0}))
          << "entry " << i;
    }
  }
}

TEST_P(DibGdiTest, DibsThroughDeviceBitmapsKeepTheirPixels) {
  // Thirteen pixels at 4 bits take 6.5 bytes, so rows end in half a byte and padding, which a
  // width of 8 or 16 would not exercise.
  const IndexImage image = SixteenColours(13, 7);
  HGLOBAL dib = viewer_test::MakePackedDib(image);
  HPALETTE palette = PaletteFromDib(dib);
  HBITMAP bitmap = DibToBitmap(dib, palette);
  ASSERT_NE(bitmap, 0);
  // Each run-length compression is paired with the one depth it is defined for, RLE4 with 4 bits
  // and RLE8 with 8.
  struct Case {
    DWORD compression;
    WORD bits;
  } cases[] = {{BI_RGB, 4}, {BI_RLE4, 4}, {BI_RGB, 8}, {BI_RLE8, 8}, {BI_RGB, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, compression " << c.compression);
    HGLOBAL converted = BitmapToDib(bitmap, c.compression, c.bits, palette);
    ASSERT_NE(converted, 0);
    BITMAPINFOHEADER h;
    std::memcpy(&h, GlobalLock(converted), sizeof h);
    GlobalUnlock(converted);
    EXPECT_EQ(h.biBitCount, c.bits);
    EXPECT_EQ(h.biCompression, c.compression);
    // The block may be larger than its contents, so this checks only that header, table and the
    // stated image size fit in it.
    EXPECT_GE(GlobalSize(converted), DibBitsOffset(&h) + h.biSizeImage);
    // Back through a device bitmap and out uncompressed: the same colours.
    HBITMAP again = DibToBitmap(converted, palette);
    ASSERT_NE(again, 0);
    // Going out at 24 bits compares colours instead of indices, so a different order of table
    // entries would not count as a loss.
    HGLOBAL plain = BitmapToDib(again, BI_RGB, 24, palette);
    ASSERT_NE(plain, 0);
    EXPECT_EQ(viewer_test::RgbOf(viewer_test::ReadPackedDib(plain)), viewer_test::RgbOf(image));
    GlobalFree(plain);
    DeleteObject(again);
    GlobalFree(converted);
  }
  // Bit count 0 is the bitmap's own depth.
  HGLOBAL own = BitmapToDib(bitmap, BI_RGB, 0, 0);
  ASSERT_NE(own, 0);
  BITMAP bm{};
  GetObject(bitmap, sizeof bm, &bm);
  EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(GlobalLock(own))->biBitCount,
            bm.bmPlanes * bm.bmBitsPixel);
  GlobalUnlock(own);
  GlobalFree(own);
  EXPECT_EQ(BitmapToDib(0, BI_RGB, 8, 0), 0);
  DeleteObject(bitmap);
  DeleteObject(palette);
  GlobalFree(dib);
}

TEST_P(DibGdiTest, DibToBitmapWithoutAnImagePutsTheCursorBack) {
  const HCURSOR arrow = LoadCursor(0, IDC_ARROW);
  SetCursor(arrow);
  EXPECT_EQ(DibToBitmap(0, 0), 0);
  // SetCursor returns the cursor it replaces, so this second call reveals which one DibToBitmap
  // left behind.
  EXPECT_EQ(SetCursor(arrow), arrow);
}

TEST_P(DibGdiTest, DrawingRoutinesPutTheImageAtTheOrigin) {
  const IndexImage image = SixteenColours(6, 4);
  const auto rgb = viewer_test::RgbOf(image);
  HGLOBAL dib = viewer_test::MakePackedDib(image);
  HPALETTE palette = PaletteFromDib(dib);
  const HDC screen = GetDC(0);
  const HDC memory = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 12, 8);
  // The DC's first bitmap is kept so it can be selected again at the end; a bitmap still selected
  // into a DC must not be deleted.
  const HGDIOBJ previous = SelectObject(memory, target);
  // The palette is selected and realized before the first drawing call, so that a palette screen
  // can show the image's own colours and the exact comparisons below hold.
  SelectPalette(memory, palette, FALSE);
  RealizePalette(memory);
  // The wanted value holds red in bits 16 to 23, while a COLORREF holds it in the low byte, so the
  // channels are reordered: 0x37D750 must read back as 0x50D737.
  auto pixel_is = [&](int x, int y, std::uint32_t want) {
    const COLORREF got = GetPixel(memory, x, y);
    return RGB(static_cast<BYTE>(want >> 16), static_cast<BYTE>(want >> 8),
               static_cast<BYTE>(want)) == got;
  };
  EXPECT_TRUE(BlitDib(memory, 0, 0, 6, 4, dib, SRCCOPY));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x)
      EXPECT_TRUE(pixel_is(x, y, rgb[static_cast<std::size_t>(y * 6 + x)])) << x << "," << y;
  }
  // The target is twice the source both ways, so a source pixel covers a 2 x 2 square: target (7,
  // 5) shows source (3, 2), which is entry 2 * 6 + 3 = 15.
  EXPECT_NE(StretchBlitDib(memory, 0, 0, 12, 8, dib, 0, 0, 6, 4, SRCCOPY), 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) {
      EXPECT_TRUE(pixel_is(x, y, rgb[static_cast<std::size_t>((y / 2) * 6 + x / 2)]))
          << x << "," << y;
    }
  }
  HBITMAP bitmap = DibToBitmap(dib, palette);
  // The stretched image still fills the target; without blacking it out, the pixel at (6, 0) could
  // not show where BlitBitmap stops.
  PatBlt(memory, 0, 0, 12, 8, BLACKNESS);
  EXPECT_NE(BlitBitmap(memory, bitmap, SRCCOPY), 0);
  EXPECT_TRUE(pixel_is(5, 3, rgb[3 * 6 + 5]));
  EXPECT_TRUE(pixel_is(6, 0, 0));  // beyond the bitmap nothing was drawn
  EXPECT_EQ(BlitBitmap(0, bitmap, SRCCOPY), 0);
  EXPECT_EQ(BlitBitmap(memory, 0, SRCCOPY), 0);
  EXPECT_EQ(BlitDib(memory, 0, 0, 1, 1, 0, SRCCOPY), 0);
  EXPECT_EQ(StretchBlitDib(memory, 0, 0, 1, 1, 0, 0, 0, 1, 1, SRCCOPY), 0);
  DeleteObject(bitmap);
  SelectObject(memory, previous);
  DeleteObject(target);
  DeleteDC(memory);
  ReleaseDC(0, screen);
  DeleteObject(palette);
  GlobalFree(dib);
}

INSTANTIATE_TEST_SUITE_P(Screens, DibGdiTest,
                         ::testing::Values(platform::PixelFormat::Rgb32,
                                           platform::PixelFormat::Indexed8),
                         [](const auto& param_info) {
                           // Names must be unique within the suite, and a format other than Rgb32
                           // is called Palette here, so a third format needs a name of its own.
                           return param_info.param == platform::PixelFormat::Rgb32 ? "TrueColour"
                                                                                   : "Palette";
                         });

}  // namespace
