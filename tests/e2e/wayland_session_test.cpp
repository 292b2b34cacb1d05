// The editor in a Wayland session: weston nested in Xvfb runs Xwayland, the editor runs on
// it as on a user's GNOME or KDE desktop, and the user's pointer and keys reach it through
// the compositor. Where the windows land is measured under weston and under openbox.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "desktop.h"
#include "test_support.h"

namespace e2e {
namespace {

constexpr Rgb kTeal = 0x00FFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF,
              kYellow = 0xFFFF00;

std::string SessionName(const ::testing::TestParamInfo<Session>& info) {
  return info.param == Session::Weston ? "Weston" : "Openbox";
}

// The editor with its three windows on a desktop of the given kind; `env` is added to its
// environment.
class WaylandEditor : public ::testing::TestWithParam<Session> {
 protected:
  void SetUp() override { desk_ = std::make_unique<Desktop>(GetParam()); }
  void TearDown() override { SaveShotOnFailure(desk_.get()); }

  void StartEditor(const std::vector<std::string>& env = {}) {
    ASSERT_TRUE(desk_->ServerUp()) << "the desktop did not start: " << desk_->Failure();
    ASSERT_TRUE(desk_->WindowManagerUp()) << "the window manager did not start";
    ASSERT_GT(desk_->Start(GLINTMARK_EXE, {}, env), 0);
    frame_ = desk_->WaitWindow("^GLINTMARK");
    ASSERT_NE(frame_, 0u) << "the editor's window did not appear";
    tools_ = desk_->WaitWindow("^Tools$");
    colors_ = desk_->WaitWindow("^Color Palette$");
    ASSERT_TRUE(tools_ && colors_) << "the palettes did not open";
    ASSERT_TRUE(FindClientArea()) << "the preview box did not show the default image";
  }

  // The frame's client area, found on the screen by the preview box, whose all-teal image
  // of 32 by 32 starts at (240, 15) of it. The screen is searched, not the X server asked:
  // under a compositor the X server's idea of where a window is may not be where it shows.
  bool FindClientArea() {
    const std::string script = desk_->Dir() + "/find_preview.py", shot = desk_->Dir() + "/shot.png";
    std::ofstream(script) << "import sys\n"
                             "from PIL import Image\n"
                             "im = Image.open(sys.argv[1]).convert('RGB')\n"
                             "px = im.load()\n"
                             "W, H = im.size\n"
                             "t = (0, 255, 255)\n"
                             "def box(x, y):\n"
                             "    return (px[x - 1, y] != t and px[x, y - 1] != t and\n"
                             "            px[x + 31, y] == t and px[x + 32, y] != t and\n"
                             "            px[x, y + 31] == t and px[x, y + 32] != t)\n"
                             "for y in range(1, H - 33):\n"
                             "    for x in range(1, W - 33):\n"
                             "        if px[x, y] == t and box(x, y):\n"
                             "            print(x, y)\n"
                             "            sys.exit(0)\n"
                             "sys.exit(1)\n";
    for (int tries = 0; tries < 20; ++tries) {
      desk_->Sh("DISPLAY=" + desk_->ScreenName() + " timeout 10 import -window root " + shot);
      std::istringstream at(
          desk_->Out("timeout 20 /usr/bin/python3 " + script + " " + shot + " 2>/dev/null"));
      int x = 0, y = 0;
      if (at >> x >> y) {
        client_ = {x - 240, y - 15};
        return true;
      }
      usleep(200 * 1000);
    }
    return false;
  }

  Point Cell(int c, int r) const {
    return {client_.x + 11 + 6 * c + 3, client_.y + 30 + 6 * r + 3};
  }
  Point Preview(int c, int r) const { return {client_.x + 240 + c, client_.y + 15 + r}; }
  // A spot of the frame's own background, well away from the palettes: weston takes
  // clicks for a window some way past its edges.
  Point Background() const { return {client_.x + 330, client_.y + 262}; }

  // Gives the frame the keyboard as a user does, by clicking it; a compositor activates each
  // window it maps, so a palette that has just appeared may take the keyboard first.
  void FocusFrame() const {
    for (int tries = 0; tries < 5; ++tries) {
      desk_->Click(Background());
      if (WaitUntil(
              [&] {
                return desk_->Out("timeout 5 xdotool getwindowfocus 2>/dev/null") ==
                       std::to_string(frame_) + "\n";
              },
              1s, 50ms))
        return;
    }
    ADD_FAILURE() << "a click on the frame did not give it the keyboard";
  }

  // Where the window's WM_NORMAL_HINTS asked it to be.
  bool AskedPosition(unsigned long window, Point& p) const {
    const std::string hints =
        desk_->Out("timeout 5 xprop -id " + std::to_string(window) + " WM_NORMAL_HINTS");
    const std::size_t at = hints.find("program specified location: ");
    return at != std::string::npos &&
           std::sscanf(hints.c_str() + at, "program specified location: %d, %d", &p.x, &p.y) == 2;
  }

  // How wide the help line's text shows on the screen (0 when it shows none): from its
  // first to its last column with dark ink.
  int HelpInkWidth() {
    const std::string script = desk_->Dir() + "/help_ink.py", shot = desk_->Dir() + "/help.png";
    std::ofstream(script)
        << "import sys\n"
           "from PIL import Image\n"
           "im = Image.open(sys.argv[1]).convert('L')\n"
           "x0, y0 = int(sys.argv[2]), int(sys.argv[3])\n"
           "ink = [x for x in range(x0 + 2, x0 + 298)\n"
           "       if any(im.getpixel((x, y)) < 64 for y in range(y0 + 2, y0 + 18))]\n"
           "print(ink[-1] - ink[0] + 1 if ink else 0)\n";
    desk_->Sh("DISPLAY=" + desk_->ScreenName() + " timeout 10 import -window root " + shot);
    std::istringstream width(desk_->Out("timeout 20 /usr/bin/python3 " + script + " " + shot + " " +
                                        std::to_string(client_.x + 10) + " " +
                                        std::to_string(client_.y + 228) + " 2>/dev/null"));
    int w = 0;
    width >> w;
    return w;
  }

  // The help line's ink while the keyboard highlights Tools > Line (a reference length)
  // and then Tools > Snap Shot. Leaves the menu closed.
  void SnapshotHelpWidths(int& line_width, int& snapshot_width) {
    FocusFrame();
    desk_->Keys("alt+t Down");  // Pencil, then Line
    line_width = SettledInkWidth(0);
    desk_->Keys("Down Down Down Down");  // Rectangle, Ellipse, Fill, Snap Shot
    snapshot_width = SettledInkWidth(line_width);
    desk_->Keys("Escape");
    desk_->Keys("Escape");
  }

  // The help line's ink width once it shows text other than `before` wide, the same on two
  // looks in a row (the last look when it does not settle within a few seconds).
  int SettledInkWidth(int before) {
    int last = -1, w = 0;
    WaitUntil(
        [&] {
          w = HelpInkWidth();
          const bool settled = w > 0 && w != before && w == last;
          last = w;
          return settled;
        },
        3s, 100ms);
    return w;
  }

  std::unique_ptr<Desktop> desk_;
  unsigned long frame_ = 0, tools_ = 0, colors_ = 0;
  Point client_;
};

// How far a window may land from where the program put it: a compositor may keep windows
// clear of its panel or round to its own grid, but must not move them elsewhere.
constexpr int kTolerance = 8;

TEST_P(WaylandEditor, PalettesAndDialogsLandWhereTheProgramPutsThem) {
  StartEditor();
  const Rect f = desk_->Geometry(frame_);
  struct Case {
    const char* name;
    unsigned long window;
    int dx, dy;  // from the frame's corner
  };
  for (const Case& c : {Case{"Tools", tools_, 323, 52}, Case{"Color Palette", colors_, 14, 310}}) {
    const Rect r = desk_->Geometry(c.window);
    EXPECT_LE(std::abs(r.x - f.x - c.dx), kTolerance)
        << c.name << " is at " << r.x - f.x << "," << r.y - f.y << " from the frame, not " << c.dx
        << "," << c.dy;
    EXPECT_LE(std::abs(r.y - f.y - c.dy), kTolerance)
        << c.name << " is at " << r.x - f.x << "," << r.y - f.y << " from the frame, not " << c.dx
        << "," << c.dy;
  }
  // A dialog: About, opened from the Help menu by the keyboard.
  FocusFrame();
  desk_->Keys("alt+h a");
  const unsigned long box = desk_->WaitWindow("^About Glintmark!$", 5000);
  ASSERT_NE(box, 0u) << "Help > About opened no dialog";
  Point asked;
  ASSERT_TRUE(AskedPosition(box, asked)) << "the About box asked for no position";
  Rect r;
  WaitUntil(  // the compositor may still move it
      [&] {
        r = desk_->Geometry(box);
        return std::abs(r.x - asked.x) <= kTolerance && std::abs(r.y - asked.y) <= kTolerance;
      },
      2s, 50ms);
  EXPECT_LE(std::abs(r.x - asked.x), kTolerance)
      << "the About box is at " << r.x << "," << r.y << ", asked for " << asked.x << "," << asked.y;
  EXPECT_LE(std::abs(r.y - asked.y), kTolerance)
      << "the About box is at " << r.x << "," << r.y << ", asked for " << asked.x << "," << asked.y;
  desk_->Keys("Return");
  EXPECT_TRUE(desk_->WaitWindowGone("^About Glintmark!$")) << "Enter did not close the About box";
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandEditor,
                         ::testing::Values(Session::Openbox, Session::Weston), SessionName);

// The keyboard and the pointer through the compositor.
class WestonEditor : public WaylandEditor {};

TEST_P(WestonEditor, MenusOpenByKeyboardAndMouseAndDialogsTakeTyping) {
  StartEditor();
  // By the mouse: the File menu's title on the menu bar; the menu drops over the canvas,
  // and Escape takes it off the screen again.
  const Point file_title = {client_.x + 15, client_.y - 8};
  const Point under_menu = {client_.x + 150, client_.y + 60};
  ASSERT_EQ(desk_->Pixel(under_menu), kTeal) << "the canvas must show where the menu drops";
  FocusFrame();
  // The menu's top-left corner hangs right under the title, not where the compositor would
  // put a new window of its own.
  const Point menu_corner = {client_.x + 8, client_.y + 4};
  ASSERT_NE(desk_->Pixel(menu_corner), 0xFFFFFFu) << "the corner under File must not be white";
  desk_->Click(file_title);
  EXPECT_TRUE(desk_->WaitPixel(under_menu, 0xFFFFFF))
      << "a click on File opened no menu (the point shows " << Hex(desk_->Pixel(under_menu)) << ")";
  EXPECT_EQ(desk_->Pixel(menu_corner), 0xFFFFFFu)
      << "the File menu does not start under its title (the point shows "
      << Hex(desk_->Pixel(menu_corner)) << ")";
  desk_->Keys("Escape");
  desk_->Keys("Escape");
  EXPECT_TRUE(desk_->WaitPixel(under_menu, kTeal))
      << "the closed menu stays on the screen (the point shows " << Hex(desk_->Pixel(under_menu))
      << ")";

  // By the keyboard: File > Save As, a name typed into the dialog, Enter.
  FocusFrame();
  desk_->Keys("alt+f a");
  ASSERT_NE(desk_->WaitWindow("^Save Icon As", 5000), 0u) << "Alt+F A opened no dialog";
  desk_->Type("typed");
  desk_->Keys("Return");
  ASSERT_TRUE(desk_->WaitWindowGone("^Save Icon As")) << "the Save dialog stayed";
  const bool saved = WaitUntil(
      [&] {
        for (const auto& e : std::filesystem::directory_iterator(desk_->DriveC())) {
          std::string n = e.path().filename().string();
          for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
          if (n == "TYPED.ICO") return true;
        }
        return false;
      },
      2s, 50ms);
  EXPECT_TRUE(saved) << "the name typed into the dialog made no TYPED.ICO";
}

// The snapshot tool reads the screen through the desktop portal, here a stand-in on a
// private session bus that answers with a picture of its own: the icon takes that
// picture's pixels, which neither Xwayland nor the compositor's screen show.
TEST_P(WestonEditor, SnapshotTakesThePortalsPicture) {
  ASSERT_TRUE(desk_->ServerUp()) << "the desktop did not start: " << desk_->Failure();
  const std::string dir = desk_->Dir();
  const std::string bus = "unix:path=" + dir + "/bus";
  ASSERT_GT(
      desk_->Start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=" + bus}), 0);
  WaitUntil([&] { return std::filesystem::exists(dir + "/bus"); }, 3s, 30ms);
  // The picture: grey, with a block of four colours at (600, 400) to (631, 431).
  const std::string picture = dir + "/portal.png";
  ASSERT_EQ(
      desk_->Sh("/usr/bin/python3 -c \"from PIL import Image, ImageDraw; "
                "im = Image.new('RGB', (1024, 768), (128, 128, 128)); d = ImageDraw.Draw(im); "
                "d.rectangle((600, 400, 615, 415), (255, 0, 0)); "
                "d.rectangle((616, 400, 631, 415), (0, 255, 0)); "
                "d.rectangle((600, 416, 615, 431), (0, 0, 255)); "
                "d.rectangle((616, 416, 631, 431), (255, 255, 0)); "
                "im.save('" +
                picture + "')\""),
      0);
  const std::string log = dir + "/portal.log";
  ASSERT_GT(desk_->Start("/usr/bin/python3", {STAND_IN_PORTAL, picture, log},
                         {"DBUS_SESSION_BUS_ADDRESS=" + bus}),
            0);
  auto calls = [&] {
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  WaitUntil([&] { return calls().find("ready") != std::string::npos; }, 5s, 25ms);
  ASSERT_NE(calls().find("ready"), std::string::npos) << "the stand-in portal did not start";

  StartEditor({"DBUS_SESSION_BUS_ADDRESS=" + bus});
  // With the portal there the snapshot keeps its usual help: "Chop icons from the screen."
  // is under one and a half times "Draw straight lines." on the screen.
  int line_width = 0, snapshot_width = 0;
  SnapshotHelpWidths(line_width, snapshot_width);
  ASSERT_GT(line_width, 0) << "the help line showed no text for Tools > Line";
  EXPECT_LT(snapshot_width * 10, line_width * 16)
      << "the snapshot's help is " << snapshot_width << " pixels wide, Line's " << line_width;
  FocusFrame();
  desk_->Keys("alt+t s");                               // Tools > Snap Shot
  desk_->Drag({Cell(24, 24), {400, 300}, {600, 400}});  // clear of the palettes
  struct Case {
    int c, r;
    Rgb rgb;
  };
  for (const Case& k : {Case{0, 0, kRed}, Case{31, 0, kGreen}, Case{0, 31, kBlue},
                        Case{31, 31, kYellow}, Case{15, 15, kRed}, Case{16, 16, kYellow}})
    EXPECT_TRUE(desk_->WaitPixel(Preview(k.c, k.r), k.rgb))
        << "icon pixel " << k.c << "," << k.r << " shows " << Hex(desk_->Pixel(Preview(k.c, k.r)))
        << ", not " << Hex(k.rgb) << " of the portal's picture";
  // One picture for the whole drag, asked for without questions to the user.
  std::istringstream lines(calls());
  int asked = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Screenshot", 0) == 0) {
      ++asked;
      EXPECT_EQ(line, "Screenshot interactive=False");
    }
  // The press itself may take one before the pointer is captured.
  EXPECT_GE(asked, 1);
  EXPECT_LE(asked, 2) << "the drag asked the portal " << asked << " times, at its moves";
}

// With a session bus but no portal on it, the snapshot takes what the X server has: Xwayland
// gives no picture of its root, so the editor's own windows show and the rest is black. It
// says once why, not at every move of the drag.
TEST_P(WestonEditor, SnapshotWithoutAPortalTakesTheXWindows) {
  ASSERT_TRUE(desk_->ServerUp()) << "the desktop did not start: " << desk_->Failure();
  const std::string dir = desk_->Dir();
  const std::string bus = "unix:path=" + dir + "/bus";
  ASSERT_GT(
      desk_->Start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=" + bus}), 0);
  WaitUntil([&] { return std::filesystem::exists(dir + "/bus"); }, 3s, 30ms);
  StartEditor({"DBUS_SESSION_BUS_ADDRESS=" + bus});
  // The help line tells the user: "Snap Shot sees only Glintmark's windows." is twice as
  // wide as Line's "Draw straight lines.", where the usual help is under one and a half.
  int line_width = 0, snapshot_width = 0;
  SnapshotHelpWidths(line_width, snapshot_width);
  ASSERT_GT(line_width, 0) << "the help line showed no text for Tools > Line";
  EXPECT_GT(snapshot_width * 10, line_width * 17)
      << "the snapshot's help is " << snapshot_width << " pixels wide, Line's " << line_width
      << ": it does not say that only this program's windows show";
  FocusFrame();
  desk_->Keys("alt+t s");  // Tools > Snap Shot
  struct Case {
    const char* where;
    Point corner;
    Rgb rgb;
  };
  // The left colour's red box of the frame; a place with no X window.
  for (const Case& c : {Case{"the left colour's box", {client_.x + 230, client_.y + 105}, kRed},
                        Case{"no X window", {700, 560}, 0x000000}}) {
    desk_->Drag({Cell(24, 24), {500, 350}, c.corner});
    for (const Point& p : {Preview(0, 0), Preview(5, 5)})
      EXPECT_TRUE(desk_->WaitPixel(p, c.rgb)) << "over " << c.where << " the icon shows "
                                              << Hex(desk_->Pixel(p)) << ", not " << Hex(c.rgb);
  }
  std::ifstream log(dir + "/2.log");  // the editor's, after the bus's
  int said = 0;
  for (std::string line; std::getline(log, line);)
    if (line.find("screen snapshot: no screenshot portal") != std::string::npos) ++said;
  EXPECT_EQ(said, 1) << "the missing portal was reported " << said << " times";
}

INSTANTIATE_TEST_SUITE_P(Wayland, WestonEditor, ::testing::Values(Session::Weston), SessionName);

}  // namespace
}  // namespace e2e
