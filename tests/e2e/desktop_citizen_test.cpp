// Both programs as citizens of the desktop, bare and under openbox: names with accents in
// titles and file lists, what each window tells the window manager (class, machine, size
// limits, owner, kind) and where it ends up, maximising through the window manager, and
// files dropped from a file manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "desktop.h"
#include "desktop_clients.h"
#include "test_support.h"

namespace e2e {
namespace {

const std::string kCafe = "\xC3\xA9t\xC3\xA9 caf\xC3\xA9.gif";       // "été café.gif"
const std::string kCafeUpper = "\xC3\x89T\xC3\x89 CAF\xC3\x89.GIF";  // as a file list shows it

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// What xprop says of a window's properties, in UTF-8.
std::string Props(const Desktop& desk, unsigned long window, const std::string& names) {
  return desk.Out("LC_ALL=C.UTF-8 timeout 5 xprop -id " + std::to_string(window) + " " + names);
}

std::string Title(const Desktop& desk, unsigned long window) {
  return Props(desk, window, "-notype _NET_WM_NAME");
}

// Polls until the window's properties hold `part` (programs and managers answer late).
bool WaitProps(const Desktop& desk, unsigned long window, const std::string& names,
               const std::string& part, bool present = true, int timeout_ms = 5000) {
  return WaitUntil([&] { return Contains(Props(desk, window, names), part) == present; },
                   std::chrono::milliseconds(timeout_ms), 50ms);
}

bool WaitWidth(const Desktop& desk, unsigned long window, int width, int timeout_ms = 5000) {
  return WaitUntil([&] { return desk.Geometry(window).width == width; },
                   std::chrono::milliseconds(timeout_ms), 50ms);
}

// Pictures and icons in drive C:: a 40 by 30 red GIF under an accented name, an icon of
// the editor's own form in one colour, and files that only pretend to be either.
void MakeFiles(const Desktop& desk) {
  ASSERT_EQ(desk.Sh("timeout 20 /usr/bin/python3 -c \"from PIL import Image; "
                    "im = Image.new('P', (40, 30)); im.putpalette([255, 0, 0] * 256); "
                    "im.save('" +
                    desk.DriveC() + "/" + kCafe + "')\""),
            0);
  std::string ico;
  auto word = [&](int v) { ico += static_cast<char>(v & 0xFF), ico += static_cast<char>(v >> 8); };
  auto dword = [&](int v) { word(v & 0xFFFF), word(v >> 16); };
  word(0), word(1), word(1);  // an icon file of one image
  ico += std::string("\x20\x20\x10\x00", 4), word(0), word(0), dword(744), dword(22);
  dword(40), dword(32), dword(64), word(1), word(4), dword(0), dword(640);
  dword(0), dword(0), dword(0), dword(0);
  for (int i = 0; i < 16; ++i) dword(i == 1 ? 0x0000FF : 0);  // entry 1 red (blue, green, red)
  ico += std::string(512, '\x11');                            // every pixel entry 1
  ico += std::string(128, '\0');                              // no transparent pixel
  ASSERT_EQ(ico.size(), 766u);
  std::ofstream(desk.DriveC() + "/red.ico", std::ios::binary) << ico;
  std::ofstream(desk.DriveC() + "/notes.gif") << "not a picture\n";
  std::ofstream(desk.DriveC() + "/notes.ico") << "not an icon either, but long enough to be read "
                                                 "as one if nobody checked its header at all\n";
}

class Citizen : public DesktopTest<> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (!Ready()) return;
    MakeFiles(*desk_);
  }

  // Drops a file of drive C: on the window's middle, waiting for the window to take drops.
  DragResult Drop(unsigned long window, const std::string& file) {
    const Rect r = desk_->Geometry(window);
    DragResult result;
    WaitUntil(
        [&] {
          result = DragFilesOnto(desk_->Name(), window, {desk_->DriveC() + "/" + file},
                                 r.x + r.width / 2, r.y + r.height / 2);
          return result.aware;
        },
        5s, 100ms);
    return result;
  }
};

TEST_P(Citizen, AccentedNamesShowInTheTitleAndTheFileList) {
  // Named on the command line.
  desk_->Start(OMBREL_EXE, {kCafe});
  const unsigned long named = desk_->WaitWindow("^Ombrel \\(");
  ASSERT_NE(named, 0u) << "the picture did not open";
  EXPECT_PRED2(Contains, Title(*desk_, named), "\"Ombrel (" + kCafe + " 40x30x");
  // The older Latin-1 property says the same.
  EXPECT_PRED2(Contains, Props(*desk_, named, "-notype WM_NAME"), "\"Ombrel (" + kCafe);
  desk_->Close(named);
  ASSERT_TRUE(desk_->WaitWindowGone("^Ombrel"));

  // Chosen from the Open dialog's file list, where it is the only picture.
  std::filesystem::remove(desk_->DriveC() + "/notes.gif");
  desk_->Start(OMBREL_EXE);
  const unsigned long empty = desk_->WaitWindow("^Ombrel$");
  ASSERT_NE(empty, 0u);
  desk_->Keys("alt+f o");
  const unsigned long dialog = desk_->WaitWindow("^Select an image");
  ASSERT_NE(dialog, 0u) << "File > Open opened no dialog";
  const Rect d = desk_->Geometry(dialog);
  desk_->Sh("timeout 5 xdotool mousemove " + std::to_string(d.x + 30) + " " +
            std::to_string(d.y + 68) + " click --repeat 2 --delay 80 1");
  ASSERT_TRUE(desk_->WaitWindowGone("^Select an image"))
      << "the list's entry did not open: " << desk_->Screenshot("file-list");
  const unsigned long opened = desk_->WaitWindow("^Ombrel \\(");
  ASSERT_NE(opened, 0u);
  const std::string title = Title(*desk_, opened);
  EXPECT_TRUE(Contains(title, kCafe) || Contains(title, kCafeUpper)) << title;
  EXPECT_TRUE(desk_->Windows("^Error$").empty());
}

TEST_P(Citizen, EachWindowTellsTheWindowManagerWhatItIs) {
  const pid_t first = desk_->Start(OMBREL_EXE);
  const unsigned long a = desk_->WaitWindow("^Ombrel$");
  ASSERT_NE(a, 0u);
  const pid_t second = desk_->Start(OMBREL_EXE);
  unsigned long b = 0;
  WaitUntil(
      [&] {
        for (unsigned long w : desk_->Windows("^Ombrel$"))
          if (w != a) b = w;
        return b != 0;
      },
      5s, 50ms);
  ASSERT_NE(b, 0u) << "no second viewer";
  char host[HOST_NAME_MAX + 1] = {};
  gethostname(host, sizeof host - 1);
  for (const auto& [window, pid] : {std::pair{a, first}, std::pair{b, second}}) {
    const std::string p =
        Props(*desk_, window, "WM_CLASS WM_CLIENT_MACHINE _NET_WM_PID WM_NORMAL_HINTS");
    SCOPED_TRACE(p);
    EXPECT_PRED2(Contains, p, "WM_CLASS(STRING) = \"ombrel\", \"ombrel\"");
    EXPECT_PRED2(Contains, p, "WM_CLIENT_MACHINE(STRING) = \"" + std::string(host) + "\"");
    EXPECT_PRED2(Contains, p, "_NET_WM_PID(CARDINAL) = " + std::to_string(pid));
    EXPECT_PRED2(Contains, p, "minimum size: 100 by ");
    // At the default position: the window manager chooses it.
    EXPECT_FALSE(Contains(p, "user specified location")) << p;
  }
  // The window manager places them; on a bare server the second steps past the first.
  const Rect ra = desk_->Geometry(a), rb = desk_->Geometry(b);
  EXPECT_FALSE(ra.x == rb.x && ra.y == rb.y) << "two viewers stacked at " << ra.x << "," << ra.y;

  // The editor: its own class; the palettes owned by the frame, tool windows to the window
  // manager, at the places the editor gives them beside the frame wherever that went.
  desk_->Start(GLINTMARK_EXE);
  const unsigned long frame = desk_->WaitWindow("^GLINTMARK");
  const unsigned long tools = desk_->WaitWindow("^Tools$");
  const unsigned long colors = desk_->WaitWindow("^Color Palette$");
  ASSERT_TRUE(frame && tools && colors);
  EXPECT_PRED2(Contains, Props(*desk_, frame, "WM_CLASS"), "\"glintmark\", \"glintmark\"");
  char frame_id[32];
  std::snprintf(frame_id, sizeof frame_id, "0x%lx", frame);
  for (unsigned long palette : {tools, colors}) {
    const std::string p =
        Props(*desk_, palette, "WM_CLASS WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE WM_NORMAL_HINTS");
    SCOPED_TRACE(p);
    EXPECT_PRED2(Contains, p, "\"glintmark\", \"glintmark\"");
    EXPECT_PRED2(Contains, p, std::string("WM_TRANSIENT_FOR(WINDOW): window id # ") + frame_id);
    EXPECT_PRED2(Contains, p, "_NET_WM_WINDOW_TYPE_UTILITY");
    EXPECT_PRED2(Contains, p, "user specified location");
  }
  const Rect f = desk_->Geometry(frame), t = desk_->Geometry(tools), c = desk_->Geometry(colors);
  EXPECT_EQ(t.x - f.x, 323);
  EXPECT_EQ(t.y - f.y, 52);
  EXPECT_EQ(c.x - f.x, 14);
  EXPECT_EQ(c.y - f.y, 310);
}

TEST_P(Citizen, MaximisingGoesThroughTheWindowManagerAndFollowsIt) {
  if (!Managed()) GTEST_SKIP() << "only a window manager keeps a maximised state";
  desk_->Start(OMBREL_EXE);
  const unsigned long w = desk_->WaitWindow("^Ombrel$");
  ASSERT_NE(w, 0u);
  const int normal = desk_->Geometry(w).width;
  auto click_box = [&]() {  // the maximise (or restore) box at the caption's right end
    const Rect r = desk_->Geometry(w);
    desk_->Click({r.x + r.width - 14, r.y + 12});
  };
  const std::string maximised = "_NET_WM_STATE_MAXIMIZED_VERT, _NET_WM_STATE_MAXIMIZED_HORZ";
  click_box();
  EXPECT_TRUE(WaitProps(*desk_, w, "_NET_WM_STATE", maximised)) << "the maximise box";
  EXPECT_TRUE(WaitWidth(*desk_, w, 1024));
  click_box();
  EXPECT_TRUE(WaitProps(*desk_, w, "_NET_WM_STATE", "MAXIMIZED", false)) << "the restore box";
  EXPECT_TRUE(WaitWidth(*desk_, w, normal));

  // Maximised by the desktop: the program shows the restore box, which takes it back.
  ASSERT_TRUE(RequestMaximized(desk_->Name(), w, true));
  ASSERT_TRUE(WaitWidth(*desk_, w, 1024)) << "openbox did not maximise the window";
  usleep(200 * 1000);  // the program hears of the state after the frame has grown
  click_box();
  EXPECT_TRUE(WaitProps(*desk_, w, "_NET_WM_STATE", "MAXIMIZED", false))
      << "the program did not know it was maximised";
  EXPECT_TRUE(WaitWidth(*desk_, w, normal));
}

TEST_P(Citizen, APictureDroppedOnTheViewerOpens) {
  desk_->Start(OMBREL_EXE);
  const unsigned long w = desk_->WaitWindow("^Ombrel$");
  ASSERT_NE(w, 0u);
  const DragResult good = Drop(w, kCafe);
  EXPECT_TRUE(good.accepted && good.finished && good.success) << good.error;
  ASSERT_NE(desk_->WaitWindow("^Ombrel \\("), 0u) << "the dropped picture did not open";
  EXPECT_PRED2(Contains, Title(*desk_, w), "Ombrel (" + kCafe + " 40x30x");

  // A file that is no picture gets the Open command's message.
  const DragResult bad = Drop(w, "notes.gif");
  EXPECT_TRUE(bad.finished) << bad.error;
  const unsigned long box = desk_->WaitWindow("^Error$");
  ASSERT_NE(box, 0u) << "no message about the dropped file";
  desk_->Keys("Return");
  EXPECT_TRUE(desk_->WaitWindowGone("^Error$"));
  EXPECT_NE(desk_->WaitWindow("^Ombrel"), 0u) << "the viewer went away";

  // While the Open dialog is up the window takes no drops.
  desk_->Keys("alt+f o");
  ASSERT_NE(desk_->WaitWindow("^Select an image"), 0u) << "File > Open opened no dialog";
  const Rect r = desk_->Geometry(w);
  const DragResult refused =
      DragFilesOnto(desk_->Name(), w, {desk_->DriveC() + "/" + kCafe}, r.x + 5, r.y + 40);
  EXPECT_FALSE(refused.accepted || refused.finished) << "a drop was taken under a modal dialog";
  desk_->Keys("Escape");
  EXPECT_TRUE(desk_->WaitWindowGone("^Select an image"));
}

TEST_P(Citizen, AnIconDroppedOnTheEditorOpens) {
  desk_->Start(GLINTMARK_EXE);
  const unsigned long frame = desk_->WaitWindow("^GLINTMARK");
  ASSERT_NE(frame, 0u);
  ASSERT_NE(desk_->WaitWindow("^Tools$"), 0u);
  const Rect f = desk_->Geometry(frame);
  const Point canvas{f.x + 111, f.y + 167};  // the middle of the edit canvas
  const Rgb before = desk_->Pixel(canvas);
  const DragResult good = Drop(frame, "red.ico");
  EXPECT_TRUE(good.accepted && good.finished && good.success) << good.error;
  EXPECT_NE(desk_->WaitWindow("^GLINTMARK! - red\\.ico$"), 0u) << "the title does not name it";
  Rgb shown = before;
  WaitUntil(
      [&] {
        shown = desk_->Pixel(canvas);
        return shown != before;
      },
      3s, 50ms);
  EXPECT_NE(shown, before) << "the dropped icon is not on the canvas";

  // A file that is no icon of the editor's form gets the Open command's message, and the
  // icon stays.
  const DragResult bad = Drop(frame, "notes.ico");
  EXPECT_TRUE(bad.finished) << bad.error;
  const std::string boxes = "file open error|File Open Error|Open \\.ICO file error";
  ASSERT_NE(desk_->WaitWindow(boxes), 0u) << "no message about the dropped file";
  desk_->Keys("Return");
  EXPECT_TRUE(desk_->WaitWindowGone(boxes));
  EXPECT_EQ(desk_->Pixel(canvas), shown) << "the failed drop lost the icon";
  EXPECT_NE(desk_->WaitWindow("^GLINTMARK! - red\\.ico$"), 0u) << "the failed drop took the name";
}

INSTANTIATE_TEST_SUITE_P(Desktops, Citizen, ::testing::Bool(), WmParamName);

}  // namespace
}  // namespace e2e
