// Where the programs' top-level windows end up on a real desktop, bare and under a window
// manager: owned windows (the editor's palettes, a message box) stay above the frame that
// owns them however it is raised, and a window the program sizes for itself keeps the last
// size it asked for, while the user's own moves and resizes still reach the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "desktop.h"
#include "test_support.h"

namespace e2e {
namespace {

constexpr Rgb kWhite = 0xFFFFFF, kNavy = 0x000080, kYellow = 0xFFFF00, kRed = 0xFF0000,
              kBlue = 0x0000FF;

class Stacking : public DesktopTest<> {
 protected:
  // Moves the window and waits until the desktop shows it there.
  bool MoveTo(unsigned long window, int x, int y) const {
    desk_->Sh("timeout 5 xdotool windowmove " + std::to_string(window) + " " + std::to_string(x) +
              " " + std::to_string(y));
    return WaitUntil(
        [&] {
          const Rect r = desk_->Geometry(window);
          return r.x == x && r.y == y;
        },
        3s, 50ms);
  }

  // A caption of the window shows in front: its background, right of the centred title, has
  // the colour of an active or an inactive caption (a border, the menu bar or the client
  // area of a window in front of it would show there instead).
  std::string CaptionHidden(unsigned long window, const char* name) const {
    const Rect r = desk_->Geometry(window);
    std::string what;
    for (const Point p : {Point{r.x + r.width - 5, r.y + 8}, Point{r.x + r.width - 7, r.y + 14}}) {
      Rgb seen = 0;
      WaitUntil(
          [&] {
            seen = desk_->Pixel(p);
            return seen == kWhite || seen == kNavy;
          },
          2s, 50ms);
      if (seen != kWhite && seen != kNavy)
        what += std::string(" ") + name + "'s caption at " + std::to_string(p.x - r.x) + "," +
                std::to_string(p.y - r.y) + " shows " + Hex(seen) + ";";
    }
    return what;
  }
};

using OwnedWindows = Stacking;

// The editor's two palettes lie over its frame; raising the frame, as a click on it or its
// activation after a message box closes does, keeps them in front, and the message box
// stays in front while it is open.
TEST_P(OwnedWindows, StayAboveTheirOwnerWhenItIsRaised) {
  ASSERT_GT(desk_->Start(GLINTMARK_EXE), 0);
  const unsigned long frame = desk_->WaitWindow("^GLINTMARK");
  const unsigned long colors = desk_->WaitWindow("^Color Palette$");
  const unsigned long tools = desk_->WaitWindow("^Tools$");
  ASSERT_TRUE(frame && colors && tools) << "the editor's windows did not appear";
  ASSERT_TRUE(MoveTo(frame, 0, 0));
  // The palettes over the canvas, clear of each other.
  ASSERT_TRUE(MoveTo(tools, 150, 80));
  ASSERT_TRUE(MoveTo(colors, 20, 210));
  const Rect f = desk_->Geometry(frame);
  const Point frame_spot{f.x + 329, f.y + 100};  // the frame's own background, clear of both
  const Rect c = desk_->Geometry(colors);
  // The yellow cell of the Color Palette, in its second row.
  const Point yellow{c.x + 1 + 2 * 25 + 12, c.y + 20 + 25 + 12};

  struct Step {
    const char* what;
    Point click;
  };
  const Step steps[] = {{"started", {-1, -1}},
                        {"frame clicked", frame_spot},
                        {"palette clicked", {c.x + 1 + 12, c.y + 20 + 12}},
                        {"frame clicked again", frame_spot}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.click.x >= 0) desk_->Click(s.click);
    // The restacking a click starts takes a moment; a palette pushed behind shows only after
    // it, so the captions are looked at once that time has passed.
    usleep(300 * 1000);
    const std::string hidden =
        CaptionHidden(colors, "the Color Palette") + CaptionHidden(tools, "Tools");
    EXPECT_EQ(hidden, "");
    EXPECT_TRUE(desk_->WaitPixel(yellow, kYellow, 1000))
        << "the Color Palette's yellow cell shows " << Hex(desk_->Pixel(yellow));
  }

  // A message box owned by the frame stays in front when the frame is clicked.
  desk_->Click(frame_spot);
  desk_->Keys("alt+h a");
  const unsigned long box = desk_->WaitWindow("^About Glintmark!$");
  ASSERT_NE(box, 0u) << "the About box did not open";
  ASSERT_TRUE(MoveTo(box, 30, 100));
  desk_->Click(frame_spot);
  usleep(300 * 1000);  // the restacking's time, as above
  EXPECT_EQ(CaptionHidden(box, "the About box"), "");
  EXPECT_EQ(CaptionHidden(colors, "the Color Palette"), "");
  // The click on the frame the box disables left the box active with the keyboard: Return
  // closes it. Closing the box gives the frame back the activation, which raises it.
  desk_->Keys("Return");
  if (!desk_->WaitWindowGone("^About Glintmark!$")) {
    ADD_FAILURE() << "Return did not reach the About box after a click on its owner";
    const Rect b = desk_->Geometry(box);
    desk_->Click({b.x + b.width / 2, b.y + 95});  // its OK button
    EXPECT_TRUE(desk_->WaitWindowGone("^About Glintmark!$"));
  }
  usleep(300 * 1000);  // the restacking's time, as above
  EXPECT_EQ(CaptionHidden(colors, "the Color Palette") + CaptionHidden(tools, "Tools"), "")
      << "after the box closed";
}

INSTANTIATE_TEST_SUITE_P(X11, OwnedWindows, ::testing::Bool(), WmParamName);

// --- A viewer window narrower than its menu bar.

using NarrowViewer = Stacking;

// narrow.bmp: 60 by 40, red with its last ten rows blue. At that width the viewer's menu bar
// wraps onto several rows and the viewer grows its window in steps until the image fits.
bool MakeNarrowImage(const Desktop& desk) {
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.new('RGB', (60, 40), (255, 0, 0))\n"
      "im.paste((0, 0, 255), (0, 30, 60, 40))\n"
      "im.save(sys.argv[1] + '/narrow.bmp')\n";
  return desk.Sh("timeout 20 /usr/bin/python3 -c \"$(cat <<'EOF'\n" + script + "EOF\n)\" '" +
                 desk.DriveC() + "'") == 0;
}

// The image's top-left pixel on the screen: inside the left sizing border, the first red
// row below the caption and the menu bar. The column is read at one moment and taken once
// it shows the image whole, its 30 red rows and then blue: while the program paints, the
// image may show in part (it is presented in tiles), and its first red row then lies below
// the origin. At the deadline, the first red row seen last (a window too short for the
// image cuts off its blue rows); {0, 0} when no red showed.
Point ImageOrigin(const Desktop& desk, unsigned long window) {
  Point seen{};
  WaitUntil(
      [&] {
        const Rect r = desk.Geometry(window);
        const std::vector<Rgb> column = desk.Column({r.x + 4, r.y + 20}, r.height - 20);
        const auto red = std::find(column.begin(), column.end(), kRed);
        if (red == column.end()) return false;
        seen = {r.x + 4, r.y + 20 + static_cast<int>(red - column.begin())};
        const auto after = std::find_if(red, column.end(), [](Rgb c) { return c != kRed; });
        return after - red == 30 && after != column.end() && *after == kBlue;
      },
      3s, 50ms);
  return seen;
}

// The image's last row shows at both ends; "" when it does, else what shows instead.
std::string LastRowHidden(const Desktop& desk, Point origin) {
  std::string what;
  for (const Point p : {Point{origin.x, origin.y + 39}, Point{origin.x + 59, origin.y + 39}})
    if (!desk.WaitPixel(p, kBlue, 2000))
      what += " " + Hex(desk.Pixel(p)) + " at " + std::to_string(p.x) + "," + std::to_string(p.y);
  return what;
}

// The resizes race the desktop's reports of the earlier sizes, so the start is repeated.
TEST_P(NarrowViewer, WindowKeepsTheSizeThatFitsTheImage) {
  ASSERT_TRUE(MakeNarrowImage(*desk_));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const pid_t pid = desk_->Start(OMBREL_EXE, {"narrow.bmp"});
    const unsigned long w = desk_->WaitWindow("^Ombrel \\(narrow");
    ASSERT_NE(w, 0u) << "no viewer window with the image's title";
    const Point origin = ImageOrigin(*desk_, w);
    ASSERT_NE(origin.y, 0) << "the image shows nowhere in the window";
    EXPECT_EQ(LastRowHidden(*desk_, origin), "") << "the window is too short for the image";
    // Still so once every report of the desktop has come in.
    usleep(800 * 1000);
    const Rect settled = desk_->Geometry(w);
    EXPECT_EQ(ImageOrigin(*desk_, w).y, origin.y);
    EXPECT_EQ(LastRowHidden(*desk_, origin), "") << "the window shrank after it fitted";
    EXPECT_GE(settled.y + settled.height, origin.y + 40 + 4) << "the window ends above the image";

    // The user widens the window: the menu bar goes back to one row and the image moves up,
    // as only a program that was told of the new size draws it.
    desk_->Sh("timeout 5 xdotool windowsize " + std::to_string(w) + " 400 " +
              std::to_string(settled.height));
    Point wide{};
    // The first look comes a moment after the resize: at once, the screen can still show a
    // frame of the layout on its way, with the image higher up than it ends.
    usleep(50 * 1000);
    const bool moved_up = WaitUntil(
        [&] {
          wide = ImageOrigin(*desk_, w);
          return wide.y != 0 && wide.y < origin.y && desk_->Geometry(w).width == 400;
        },
        3s, 50ms);
    EXPECT_TRUE(moved_up) << "the image starts at " << wide.y - settled.y << " in the window, "
                          << origin.y - settled.y << " before the resize";
    if (moved_up) {
      EXPECT_EQ(LastRowHidden(*desk_, wide), "");
    }

    desk_->Close(w);
    int code = -1;
    EXPECT_TRUE(desk_->WaitExit(pid, code)) << "the viewer did not end";
    desk_->WaitWindowGone("^Ombrel");
  }
}

INSTANTIATE_TEST_SUITE_P(X11, NarrowViewer, ::testing::Bool(), WmParamName);

// --- A click on the caption.

using CaptionClick = Stacking;

// Press and release on the caption at once, as a quick click gives them: no move starts, so
// the window stays put while the pointer goes on elsewhere.
TEST_P(CaptionClick, AnInstantClickStartsNoMove) {
  const pid_t pid = desk_->Start(OMBREL_EXE);
  const unsigned long w = desk_->WaitWindow("^Ombrel");
  ASSERT_NE(w, 0u) << "the viewer's window did not appear";
  usleep(500 * 1000);  // placed and drawn
  const Rect before = desk_->Geometry(w);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    desk_->Click({before.x + 60, before.y + 8});
    desk_->Sh("timeout 5 xdotool mousemove " + std::to_string(before.x + 200 + 20 * round) + " " +
              std::to_string(before.y + 150));
    // A move in progress shows within this time; none must.
    Rect now = before;
    WaitUntil(
        [&] {
          now = desk_->Geometry(w);
          return now.x != before.x || now.y != before.y;
        },
        800ms, 50ms);
    EXPECT_EQ(now.x, before.x) << "the window followed the pointer";
    EXPECT_EQ(now.y, before.y) << "the window followed the pointer";
    if (now.x != before.x || now.y != before.y) break;
  }
  // A real drag of the caption still moves the window, and it stays where it was dropped.
  const Point from{before.x + 60, before.y + 8};
  desk_->Drag({from, {from.x + 20, from.y + 15}, {from.x + 40, from.y + 30}});
  Rect dropped = desk_->Geometry(w);
  WaitUntil(
      [&] {
        dropped = desk_->Geometry(w);
        return dropped.x != before.x;
      },
      2s, 50ms);
  EXPECT_NE(dropped.x, before.x) << "dragging the caption did not move the window";
  desk_->Sh("timeout 5 xdotool mousemove " + std::to_string(before.x + 300) + " " +
            std::to_string(before.y + 200));
  usleep(500 * 1000);  // time for a window that wrongly follows the pointer to show it
  const Rect after = desk_->Geometry(w);
  EXPECT_EQ(after.x, dropped.x) << "the window went on following the pointer after the drop";
  EXPECT_EQ(after.y, dropped.y);
  desk_->Close(w);
  int code = -1;
  EXPECT_TRUE(desk_->WaitExit(pid, code)) << "the viewer did not end";
}

INSTANTIATE_TEST_SUITE_P(X11, CaptionClick, ::testing::Bool(), WmParamName);

}  // namespace
}  // namespace e2e
