// Files dropped from the desktop: which window gets WM_DROPFILES (the deepest one under the
// point that takes files, never a disabled one or one that does not), and what the drop
// holds: the names as DOS names in the code page, the count, the point, and a size query.
#include "platform/drop_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/host/headless/headless_host.h"
#include "platform/kernel/name_space.h"
#include "platform/user/test_session.h"
#include "tests/platform/kernel/temp_tree.h"
#include "tests/platform/user/recorder.h"

namespace {
using namespace user_test;
using platform::user::TestSession;

class DropFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.Write("\xC3\xA9t\xC3\xA9 caf\xC3\xA9.gif", "x");  // "été café.gif" in UTF-8
    tree.Write("pics/b.bmp", "x");
    platform::kernel::SetDriveMap({{2, tree.root()}});
    RegisterRecordingClass("DropWClass");
    frame = CreateWindow("DropWClass", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 300, 200,
                         0, 0, 0, nullptr);
    child = CreateWindow("DropWClass", "child", WS_CHILD | WS_VISIBLE, 10, 10, 80, 60, frame, 7, 0,
                         nullptr);
    session.Pump();
    rec.handler = [this](HWND h, UINT m, WPARAM w, LPARAM, LRESULT&) {
      if (m != WM_DROPFILES) return false;
      got = h;
      const HDROP drop = static_cast<HDROP>(w);
      count = DragQueryFile(drop, 0xFFFF, nullptr, 0);
      names.clear();
      for (UINT i = 0; i < count; ++i) {
        char name[260] = "";
        const UINT length = DragQueryFile(drop, i, nullptr, 0);
        EXPECT_EQ(DragQueryFile(drop, i, name, sizeof name), length);
        names.push_back(name);
      }
      in_client = DragQueryPoint(drop, &point);
      DragFinish(drop);
      return true;
    };
  }
  void TearDown() override { platform::kernel::ResetNameSpace(); }

  void Drop(std::vector<std::string> files, int x, int y) {
    got = 0;
    platform::host::Event e;
    e.type = platform::host::EventType::FilesDropped;
    e.window = session.HostWindowOf(frame);
    e.x = x;
    e.y = y;
    e.files = std::move(files);
    session.Host().Inject(e);
    session.Pump();
  }

  TestSession session;
  kernel_test::TempTree tree;
  Recorder rec;
  HWND frame = 0, child = 0;
  HWND got = 0;
  UINT count = 0;
  std::vector<std::string> names;
  POINT point{};
  BOOL in_client = FALSE;
};

TEST_F(DropFilesTest, TheWindowThatTakesFilesGetsTheirDosNames) {
  const std::vector<std::string> files = {tree.Path("\xC3\xA9t\xC3\xA9 caf\xC3\xA9.gif"),
                                          tree.Path("pics/b.bmp"), "/nowhere/c.ico"};
  Drop(files, 250, 150);
  EXPECT_EQ(got, HWND{0}) << "a window that never asked got files";

  DragAcceptFiles(frame, TRUE);
  Drop(files, 250, 150);
  ASSERT_EQ(got, frame);
  EXPECT_EQ(count, 3u);
  // On drive C: as DOS names in the code page; off every drive, the host path.
  EXPECT_EQ(names, (std::vector<std::string>{"C:\\\xE9t\xE9 caf\xE9.gif", "C:\\pics\\b.bmp",
                                             "/nowhere/c.ico"}));
  POINT client{250, 150};
  ScreenToClient(frame, &client);
  EXPECT_EQ(point.x, client.x);
  EXPECT_EQ(point.y, client.y);
  EXPECT_TRUE(in_client);

  // Over the child: the frame still, until the child takes files itself.
  Drop(files, 100 + 40, 50 + 60);
  EXPECT_EQ(got, frame);
  DragAcceptFiles(child, TRUE);
  POINT over_child{20, 20};
  ClientToScreen(child, &over_child);
  Drop(files, over_child.x, over_child.y);
  EXPECT_EQ(got, child);
  EXPECT_EQ(point.x, 20);
  EXPECT_EQ(point.y, 20);

  // A disabled window (a modal dialog is up) takes nothing; one that stopped neither.
  EnableWindow(frame, FALSE);
  Drop(files, 250, 150);
  EXPECT_EQ(got, HWND{0});
  EnableWindow(frame, TRUE);
  DragAcceptFiles(frame, FALSE);
  DragAcceptFiles(child, FALSE);
  Drop(files, 250, 150);
  EXPECT_EQ(got, HWND{0});
}

TEST_F(DropFilesTest, NamesAreCutToTheBufferAndBadDropsAnswerNothing) {
  DragAcceptFiles(frame, TRUE);
  std::optional<UINT> cut;
  char small[6] = "#####";
  rec.handler = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (m != WM_DROPFILES) return false;
    const HDROP drop = static_cast<HDROP>(w);
    cut = DragQueryFile(drop, 0, small, sizeof small);
    EXPECT_EQ(DragQueryFile(drop, 1, small + 5, 1), 0u) << "past the last file";
    DragFinish(drop);
    return true;
  };
  Drop({tree.Path("pics/b.bmp")}, 250, 150);
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut, 5u);
  EXPECT_STREQ(small, "C:\\pi");
  EXPECT_EQ(DragQueryFile(0, 0xFFFF, nullptr, 0), 0u);
  POINT p{};
  EXPECT_FALSE(DragQueryPoint(0, &p));
}

}  // namespace
