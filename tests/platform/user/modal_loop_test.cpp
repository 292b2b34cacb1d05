// The nested loop that modal work runs on, the screen context, and the end of a session.
#include "platform/user/modal_loop.h"

#include <gtest/gtest.h>

#include "platform/user/session_end.h"
#include "platform/user/test_session.h"
#include "tests/platform/user/recorder.h"

namespace {
using namespace user_test;
using platform::user::TestSession;

class ModalLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRecordingClass("ModalWClass", 0, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    owner = CreateWindow("ModalWClass", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150,
                         0, 0, 0, nullptr);
    session.Pump();
    rec.Clear();
  }
  TestSession session;
  Recorder rec;
  HWND owner = 0;
};

TEST_F(ModalLoopTest, RunsTheQueueWithTheOwnerDisabledAndHandsBackActivation) {
  HWND dialog = CreateWindow("ModalWClass", "dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20,
                             100, 80, owner, 0, 0, nullptr);
  bool done = false;
  SetTimer(dialog, 1, 100, nullptr);
  rec.handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (h == dialog && m == WM_TIMER) {
      EXPECT_FALSE(IsWindowEnabled(owner));
      done = true;
    }
    return false;
  };
  session.Host().SetIdleHandler([&] { session.Host().AdvanceClock(100); });
  platform::user::ModalLoopOptions options;
  options.owner = owner;
  options.dialog = dialog;
  EXPECT_TRUE(platform::user::RunModalLoop([&] { return done; }, options));
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  DestroyWindow(dialog);
}

// A dialog that opens another dialog: the inner loop ends first and gives its owner back,
// still disabled for the outer loop, which then ends and enables the main window.
TEST_F(ModalLoopTest, ALoopInsideALoopRestoresEachOwnerInTurn) {
  HWND first = CreateWindow("ModalWClass", "first", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 100,
                            80, owner, 0, 0, nullptr);
  HWND second = CreateWindow("ModalWClass", "second", WS_POPUP | WS_CAPTION | WS_VISIBLE, 30, 30,
                             100, 80, first, 0, 0, nullptr);
  bool inner_done = false, outer_done = false, inner_ran = false;
  rec.handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (h == first && m == WM_USER) {
      inner_ran = true;
      platform::user::ModalLoopOptions inner;
      inner.owner = first;
      inner.dialog = second;
      PostMessage(second, WM_USER + 1, 0, 0);
      platform::user::RunModalLoop([&] { return inner_done; }, inner);
      EXPECT_TRUE(IsWindowEnabled(first));
      EXPECT_FALSE(IsWindowEnabled(owner)) << "still under the outer loop";
      DestroyWindow(second);  // the inner dialog goes while the outer loop runs
      outer_done = true;
    }
    if (h == second && m == WM_USER + 1) {
      EXPECT_FALSE(IsWindowEnabled(first));
      EXPECT_FALSE(IsWindowEnabled(owner));
      inner_done = true;
    }
    return false;
  };
  PostMessage(first, WM_USER, 0, 0);
  platform::user::ModalLoopOptions outer;
  outer.owner = owner;
  outer.dialog = first;
  EXPECT_TRUE(platform::user::RunModalLoop([&] { return outer_done; }, outer));
  EXPECT_TRUE(inner_ran);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(second));
  EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(ModalLoopTest, AQuitInsideTheLoopEndsItAndIsLeftForTheOuterLoop) {
  PostQuitMessage(5);
  int loops = 0;
  EXPECT_FALSE(platform::user::RunModalLoop([&] { return ++loops > 100; }));
  session.Pump();
  EXPECT_TRUE(session.QuitSeen());
  EXPECT_EQ(session.QuitCode(), 5);
}

TEST_F(ModalLoopTest, TheScreenContextReadsWhatTheScreenShows) {
  HDC dc = GetDC(owner);
  RECT r{0, 0, 10, 10};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &r, red);
  DeleteObject(red);
  ReleaseDC(owner, dc);
  POINT p{5, 5};
  ClientToScreen(owner, &p);
  HDC screen = GetDC(0);
  ASSERT_NE(screen, 0);
  EXPECT_EQ(GetPixel(screen, p.x, p.y), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(screen, 630, 470), RGB(192, 192, 192)) << "the desktop";
  ReleaseDC(0, screen);
}

TEST_F(ModalLoopTest, TheSessionEndingAsksEveryWindowThenEnds) {
  HWND second =
      CreateWindow("ModalWClass", "second", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
  rec.handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m == WM_QUERYENDSESSION && h == second) {
      r = FALSE;  // refuses
      return true;
    }
    return false;
  };
  session.Host().EndSession();
  session.Pump();
  const Record* end = rec.Last(WM_ENDSESSION);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->wParam, FALSE);
  EXPECT_FALSE(session.QuitSeen());
  rec.handler = nullptr;
  rec.Clear();
  session.Host().EndSession();
  session.Pump();
  EXPECT_EQ(rec.Count(WM_QUERYENDSESSION), 2);
  end = rec.Last(WM_ENDSESSION);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->wParam, TRUE);
  EXPECT_TRUE(session.QuitSeen());
}

// A signal ends the session from inside whatever loop reads it: the windows are told
// that the end cannot be refused, a question asked meanwhile does not wait, and the
// program's end is called with the signal.
int g_ended_by = 0;
void RecordProgramEnd(int signal_number) { g_ended_by = signal_number; }

TEST_F(ModalLoopTest, ASignalEndsTheSessionFromInsideAModalLoopWithoutWaiting) {
  g_ended_by = 0;
  platform::user::SetProgramEnd(RecordProgramEnd);
  bool question_returned = false;
  rec.handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (h == owner && m == WM_QUERYENDSESSION) {
      // A window that asks anyway: its modal loop must not wait for an answer.
      question_returned = !platform::user::RunModalLoop([] { return false; });
      r = FALSE;  // and a refusal changes nothing
      return true;
    }
    return false;
  };
  session.Host().Terminate(15);
  EXPECT_FALSE(platform::user::RunModalLoop([] { return false; }))
      << "the outer modal loop ends too";
  platform::user::SetProgramEnd(nullptr);
  EXPECT_TRUE(question_returned);
  const Record* query = rec.Last(WM_QUERYENDSESSION);
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->lParam, ENDSESSION_CRITICAL);
  const Record* end = rec.Last(WM_ENDSESSION);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->wParam, TRUE);
  EXPECT_EQ(end->lParam, ENDSESSION_CRITICAL);
  EXPECT_EQ(g_ended_by, 15);
  // A second request of the desktop's while ending asks nobody again.
  rec.Clear();
  session.Host().EndSession();
  session.Pump();
  EXPECT_EQ(rec.Count(WM_QUERYENDSESSION), 0);
}

}  // namespace

// A scripted answer must be able to end a modal loop whether or not a timer is pending
// (virtual time would otherwise run on for ever) and even when it only posts a message.
TEST_F(ModalLoopTest, AScriptedStepThatOnlyPostsEndsTheLoopWithTimersPending) {
  for (const bool timer : {false, true}) {
    HWND dialog = CreateWindow("ModalWClass", "dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20,
                               100, 80, owner, 0, 0, nullptr);
    if (timer) SetTimer(dialog, 1, 1000, nullptr);
    bool done = false;
    int ticks = 0;
    rec.handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
      if (h == dialog && m == WM_USER + 5) done = true;
      if (h == dialog && m == WM_TIMER) ++ticks;
      return false;
    };
    int steps = 0;
    session.Host().SetIdleHandler([&] {
      if (steps++ == 0) PostMessage(dialog, WM_USER + 5, 0, 0);
    });
    const std::uint32_t t0 = GetTickCount();
    platform::user::ModalLoopOptions options;
    options.owner = owner;
    options.dialog = dialog;
    // Ten timer ticks mean the script was never asked: give up instead of running on.
    EXPECT_TRUE(platform::user::RunModalLoop([&] { return done || ticks >= 10; }, options))
        << "timer " << timer << ": the loop ended as if the display were gone";
    EXPECT_TRUE(done) << "timer " << timer;
    EXPECT_EQ(ticks, 0) << "timer " << timer;
    EXPECT_LT(GetTickCount() - t0, 1000u) << "timer " << timer;
    session.Host().SetIdleHandler(nullptr);
    DestroyWindow(dialog);
    session.Pump();
  }
}

// A session's end forgets the program's classes, but the system's global classes (the
// controls) are still there for the next session's CreateWindow.
TEST(SessionEndTest, SystemClassesOutliveASessionAndProgramClassesDoNot) {
  {
    TestSession first;
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.style = CS_GLOBALCLASS;
    wc.lpszClassName = "SystemLikeClass";
    ASSERT_TRUE(GetClassInfo(0, "SystemLikeClass", &wc) || RegisterClass(&wc));
    WNDCLASS mine{};
    mine.lpfnWndProc = DefWindowProc;
    mine.hInstance = first.Instance();
    mine.lpszClassName = "ProgramClass";
    ASSERT_TRUE(RegisterClass(&mine));
    EXPECT_TRUE(CreateWindow("SystemLikeClass", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr));
  }
  TestSession second;
  WNDCLASS info{};
  EXPECT_FALSE(GetClassInfo(second.Instance(), "ProgramClass", &info));
  HWND h = CreateWindow("SystemLikeClass", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  EXPECT_TRUE(h) << "the system's class went with the first session";
  DestroyWindow(h);
}
