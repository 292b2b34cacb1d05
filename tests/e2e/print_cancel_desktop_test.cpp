// The viewer's Cancel Printing box during a job that takes seconds (a 4000 by 3000 picture
// to the page folder on a slow printer): the box shows its text while the page is made, its
// Cancel ends the job and no page file is left; a job left alone writes its whole page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "desktop.h"
#include "test_support.h"

namespace e2e {
namespace {

constexpr Rgb kBlack = 0x000000;

class PrintCancel : public DesktopTest<> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (!Ready()) return;
    ASSERT_EQ(desk_->Sh("timeout 60 /usr/bin/python3 -c \"from PIL import Image; "
                        "Image.new('RGB', (4000, 3000), (0, 160, 0)).save('" +
                        desk_->DriveC() + "/big.bmp')\""),
              0);
    std::filesystem::create_directories(Home());
    std::ofstream(Home() + "/WIN.INI") << "[windows]\ndevice=Page Printer,PAGES,LPT1:\n";
    pages_ = desk_->Dir() + "/pages";
    // 26 bands of a page at 200 ms: a job of about five seconds.
    pid_ = desk_->Start(
        OMBREL_EXE, {"big.bmp"},
        {"GLINTMARK_OMBREL_PRINT_DIR=" + pages_, "GLINTMARK_OMBREL_PRINT_BAND_MS=200"});
    main_ = desk_->WaitWindow("^Ombrel \\(", 20000);
    ASSERT_NE(main_, 0u) << "the viewer did not show the picture";
  }

  std::string Home() const { return desk_->Dir() + "/home"; }

  // Starts the print and returns the Cancel Printing box (its caption is the job's name,
  // the viewer's title), 0 when none shows.
  unsigned long StartPrinting() {
    desk_->Click({desk_->Geometry(main_).x + 100, desk_->Geometry(main_).y + 100});
    desk_->Keys("alt+f p");
    unsigned long box = 0;
    WaitUntil(
        [&] {
          for (unsigned long w : desk_->Windows("^Ombrel \\("))
            if (w != main_) box = w;
          return box != 0;
        },
        5s);
    return box;
  }

  // Dark pixels (the text) in the box's client area above its button.
  int TextPixels(const Rect& box) const {
    int dark = 0;
    for (int y = box.y + 26; y < box.y + box.height - 40; ++y)
      for (int x = box.x + 10; x < box.x + box.width - 10; x += 1)
        if (desk_->Pixel({x, y}) == kBlack) ++dark;
    return dark;
  }

  std::vector<std::string> PageFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(pages_, ec))
      names.push_back(e.path().filename().string());
    return names;
  }

  pid_t pid_ = -1;
  unsigned long main_ = 0;
  std::string pages_;
};

TEST_P(PrintCancel, TheBoxShowsItsTextAndItsCancelEndsTheJobWithoutAPage) {
  const unsigned long box = StartPrinting();
  ASSERT_NE(box, 0u) << "no Cancel Printing box";
  const Rect r = desk_->Geometry(box);
  const bool painted = WaitUntil([&] { return TextPixels(r) > 30; }, 2s, 50ms);
  desk_->Screenshot("cancel-printing-box");
  ASSERT_TRUE(painted) << "the box shows no text while the page is made";
  EXPECT_TRUE(PageFiles().empty()) << "the job was over before it could be cancelled";

  desk_->Click({r.x + r.width / 2, r.y + r.height - 23});  // Cancel
  const bool gone = WaitUntil([&] { return desk_->Windows("^Ombrel \\(").size() == 1; }, 3s);
  ASSERT_TRUE(gone) << "Cancel did not close the box";
  // Longer than the whole job would have taken: still no page, whole or in part. The time
  // itself is what is checked here, so this waits it out.
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(PageFiles().empty()) << "a cancelled job left " << PageFiles().front();
    usleep(100 * 1000);
  }
  EXPECT_TRUE(desk_->Running(pid_));
}

TEST_P(PrintCancel, AJobLeftAloneWritesItsWholePage) {
  const unsigned long box = StartPrinting();
  ASSERT_NE(box, 0u) << "no Cancel Printing box";
  // The page is written beside its final name first, then renamed: whole or not at all.
  auto done = [&] {
    const auto files = PageFiles();
    return files.size() == 1 && files[0].size() > 4 &&
           files[0].compare(files[0].size() - 4, 4, ".bmp") == 0;
  };
  WaitUntil(done, 20s, 50ms);
  ASSERT_TRUE(done()) << PageFiles().size() << " files in the page folder";
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(PictureFile(pages_ + "/" + PageFiles().front(), w, h, {{600, 600}}, px));
  EXPECT_EQ(w, 1275);
  EXPECT_EQ(h, 1650);
  EXPECT_EQ(px.at(0) & 0xFFFFFF, 0x00A000u) << "the picture is not on the page";
}

INSTANTIATE_TEST_SUITE_P(X11, PrintCancel, ::testing::Bool(), WmParamName);

}  // namespace
}  // namespace e2e
