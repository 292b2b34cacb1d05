// The most basic desktop behaviour as a person meets it, bare and under a window manager:
// text typed through the desktop's keyboard arrives in the programs' edit controls exactly
// once per key, whatever tool types it; a window made larger paints every part it
// uncovers, its children included; minimising, by the window's own button or by the window
// manager, is the program's own minimise, with its animated icon and its palettes hidden.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "desktop.h"
#include "test_support.h"

namespace e2e {
namespace {

class DesktopBehaviour : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    desk_ = std::make_unique<Desktop>(GetParam());
    if (!desk_->ServerUp()) GTEST_SKIP() << "Xvfb did not start";
    ASSERT_TRUE(desk_->WindowManagerUp()) << "openbox did not start";
  }
  void TearDown() override { SaveShotOnFailure(desk_.get()); }

  // A small red picture in drive C: for the viewer.
  bool MakePicture() const {
    return desk_->Sh("timeout 20 /usr/bin/python3 -c \"from PIL import Image\n"
                     "Image.new('RGB', (64, 32), (255, 0, 0)).save('" +
                     desk_->DriveC() + "/red.bmp')\"") == 0;
  }

  // Types the text into the edit control that has the keyboard, then reads back what the
  // control holds, as a user would see it: all of it selected and copied to the clipboard,
  // whose text another program (xclip) reads.
  std::string TypeAndReadBack(const std::string& text, const std::string& want) const {
    desk_->Type(text);
    std::string seen;
    for (int tries = 0; tries < 10; ++tries) {
      desk_->Keys("Home shift+End ctrl+Insert");
      seen = desk_->Out("timeout 3 xclip -selection clipboard -o 2>/dev/null");
      if (seen == want) break;
      usleep(100 * 1000);
    }
    return seen;
  }

  std::unique_ptr<Desktop> desk_;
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
  const std::string description = "Smile Viewer: Caf\xC3\xA9 (#2) Z:\\X";
  EXPECT_EQ(TypeAndReadBack(description, description), description) << "the description";
  desk_->Keys("Tab");
  const std::string command = "C:\\Tools\\OMBREL.EXE /Mode=\"Quick\" <A|B>?";
  EXPECT_EQ(TypeAndReadBack(command, command), command) << "the command line";
  desk_->Keys("Escape");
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
  // The client area lies inside the 4-pixel sizing border; it is found by the preview box,
  // whose all-teal image starts at (240, 15).
  Point client{};
  for (int tries = 0; tries < 100 && !client.y; ++tries) {
    const Rect f = desk_->Geometry(frame);
    for (int y = f.y; y < f.y + 100 && !client.y; ++y)
      if (desk_->Pixel({f.x + 4 + 250, y}) == 0x00FFFF) client = {f.x + 4, y - 15};
    if (!client.y) usleep(50 * 1000);
  }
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
  const int sizes[][2] = {{640, 540}, {start.width, start.height}, {700, start.height},
                          {start.width, 600}, {start.width + 1, start.height + 1}};
  for (const auto& s : sizes) {
    const std::string size = std::to_string(s[0]) + "x" + std::to_string(s[1]);
    desk_->Sh("timeout 5 xdotool windowsize " + std::to_string(frame) + " " +
              std::to_string(s[0]) + " " + std::to_string(s[1]));
    bool sized = false;
    for (int tries = 0; tries < 60 && !sized; ++tries) {
      const Rect r = desk_->Geometry(frame);
      sized = r.width == s[0] && r.height == s[1];
      if (!sized) usleep(50 * 1000);
    }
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
  for (int tries = 0; tries < 60 && seen < changes; ++tries) {
    usleep(100 * 1000);
    const std::string now = desk.Out(read);
    if (now != last) ++seen;
    last = now;
  }
  return seen >= changes;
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
    if (!GetParam()) continue;
    // The window manager's restore (as from a taskbar) brings back the frame and its palettes.
    desk_->Sh("timeout 5 xdotool windowactivate " + std::to_string(frame));
    EXPECT_NE(desk_->WaitWindow("^Tools$", 5000), 0u) << "the Tools palette did not come back";
    EXPECT_NE(desk_->WaitWindow("^Color Palette$", 5000), 0u) << "the Color Palette did not";
    EXPECT_FALSE(IconAnimates(*desk_, frame, 1)) << "the restored editor still animates its icon";
  }
}

INSTANTIATE_TEST_SUITE_P(X11, DesktopBehaviour, ::testing::Bool(), WmParamName);

}  // namespace
}  // namespace e2e
