// The image in the form a file or the half turn takes: a rectangle of an uncompressed image
// at every depth (reaching past its edges too), the form left as it is when it is already
// the one asked for, and the reduction table a palette gives.
#include "viewer/dib/dib_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/user.h"
#include "tests/viewer/support/viewer_test_support.h"

namespace {

using viewer_test::HeaderOf;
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
    palette_entries->palPalEntry[i] =
        PALETTEENTRY{static_cast<BYTE>(12 * i), 40, static_cast<BYTE>(250 - 12 * i), 0};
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
  // 8 bits take the palette's table; a picture of 91 colours at 4 bits the standard one.
  HGLOBAL eight = DibInForm(colour, BI_RGB, 8, palette, &exact);
  ASSERT_NE(eight, 0);
  EXPECT_EQ(exact, FALSE);
  ASSERT_EQ(ReductionTable(palette, 8, table), 256u);
  const IndexImage reduced = viewer_test::ReadPackedDib(eight);
  ASSERT_EQ(reduced.colors.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(std::memcmp(&reduced.colors[i], &table[i], 3), 0) << i;
  HGLOBAL four = DibInForm(colour, BI_RGB, 4, palette, &exact);
  ASSERT_NE(four, 0);
  EXPECT_EQ(viewer_test::ReadPackedDib(four).colors.size(), 16u);
  GlobalFree(eight);
  EXPECT_EQ(DibInForm(colour, BI_RLE8, 24, palette, &exact), 0);  // no such form
  GlobalFree(four);
  GlobalFree(colour);
  DeleteObject(palette);
}

// The sixteen standard colours of 4 bits, and black and white of 1 bit.
const std::uint32_t kStandard16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                       0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                       0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
const std::uint32_t kStandard2[2] = {0x000000, 0xFFFFFF};

std::uint32_t Rgb(const RGBQUAD& q) {
  return (static_cast<std::uint32_t>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
}

int Distance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16}) {
    const int v = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    d += v * v;
  }
  return d;
}

// An image of `count` colours drawn from `colours` (as pixels at 24 bits, or as entries of a
// 256-entry table at indices spread over all of it, so that they do not fit a smaller depth
// as indices), in stripes.
IndexImage OfColours(int bits, const std::vector<std::uint32_t>& colours) {
  IndexImage m;
  m.width = 23;
  m.height = 9;
  m.bits = bits;
  const std::size_t n = colours.size();
  if (bits == 8) {
    m.colors.assign(256, RGBQUAD{7, 7, 7, 0});  // a colour no pixel has
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t c = colours[i];
      m.colors[255 - 15 * i] =
          RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
    }
  }
  for (int k = 0; k < m.width * m.height; ++k) {
    const std::size_t i = static_cast<std::size_t>(k / 3 + k % 7) % n;
    m.pixels.push_back(bits == 8 ? static_cast<std::uint32_t>(255 - 15 * i) : colours[i]);
  }
  return m;
}

// A reduction to 1 or 4 bits keeps a picture's colours when they fit, in a table of exactly
// them; otherwise it maps each pixel to the nearest of the standard table, whatever the
// image's palette holds (here a palette of dark reds, whose first entries a reduction once
// took).
TEST_F(DibFormTest, ReductionsKeepColoursThatFitAndElseTakeTheStandardTable) {
  std::vector<std::uint32_t> sixteen, photo;
  for (int i = 0; i < 16; ++i)
    sixteen.push_back(
        static_cast<std::uint32_t>((i * 53 % 256) << 16 | (i * 97 % 256) << 8 | (255 - 13 * i)));
  for (int i = 0; i < 17; ++i) photo.push_back((static_cast<std::uint32_t>(i) * 2654435761u) >> 8);
  struct Case {
    const char* what;
    int source_bits;
    std::vector<std::uint32_t> colours;
    WORD bits;
    bool kept;
  } cases[] = {
      {"2 colours of 8 bits at 1 bit", 8, {0xFF0000, 0x00FFFF}, 1, true},
      {"16 colours of 8 bits at 4 bits", 8, sixteen, 4, true},
      {"3 colours of 24 bits at 4 bits", 24, {0x123456, 0xFEDCBA, 0x00FF00}, 4, true},
      {"1 colour of 24 bits at 4 bits", 24, {0x405060}, 4, true},
      {"3 colours of 8 bits at 1 bit", 8, {0x123456, 0xFEDCBA, 0x00FF00}, 1, false},
      {"17 colours of 24 bits at 4 bits", 24, photo, 4, false},
      {"16 colours of 24 bits at 1 bit", 24, sixteen, 1, false},
  };
  std::vector<BYTE> log(4 + 4 * 256);
  auto* entries = reinterpret_cast<LOGPALETTE*>(log.data());
  entries->palVersion = 0x300;
  entries->palNumEntries = 256;
  for (int i = 0; i < 256; ++i)
    entries->palPalEntry[i] =
        PALETTEENTRY{static_cast<BYTE>(i / 4), static_cast<BYTE>(i / 8), 0, 0};
  HPALETTE dark = CreatePalette(entries);
  ASSERT_NE(dark, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const IndexImage image = OfColours(c.source_bits, c.colours);
    const std::vector<std::uint32_t> before = viewer_test::RgbOf(image);
    HGLOBAL dib = viewer_test::MakePackedDib(image);
    BOOL exact = 2;
    HGLOBAL out = DibInForm(dib, BI_RGB, c.bits, dark, &exact);
    ASSERT_NE(out, 0);
    const IndexImage back = viewer_test::ReadPackedDib(out);
    const std::vector<std::uint32_t> after = viewer_test::RgbOf(back);
    ASSERT_EQ(back.colors.size(), 1u << c.bits);
    std::vector<std::uint32_t> table;
    for (const RGBQUAD& q : back.colors) table.push_back(Rgb(q));
    if (c.kept) {
      EXPECT_EQ(exact, TRUE);
      EXPECT_EQ(after, before);  // every pixel its own colour
      std::vector<std::uint32_t> held(table), own(c.colours);
      std::sort(held.begin(), held.end());
      held.erase(std::unique(held.begin(), held.end()), held.end());
      std::sort(own.begin(), own.end());
      EXPECT_EQ(held, own);  // the table holds those colours and no other
    } else {
      EXPECT_EQ(exact, FALSE);
      const std::uint32_t* standard = c.bits == 1 ? kStandard2 : kStandard16;
      EXPECT_EQ(table, std::vector<std::uint32_t>(standard, standard + (1u << c.bits)));
      for (std::size_t k = 0; k < before.size(); ++k) {
        UINT best = 0;
        for (UINT i = 1; i < table.size(); ++i)
          if (Distance(before[k], table[i]) < Distance(before[k], table[best])) best = i;
        ASSERT_EQ(back.pixels[k], best) << "pixel " << k;
      }
    }
    GlobalFree(out);
    GlobalFree(dib);
  }
  DeleteObject(dark);
}

}  // namespace
