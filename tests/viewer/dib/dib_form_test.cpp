// The image in the form a file or the half turn takes: a rectangle of an uncompressed image
// at every depth (reaching past its edges too), the form left as it is when it is already
// the one asked for, and the reduction table a palette gives.
#include "viewer/dib/dib_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/user.h"
#include "tests/viewer/support/viewer_test_support.h"

namespace {

using viewer_test::IndexImage;

class DibFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::ScreenInfo screen;
    screen.format = platform::PixelFormat::Indexed8;
    platform::host::InstallHost(platform::host::CreateHeadlessHost(screen));
  }
  void TearDown() override { platform::host::InstallHost(nullptr); }
};

IndexImage Image(int bits) {
  IndexImage m;
  m.width = 13;
  m.height = 7;
  m.bits = bits;
  const std::uint32_t mask = bits == 24 ? 0xFFFFFFu : (1u << bits) - 1;
  for (int k = 0; k < m.width * m.height; ++k)
    m.pixels.push_back((static_cast<std::uint32_t>(k) * 2654435761u >> 9) & mask);
  if (bits <= 8)
    for (std::uint32_t i = 0; i <= mask; ++i)
      m.colors.push_back(RGBQUAD{static_cast<BYTE>(i * 5), static_cast<BYTE>(255 - i),
                                 static_cast<BYTE>(i * 11), 0});
  return m;
}

BITMAPINFOHEADER HeaderOf(HGLOBAL dib) {
  BITMAPINFOHEADER h;
  std::memcpy(&h, GlobalLock(dib), sizeof h);
  GlobalUnlock(dib);
  return h;
}

TEST_F(DibFormTest, PartOfAnImageAtEveryDepth) {
  const RECT parts[] = {
      {2, 1, 9, 5},     // inside
      {0, 0, 13, 7},    // the whole image
      {-3, -2, 4, 3},   // past the left and top edges
      {10, 5, 16, 10},  // past the right and bottom edges
      {5, 3, 6, 4},     // one pixel
  };
  for (int bits : {1, 4, 8, 24}) {
    const IndexImage image = Image(bits);
    HGLOBAL dib = viewer_test::MakePackedDib(image);
    for (const RECT& r : parts) {
      SCOPED_TRACE(::testing::Message() << bits << " bits, " << r.left << "," << r.top << " to "
                                        << r.right << "," << r.bottom);
      HGLOBAL part = DibPart(dib, r);
      ASSERT_NE(part, 0);
      const int w = r.right - r.left, h = r.bottom - r.top;
      const BITMAPINFOHEADER header = HeaderOf(part);
      EXPECT_EQ(header.biSizeImage, DibRowStride(static_cast<DWORD>(w), bits) * h);
      EXPECT_EQ(GlobalSize(part), 40 + 4 * image.colors.size() + header.biSizeImage);
      const IndexImage back = viewer_test::ReadPackedDib(part);
      ASSERT_EQ(back.width, w);
      ASSERT_EQ(back.height, h);
      ASSERT_EQ(back.colors.size(), image.colors.size());
      for (std::size_t i = 0; i < image.colors.size(); ++i)
        EXPECT_EQ(std::memcmp(&back.colors[i], &image.colors[i], 3), 0) << "entry " << i;
      // Each pixel the source's at the same place; 0 outside it.
      std::vector<std::uint32_t> expected;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
          expected.push_back(x < 0 || y < 0 || x >= image.width || y >= image.height
                                 ? 0
                                 : image.pixels[static_cast<std::size_t>(y) * image.width + x]);
      EXPECT_EQ(back.pixels, expected);
      GlobalFree(part);
    }
    GlobalFree(dib);
  }
}

TEST_F(DibFormTest, PartsItCannotCut) {
  HGLOBAL plain = viewer_test::MakePackedDib(Image(8));
  HGLOBAL rle = viewer_test::MakePackedDib(Image(8));
  static_cast<BITMAPINFOHEADER*>(GlobalLock(rle))->biCompression = BI_RLE8;
  GlobalUnlock(rle);
  HGLOBAL core = viewer_test::MakePackedDib(Image(8));
  *static_cast<DWORD*>(GlobalLock(core)) = 12;
  GlobalUnlock(core);
  struct Case {
    const char* what;
    HGLOBAL source;
    RECT part;
  } cases[] = {
      {"an empty rectangle", plain, {4, 2, 4, 6}},
      {"a rectangle upside down", plain, {4, 6, 8, 2}},
      {"a run-length source", rle, {0, 0, 4, 4}},
      {"a 12-byte header", core, {0, 0, 4, 4}},
      {"no source", 0, {0, 0, 4, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(DibPart(c.source, c.part), 0) << c.what;
  for (HGLOBAL h : {plain, rle, core}) GlobalFree(h);
}

TEST_F(DibFormTest, InFormKeepsTheSourceOrConvertsItThroughThePalettesTable) {
  // A palette of 20 colours: a reduction to 4 bits takes its first 16.
  std::vector<BYTE> log(4 + 4 * 20);
  auto* palette_entries = reinterpret_cast<LOGPALETTE*>(log.data());
  palette_entries->palVersion = 0x300;
  palette_entries->palNumEntries = 20;
  for (int i = 0; i < 20; ++i)
    palette_entries->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(12 * i), 40,
                                                   static_cast<BYTE>(250 - 12 * i), 0};
  HPALETTE palette = CreatePalette(palette_entries);
  ASSERT_NE(palette, 0);
  RGBQUAD table[256];
  ASSERT_EQ(ReductionTable(palette, 4, table), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(table[i].rgbRed, 12 * i) << i;
    EXPECT_EQ(table[i].rgbGreen, 40) << i;
    EXPECT_EQ(table[i].rgbBlue, 250 - 12 * i) << i;
  }
  EXPECT_EQ(ReductionTable(palette, 24, table), 0u);

  HGLOBAL colour = viewer_test::MakePackedDib(Image(24));
  BOOL exact = 2;
  EXPECT_EQ(DibInForm(colour, BI_RGB, 24, palette, &exact), colour);  // already that form
  EXPECT_EQ(exact, TRUE);
  HGLOBAL four = DibInForm(colour, BI_RGB, 4, palette, &exact);
  ASSERT_NE(four, 0);
  ASSERT_NE(four, colour);
  EXPECT_EQ(exact, FALSE);
  const IndexImage reduced = viewer_test::ReadPackedDib(four);
  ASSERT_EQ(reduced.colors.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(std::memcmp(&reduced.colors[i], &table[i], 3), 0) << i;
  EXPECT_EQ(DibInForm(colour, BI_RLE8, 24, palette, &exact), 0);  // no such form
  GlobalFree(four);
  GlobalFree(colour);
  DeleteObject(palette);
}

}  // namespace
