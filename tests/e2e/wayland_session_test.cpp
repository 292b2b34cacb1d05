// The editor in a Wayland session: weston nested in Xvfb runs Xwayland, the editor runs on
// it as on a user's GNOME or KDE desktop, and the user's pointer and keys reach it through
// the compositor. Where the windows land is measured under weston, KWin and openbox.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "desktop.h"
#include "test_support.h"

namespace e2e {
namespace {

constexpr Rgb kTeal = 0x00FFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF,
              kYellow = 0xFFFF00;

std::string SessionName(const ::testing::TestParamInfo<Session>& info) {
  switch (info.param) {
    case Session::Weston:
      return "Weston";
    case Session::Sway:
      return "Sway";
    case Session::Kwin:
      return "Kwin";
    case Session::Kwin2x:
      return "Kwin2x";
    default:
      return "Openbox";
  }
}

// The editor with its three windows on a desktop of the given kind; `env` is added to its
// environment.
class WaylandEditor : public DesktopTest<Session> {
 protected:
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
    // Each look is a screenshot and a search of it, a second or so; the compositor may
    // take several to show the window.
    return WaitUntil(
        [&] {
          desk_->Sh("DISPLAY=" + desk_->ScreenName() + " timeout 10 import -window root " + shot);
          std::istringstream at(
              desk_->Out("timeout 20 /usr/bin/python3 " + script + " " + shot + " 2>/dev/null"));
          int x = 0, y = 0;
          if (!(at >> x >> y)) return false;
          client_ = {x - 240, y - 15};
          return true;
        },
        20s, 200ms);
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
                         ::testing::Values(Session::Openbox, Session::Weston, Session::Kwin),
                         SessionName);

// The keyboard and the pointer through the compositor: weston's and KWin's.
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

// Another program's windows over the palettes and part of the frame; a click on the frame
// brings it to the front with its palettes above it, not behind the other windows.
TEST_P(WestonEditor, PalettesStayAboveTheFrameWhenItIsRaised) {
  StartEditor();
  const Rect tools = desk_->Geometry(tools_), colors = desk_->Geometry(colors_);
  // The Color Palette's first cells, black, red and green, say where it shows.
  struct Cell {
    int dx, dy;
    Rgb rgb;
  };
  for (const Cell& c : {Cell{13, 33, 0x000000}, Cell{39, 33, kRed}, Cell{64, 33, kGreen}})
    ASSERT_TRUE(desk_->WaitPixel({colors.x + c.dx, colors.y + c.dy}, c.rgb))
        << "the Color Palette does not show where the X server has it";
  // What the Tools palette shows, across it.
  std::vector<Point> spots;
  for (int i = 1; i <= 5; ++i)
    spots.push_back({tools.x + tools.width * i / 6, tools.y + tools.height * i / 6});
  std::vector<Rgb> shown;
  for (const Point& p : spots) shown.push_back(desk_->Pixel(p));
  // Two clocks of another program: one over the Tools palette and the frame's right edge,
  // one over the Color Palette.
  const Rect over[] = {{tools.x - 15, tools.y - 25, tools.width + 60, tools.height + 60},
                       {colors.x - 26, colors.y - 6, colors.width + 60, colors.height + 60}};
  for (const Rect& r : over)
    ASSERT_GT(desk_->Start("xclock", {"-geometry",
                                      std::to_string(r.width) + "x" + std::to_string(r.height) +
                                          "+" + std::to_string(r.x) + "+" + std::to_string(r.y)}),
              0);
  for (int i = 0; i < 100 && desk_->Windows("^xclock$").size() < 2; ++i) usleep(50 * 1000);
  ASSERT_EQ(desk_->Windows("^xclock$").size(), 2u) << "the clocks did not open";
  usleep(500 * 1000);  // until the compositor shows them
  // A click on the frame where no clock is: left of the first, above the second.
  desk_->Click({tools.x - 40, colors.y - 12});
  for (const Cell& c : {Cell{13, 33, 0x000000}, Cell{39, 33, kRed}, Cell{64, 33, kGreen}})
    EXPECT_TRUE(desk_->WaitPixel({colors.x + c.dx, colors.y + c.dy}, c.rgb))
        << "the Color Palette is behind another window: at " << c.dx << "," << c.dy << " it shows "
        << Hex(desk_->Pixel({colors.x + c.dx, colors.y + c.dy}));
  for (std::size_t i = 0; i < spots.size(); ++i)
    EXPECT_TRUE(desk_->WaitPixel(spots[i], shown[i]))
        << "the Tools palette is behind another window: at " << spots[i].x - tools.x << ","
        << spots[i].y - tools.y << " it shows " << Hex(desk_->Pixel(spots[i])) << ", not "
        << Hex(shown[i]);
  // The palettes' clicks still reach them: a click on the blue cell makes blue the left
  // colour, which the frame's box of it shows.
  desk_->Click({colors.x + 89, colors.y + 33});
  EXPECT_TRUE(desk_->WaitPixel({client_.x + 242, client_.y + 112}, kBlue))
      << "a click on the palette's blue cell did not make it the left colour";
  // And the palette moves by its caption, to where the pointer takes it.
  desk_->Drag({{colors.x + 70, colors.y + 8},
               {colors.x + 120, colors.y + 58},
               {colors.x + 220, colors.y + 158}});
  EXPECT_TRUE(desk_->WaitPixel({colors.x + 150 + 39, colors.y + 150 + 33}, kRed))
      << "the Color Palette did not follow its caption: its red cell shows "
      << Hex(desk_->Pixel({colors.x + 150 + 39, colors.y + 150 + 33}));
}

INSTANTIATE_TEST_SUITE_P(Wayland, WestonEditor, ::testing::Values(Session::Weston, Session::Kwin),
                         SessionName);

// Images between our programs and a Wayland program (wl-copy and wl-paste) on the Wayland
// clipboard, through sway's Xwayland bridge, which carries every type both ways. (weston's
// carries only text.)
class WaylandClipboard : public WaylandEditor {
 protected:
  // Writes a picture made by Pillow's `draw` (Python with `im`, the RGB picture) as `format`.
  std::string Picture(const std::string& name, const std::string& format, int w, int h,
                      const std::string& draw) const {
    const std::string path = desk_->Dir() + "/" + name;
    const std::string script = "from PIL import Image\nim = Image.new('RGB', (" +
                               std::to_string(w) + ", " + std::to_string(h) + "))\n" + draw +
                               "im.save('" + path + "', '" + format + "')\n";
    EXPECT_EQ(desk_->Sh("timeout 20 /usr/bin/python3 -c \"$(cat <<'EOF'\n" + script + "EOF\n)\""),
              0);
    return path;
  }
  // The types the Wayland clipboard offers, once it offers `type` (within a few seconds).
  bool WaylandOffers(const std::string& type) const {
    for (int i = 0; i < 40; ++i, usleep(100 * 1000)) {
      std::istringstream types(desk_->Out("timeout 5 wl-paste --list-types 2>/dev/null"));
      for (std::string t; std::getline(types, t);)
        if (t == type) return true;
    }
    return false;
  }
  // A Wayland program puts the file on the clipboard as `type`.
  void WaylandCopy(const std::string& file, const std::string& type) const {
    ASSERT_EQ(desk_->Sh("timeout 5 wl-copy --type " + type + " < '" + file + "'"), 0);
    ASSERT_TRUE(WaylandOffers(type)) << "wl-copy did not put " << type << " on the clipboard";
  }
  // A Wayland program reads the clipboard's `type` into a file: its size and pixels.
  void WaylandPaste(const std::string& type, int& w, int& h, const std::vector<Point>& at,
                    std::vector<std::uint32_t>& rgba) const {
    ASSERT_TRUE(WaylandOffers(type)) << type << " is not on the Wayland clipboard";
    const std::string file = desk_->Dir() + "/pasted";
    ASSERT_EQ(desk_->Sh("timeout 10 wl-paste --no-newline --type " + type + " > " + file), 0);
    ASSERT_TRUE(PictureFile(file, w, h, at, rgba))
        << "what wl-paste got as " << type << " is no picture";
  }
};

constexpr Rgb kFuchsia = 0xFF00FF;

TEST_P(WaylandClipboard, TheEditorsIconReachesWaylandProgramsAsPngAndBmp) {
  StartEditor();
  FocusFrame();
  desk_->Click(Cell(3, 4));      // the pencil: the left colour, red
  desk_->Click(Cell(31, 0), 3);  // the right colour, black
  ASSERT_TRUE(desk_->WaitPixel(Preview(31, 0), 0x000000)) << "the pencil did not draw";
  desk_->Keys("alt+e c");
  for (const char* type : {"image/png", "image/bmp"}) {
    SCOPED_TRACE(type);
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    WaylandPaste(type, w, h, {{3, 4}, {31, 0}, {0, 0}, {31, 31}}, px);
    if (px.size() != 4) continue;
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1], 0xFF000000u);
    EXPECT_EQ(px[2], 0xFF00FFFFu);
    EXPECT_EQ(px[3], 0xFF00FFFFu);
  }
}

TEST_P(WaylandClipboard, ImagesFromWaylandProgramsPasteIntoTheEditor) {
  StartEditor();
  // 40 by 40, larger than the icon: its top-left 32 by 32 are taken.
  struct Case {
    const char* type;
    const char* format;
    Rgb corner, rest;
  };
  for (const Case& c :
       {Case{"image/png", "PNG", kYellow, kBlue}, Case{"image/bmp", "BMP", kRed, kGreen}}) {
    SCOPED_TRACE(c.type);
    auto rgb = [](Rgb v) {
      return "(" + std::to_string(v >> 16) + ", " + std::to_string(v >> 8 & 0xFF) + ", " +
             std::to_string(v & 0xFF) + ")";
    };
    const std::string file =
        Picture(std::string("paste.") + c.format, c.format, 40, 40,
                "im.paste(" + rgb(c.rest) + ", (0, 0, 40, 40))\n" + "im.paste(" + rgb(c.corner) +
                    ", (0, 0, 16, 16))\n" + "im.putpixel((31, 31), " + rgb(kFuchsia) + ")\n");
    ASSERT_NO_FATAL_FAILURE(WaylandCopy(file, c.type));
    FocusFrame();
    desk_->Keys("alt+e p");
    for (const auto& [cell, want] : {std::pair{Point{0, 0}, c.corner},
                                     {Point{15, 15}, c.corner},
                                     {Point{16, 16}, c.rest},
                                     {Point{31, 0}, c.rest},
                                     {Point{31, 31}, kFuchsia}})
      EXPECT_TRUE(desk_->WaitPixel(Preview(cell.x, cell.y), want))
          << "icon pixel " << cell.x << "," << cell.y << " shows "
          << Hex(desk_->Pixel(Preview(cell.x, cell.y))) << ", not " << Hex(want);
  }
}

// The viewer: its picture to a Wayland program, and a Wayland program's picture shown.
TEST_P(WaylandClipboard, TheViewerCopiesToAndPastesFromWaylandPrograms) {
  ASSERT_TRUE(desk_->ServerUp()) << "the desktop did not start: " << desk_->Failure();
  // 256 by 48 (wide enough for a one-row menu bar): red, green / blue, yellow quarters.
  Picture("c/quads.bmp", "BMP", 256, 48,
          "im.paste((255, 0, 0), (0, 0, 128, 24))\nim.paste((0, 255, 0), (128, 0, 256, 24))\n"
          "im.paste((0, 0, 255), (0, 24, 128, 48))\nim.paste((255, 255, 0), (128, 24, 256, 48))\n");
  ASSERT_GT(desk_->Start(OMBREL_EXE, {"quads.bmp"}), 0);
  const unsigned long viewer = desk_->WaitWindow("^Ombrel \\(quads");
  ASSERT_NE(viewer, 0u) << "the viewer did not show quads.bmp";
  // Where the picture's top-left pixel shows: below the caption and the menu bar, inside the
  // left border, the first point of the picture's colour.
  auto origin = [&](Rgb top_left) {
    for (int tries = 0; tries < 60; ++tries, usleep(50 * 1000)) {
      const Rect r = desk_->Geometry(viewer);
      for (int y = r.y; y < r.y + 80; ++y)
        if (desk_->Pixel({r.x + 4, y}) == top_left) return Point{r.x + 4, y};
    }
    return Point{};
  };
  ASSERT_NE(origin(kRed).y, 0) << "the picture does not show";
  desk_->Click(origin(kRed));  // the viewer takes the keyboard
  desk_->Keys("alt+o c");      // Options > Copy
  for (const char* type : {"image/png", "image/bmp"}) {
    SCOPED_TRACE(type);
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    WaylandPaste(type, w, h, {{1, 1}, {254, 1}, {1, 46}, {254, 46}}, px);
    if (px.size() != 4) continue;
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1], 0xFF00FF00u);
    EXPECT_EQ(px[2], 0xFF0000FFu);
    EXPECT_EQ(px[3], 0xFFFFFF00u);
  }
  // A fuchsia picture with a teal bottom half, 240 by 40, pasted as the viewer's picture.
  const std::string png = Picture(
      "wayland.png", "PNG", 240, 40,
      "im.paste((255, 0, 255), (0, 0, 240, 20))\nim.paste((0, 255, 255), (0, 20, 240, 40))\n");
  ASSERT_NO_FATAL_FAILURE(WaylandCopy(png, "image/png"));
  desk_->Click(origin(kRed));
  desk_->Keys("alt+o p");  // Options > Paste DIB
  const Point at = origin(kFuchsia);
  ASSERT_NE(at.y, 0) << "the pasted picture does not show";
  for (const auto& [dx, dy, want] :
       {std::tuple{0, 0, kFuchsia}, {239, 19, kFuchsia}, {0, 20, kTeal}, {239, 39, kTeal}})
    EXPECT_TRUE(desk_->WaitPixel({at.x + dx, at.y + dy}, want))
        << "picture pixel " << dx << "," << dy << " shows "
        << Hex(desk_->Pixel({at.x + dx, at.y + dy})) << ", not " << Hex(want);
}

INSTANTIATE_TEST_SUITE_P(Wayland, WaylandClipboard, ::testing::Values(Session::Sway), SessionName);

// Compositor scaling: KWin at a scale of 2 lets X programs draw at the screen's own pixels
// and the desktop says so by Xft.dpi (192). The editor then draws every pixel of its own as
// two by two screen pixels, so the windows come out twice as large and as sharp as at a
// scale of 1, not smeared by the compositor stretching them.
TEST(ScaledWaylandSession, WindowsComeOutTwiceAsLargeAndSharp) {
  Desktop desk(Session::Kwin2x);
  ASSERT_TRUE(desk.ServerUp()) << "the desktop did not start: " << desk.Failure();
  ASSERT_TRUE(desk.WindowManagerUp()) << "KWin's window manager did not start";
  // The frame's size with the scale forced to 1, then with the scale the desktop gives.
  Rect sizes[2];
  unsigned long frame = 0;
  for (int run = 0; run < 2; ++run) {
    const pid_t pid = desk.Start(
        GLINTMARK_EXE, {}, {run == 0 ? "GLINTMARK_OMBREL_SCALE=1" : "GLINTMARK_OMBREL_SCALE="});
    ASSERT_GT(pid, 0);
    frame = desk.WaitWindow("^GLINTMARK");
    ASSERT_NE(frame, 0u) << "the editor's window did not appear";
    ASSERT_NE(desk.WaitWindow("^Color Palette$"), 0u) << "the palettes did not open";
    sizes[run] = desk.Geometry(frame);
    if (run == 1) break;
    desk.Close(frame);
    int code = -1;
    ASSERT_TRUE(desk.WaitExit(pid, code)) << "the editor did not end";
    ASSERT_TRUE(desk.WaitWindowGone("^GLINTMARK"));
  }
  EXPECT_EQ(sizes[1].width, 2 * sizes[0].width);
  EXPECT_EQ(sizes[1].height, 2 * sizes[0].height);
  // On the screen, where the X server has the window (its output's pixels are the X
  // server's): each aligned block of two by two pixels is of one colour, and the window
  // shows its lines and letters (many blocks differ from the one to their right).
  const Rect r = sizes[1];
  const std::string shot = desk.Dir() + "/scaled.png";
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1]).convert('RGB')\n"
      "x0, y0, w, h = (int(a) for a in sys.argv[2:6])\n"
      "px = im.load()\n"
      "mixed = edges = 0\n"
      "for y in range(y0, y0 + h - 1, 2):\n"
      "    for x in range(x0, x0 + w - 1, 2):\n"
      "        c = px[x, y]\n"
      "        if px[x + 1, y] != c or px[x, y + 1] != c or px[x + 1, y + 1] != c:\n"
      "            mixed += 1\n"
      "        if x + 2 < x0 + w and px[x + 2, y] != c:\n"
      "            edges += 1\n"
      "print(mixed, edges)\n";
  int mixed = -1, edges = -1;
  // Until the compositor shows the window as drawn; the last look is what is judged.
  WaitUntil(
      [&] {
        desk.Sh("DISPLAY=" + desk.ScreenName() + " timeout 10 import -window root " + shot);
        std::istringstream out(desk.Out("timeout 30 /usr/bin/python3 -c \"$(cat <<'EOF'\n" +
                                        script + "EOF\n)\" " + shot + " " + std::to_string(r.x) +
                                        " " + std::to_string(r.y) + " " + std::to_string(r.width) +
                                        " " + std::to_string(r.height)));
        out >> mixed >> edges;
        return mixed == 0 && edges > 1000;
      },
      20s, 200ms);
  EXPECT_EQ(mixed, 0) << "blocks of two by two that are not of one colour: the window is "
                         "stretched by the compositor or drawn at a finer scale";
  EXPECT_GT(edges, 1000) << "the window does not show at its place on the screen";
}

}  // namespace
}  // namespace e2e
