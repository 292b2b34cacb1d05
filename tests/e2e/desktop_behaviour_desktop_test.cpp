// The most basic desktop behaviour as a person meets it, bare and under a window manager:
// text typed through the desktop's keyboard arrives in the programs' edit controls exactly
// once per key, whatever tool types it; a window made larger paints every part it
// uncovers, its children included; minimising, by the window's own button or by the window
// manager, is the program's own minimise, with its animated icon and its palettes hidden.
#include "desktop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "test_support.h"

namespace e2e {
namespace {

class DesktopBehaviour : public DesktopTest<> {
 protected:
  // A red picture in drive C: for the viewer, wide enough for a caption with room for its title.
  bool MakePicture() const {
    return desk_->Sh(
               "timeout 20 /usr/bin/python3 -c \"from PIL import Image\n"
               "Image.new('RGB', (300, 60), (255, 0, 0)).save('" +
               desk_->DriveC() + "/red.bmp')\"") == 0;
  }

  // Types the text into the edit control that has the keyboard, then reads back what the
  // control holds, as a user would see it: all of it selected and copied to the clipboard,
  // whose text another program (xclip) reads.
  std::string TypeAndReadBack(const std::string& text, const std::string& want) const {
    desk_->Type(text);
    std::string seen;
    WaitUntil(
        [&] {
          desk_->Keys("Home shift+End ctrl+Insert");
          seen = desk_->Out("timeout 3 xclip -selection clipboard -o 2>/dev/null");
          return seen == want;
        },
        3s, 100ms);
    return seen;
  }

  // The editor's client area lies inside the 4-pixel sizing border; it is found by the
  // preview box, whose all-teal image starts at (240, 15). {0, 0} when it does not show.
  Point EditorClient(unsigned long frame) const {
    Point client;
    WaitUntil(
        [&] {
          const Rect f = desk_->Geometry(frame);
          for (int y = f.y; y < f.y + 100; ++y) {
            if (desk_->Pixel({f.x + 4 + 250, y}) != 0x00FFFF) continue;
            client = {f.x + 4, y - 15};
            return true;
          }
          return false;
        },
        5s, 50ms);
    return client;
  }

  // The window's caption shows the active colour, right of its centred title, within the time.
  // The window may still be moving or growing: its place is asked for again each time.
  bool CaptionActive(unsigned long window, bool want) const {
    return WaitUntil(
        [&] {
          const Rect r = desk_->Geometry(window);
          return desk_->Pixel({r.x + r.width - 45, r.y + 8}) == (want ? 0x000080u : 0xFFFFFFu);
        },
        3s, 50ms);
  }

  // Alt+F opens the editor's File menu: its first item, highlighted, shows under the title.
  bool AltFOpensTheFileMenu(Point client) const {
    const Point under_menu{client.x + 20, client.y + 4};
    desk_->Keys("alt+f");
    const bool opened = WaitUntil(
        [&] {
          const Rgb now = desk_->Pixel(under_menu);
          return now == 0xFFFFFF || now == 0x000080;
        },
        2s, 50ms);
    // Closed, the menu and then the menu bar, and a click on the frame's background leaves
    // no menu state behind for the next keys.
    desk_->Keys("Escape Escape");
    desk_->Click({client.x + 325, client.y + 150});
    return opened;
  }
};

// Mixed case and punctuation need Shift, which xdotool presses just before the key; a
// character the keyboard map lacks (the e acute) is typed on a keycode it maps for the moment.
// Each key must give its character once.
TEST_P(DesktopBehaviour, TextTypedIntoTheEditorsDialogsArrivesExactly) {
  ASSERT_GT(desk_->Start(GLINTMARK_EXE), 0);
  const unsigned long frame = desk_->WaitWindow("^GLINTMARK");
  ASSERT_NE(frame, 0u) << "the editor's window did not appear";
  ASSERT_NE(desk_->WaitWindow("^Tools$"), 0u);
  desk_->Keys("alt+f a");
  ASSERT_NE(desk_->WaitWindow("^Save Icon As", 5000), 0u) << "File > Save As opened no dialog";
  // The file name field makes its letters capitals.
  EXPECT_EQ(TypeAndReadBack("Smile Viewer TMP Z:\\X", "SMILE VIEWER TMP Z:\\X"),
            "SMILE VIEWER TMP Z:\\X")
      << "the Save dialog's file name";
  desk_->Keys("ctrl+a BackSpace");
  desk_->Type("smile");
  desk_->Keys("Return");
  ASSERT_TRUE(desk_->WaitWindowGone("^Save Icon As")) << "the Save dialog stayed";

  desk_->Keys("alt+f d");
  ASSERT_NE(desk_->WaitWindow("^Add Program Manager Icon", 5000), 0u)
      << "File > Add program item opened no dialog";
  const std::string description =
      "Smile Viewer: Caf\xC3\xA9 \xE2\x82\xAC"
      "5 \xE2\x80\x98x\xE2\x80\x99 \xC3\x9F (#2) Z:\\X";
  EXPECT_EQ(TypeAndReadBack(description, description), description) << "the description";
  desk_->Keys("Tab");
  const std::string command = "C:\\Tools\\OMBREL.EXE /Mode=\"Quick\" <A|B>?";
  EXPECT_EQ(TypeAndReadBack(command, command), command) << "the command line";
  desk_->Keys("Tab");
  const std::string group = "Accessories & Tools (Mine), 2nd";
  EXPECT_EQ(TypeAndReadBack(group, group), group) << "the group";
  desk_->Keys("Escape");
  ASSERT_TRUE(desk_->WaitWindowGone("^Add Program Manager Icon")) << "Escape left the dialog";

  // The file name fields of the two Open dialogs make their letters capitals too.
  const struct {
    const char* keys;
    const char* dialog;
  } opens[] = {{"alt+f o", "^Open Icon File"}, {"alt+f e", "^Open Exe File"}};
  for (const auto& o : opens) {
    SCOPED_TRACE(o.dialog);
    desk_->Keys(o.keys);
    ASSERT_NE(desk_->WaitWindow(o.dialog, 5000), 0u) << o.keys << " opened no dialog";
    EXPECT_EQ(TypeAndReadBack("Pic_{Big}~1;Ok!.Ico", "PIC_{BIG}~1;OK!.ICO"), "PIC_{BIG}~1;OK!.ICO");
    desk_->Keys("Escape");
    ASSERT_TRUE(desk_->WaitWindowGone(o.dialog)) << "Escape left the dialog open";
  }
}

TEST_P(DesktopBehaviour, TextTypedIntoTheViewersDialogsArrivesExactly) {
  ASSERT_TRUE(MakePicture());
  ASSERT_GT(desk_->Start(OMBREL_EXE, {"red.bmp"}), 0);
  ASSERT_NE(desk_->WaitWindow("^Ombrel \\(red"), 0u) << "the viewer's window did not appear";
  const struct {
    const char* keys;
    const char* dialog;
    const char* text;
  } cases[] = {
      {"alt+f o", "^Select an image to display", "Smile Viewer TMP Z:\\X_{1}~!@%^&*+"},
      {"alt+f s", "^Select File to save", "Big Sur [Dec] 'Tiny'.GIF;Caf\xC3\xA9"},
      // Beyond ASCII, the code page's own characters, those it shares with Latin-1 among them.
      {"alt+f o", "^Select an image to display",
       "\xE2\x82\xAC caf\xC3\xA9 \xE2\x80\x98x\xE2\x80\x99 \xC3\x9F \xC2\xA3\xC2\xA9\xC3\xBC"},
      {"alt+f s", "^Select File to save",
       "\xE2\x80\x9C\xC5\xA0\xE2\x80\xA6\xE2\x84\xA2\xC6\x92\xE2\x80\x93\xE2\x80\x94"
       "\xE2\x80\xA2\xE2\x80\x9D \xC5\x93\xC5\xB8\xC5\xBD\xC5\xBE\xC5\xA1\xC5\x92"
       "\xCB\x86\xCB\x9C\xE2\x80\xB0\xE2\x80\xB9\xE2\x80\xBA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    desk_->Keys(c.keys);
    ASSERT_NE(desk_->WaitWindow(c.dialog, 5000), 0u) << c.keys << " opened no dialog";
    EXPECT_EQ(TypeAndReadBack(c.text, c.text), c.text);
    desk_->Keys("Escape");
    ASSERT_TRUE(desk_->WaitWindowGone(c.dialog)) << "Escape left the dialog open";
  }
}

// The editor's frame made larger (by the desktop, as its border or xdotool do), in width, in
// height and in both: the children it holds (canvas, title box, working-info window, help line)
// show again, not the frame's background painted over them.
TEST_P(DesktopBehaviour, ChildrenArePaintedAgainWhenTheEditorsFrameGrows) {
  ASSERT_GT(desk_->Start(GLINTMARK_EXE), 0);
  const unsigned long frame = desk_->WaitWindow("^GLINTMARK");
  ASSERT_NE(frame, 0u) << "the editor's window did not appear";
  const Point client = EditorClient(frame);
  ASSERT_NE(client.y, 0) << "the preview box did not show";
  const struct {
    const char* what;
    int x, y;  // in the client area
    Rgb want;
  } parts[] = {
      {"the canvas", 11 + 3, 30 + 3, 0x00FFFF},
      {"the canvas's last cell", 11 + 189, 30 + 189, 0x00FFFF},
      {"the title box", 213, 58, 0xFFFFFF},
      {"the working-info window", 300, 215, 0xFFFFFF},
      {"the help line", 150, 238, 0xFFFFFF},
  };
  const Rect start = desk_->Geometry(frame);
  const Point offset{client.x - start.x, client.y - start.y};
  auto check = [&](const std::string& when) {
    const Rect f = desk_->Geometry(frame);
    const Point c{f.x + offset.x, f.y + offset.y};
    for (const auto& p : parts) {
      const Point at{c.x + p.x, c.y + p.y};
      EXPECT_TRUE(desk_->WaitPixel(at, p.want))
          << p.what << " shows " << Hex(desk_->Pixel(at)) << " " << when;
    }
  };
  check("at the start");
  const int sizes[][2] = {{640, 540},
                          {start.width, start.height},
                          {700, start.height},
                          {start.width, 600},
                          {start.width + 1, start.height + 1}};
  for (const auto& s : sizes) {
    const std::string size = std::to_string(s[0]) + "x" + std::to_string(s[1]);
    desk_->Sh("timeout 5 xdotool windowsize " + std::to_string(frame) + " " + std::to_string(s[0]) +
              " " + std::to_string(s[1]));
    const bool sized = WaitUntil(
        [&] {
          const Rect r = desk_->Geometry(frame);
          return r.width == s[0] && r.height == s[1];
        },
        3s, 50ms);
    EXPECT_TRUE(sized) << "the frame did not take the size " << size;
    check("after sizing the frame to " + size);
  }
}

// The icon the desktop shows for the window (_NET_WM_ICON) changes, frame after frame of the
// editor's animation, at least `changes` times within the time.
bool IconAnimates(const Desktop& desk, unsigned long window, int changes) {
  const std::string read = "timeout 5 xprop -id " + std::to_string(window) +
                           " -notype _NET_WM_ICON 2>/dev/null | md5sum";
  std::string last = desk.Out(read);
  int seen = 0;
  return WaitUntil(
      [&] {
        const std::string now = desk.Out(read);
        if (now != last) ++seen;
        last = now;
        return seen >= changes;
      },
      6s, 100ms);
}

TEST_P(DesktopBehaviour, MinimisingTheEditorAnimatesItsIconAndHidesItsPalettes) {
  ASSERT_GT(desk_->Start(GLINTMARK_EXE), 0);
  const unsigned long frame = desk_->WaitWindow("^GLINTMARK");
  ASSERT_NE(frame, 0u) << "the editor's window did not appear";
  ASSERT_NE(desk_->WaitWindow("^Tools$"), 0u);
  ASSERT_NE(desk_->WaitWindow("^Color Palette$"), 0u);
  struct Way {
    const char* name;
    bool window_manager;  // only a window manager has a minimise of its own
  };
  const Way ways[] = {{"the frame's minimise button", false},
                      {"the window manager's minimise", true}};
  for (const Way& way : ways) {
    if (way.window_manager && !GetParam()) continue;
    SCOPED_TRACE(way.name);
    if (way.window_manager) {
      desk_->Sh("timeout 5 xdotool windowminimize " + std::to_string(frame));
    } else {
      const Rect f = desk_->Geometry(frame);
      desk_->Click({f.x + f.width - 28, f.y + 10});  // the left one of the two caption buttons
    }
    EXPECT_TRUE(desk_->WaitWindowGone("^Tools$")) << "the Tools palette stayed on the screen";
    EXPECT_TRUE(desk_->WaitWindowGone("^Color Palette$")) << "the Color Palette stayed";
    EXPECT_TRUE(IconAnimates(*desk_, frame, 2)) << "the desktop's icon of the editor is still";
    // Without a window manager the icon's own system menu restores it; that menu is the
    // menus' own matter. The window manager's restore (as from a taskbar) is the desktop's.
    if (!GetParam()) continue;
    desk_->Sh("timeout 5 xdotool windowactivate " + std::to_string(frame));
    EXPECT_TRUE(CaptionActive(frame, true)) << "the restored frame is not active";
    EXPECT_NE(desk_->WaitWindow("^Tools$", 5000), 0u) << "the Tools palette did not come back";
    EXPECT_NE(desk_->WaitWindow("^Color Palette$", 5000), 0u) << "the Color Palette did not";
    EXPECT_FALSE(IconAnimates(*desk_, frame, 1)) << "the restored editor still animates its icon";
    const Point client = EditorClient(frame);
    EXPECT_NE(client.y, 0) << "the restored frame shows no preview box";
    const Point canvas{client.x + 14, client.y + 33};
    if (client.y) {
      EXPECT_TRUE(desk_->WaitPixel(canvas, 0x00FFFF))
          << "the restored frame's canvas shows " << Hex(desk_->Pixel(canvas));
    }
  }
}

// When a dialog or a message box ends, its owner is the active window with the keyboard: the
// icon taken from another file by a double-click on its slot, or a question answered.
TEST_P(DesktopBehaviour, TheEditorHasTheKeyboardAfterItsDialogsEnd) {
  ASSERT_GT(desk_->Start(GLINTMARK_EXE), 0);
  const unsigned long frame = desk_->WaitWindow("^GLINTMARK");
  ASSERT_NE(frame, 0u) << "the editor's window did not appear";
  ASSERT_NE(desk_->WaitWindow("^Tools$"), 0u);
  const Point client = EditorClient(frame);
  ASSERT_NE(client.y, 0) << "the preview box did not show";
  ASSERT_TRUE(CaptionActive(frame, true)) << "the editor is not active at the start";

  // An icon file to take the icon from: the editor's own picture saved.
  desk_->Keys("alt+f a");
  ASSERT_NE(desk_->WaitWindow("^Save Icon As", 5000), 0u);
  desk_->Type("smile");
  desk_->Keys("Return");
  ASSERT_TRUE(desk_->WaitWindowGone("^Save Icon As"));
  EXPECT_TRUE(CaptionActive(frame, true)) << "after the Save dialog";
  EXPECT_TRUE(AltFOpensTheFileMenu(client)) << "after the Save dialog";

  desk_->Keys("alt+f e");
  const unsigned long dialog = desk_->WaitWindow("^Open Exe File", 5000);
  ASSERT_NE(dialog, 0u) << "File > Open .EXE opened no dialog";
  desk_->Type("smile.ico");
  desk_->Keys("Return");
  // The strip shows the file's one icon, all teal, in its first slot, in the lower part.
  Point slot{};
  WaitUntil(
      [&] {
        const Rect d = desk_->Geometry(dialog);
        for (int y = d.y + d.height / 2; y < d.y + d.height && !slot.y; y += 2)
          for (int x = d.x + 4; x < d.x + d.width / 2 && !slot.y; x += 2)
            if (desk_->Pixel({x, y}) == 0x00FFFF) slot = {x + 8, y + 8};
        return slot.y != 0;
      },
      3s, 50ms);
  ASSERT_NE(slot.y, 0) << "the dialog shows no icon";
  desk_->Sh("timeout 5 xdotool mousemove " + std::to_string(slot.x) + " " + std::to_string(slot.y) +
            " sleep 0.1 click --repeat 2 --delay 80 1");
  ASSERT_TRUE(desk_->WaitWindowGone("^Open Exe File")) << "the double-click took no icon";
  EXPECT_TRUE(CaptionActive(frame, true)) << "after an icon was taken from a file";
  EXPECT_TRUE(AltFOpensTheFileMenu(client)) << "after an icon was taken from a file";

  // A message box: the unsaved-changes question, cancelled.
  desk_->Keys("alt+f x");
  ASSERT_NE(desk_->WaitWindow("^Changes have been made", 5000), 0u);
  desk_->Keys("Escape");
  ASSERT_TRUE(desk_->WaitWindowGone("^Changes have been made"));
  EXPECT_TRUE(CaptionActive(frame, true)) << "after the message box";
  EXPECT_TRUE(AltFOpensTheFileMenu(client)) << "after the message box";
}

// Of two viewers only the one that has the desktop's focus shows an active caption, however
// the focus moved: a click, or the desktop giving it.
TEST_P(DesktopBehaviour, OnlyTheFocusedViewerShowsAnActiveCaption) {
  ASSERT_TRUE(MakePicture());
  unsigned long viewers[2] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_GT(desk_->Start(OMBREL_EXE, {"red.bmp"}), 0);
    WaitUntil(
        [&] {
          for (unsigned long w : desk_->Windows("^Ombrel \\(red"))
            if (w != viewers[0]) viewers[i] = w;
          return viewers[i] != 0;
        },
        5s, 50ms);
    ASSERT_NE(viewers[i], 0u) << "viewer " << i << " did not appear";
    desk_->Sh("timeout 5 xdotool windowmove " + std::to_string(viewers[i]) + " " +
              std::to_string(20 + 400 * i) + " 20");
  }
  const std::string focus = GetParam() ? "windowactivate" : "windowfocus";
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", viewer " + std::to_string(i));
      if (round == 0) {
        const Rect r = desk_->Geometry(viewers[i]);
        desk_->Click({r.x + r.width / 2, r.y + r.height - 10});
      } else {
        desk_->Sh("timeout 5 xdotool " + focus + " " + std::to_string(viewers[i]));
      }
      EXPECT_TRUE(CaptionActive(viewers[i], true)) << "the focused viewer's caption";
      EXPECT_TRUE(CaptionActive(viewers[1 - i], false)) << "the other viewer's caption";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(X11, DesktopBehaviour, ::testing::Bool(), WmParamName);

}  // namespace
}  // namespace e2e
