// A second start of the editor while one runs, as a file manager's double click does it
// (`glintmark FILE`): the running editor comes to the front and opens the file as a
// dropped one, with the same questions and messages; without a file it only comes forward.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "desktop.h"
#include "test_support.h"

namespace e2e {
namespace {

const std::string kCafeIcon = "caf\xC3\xA9 icon.ico";  // "café icon.ico"
const std::string kBoxes = "file open error|File Open Error|Open \\.ICO file error";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string Title(const Desktop& desk, unsigned long window) {
  return desk.Out("LC_ALL=C.UTF-8 timeout 5 xprop -id " + std::to_string(window) +
                  " -notype _NET_WM_NAME");
}

// An icon of the editor's form in one colour (palette entry 1, red).
std::string RedIcon() {
  std::string ico;
  auto word = [&](int v) { ico += static_cast<char>(v & 0xFF), ico += static_cast<char>(v >> 8); };
  auto dword = [&](int v) { word(v & 0xFFFF), word(v >> 16); };
  word(0), word(1), word(1);
  ico += std::string("\x20\x20\x10\x00", 4), word(0), word(0), dword(744), dword(22);
  dword(40), dword(32), dword(64), word(1), word(4), dword(0), dword(640);
  dword(0), dword(0), dword(0), dword(0);
  for (int i = 0; i < 16; ++i) dword(i == 1 ? 0x0000FF : 0);
  ico += std::string(512, '\x11');
  ico += std::string(128, '\0');
  return ico;
}

class SecondStart : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    desk_ = std::make_unique<Desktop>(GetParam());
    if (!desk_->ServerUp()) GTEST_SKIP() << "Xvfb did not start";
    ASSERT_TRUE(desk_->WindowManagerUp()) << "openbox did not start";
    // Outside drive C:, as a file manager's folder would be.
    pics_ = desk_->Dir() + "/my pics";
    std::filesystem::create_directories(pics_);
    std::ofstream(pics_ + "/" + kCafeIcon, std::ios::binary) << RedIcon();
    std::ofstream(pics_ + "/notes.ico") << "not an icon, but long enough to be read as one if "
                                           "nobody checked its header at all\n";
    editor_ = desk_->Start(GLINTMARK_EXE);
    frame_ = desk_->WaitWindow("^GLINTMARK!$");
    ASSERT_NE(frame_, 0u) << "the editor did not start";
    ASSERT_NE(desk_->WaitWindow("^Tools$"), 0u);
    const Rect f = desk_->Geometry(frame_);
    canvas_ = {f.x + 111, f.y + 167};  // the middle of the edit canvas
    // The first paint: the canvas shows something other than the bare screen, and holds it.
    Rgb last = 0;
    for (int i = 0; i < 100; ++i, usleep(50 * 1000)) {
      empty_canvas_ = desk_->Pixel(canvas_);
      if (empty_canvas_ != 0 && empty_canvas_ == last) break;
      last = empty_canvas_;
    }
    ASSERT_NE(empty_canvas_, 0u) << "the canvas was not painted";
  }
  void TearDown() override { SaveShotOnFailure(desk_.get()); }

  // Puts the viewer's window over the editor's canvas, so that only a raise shows it again.
  void CoverTheCanvas() {
    desk_->Start(OMBREL_EXE);
    const unsigned long viewer = desk_->WaitWindow("^Ombrel$");
    ASSERT_NE(viewer, 0u);
    desk_->Sh("timeout 5 xdotool windowmove " + std::to_string(viewer) + " " +
              std::to_string(canvas_.x - 60) + " " + std::to_string(canvas_.y - 60));
    bool covered = false;
    for (int i = 0; i < 60 && !covered; ++i, usleep(50 * 1000))
      covered = desk_->Pixel(canvas_) != empty_canvas_;
    ASSERT_TRUE(covered) << "the viewer does not cover the canvas";
  }

  // Starts the editor again with the arguments; it must end by itself, having succeeded.
  void StartAgain(const std::vector<std::string>& args) {
    const pid_t second = desk_->Start(GLINTMARK_EXE, args);
    int code = -1;
    ASSERT_TRUE(desk_->WaitExit(second, code, 10000)) << "the second editor kept running";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(desk_->Windows("^GLINTMARK").size(), 1u) << "a second editor window";
    EXPECT_TRUE(desk_->Running(editor_)) << "the running editor ended";
  }

  // Waits until a pixel within a few of `p` no longer shows `old` (a painted cell).
  bool PaintedNear(Point p, Rgb old) {
    for (int i = 0; i < 100; ++i, usleep(50 * 1000))
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
          if (desk_->Pixel({p.x + dx, p.y + dy}) != old) return true;
    return false;
  }

  std::unique_ptr<Desktop> desk_;
  std::string pics_;
  pid_t editor_ = -1;
  unsigned long frame_ = 0;
  Point canvas_;
  Rgb empty_canvas_ = 0;
};

TEST_P(SecondStart, TheFileOpensInTheRunningEditorWhichComesForward) {
  CoverTheCanvas();
  StartAgain({pics_ + "/" + kCafeIcon});
  ASSERT_NE(desk_->WaitWindow("^GLINTMARK! - "), 0u) << "the running editor did not open it";
  EXPECT_PRED2(Contains, Title(*desk_, frame_), "\"GLINTMARK! - " + kCafeIcon + "\"");
  // The canvas was under the viewer: it shows again, with the icon on it (entry 1, which the
  // editor shows as dark red).
  EXPECT_TRUE(desk_->WaitPixel(canvas_, 0x800000, 5000))
      << "the canvas shows " << Hex(desk_->Pixel(canvas_)) << ", not the icon";

  // Changed work is asked about first, as for a drop; "No" lets the next file replace it.
  desk_->Click(canvas_);  // paints a cell in the left colour
  ASSERT_TRUE(PaintedNear(canvas_, 0x800000)) << "the click did not paint";
  const pid_t third = desk_->Start(GLINTMARK_EXE, {"\"" + pics_ + "/" + kCafeIcon + "\""});
  ASSERT_NE(desk_->WaitWindow("^Changes have been made"), 0u) << "the changes were not asked about";
  desk_->Keys("n");
  EXPECT_TRUE(desk_->WaitWindowGone("^Changes have been made"));
  int code = -1;
  EXPECT_TRUE(desk_->WaitExit(third, code, 10000));
  EXPECT_TRUE(desk_->WaitPixel(canvas_, 0x800000, 5000)) << "the icon was not read again";
}

TEST_P(SecondStart, ABadFileGetsTheOpenMessageInTheRunningEditor) {
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"a file that is no icon", pics_ + "/notes.ico"},
      {"a file that is not there", pics_ + "/gone.ico"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAgain({c.file});
    ASSERT_NE(desk_->WaitWindow(kBoxes), 0u) << "no message about the file";
    desk_->Keys("Return");
    EXPECT_TRUE(desk_->WaitWindowGone(kBoxes));
    EXPECT_NE(desk_->WaitWindow("^GLINTMARK!$", 2000), 0u) << "the failed file took the name";
    EXPECT_EQ(desk_->Pixel(canvas_), empty_canvas_) << "the failed file changed the canvas";
  }
}

TEST_P(SecondStart, WithoutAFileTheSecondStartOnlyRaises) {
  CoverTheCanvas();
  StartAgain({});
  EXPECT_TRUE(desk_->WaitPixel(canvas_, empty_canvas_, 5000)) << "the editor did not come forward";
  EXPECT_NE(desk_->WaitWindow("^GLINTMARK!$", 2000), 0u);
  EXPECT_TRUE(desk_->Windows(kBoxes).empty()) << "a message came up";
}

INSTANTIATE_TEST_SUITE_P(Desktops, SecondStart, ::testing::Bool(), WmParamName);

}  // namespace
}  // namespace e2e
