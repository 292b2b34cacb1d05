// Menus and dialogs as a desktop user meets them: a menu opened with the mouse answers the
// keyboard as one opened with Alt does, a click on another title switches menus at once,
// the owner's caption stays active while its menu is open, Return in a dialog's combo box
// presses its default button, a dialog's label shows whole; a menu closes when the desktop
// minimises its window or activates another program; the viewer's About box shows its
// whole icon.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "desktop.h"
#include "test_support.h"

namespace e2e {
namespace {

constexpr Rgb kWhite = 0xFFFFFF, kHighlight = 0x000080, kActiveCaption = 0x000080;

// Polls until the pixel shows (or, with `shows` false, stops showing) the colour.
bool WaitFor(const Desktop& desk, Point p, Rgb rgb, bool shows, int timeout_ms = 3000) {
  return WaitUntil([&] { return (desk.Pixel(p) == rgb) == shows; },
                   std::chrono::milliseconds(timeout_ms), 50ms);
}

class EditorMenus : public DesktopTest<> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (!Ready()) return;
    pid_ = desk_->Start(GLINTMARK_EXE);
    ASSERT_GT(pid_, 0);
    frame_ = desk_->WaitWindow("^GLINTMARK");
    ASSERT_NE(frame_, 0u) << "the editor's window did not appear";
    ASSERT_NE(desk_->WaitWindow("^Tools$"), 0u) << "the Tools palette did not open";
    f_ = desk_->Geometry(frame_);
    ASSERT_TRUE(WaitFor(*desk_, Title(kFile), kWhite, true)) << "the menu bar was not drawn";
    ASSERT_TRUE(WaitFor(*desk_, Caption(), kActiveCaption, true))
        << "the editor did not start active";
  }

  static constexpr int kFile = 0, kEdit = 1;
  // A point of the caption clear of its text, and of a menu-bar title clear of its letters
  // (white, or the highlight's dark blue while the title is selected).
  Point Caption() const { return {f_.x + 60, f_.y + 8}; }
  Point Title(int title) const { return {f_.x + (title == kFile ? 15 : 60), f_.y + 24}; }
  // The File menu: its left margin, and the empty right part of item `i`'s row.
  Point FileMenuMargin() const { return {f_.x + 10, f_.y + 90}; }
  Point FileItem(int i) const { return {f_.x + 150, f_.y + 51 + 18 * i}; }
  // The Edit menu's left margin, left of where the File menu's items are written.
  Point EditMenuMargin() const { return {f_.x + 46, f_.y + 70}; }

  bool FileMenuShows(bool shows) const { return WaitFor(*desk_, FileMenuMargin(), kWhite, shows); }
  void OpenFileByClick() {
    desk_->Click(Title(kFile));
    ASSERT_TRUE(FileMenuShows(true)) << "a click on File opened no menu";
  }

  pid_t pid_ = -1;
  unsigned long frame_ = 0;
  Rect f_;
};

TEST_P(EditorMenus, MenuOpenedByAClickAnswersTheKeyboard) {
  OpenFileByClick();
  // The pop-up does not take the activation from its owner.
  EXPECT_EQ(desk_->Pixel(Caption()), kActiveCaption) << "the caption turned inactive";
  // And it stays so a while later: that nothing changes is what is checked.
  usleep(300 * 1000);
  EXPECT_EQ(desk_->Pixel(Caption()), kActiveCaption) << "the caption turned inactive";

  desk_->Keys("Down");
  EXPECT_TRUE(WaitFor(*desk_, FileItem(0), kHighlight, true)) << "Down selected no first item";
  desk_->Keys("Down");
  EXPECT_TRUE(WaitFor(*desk_, FileItem(1), kHighlight, true)) << "Down did not move on";
  EXPECT_NE(desk_->Pixel(FileItem(0)), kHighlight);
  desk_->Keys("Up");
  EXPECT_TRUE(WaitFor(*desk_, FileItem(0), kHighlight, true)) << "Up did not move back";
  desk_->Keys("Down Return");
  ASSERT_NE(desk_->WaitWindow("^Open Icon File", 5000), 0u) << "Return chose no item";
  desk_->Keys("Escape");
  ASSERT_TRUE(desk_->WaitWindowGone("^Open Icon File"));

  // A mnemonic letter chooses its item.
  OpenFileByClick();
  desk_->Keys("a");
  ASSERT_NE(desk_->WaitWindow("^Save Icon As", 5000), 0u) << "the letter A chose no item";
  desk_->Keys("Escape");
  ASSERT_TRUE(desk_->WaitWindowGone("^Save Icon As"));

  // Escape closes the menu, a second one leaves the menu bar: the frame has the keys again.
  OpenFileByClick();
  desk_->Keys("Escape");
  EXPECT_TRUE(FileMenuShows(false)) << "Escape did not close the menu";
  desk_->Keys("Escape");
  EXPECT_TRUE(WaitFor(*desk_, Title(kFile), kWhite, true)) << "the title stayed selected";
  desk_->Keys("alt+f x");
  int code = -1;
  EXPECT_TRUE(desk_->WaitExit(pid_, code)) << "File > Exit by the keyboard did not end it";
}

TEST_P(EditorMenus, ClickOnAnotherTitleSwitchesMenusAtOnce) {
  OpenFileByClick();
  desk_->Click(Title(kEdit));
  EXPECT_TRUE(WaitFor(*desk_, Title(kEdit), kHighlight, true)) << "Edit was not selected";
  EXPECT_TRUE(WaitFor(*desk_, EditMenuMargin(), kWhite, true)) << "the Edit menu did not open";
  EXPECT_TRUE(FileMenuShows(false)) << "the File menu stayed";
  EXPECT_EQ(desk_->Pixel(Caption()), kActiveCaption) << "the caption turned inactive";
  // And back: the keyboard works in the menu reached by the click.
  desk_->Click(Title(kFile));
  EXPECT_TRUE(FileMenuShows(true)) << "a click on File did not switch back";
  desk_->Keys("Down");
  EXPECT_TRUE(WaitFor(*desk_, FileItem(0), kHighlight, true)) << "Down selected no item";
  // A second click on the title closes its menu.
  desk_->Click(Title(kFile));
  EXPECT_TRUE(FileMenuShows(false)) << "a click on the open title did not close its menu";
}

TEST_P(EditorMenus, MenuBarAnswersTheFirstClickAfterEscape) {
  for (const char* keys : {"Escape", "Escape Escape"}) {
    SCOPED_TRACE(keys);
    OpenFileByClick();
    desk_->Keys(keys);
    ASSERT_TRUE(FileMenuShows(false)) << "Escape did not close the menu";
    desk_->Click(Title(kFile));
    EXPECT_TRUE(FileMenuShows(true)) << "the first click after Escape opened nothing";
    desk_->Keys("Escape Escape");
    ASSERT_TRUE(FileMenuShows(false));
    ASSERT_TRUE(WaitFor(*desk_, Title(kFile), kWhite, true));
  }
}

// Escape leaves the title selected for the keyboard: the pointer passing over another
// title with no button held opens nothing, and Down opens the title still selected.
TEST_P(EditorMenus, AfterEscapeThePointerOverTheBarOpensNothing) {
  OpenFileByClick();
  desk_->Keys("Escape");
  ASSERT_TRUE(FileMenuShows(false)) << "Escape did not close the menu";
  const Point edit = Title(kEdit);
  desk_->Sh("timeout 5 xdotool mousemove " + std::to_string(edit.x) + " " + std::to_string(edit.y) +
            " sleep 0.1 mousemove " + std::to_string(edit.x + 4) + " " + std::to_string(edit.y));
  // A menu the pointer opened shows within this time; none must.
  EXPECT_FALSE(WaitFor(*desk_, EditMenuMargin(), kWhite, true, 800)) << "the Edit menu opened";
  desk_->Keys("Down");
  EXPECT_TRUE(FileMenuShows(true)) << "Down did not open the title Escape left selected";
  desk_->Keys("Escape Escape");
  ASSERT_TRUE(FileMenuShows(false));
  EXPECT_TRUE(WaitFor(*desk_, Title(kFile), kWhite, true)) << "the title stayed selected";
}

// The middle of the first row of the dialog, below its caption, that shows a bar of the
// highlight's colour at least `width` pixels long (a chosen list item); {0, 0} when none.
Point HighlightBar(const Desktop& desk, unsigned long dialog, int width) {
  const Rect r = desk.Geometry(dialog);
  for (int y = r.y + 30; y < r.y + r.height; y += 2) {
    int run = 0;
    for (int x = r.x; x < r.x + r.width; x += 2) {
      run = desk.Pixel({x, y}) == kHighlight ? run + 2 : 0;
      if (run >= width) return {x - run / 2, y};
    }
  }
  return {};
}

// Return in the Group combo box presses OK, as a click on OK does: with a group typed, and
// with a group picked from the list with the mouse (the one already chosen, which used to
// leave the list open so that Return only closed it).
TEST_P(EditorMenus, ReturnInTheGroupComboBoxPressesOk) {
  desk_->Click({f_.x + 300, f_.y + 200});  // the frame's background
  desk_->Keys("alt+f d");
  ASSERT_NE(desk_->WaitWindow("^Save Icon As", 5000), 0u) << "the unnamed icon was not saved first";
  desk_->Type("smile");
  desk_->Keys("Return");
  ASSERT_TRUE(desk_->WaitWindowGone("^Save Icon As"));
  unsigned long dialog = desk_->WaitWindow("^Add Program Manager Icon$", 5000);
  ASSERT_NE(dialog, 0u) << "File > Add program item opened no dialog";
  desk_->Type("smile");
  desk_->Keys("Tab");
  desk_->Type("\\smile.ico");  // unshifted keys only
  desk_->Keys("Tab");
  desk_->Type("tools");
  desk_->Keys("Return");
  ASSERT_TRUE(desk_->WaitWindowGone("^Add Program Manager Icon$"))
      << "Return with a typed group did not press OK";

  desk_->Click({f_.x + 300, f_.y + 200});
  desk_->Keys("alt+f d");
  dialog = desk_->WaitWindow("^Add Program Manager Icon$", 5000);
  ASSERT_NE(dialog, 0u);
  desk_->Type("smile");
  desk_->Keys("Tab");
  desk_->Type("\\smile.ico");  // unshifted keys only
  desk_->Keys("Tab alt+Down");
  Point item;
  WaitUntil(
      [&] {
        item = HighlightBar(*desk_, dialog, 100);
        return item.x != 0;
      },
      2s, 50ms);
  ASSERT_NE(item.x, 0) << "Alt+Down showed no list with the chosen group";
  // The list is a pop-up over the dialog's bottom edge, not cut off there.
  const Rect d = desk_->Geometry(dialog);
  EXPECT_TRUE(desk_->WaitPixel({item.x, d.y + d.height + 4}, kWhite, 2000))
      << "the list ends at the dialog's edge";
  desk_->Click(item);
  EXPECT_TRUE(WaitFor(*desk_, item, kHighlight, false)) << "the pick left the list open";
  desk_->Keys("Return");
  EXPECT_TRUE(desk_->WaitWindowGone("^Add Program Manager Icon$"))
      << "Return after a group picked from the list did not press OK";
}

// The Open .EXE dialog shows its label "Number of icons in file:" on its one line: the end
// of the label, "file:", is written right of where "Number of icons in" ends.
TEST_P(EditorMenus, OpenExeDialogShowsItsWholeLabel) {
  desk_->Click({f_.x + 300, f_.y + 200});
  desk_->Keys("alt+f e");
  const unsigned long dialog = desk_->WaitWindow("^Open Exe File:$", 5000);
  ASSERT_NE(dialog, 0u) << "File > Open .EXE opened no dialog";
  usleep(300 * 1000);  // its controls paint after it shows
  const Rect d = desk_->Geometry(dialog);
  // The label's line lies 224 pixels below the client's top (caption and border above it),
  // 8 pixels in; "file:" takes its last 24 pixels of 134.
  int ink = 0;
  for (int y = d.y + 238; y <= d.y + 266; ++y)
    for (int x = d.x + 4 + 122; x <= d.x + 4 + 138; ++x) ink += desk_->Pixel({x, y}) == 0x000000;
  EXPECT_GT(ink, 10) << "the label's end \"file:\" is not shown";
  desk_->Keys("Escape");
}

INSTANTIATE_TEST_SUITE_P(X11, EditorMenus, ::testing::Bool(), WmParamName);

// Where the screen, inside the rectangle, shows the 32 by 32 icon the window gives the
// desktop (_NET_WM_ICON, its opaque pixels): "x y", or what went wrong.
std::string FindDesktopIcon(const Desktop& desk, unsigned long window, Rect area) {
  const std::string shot = desk.Dir() + "/about.png";
  desk.Sh("timeout 10 import -window root '" + shot + "' 2>/dev/null");
  const std::string script =
      "import re, subprocess, sys\n"
      "from PIL import Image\n"
      "out = subprocess.run(['xprop', '-id', sys.argv[1], '-notype', '32c', '_NET_WM_ICON'],"
      " capture_output=True, text=True).stdout\n"
      "v = [int(n) for n in re.findall(r'\\d+', out.split('=', 1)[-1])]\n"
      "if len(v) < 2 or v[0] != 32 or v[1] != 32: print('no 32 by 32 desktop icon'); sys.exit()\n"
      "icon = v[2:2 + 32 * 32]\n"
      "im = Image.open(sys.argv[2]).convert('RGB')\n"
      "x0, y0, w, h = map(int, sys.argv[3:7])\n"
      "best = (1 << 30, 0, 0)\n"
      "for y in range(y0, y0 + h - 31):\n"
      "  for x in range(x0, x0 + w - 31):\n"
      "    bad = 0\n"
      "    for k, a in enumerate(icon):\n"
      "      if a >> 24 == 0: continue\n"
      "      r, g, b = im.getpixel((x + k % 32, y + k // 32))\n"
      "      if (r << 16 | g << 8 | b) != a & 0xFFFFFF:\n"
      "        bad += 1\n"
      "        if bad >= best[0]: break\n"
      "    if bad < best[0]: best = (bad, x, y)\n"
      "    if bad == 0: break\n"
      "  if best[0] == 0: break\n"
      "print('%d %d' % (best[1], best[2]) if best[0] == 0 else"
      " 'best place %d,%d has %d wrong pixels' % (best[1], best[2], best[0]))\n";
  return desk.Out("timeout 60 /usr/bin/python3 -c \"$(cat <<'EOF'\n" + script + "EOF\n)\" " +
                  std::to_string(window) + " '" + shot + "' " + std::to_string(area.x) + " " +
                  std::to_string(area.y) + " " + std::to_string(area.width) + " " +
                  std::to_string(area.height) + " 2>&1");
}

// The viewer's menu closes when the desktop takes its window away: minimised, or another
// program's window activated. Nothing of it stays on the screen, and after the viewer is
// back Alt+A opens the menu as before.
class ViewerMenus : public DesktopTest<> {
 protected:
  // The menu pop-ups the viewer shows: its visible windows that the window manager leaves
  // alone.
  std::string Popups() const {
    return desk_->Out("for w in $(timeout 5 xdotool search --onlyvisible --pid " +
                      std::to_string(pid_) +
                      " 2>/dev/null); do xwininfo -id $w 2>/dev/null | grep -q "
                      "'Override Redirect State: yes' && echo $w; done");
  }
  bool PopupShows(bool shows) const {
    return WaitUntil([&] { return Popups().empty() != shows; }, 5s, 50ms);
  }
  pid_t pid_ = -1;
};

TEST_P(ViewerMenus, MenuClosesWhenTheDesktopTakesItsWindowAway) {
  struct Case {
    const char* name;
    bool needs_window_manager;
    // Takes the window away from the user, and gives it back.
    std::function<void(unsigned long main)> away, back;
  };
  unsigned long other = 0;
  const std::vector<Case> cases = {
      {"minimised", true,
       [&](unsigned long main) { desk_->Sh("xdotool windowminimize " + std::to_string(main)); },
       [&](unsigned long main) { desk_->Sh("xdotool windowactivate " + std::to_string(main)); }},
      {"another program activated", false,
       [&](unsigned long) {
         desk_->Sh("xmessage -name other -title Other other >/dev/null 2>&1 &");
         other = desk_->WaitWindow("^Other$");
         ASSERT_NE(other, 0u) << "the other program's window did not appear";
         desk_->Sh(std::string(Managed() ? "xdotool windowactivate " : "xdotool windowfocus ") +
                   std::to_string(other));
       },
       [&](unsigned long main) {
         desk_->Sh("xdotool windowkill " + std::to_string(other));
         const Rect m = desk_->Geometry(main);
         desk_->Click({m.x + m.width / 2, m.y + m.height / 2});
       }},
  };
  pid_ = desk_->Start(OMBREL_EXE);
  ASSERT_GT(pid_, 0);
  const unsigned long main = desk_->WaitWindow("^Ombrel$");
  ASSERT_NE(main, 0u) << "the viewer's window did not appear";
  const Rect m = desk_->Geometry(main);
  desk_->Click({m.x + m.width / 2, m.y + m.height / 2});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_window_manager && !Managed()) continue;
    desk_->Keys("alt+a");
    ASSERT_TRUE(PopupShows(true)) << "Alt+A opened no menu";
    c.away(main);
    EXPECT_TRUE(PopupShows(false)) << "the menu stayed open";
    c.back(main);
    ASSERT_TRUE(WaitUntil([&] { return desk_->Windows("^Ombrel$").size() == 1; }, 5s, 50ms));
    usleep(300 * 1000);  // the viewer settles back: that no menu comes back is what is checked
    EXPECT_TRUE(Popups().empty()) << "the menu came back with the window";
    desk_->Keys("alt+a");
    EXPECT_TRUE(PopupShows(true)) << "Alt+A opened no menu afterwards";
    desk_->Keys("Escape Escape");
    EXPECT_TRUE(PopupShows(false)) << "Escape did not close the menu";
  }
}

INSTANTIATE_TEST_SUITE_P(X11, ViewerMenus, ::testing::Bool(), WmParamName);

class ViewerAbout : public DesktopTest<std::tuple<bool, int>> {
 protected:
};

// The About box shows the program's icon whole, as the desktop shows it, on a palette screen
// and a true-colour one (its title's rectangle runs under the icon).
TEST_P(ViewerAbout, AboutBoxShowsTheWholeIcon) {
  ASSERT_GT(desk_->Start(OMBREL_EXE), 0);
  const unsigned long main = desk_->WaitWindow("^Ombrel$");
  ASSERT_NE(main, 0u) << "the viewer's window did not appear";
  const Rect m = desk_->Geometry(main);
  desk_->Click({m.x + m.width / 2, m.y + m.height / 2});
  desk_->Keys("alt+f a");
  unsigned long about = 0;
  WaitUntil(
      [&] {
        for (unsigned long w : desk_->Windows("^Ombrel$"))
          if (w != main) about = w;
        return about != 0;
      },
      5s, 50ms);
  ASSERT_NE(about, 0u) << "File > About opened no box";
  usleep(300 * 1000);  // its controls paint after it shows
  const Rect a = desk_->Geometry(about);
  const std::string found = FindDesktopIcon(*desk_, main, {a.x, a.y + 16, 64, 64});
  EXPECT_NE(found.find(' '), std::string::npos) << found;
  EXPECT_EQ(found.find("wrong"), std::string::npos) << found;
}

INSTANTIATE_TEST_SUITE_P(X11, ViewerAbout,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(8, 24)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& p) {
                           return WmName(std::get<0>(p.param)) + "Depth" +
                                  std::to_string(std::get<1>(p.param));
                         });

}  // namespace
}  // namespace e2e
