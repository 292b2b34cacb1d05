// A top-level window the desktop moved or sized: the program is told where it is now, and
// the host is asked for a frame only when the program itself wants another one.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/user/test_session.h"
#include "tests/platform/user/recorder.h"

namespace {
using namespace user_test;
using platform::PixelRect;
using platform::host::HeadlessHost;
using platform::host::HostWindowId;
using platform::user::TestSession;

// Notes every frame the platform asks of the desktop.
class FrameNotingHost : public HeadlessHost {
 public:
  FrameNotingHost() : HeadlessHost(TestSession::DefaultScreen()) {}
  void SetWindowFrame(HostWindowId window, const PixelRect& frame) override {
    asked.push_back(frame);
    HeadlessHost::SetWindowFrame(window, frame);
  }
  std::vector<PixelRect> asked;
};

std::string Text(const PixelRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) +
         "x" + std::to_string(r.Height());
}

class DesktopMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<FrameNotingHost>();
    desk_ = owned.get();
    session_ = std::make_unique<TestSession>(std::move(owned));
    ASSERT_TRUE(RegisterRecordingClass("MovedWClass"));
    window_ = CreateWindow("MovedWClass", "moved", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, 0, 0,
                           session_->Instance(), nullptr);
    ASSERT_TRUE(window_);
    ShowWindow(window_, SW_SHOWNORMAL);
    session_->Pump();
    desk_->asked.clear();
    rec_.Clear();
  }
  void TearDown() override { session_.reset(); }

  // The desktop reports the window at `frame`.
  void Report(const PixelRect& frame) {
    platform::host::Event e;
    e.type = platform::host::EventType::Moved;
    e.window = session_->HostWindowOf(window_);
    e.rect = frame;
    desk_->Inject(e);
    session_->Pump();
  }

  Recorder rec_;
  FrameNotingHost* desk_ = nullptr;
  std::unique_ptr<TestSession> session_;
  HWND window_ = 0;
};

TEST_F(DesktopMoveTest, ReportedFrameIsTheWindowsPlaceAndIsNotAskedForAgain) {
  struct Case {
    const char* what;
    PixelRect reported;
    bool sized, moved;
  };
  const Case cases[] = {
      {"moved", {40, 60, 340, 260}, false, true},
      {"sized", {40, 60, 440, 330}, true, false},
      {"moved and sized", {5, 5, 205, 155}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rec_.Clear();
    Report(c.reported);
    RECT r;
    GetWindowRect(window_, &r);
    EXPECT_EQ(Text(PixelRect{r.left, r.top, r.right, r.bottom}), Text(c.reported));
    EXPECT_EQ(rec_.Count(WM_SIZE, window_), c.sized ? 1 : 0);
    EXPECT_EQ(rec_.Count(WM_MOVE, window_), c.moved ? 1 : 0);
    if (const Record* size = rec_.Last(WM_SIZE)) {
      RECT client;
      GetClientRect(window_, &client);
      EXPECT_EQ(size->lParam, MAKELONG(client.right, client.bottom));
    }
    for (const PixelRect& f : desk_->asked)
      ADD_FAILURE() << "the desktop was asked again for " << Text(f);
    desk_->asked.clear();
  }

  // The program moving its window where the desktop has it asks for nothing; elsewhere it does.
  MoveWindow(window_, 5, 5, 200, 150, TRUE);
  EXPECT_TRUE(desk_->asked.empty());
  MoveWindow(window_, 5, 5, 220, 150, TRUE);
  ASSERT_EQ(desk_->asked.size(), 1u);
  EXPECT_EQ(Text(desk_->asked[0]), Text(PixelRect{5, 5, 225, 155}));
}

TEST_F(DesktopMoveTest, ProgramThatResizesItselfOnTheReportGetsThatFrame) {
  // The program keeps its window at least 250 wide, as a program fitting its contents does.
  rec_.handler = [](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
    RECT r;
    GetWindowRect(hwnd, &r);
    if (message == WM_SIZE && r.right - r.left < 250)
      MoveWindow(hwnd, r.left, r.top, 250, r.bottom - r.top, TRUE);
    return false;
  };
  Report(PixelRect{30, 30, 150, 230});
  RECT r;
  GetWindowRect(window_, &r);
  EXPECT_EQ(Text(PixelRect{r.left, r.top, r.right, r.bottom}), Text(PixelRect{30, 30, 280, 230}));
  ASSERT_EQ(desk_->asked.size(), 1u);
  EXPECT_EQ(Text(desk_->asked[0]), Text(PixelRect{30, 30, 280, 230}));
  EXPECT_EQ(Text(desk_->Window(session_->HostWindowOf(window_))->frame),
            Text(PixelRect{30, 30, 280, 230}));
}

}  // namespace
