// The image viewer as a real desktop program: an image named on its command line shown
// pixel for pixel on a palette screen and a true-colour one, pictures many times larger than
// the screen painting what the screen shows of them, a missing file reported with
// exit code 3, a picture from another program wider than the platform's refused at the
// paste, and two viewers with different palettes taking the screen's colours in turn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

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
// bar's height depends on its items). The column is read at one moment: read pixel by pixel
// while the program paints, its upper part could still show the background where the image
// has come below. {0, 0} when it does not show within the time.
Point ImageOrigin(const Desktop& desk, unsigned long window, Rgb top_left) {
  Point found;
  WaitUntil(
      [&] {
        const Rect r = desk.Geometry(window);
        const std::vector<Rgb> column = desk.Column({r.x + 4, r.y + 20}, 60);
        const auto at = std::find(column.begin(), column.end(), top_left);
        if (at == column.end()) return false;
        found = {r.x + 4, r.y + 20 + static_cast<int>(at - column.begin())};
        return true;
      },
      3s, 50ms);
  return found;
}

Point At(Point origin, int x, int y) { return {origin.x + x, origin.y + y}; }

// --- One image, on a palette screen and a true-colour one, bare and with a window manager.

class ViewerImage : public DesktopTest<std::tuple<bool, int>> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (!Ready()) return;
    ASSERT_TRUE(MakePictures(*desk_));
  }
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

// Pictures far larger than the screen: a 24-bit 12000 by 8000 (288 MB; red in its top left
// 600 by 400 pixels, green to the right of that, blue below) and a run-length file of 30000 by
// 30000 (7 MB, in runs of entry 0: green). The
// window is as large as the picture; what the screen shows of it must paint.
bool MakeLargePictures(const Desktop& desk) {
  const std::string script =
      "import struct, sys\n"
      "d = sys.argv[1]\n"
      "w, h = 12000, 8000\n"
      "stride = w * 3\n"
      "top = bytes((0, 0, 255)) * 600 + bytes((0, 255, 0)) * (w - 600)\n"
      "rest = bytes((255, 0, 0)) * w\n"
      "with open(d + '/large.bmp', 'wb') as f:\n"
      "    f.write(b'BM' + struct.pack('<IHHI', 54 + stride * h, 0, 0, 54))\n"
      "    f.write(struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, stride * h, 0, 0, 0, 0))\n"
      "    f.write(rest * (h - 400) + top * 400)\n"
      "row = bytes((255, 0)) * 117 + bytes((165, 0, 0, 0))\n"
      "s = row * 30000 + bytes((0, 1))\n"
      "with open(d + '/huge.rle', 'wb') as f:\n"
      "    f.write(b'BM' + struct.pack('<IHHI', 62 + len(s), 0, 0, 62))\n"
      "    f.write(struct.pack('<IiiHHIIiiII', 40, 30000, 30000, 1, 8, 1, len(s), 0, 0, 2, 0))\n"
      "    f.write(bytes((0, 192, 0, 0, 255, 255, 255, 0)) + s)\n";
  return desk.Sh("timeout 60 /usr/bin/python3 -c \"$(cat <<'EOF'\n" + script + "EOF\n)\" '" +
                 desk.DriveC() + "'") == 0;
}

// The first screen point from `from` on, stepping by (dx, dy), that shows `rgb`; {-1, -1}
// when none does before the screen's edge.
Point FirstShowing(const Desktop& desk, Point from, int dx, int dy, Rgb rgb) {
  for (Point p = from; p.x >= 0 && p.y >= 0 && p.x < 1024 && p.y < 768; p.x += dx, p.y += dy)
    if (desk.Pixel(p) == rgb) return p;
  return {-1, -1};
}

TEST_P(ViewerImage, PicturesLargerThanTheScreenPaint) {
  ASSERT_TRUE(MakeLargePictures(*desk_));
  for (const char* file : {"large.bmp", "huge.rle"}) {
    SCOPED_TRACE(file);
    const bool large = std::string(file) == "large.bmp";
    const pid_t pid = desk_->Start(OMBREL_EXE, {file});
    const unsigned long w = desk_->WaitWindow("^Ombrel \\(", 20000);
    ASSERT_NE(w, 0u) << "no viewer window with an image title";
    EXPECT_NE(desk_->Out("xdotool getwindowname " + std::to_string(w))
                  .find(large ? "Ombrel (large.bmp 12000x8000x24 RGB)"
                              : "Ombrel (huge.rle 30000x30000x8 RLE8)"),
              std::string::npos)
        << desk_->Out("xdotool getwindowname " + std::to_string(w));
    // The window may begin off the screen (a window manager places it so): the picture is
    // found by its colours on the screen.
    const Rgb first = large ? 0xFF0000 : 0x00C000;
    const bool painted = WaitUntil(
        [&] {
          const Rgb mid = desk_->Pixel({500, 300});
          return large ? mid == 0xFF0000 || mid == 0x00FF00 || mid == 0x0000FF : mid == first;
        },
        20s, 50ms);
    ASSERT_TRUE(painted) << "the middle of the screen shows " << Hex(desk_->Pixel({500, 300}));
    if (large) {
      // Red then green along a row in the top 400 rows, red then blue down a column.
      const Point red = FirstShowing(*desk_, {1023, 100}, -1, 0, 0xFF0000);
      ASSERT_GE(red.x, 0) << "no red in the picture's top rows";
      const Point green = FirstShowing(*desk_, {0, red.y}, 1, 0, 0x00FF00);
      const Point blue = FirstShowing(*desk_, {red.x, red.y}, 0, 1, 0x0000FF);
      ASSERT_GE(green.x, 0);
      ASSERT_GE(blue.y, 0);
      const Point origin{green.x - 600, blue.y - 400};  // the picture's top-left pixel
      for (const auto& [x, y, rgb] :
           {std::tuple{598, 398, 0xFF0000u}, std::tuple{602, 398, 0x00FF00u},
            std::tuple{598, 402, 0x0000FFu}, std::tuple{1000, 700, 0x0000FFu}}) {
        const Point s = At(origin, x, y);
        if (s.x < 0 || s.y < 0 || s.x >= 1024 || s.y >= 768) continue;
        EXPECT_EQ(desk_->Pixel(s), static_cast<Rgb>(rgb)) << "image pixel " << x << "," << y;
      }
    } else {
      for (const Point p : {Point{100, 100}, Point{1000, 700}, Point{20, 750}})
        EXPECT_TRUE(desk_->WaitPixel(p, first))
            << p.x << "," << p.y << " shows " << Hex(desk_->Pixel(p));
    }
    desk_->Close(w);
    int code = -1;
    EXPECT_TRUE(desk_->WaitExit(pid, code, 10000)) << "the desktop's close did not end the viewer";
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

// A PNG of `width` by 2 red pixels in the test's folder, written without a library that
// would refuse so wide a picture.
bool MakeWidePng(const Desktop& desk, int width, const std::string& path) {
  const std::string script =
      "import struct, sys, zlib\n"
      "w, out = int(sys.argv[1]), sys.argv[2]\n"
      "def chunk(t, d):\n"
      "    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
      "rows = (b'\\0' + b'\\xff\\0\\0' * w) * 2\n"
      "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, 2, 8, 2, 0, 0, "
      "0))\n"
      "png += chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')\n"
      "open(out, 'wb').write(png)\n";
  return desk.Sh("timeout 20 /usr/bin/python3 -c \"$(cat <<'EOF'\n" + script + "EOF\n)\" " +
                 std::to_string(width) + " '" + path + "'") == 0;
}

// Another program's picture wider than the platform's pictures is not pasted: the shown
// image and its title stay. One as wide as the platform goes is pasted.
TEST_P(ViewerImage, PasteOfAPictureWiderThanThePlatformsLeavesTheImage) {
  desk_->Start(OMBREL_EXE, {"quads.bmp"});
  const unsigned long w = desk_->WaitWindow("^Ombrel \\(quads");
  ASSERT_NE(w, 0u);
  const Point origin = ImageOrigin(*desk_, w, 0xFF0000);
  ASSERT_NE(origin.y, 0) << "the image does not show";

  const std::string too_wide = desk_->Dir() + "/wide40000.png";
  ASSERT_TRUE(MakeWidePng(*desk_, 40000, too_wide));
  ASSERT_TRUE(desk_->OfferClipboard(too_wide, "image/png"));
  desk_->Keys("alt+o p");  // Paste DIB
  EXPECT_EQ(desk_->WaitWindow("^Ombrel \\(<Clipboard>", 2000), 0u)
      << desk_->Out("xdotool getwindowname " + std::to_string(w));
  EXPECT_NE(desk_->WaitWindow("^Ombrel \\(quads.bmp 256x48x24 RGB\\)$", 1000), 0u);
  EXPECT_TRUE(desk_->WaitPixel(At(origin, 254, 46), 0xFFFF00)) << "the shown image was lost";

  const std::string widest = desk_->Dir() + "/wide32767.png";
  ASSERT_TRUE(MakeWidePng(*desk_, 32767, widest));
  ASSERT_TRUE(desk_->OfferClipboard(widest, "image/png"));
  desk_->Keys("alt+o p");
  EXPECT_NE(desk_->WaitWindow("^Ombrel \\(<Clipboard> 32767x2x24 RGB\\)$"), 0u)
      << desk_->Out("xdotool getwindowname " + std::to_string(w));
}

INSTANTIATE_TEST_SUITE_P(X11, ViewerImage,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(8, 24)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& param) {
                           return WmName(std::get<0>(param.param)) + "Depth" +
                                  std::to_string(std::get<1>(param.param));
                         });

// --- Two viewers with different palettes on the 8-bit screen.

class TwoViewers : public DesktopTest<> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (!Ready()) return;
    ASSERT_TRUE(MakePictures(*desk_));
  }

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
