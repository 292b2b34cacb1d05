// The PDF writer of printed pages, read back by another implementation: poppler's page count
// and sizes, and its rendering compared with the pictures drawn.
#include "platform/gdi/pdf_pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/gdi/pdf_check.h"

namespace gdi_test {
namespace {

namespace fs = std::filesystem;
using platform::gdi::PdfPages;

// Packed as 0xRRGGBB, the same layout RenderedPage::At returns, so a drawn colour and a rendered
// pixel compare directly.
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00C000,
                        kBlue = 0x0000FF;

// A picture of rectangles on white; later rectangles paint over earlier ones.
struct Box {
  // The left and top edges belong to the box, the right and bottom edges do not: {0, 0, 50, 50}
  // covers pixels 0 to 49.
  int left, top, right, bottom;
  std::uint32_t color;
};
// Makes a callback that fills row y, counted from the top, with width * 3 bytes in R, G, B order.
// The width must equal the one given to AddPage, which is passed separately. The lambda holds its
// own copy of the boxes, so it stays usable after the caller's list is gone.
PdfPages::RowSource Boxes(int width, std::vector<Box> boxes) {
  return [width, boxes](int y, std::uint8_t* rgb) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t c = kWhite;
      // There is no early exit at the first hit, because the last box that contains the pixel must
      // win.
      for (const Box& b : boxes)
        if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) c = b.color;
      rgb[x * 3] = static_cast<std::uint8_t>(c >> 16);
      rgb[x * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
      rgb[x * 3 + 2] = static_cast<std::uint8_t>(c);
    }
  };
}

class PdfPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the name, so leftovers are removed before the directory is made.
    dir_ = fs::temp_directory_path() / ("gdi_pdf_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // RenderPdfPage puts its PNG files beside the PDF, so this also clears any that a failed render
  // left behind.
  void TearDown() override { fs::remove_all(dir_); }
  // Writes the document and returns its path. The stream closes on return, which flushes the file
  // before the poppler tools open it. The name is fixed, so a second call in one test replaces the
  // first document.
  fs::path Save(const PdfPages& pages) {
    fs::path file = dir_ / "doc.pdf";
    std::ofstream f(file, std::ios::binary);
    EXPECT_TRUE(pages.Write(f));
    return file;
  }
  fs::path dir_;
};

TEST_F(PdfPagesTest, EachPictureIsAPageOfItsOwnSizeAsDrawn) {
  PdfPages pages;
  // A letter page at 150 dpi; a small one at 150 dpi whose width is no whole number of
  // points; one at 75 dpi that is shown twice as large.
  ASSERT_TRUE(pages.AddPage(1275, 1650, 150,
                            Boxes(1275, {{100, 200, 400, 500, kBlack},
                                         {600, 1000, 900, 1300, kRed},
                                         {1000, 1500, 1275, 1650, kBlue}})));
  ASSERT_TRUE(pages.AddPage(101, 50, 150, Boxes(101, {{0, 0, 50, 50, kGreen}})));
  ASSERT_TRUE(pages.AddPage(40, 20, 75, Boxes(40, {{20, 10, 40, 20, kBlue}})));
  EXPECT_EQ(pages.PageCount(), 3);
  fs::path file = Save(pages);

  const PdfSummary info = PdfInfo(file);
  EXPECT_EQ(info.pages, 3) << info.text;
  using Size = std::pair<double, double>;
  // Points are pixels * 72 / dpi: 1275 * 72 / 150 = 612, 101 * 72 / 150 = 48.48 and 40 * 72 / 75 =
  // 38.4. Exact comparison of doubles works because the sizes are parsed from short printed
  // decimals, which give the same values as these literals.
  EXPECT_EQ(info.sizes, (std::vector<Size>{{612, 792}, {48.48, 24}, {38.4, 19.2}})) << info.text;

  struct Probe {
    int page, x, y;
    std::uint32_t color;
  };
  const RenderedPage first = RenderPdfPage(file, 1), second = RenderPdfPage(file, 2),
                     third = RenderPdfPage(file, 3);
  // A failed render has width and height 0 and stops the test here. RenderedPage::At does no
  // bounds check, so sizes are settled before pixels are read.
  ASSERT_EQ(first.width, 1275);
  ASSERT_EQ(first.height, 1650);
  ASSERT_EQ(second.height, 50);
  // The 40 by 20 picture has 75 dpi and is rendered at 150, so each of its pixels becomes a 2 by 2
  // block.
  ASSERT_EQ(third.width, 80);
  ASSERT_EQ(third.height, 40);
  const RenderedPage* rendered[] = {&first, &second, &third};
  // Coordinates are in rendered pixels and keep a little away from the edges, where scaling may
  // blend colours. On page 3 the blue box starts at (20, 10) in the picture, thus at (40, 20)
  // here: (38, 18) must still be white and (42, 22) blue.
  for (const Probe& p : std::initializer_list<Probe>{{1, 50, 50, kWhite},
                                                     {1, 101, 201, kBlack},
                                                     {1, 398, 498, kBlack},
                                                     {1, 250, 600, kWhite},
                                                     {1, 601, 1001, kRed},
                                                     {1, 898, 1298, kRed},
                                                     {1, 1270, 1645, kBlue},
                                                     {1, 1100, 1400, kWhite},
                                                     {2, 1, 1, kGreen},
                                                     {2, 47, 47, kGreen},
                                                     {2, 53, 10, kWhite},
                                                     {2, 98, 47, kWhite},
                                                     {3, 10, 10, kWhite},
                                                     {3, 38, 18, kWhite},
                                                     {3, 42, 22, kBlue},
                                                     {3, 78, 38, kBlue}}) {
    const RenderedPage& r = *rendered[p.page - 1];
    ASSERT_FALSE(r.rgb.empty()) << "page " << p.page;
    EXPECT_EQ(r.At(p.x, p.y), p.color) << "page " << p.page << " at " << p.x << "," << p.y;
  }
}

TEST_F(PdfPagesTest, APageWithoutPixelsOrResolutionIsRefused) {
  PdfPages pages;
  ASSERT_TRUE(pages.AddPage(2, 2, 150, Boxes(2, {})));
  int rows_asked = 0;
  // Counts the calls instead of drawing, to show that a refused page is turned down before its
  // first row is requested.
  auto counting = [&rows_asked](int, std::uint8_t*) { ++rows_asked; };
  EXPECT_FALSE(pages.AddPage(0, 10, 150, counting));
  EXPECT_FALSE(pages.AddPage(10, 0, 150, counting));
  EXPECT_FALSE(pages.AddPage(10, 10, 0, counting));
  EXPECT_EQ(rows_asked, 0);
  EXPECT_EQ(pages.PageCount(), 1);
  // The refusals must leave the earlier page intact, so the document is still written and read
  // back with one page.
  const PdfSummary info = PdfInfo(Save(pages));
  EXPECT_EQ(info.pages, 1) << info.text;
}

}  // namespace
}  // namespace gdi_test
