// Timers on the virtual clock: how often they fire, WM_TIMER only when nothing else waits,
// callbacks, and timers killed or windows destroyed from inside a tick.
#include <gtest/gtest.h>

#include "platform/user/test_session.h"
#include "tests/platform/user/recorder.h"

namespace {
using namespace user_test;
using platform::user::TestSession;

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRecordingClass("TimerWClass");
    w = CreateWindow("TimerWClass", "t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0,
                     nullptr);
    // The messages of creation and the first paint are delivered and then forgotten, so a test
    // counts only what it causes itself.
    session.Pump();
    rec.Clear();
  }
  // Declared before the recorder and so destroyed after it. By then Recorder::Current() is null,
  // and RecordingProc no longer writes to a log that has gone.
  TestSession session;
  Recorder rec;
  HWND w = 0;
};

TEST_F(TimerTest, FiresOncePerPeriodOfVirtualTime) {
  ASSERT_EQ(SetTimer(w, 1, 500, nullptr), 1u);
  session.Advance(499);
  EXPECT_EQ(rec.Count(WM_TIMER), 0);
  session.Advance(1);
  EXPECT_EQ(rec.Count(WM_TIMER), 1);
  // 500 ms have passed already, so this brings the clock to 11500, and 11500 / 500 = 23. One long
  // step still gives a tick for each period in it.
  session.Advance(11500 - 500);
  EXPECT_EQ(rec.Count(WM_TIMER), 23) << "23 ticks in 11.5 seconds";
  const Record* last = rec.Last(WM_TIMER);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->wParam, WPARAM{1});
  EXPECT_TRUE(KillTimer(w, 1));
  EXPECT_FALSE(KillTimer(w, 1));
  session.Advance(2000);
  EXPECT_EQ(rec.Count(WM_TIMER), 23);
}

TEST_F(TimerTest, TimerMessagesWaitForOtherMessages) {
  SetTimer(w, 2, 10, nullptr);
  // The clock is moved on the host and not through the session, so the timer is already due when
  // the other two are queued, and still has to come last.
  session.Host().AdvanceClock(10);
  PostMessage(w, WM_USER, 0, 0);
  InvalidateRect(w, nullptr, FALSE);
  session.Pump();
  std::vector<UINT> m = rec.Messages(w);
  auto user = std::find(m.begin(), m.end(), WM_USER);
  auto paint = std::find(m.begin(), m.end(), WM_PAINT);
  auto timer = std::find(m.begin(), m.end(), WM_TIMER);
  // A message that did not come is m.end(), past all the others, so a missing WM_USER or WM_PAINT
  // fails the comparisons below and only the timer needs its own check.
  ASSERT_NE(timer, m.end());
  EXPECT_LT(user, paint);
  EXPECT_LT(paint, timer);
}

TEST_F(TimerTest, PeekMessageFiltersByRangeAndWindowAndRemovesOnlyWhenAsked) {
  HWND other = CreateWindow("TimerWClass", "o", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
  PostMessage(w, WM_USER, 1, 0);
  PostMessage(other, WM_USER + 1, 2, 0);
  PostMessage(w, WM_USER + 2, 3, 0);
  MSG m;
  // PM_NOREMOVE leaves the message in the queue, which is why wParam 2 turns up again at the end,
  // after wParam 1.
  ASSERT_TRUE(PeekMessage(&m, 0, WM_USER + 1, WM_USER + 2, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2) << "the first in the range, whatever its window";
  ASSERT_TRUE(PeekMessage(&m, w, WM_USER + 1, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3) << "the first of that window";
  EXPECT_FALSE(PeekMessage(&m, w, WM_USER + 1, WM_USER + 2, PM_REMOVE));
  // Zero for the window and for both ends of the range means no filter, so what is left comes in
  // the order it was posted.
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 2);
  // WM_PAINT stays until the window is painted, even when "removed".
  InvalidateRect(w, nullptr, FALSE);
  ASSERT_TRUE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_TRUE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_REMOVE));
  ValidateRect(w, nullptr);
  EXPECT_FALSE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&m, 0x7777, 0, 0, PM_REMOVE)) << "a bad window filter";
}

TEST_F(TimerTest, SettingAgainReplacesAndTimersAndPostedMessagesGoWithTheirWindow) {
  SetTimer(w, 1, 100, nullptr);
  // Same window and id, so the period becomes 300: ticks at 300 and 600, two in all. The old
  // period of 100 would have given six.
  SetTimer(w, 1, 300, nullptr);
  session.Advance(600);
  EXPECT_EQ(rec.Count(WM_TIMER), 2);
  HWND other = CreateWindow("TimerWClass", "o", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
  SetTimer(other, 9, 50, nullptr);
  PostMessage(other, WM_USER + 5, 1, 2);
  PostMessage(w, WM_USER + 5, 3, 4);
  DestroyWindow(other);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, WM_USER + 5, WM_USER + 5, PM_REMOVE));
  EXPECT_EQ(m.hwnd, w) << "only the message of the window still there is left";
  EXPECT_FALSE(PeekMessage(&m, 0, WM_USER + 5, WM_USER + 5, PM_REMOVE));
  rec.Clear();
  // Long enough for four ticks of the 50 ms timer, had it outlived its window.
  session.Advance(200);
  EXPECT_EQ(rec.Count(WM_TIMER, other), 0);
}

// A TIMERPROC is a plain function pointer, so the lambda can't capture anything and writes its ids
// to this static list. The list outlives a test and is cleared before use.
struct CallbackLog {
  static std::vector<UINT>& Ticks() {
    static std::vector<UINT> t;
    return t;
  }
};

TEST_F(TimerTest, CallbackTimersAndTimersKilledFromTheirOwnTick) {
  CallbackLog::Ticks().clear();
  TIMERPROC proc = [](HWND hwnd, UINT, UINT id, DWORD) {
    CallbackLog::Ticks().push_back(id);
    KillTimer(hwnd, id);  // a one-shot: killed from its own tick
  };
  // Without a window the id passed in is not used and a new one is returned, which the callback
  // needs for KillTimer. With a window the id asked for, 7, is kept.
  UINT id = SetTimer(0, 0, 40, proc);
  ASSERT_NE(id, 0u);
  UINT wid = SetTimer(w, 7, 40, proc);
  EXPECT_EQ(wid, 7u);
  // Time for five periods of 40 ms, so a single entry for each id shows that the kill from inside
  // the callback worked.
  session.Advance(200);
  EXPECT_EQ(CallbackLog::Ticks(), (std::vector<UINT>{id, 7}));
  EXPECT_EQ(rec.Count(WM_TIMER), 0) << "callback timers do not reach the window procedure";
  EXPECT_EQ(SetTimer(0, 0, 10, nullptr), 0u) << "a timer without window needs a callback";
}

TEST_F(TimerTest, AWindowDestroyedFromItsTickStopsCleanly) {
  rec.handler = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_TIMER) DestroyWindow(h);
    // Answering false sends the message on to DefWindowProc with a handle that is already dead.
    return false;
  };
  SetTimer(w, 1, 10, nullptr);
  SetTimer(w, 2, 10, nullptr);
  // Both timers are due at 10 ms. The first tick destroys the window and takes the other timer
  // with it, so one WM_TIMER arrives and not twenty.
  session.Advance(100);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(rec.Count(WM_TIMER), 1);
}

}  // namespace
