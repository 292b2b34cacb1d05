// The image viewer as a real desktop program: an image named on its command line shown
// pixel for pixel on a palette screen and a true-colour one, a missing file reported with
// exit code 3, and two viewers with different palettes taking the screen's colours in turn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <tuple>

#include "desktop.h"
#include "test_support.h"

namespace e2e {
namespace {

// Pictures made by Pillow in the test's drive C:.
//  quads.bmp  24 bits, 256 by 48 (wide enough for a one-row menu bar): red, green / blue, yellow
//  quarters (rows stored bottom-up). reds.bmp   8 bits, 200 by 60: column x in palette entry x,
//  colour (50 + x, 0, 0). greens.bmp the same with (0, 50 + x, 0). quads.gif  the quarters again,
//  as a GIF.
bool MakePictures(const Desktop& desk) {
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "d = sys.argv[1]\n"
      "q = Image.new('RGB', (256, 48), (255, 0, 0))\n"
      "q.paste((0, 255, 0), (128, 0, 256, 24))\n"
      "q.paste((0, 0, 255), (0, 24, 128, 48))\n"
      "q.paste((255, 255, 0), (128, 24, 256, 48))\n"
      "q.save(d + '/quads.bmp')\n"
      "q.convert('P', palette=Image.ADAPTIVE, colors=4).save(d + '/quads.gif')\n"
      "for name, channel in (('reds', 0), ('greens', 1)):\n"
      "    im = Image.new('P', (200, 60))\n"
      "    pal = []\n"
      "    for i in range(256):\n"
      "        c = [0, 0, 0]\n"
      "        c[channel] = min(50 + i, 255)\n"
      "        pal += c\n"
      "    im.putpalette(pal)\n"
      "    im.putdata([x for y in range(60) for x in range(200)])\n"
      "    im.save(d + '/' + name + '.bmp')\n";
  return desk.Sh("timeout 20 /usr/bin/python3 -c \"$(cat <<'EOF'\n" + script + "EOF\n)\" '" +
                 desk.DriveC() + "'") == 0;
}

// Where the image's top-left pixel shows: inside the window's left sizing border, and
// below the caption and the menu bar (found by the colour it must show there, as the menu
// bar's height depends on its items). {0, 0} when it does not show within the time.
Point ImageOrigin(const Desktop& desk, unsigned long window, Rgb top_left) {
  for (int tries = 0; tries < 60; ++tries) {
    const Rect r = desk.Geometry(window);
    for (int y = r.y + 20; y < r.y + 80; ++y)
      if (desk.Pixel({r.x + 4, y}) == top_left) return {r.x + 4, y};
    usleep(50 * 1000);
  }
  return {};
}

Point At(Point origin, int x, int y) { return {origin.x + x, origin.y + y}; }


// --- One image, on a palette screen and a true-colour one, bare and with a window manager.

class ViewerImage : public ::testing::TestWithParam<std::tuple<bool, int>> {
 protected:
  void SetUp() override {
    desk_ = std::make_unique<Desktop>(std::get<0>(GetParam()), std::get<1>(GetParam()));
    if (!desk_->ServerUp()) GTEST_SKIP() << "Xvfb did not start";
    ASSERT_TRUE(desk_->WindowManagerUp()) << "openbox did not start";
    ASSERT_TRUE(MakePictures(*desk_));
  }
  void TearDown() override { SaveShotOnFailure(desk_.get()); }
  std::unique_ptr<Desktop> desk_;
};

struct Shown {
  const char* file;
  const char* title;  // the title the window shows for it
  struct {
    int x, y;
    Rgb rgb;
  } at[4];  // the first one at the image's left edge, in its first rows
};

TEST_P(ViewerImage, ShowsTheImageNamedOnItsCommandLine) {
  const Shown cases[] = {
      {"quads.bmp",
       "Ombrel (quads.bmp 256x48x24 RGB)",
       {{1, 1, 0xFF0000}, {254, 1, 0x00FF00}, {1, 46, 0x0000FF}, {254, 46, 0xFFFF00}}},
      {"quads.gif",
       "Ombrel (quads.gif 256x48x",
       {{1, 1, 0xFF0000}, {254, 1, 0x00FF00}, {1, 46, 0x0000FF}, {254, 46, 0xFFFF00}}},
      {"reds.bmp",
       "Ombrel (reds.bmp 200x60x8 RGB)",
       {{0, 0, 0x320000}, {0, 59, 0x320000}, {70, 10, 0x780000}, {199, 59, 0xF90000}}},
  };
  for (const Shown& c : cases) {
    SCOPED_TRACE(c.file);
    const pid_t pid = desk_->Start(OMBREL_EXE, {c.file});
    const unsigned long w = desk_->WaitWindow("^Ombrel \\(");
    ASSERT_NE(w, 0u) << "no viewer window with an image title";
    EXPECT_NE(desk_->Out("xdotool getwindowname " + std::to_string(w)).find(c.title),
              std::string::npos)
        << desk_->Out("xdotool getwindowname " + std::to_string(w));
    const Point origin = ImageOrigin(*desk_, w, c.at[0].rgb);
    ASSERT_NE(origin.y, 0) << "the image's top-left colour " << Hex(c.at[0].rgb)
                           << " shows nowhere below the menu bar";
    for (const auto& p : c.at) {
      const Point s = At(origin, p.x, p.y);
      EXPECT_TRUE(desk_->WaitPixel(s, p.rgb)) << "image pixel " << p.x << "," << p.y << " shows "
                                              << Hex(desk_->Pixel(s)) << ", not " << Hex(p.rgb);
    }
    desk_->Close(w);
    int code = -1;
    EXPECT_TRUE(desk_->WaitExit(pid, code)) << "the desktop's close did not end the viewer";
    EXPECT_EQ(code, 0);
    desk_->WaitWindowGone("^Ombrel");
  }
}

TEST_P(ViewerImage, MissingFileIsReportedAndEndsWithCode3) {
  const pid_t pid = desk_->Start(OMBREL_EXE, {"NOTHERE.BMP"});
  ASSERT_NE(desk_->WaitWindow("^Error$"), 0u) << "no message about the missing file";
  desk_->Keys("Return");
  int code = -1;
  ASSERT_TRUE(desk_->WaitExit(pid, code));
  EXPECT_EQ(code, 3);
}

INSTANTIATE_TEST_SUITE_P(X11, ViewerImage,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(8, 24)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& param) {
                           return WmName(std::get<0>(param.param)) + "Depth" +
                                  std::to_string(std::get<1>(param.param));
                         });

// --- Two viewers with different palettes on the 8-bit screen.

class TwoViewers : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    desk_ = std::make_unique<Desktop>(GetParam(), 8);
    if (!desk_->ServerUp()) GTEST_SKIP() << "Xvfb did not start";
    ASSERT_TRUE(desk_->WindowManagerUp()) << "openbox did not start";
    ASSERT_TRUE(MakePictures(*desk_));
  }
  void TearDown() override { SaveShotOnFailure(desk_.get()); }

  // The window's image shows its own 200 shades exactly at a few columns.
  Point ImagePoint(unsigned long w, int x, int y) const {
    const Rect r = desk_->Geometry(w);
    return {r.x + offset_.x + x, r.y + offset_.y + y};
  }

  bool ShowsOwnShades(unsigned long w, int channel, std::string& what) const {
    bool all = true;
    what.clear();
    for (int x : {0, 40, 100, 160, 199}) {
      const Rgb want = static_cast<Rgb>(50 + x) << (16 - 8 * channel);
      const Point s = ImagePoint(w, x, 30);
      if (!desk_->WaitPixel(s, want, 2000)) {
        all = false;
        what += " column " + std::to_string(x) + " shows " + Hex(desk_->Pixel(s)) + " not " +
                Hex(want) + ";";
      }
    }
    return all;
  }

  std::unique_ptr<Desktop> desk_;
  Point offset_;  // of the image in its window; both windows have the same menu and size
};

// Each in turn comes to the front (a click on its image) and must show its own colours,
// whichever took the screen's palette last.
TEST_P(TwoViewers, TheActiveViewerShowsItsOwnPalette) {
  desk_->Start(OMBREL_EXE, {"reds.bmp"});
  const unsigned long reds = desk_->WaitWindow("^Ombrel \\(reds");
  ASSERT_NE(reds, 0u);
  desk_->Sh("timeout 5 xdotool windowmove " + std::to_string(reds) + " 0 0");
  const Point origin = ImageOrigin(*desk_, reds, 0x320000);
  ASSERT_NE(origin.y, 0) << "the first viewer does not show its image";
  const Rect first = desk_->Geometry(reds);
  offset_ = {origin.x - first.x, origin.y - first.y};
  std::string what;
  EXPECT_TRUE(ShowsOwnShades(reds, 0, what)) << "reds alone:" << what;

  desk_->Start(OMBREL_EXE, {"greens.bmp"});
  const unsigned long greens = desk_->WaitWindow("^Ombrel \\(greens");
  ASSERT_NE(greens, 0u);
  desk_->Sh("timeout 5 xdotool windowmove " + std::to_string(greens) + " 400 0");
  EXPECT_TRUE(ShowsOwnShades(greens, 1, what)) << "greens started second:" << what;

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    desk_->Click(ImagePoint(reds, 100, 30));
    EXPECT_TRUE(ShowsOwnShades(reds, 0, what)) << "reds clicked:" << what;
    desk_->Click(ImagePoint(greens, 100, 30));
    EXPECT_TRUE(ShowsOwnShades(greens, 1, what)) << "greens clicked:" << what;
  }
}

INSTANTIATE_TEST_SUITE_P(X11, TwoViewers, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return WmName(param.param);
                         });

}  // namespace
}  // namespace e2e
