// Making, showing, painting and destroying windows: the order of the messages the
// programs see, failures, windows that go away inside their own messages, and the tree.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/handle_table.h"
#include "platform/user/message_queue.h"
#include "platform/user/test_session.h"
#include "tests/platform/user/recorder.h"

namespace {
using namespace user_test;
using platform::user::TestSession;

// True when `expected` appears in `actual` in order (other messages may come between).
bool InOrder(const std::vector<UINT>& actual, const std::vector<UINT>& expected) {
  // The search goes on just after the last match, so a message listed twice must also arrive
  // twice. An empty `expected` is true.
  auto it = actual.begin();
  for (UINT m : expected) {
    it = std::find(it, actual.end(), m);
    if (it == actual.end()) return false;
    ++it;
  }
  return true;
}

// Finds the first match. A message that did not come gives log.size(), later than any real index,
// so it fails when it is the one expected to come earlier.
std::size_t IndexOf(const std::vector<Record>& log, HWND hwnd, UINT message) {
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i].hwnd == hwnd && log[i].message == message) return i;
  return log.size();
}

class WindowLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // COLOR_WINDOW + 1 is the Windows way to name a system colour in place of a brush. The 1 keeps
    // colour number 0 apart from "no brush".
    ASSERT_TRUE(RegisterRecordingClass("RecWClass", 0, static_cast<HBRUSH>(COLOR_WINDOW + 1)));
  }
  // The default style lacks WS_VISIBLE, so the window stays hidden until a test shows it or passes
  // the style itself.
  HWND MakeTop(DWORD style = WS_OVERLAPPEDWINDOW, HWND owner = 0, const char* title = "Main") {
    return CreateWindow("RecWClass", title, style, 10, 20, 300, 200, owner, 0, session.Instance(),
                        nullptr);
  }
  // Must stay ahead of the recorder: members go in reverse order, so windows that are still there
  // when the session ends find no recorder and are not logged.
  TestSession session;
  Recorder rec;
};

TEST_F(WindowLifecycleTest, CreateShowPaintAndDestroyArriveInThePlatformsOrder) {
  HWND w = MakeTop();
  ASSERT_TRUE(w);
  // The whole list is compared. This works because WM_GETMINMAXINFO and WM_NCCALCSIZE are on the
  // recorder's ignored list.
  EXPECT_EQ(rec.Messages(w), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
  EXPECT_FALSE(IsWindowVisible(w));

  rec.Clear();
  ShowWindow(w, SW_SHOWNORMAL);
  EXPECT_TRUE(InOrder(rec.Messages(w), {WM_SHOWWINDOW, WM_SIZE, WM_MOVE, WM_ACTIVATEAPP,
                                        WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
  EXPECT_EQ(rec.Count(WM_PAINT), 0);  // painting waits for the queue
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(GetFocus(), w);
  const Record* size = rec.Last(WM_SIZE);
  ASSERT_NE(size, nullptr);
  RECT client;
  GetClientRect(w, &client);
  // WM_SIZE carries the size of the client area, width in the low word and height in the high
  // word, and not that of the whole window.
  EXPECT_EQ(size->lParam, MAKELONG(client.right, client.bottom));

  rec.Clear();
  // UpdateWindow sends WM_PAINT at once, without waiting for the queue. The erase comes second
  // because it is sent while the paint is being handled. After that nothing is left to paint, so
  // the Pump below adds no WM_PAINT.
  UpdateWindow(w);
  EXPECT_EQ(rec.Messages(w), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  rec.Clear();
  session.Pump();
  EXPECT_EQ(rec.Count(WM_PAINT), 0) << "painted windows are not painted again";

  rec.Clear();
  EXPECT_TRUE(DestroyWindow(w));
  std::vector<UINT> m = rec.Messages(w);
  // Other messages may come before the last two, so these are counted from the end. The size is
  // checked first because m.size() - 2 would wrap round on a shorter list.
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(m[m.size() - 2], WM_DESTROY);
  EXPECT_EQ(m.back(), WM_NCDESTROY);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(GetActiveWindow(), 0);
}

// Owned windows are gone completely before their owner hears WM_DESTROY. That message then travels
// down from parent to child, while WM_NCDESTROY travels up, so that a parent outlives its
// children.
TEST_F(WindowLifecycleTest, DestroyingGoesThroughOwnedWindowsAndChildrenInOrder) {
  HWND top = MakeTop();
  HWND owned = MakeTop(WS_POPUP | WS_BORDER, top, "Owned");
  // For a child window the menu argument is its control id, here 7, and 8 for the grandchild.
  HWND child =
      CreateWindow("RecWClass", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, 7, 0, nullptr);
  HWND grandchild = CreateWindow("RecWClass", "", WS_CHILD, 0, 0, 10, 10, child, 8, 0, nullptr);
  ASSERT_TRUE(owned && child && grandchild);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  EXPECT_EQ(GetParent(grandchild), child);
  rec.Clear();
  DestroyWindow(top);
  const auto& log = rec.log;
  EXPECT_LT(IndexOf(log, owned, WM_NCDESTROY), IndexOf(log, top, WM_DESTROY));
  EXPECT_LT(IndexOf(log, top, WM_DESTROY), IndexOf(log, child, WM_DESTROY));
  EXPECT_LT(IndexOf(log, child, WM_DESTROY), IndexOf(log, grandchild, WM_DESTROY));
  EXPECT_LT(IndexOf(log, grandchild, WM_NCDESTROY), IndexOf(log, child, WM_NCDESTROY));
  EXPECT_LT(IndexOf(log, child, WM_NCDESTROY), IndexOf(log, top, WM_NCDESTROY));
  // Nothing at all may be logged after the top window's WM_NCDESTROY, from whichever window.
  EXPECT_EQ(IndexOf(log, top, WM_NCDESTROY), log.size() - 1);
  for (HWND h : {top, owned, child, grandchild}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowLifecycleTest, AWindowThatGoesGivesUpTheFocusAndTheCapture) {
  HWND top = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_TRUE(top);
  // Run with the child shown and then hidden. In the second round the grandchild has WS_VISIBLE
  // but sits in a hidden parent, and the focus must still be taken from it.
  for (DWORD shown : {DWORD{WS_VISIBLE}, DWORD{0}}) {
    HWND child = CreateWindow("RecWClass", "", WS_CHILD | shown, 0, 0, 50, 50, top, 7, 0, nullptr);
    HWND grandchild =
        CreateWindow("RecWClass", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, child, 8, 0, nullptr);
    ASSERT_TRUE(child && grandchild);
    SetFocus(grandchild);
    SetCapture(grandchild);
    ASSERT_EQ(GetFocus(), grandchild);
    DestroyWindow(child);
    // The focus was in the grandchild, yet it goes to the parent of the destroyed child, since the
    // grandchild goes along with the child.
    EXPECT_EQ(GetFocus(), top) << "shown: " << shown;
    EXPECT_EQ(GetCapture(), 0) << "shown: " << shown;
    EXPECT_EQ(GetActiveWindow(), top);
  }
}

TEST_F(WindowLifecycleTest, CreateFailsCleanlyWhenCreateAnswersMinusOne) {
  // Counted after SetUp, so the class is already registered and the two counts differ only by what
  // the failed creation leaves behind.
  const std::size_t before = platform::core::LiveHandleCount();
  // Returning true makes RecordingProc answer with `r` and skip DefWindowProc, so the creating
  // code sees -1. Other messages take the normal way.
  rec.handler = [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_CREATE) return false;
    r = -1;
    return true;
  };
  EXPECT_EQ(MakeTop(), 0);
  // The window existed by the time WM_CREATE was refused, so it still gets one WM_DESTROY and one
  // WM_NCDESTROY, where a program can free what it had set up.
  EXPECT_EQ(rec.Count(WM_DESTROY), 1);
  EXPECT_EQ(rec.Count(WM_NCDESTROY), 1);
  EXPECT_EQ(FindWindow("RecWClass", nullptr), 0);
  EXPECT_EQ(platform::core::LiveHandleCount(), before);
  EXPECT_EQ(CreateWindow("NoSuchWClass", "", WS_OVERLAPPED, 0, 0, 1, 1, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(CreateWindow("RecWClass", "", WS_CHILD, 0, 0, 1, 1, 0, 0, 0, nullptr), 0)
      << "a child needs a parent";
}

// A procedure that destroys its own window inside a message, and is then called again by
// the code that was delivering it, must see every call on the dead handle fail.
TEST_F(WindowLifecycleTest, AWindowDestroyedInsideItsOwnMessageLeavesOnlyStaleHandles) {
  HWND w = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  int destroys = 0;
  rec.handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_LBUTTONDOWN || m == WM_SIZE) {
      DestroyWindow(h);
      DestroyWindow(h);  // a second time from inside: nothing more happens
      char text[8];
      EXPECT_EQ(GetWindowText(h, text, 8), 0);
    }
    if (m == WM_DESTROY) {
      ++destroys;
      // This call must do nothing. If it sent WM_DESTROY again, the handler would call itself
      // without end; the count of 1 shows that it does not.
      DestroyWindow(h);  // re-entered from its own WM_DESTROY
    }
    // RecordingProc now calls DefWindowProc for a window that may be dead, the situation this test
    // is after.
    return false;
  };
  session.Pump();
  POINT p{50, 50};
  // The host's mouse works in screen coordinates, so the client point is converted first.
  ClientToScreen(w, &p);
  session.Host().Click(p.x, p.y);
  session.Pump();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(destroys, 1);

  // And the same from inside a move that sends WM_SIZE.
  rec.handler = nullptr;
  // Made while no handler is set. Showing a window sends WM_SIZE, and the handler below would
  // destroy this one before MoveWindow got to it.
  HWND v = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  session.Pump();
  rec.handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_SIZE) DestroyWindow(h);
    return false;
  };
  MoveWindow(v, 0, 0, 100, 100, TRUE);
  EXPECT_FALSE(IsWindow(v));
  EXPECT_FALSE(SetWindowPos(v, 0, 1, 1, 1, 1, 0));
}

TEST_F(WindowLifecycleTest, StaleAndForeignHandlesFailWithTheClassicValues) {
  HWND w = MakeTop();
  HMENU menu = CreateMenu();
  DestroyWindow(w);
  // Three kinds of bad handle: one that was a window, one that is alive but is a menu, and one
  // that was not handed out here. The menu was made while the window still lived, so it can't have
  // been given the same number.
  for (HWND bad : {w, static_cast<HWND>(menu), static_cast<HWND>(0x7777)}) {
    char text[8] = "x";
    EXPECT_EQ(GetWindowText(bad, text, 8), 0);
    EXPECT_EQ(GetWindowTextLength(bad), 0);
    EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
    EXPECT_FALSE(IsWindowVisible(bad));
    EXPECT_FALSE(DestroyWindow(bad));
    EXPECT_EQ(GetWindowWord(bad, 0), 0);
    EXPECT_EQ(SetWindowLong(bad, GWL_STYLE, 0), 0);
    EXPECT_EQ(GetParent(bad), 0);
    EXPECT_EQ(SendMessage(bad, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(bad, WM_USER, 0, 0));
    EXPECT_EQ(GetDC(bad), 0);
    EXPECT_EQ(SetTimer(bad, 1, 10, nullptr), 0u);
    // Filled with other values first, so the 0 shows that GetWindowRect clears the rectangle when
    // it fails and does not just leave it alone.
    RECT r{1, 2, 3, 4};
    GetWindowRect(bad, &r);
    EXPECT_EQ(r.right, 0);
  }
  DestroyMenu(menu);
}

TEST_F(WindowLifecycleTest, TheTreeIsWalkedAndSearchedAsProgramsExpect) {
  HWND top = MakeTop(WS_OVERLAPPEDWINDOW, 0, "Glint Frame");
  HWND a = CreateWindow("RecWClass", "a", WS_CHILD, 0, 0, 10, 10, top, 720, 0, nullptr);
  HWND b = CreateWindow("RecWClass", "b", WS_CHILD, 0, 0, 10, 10, top, 700, 0, nullptr);
  HWND inner = CreateWindow("RecWClass", "i", WS_CHILD, 0, 0, 5, 5, a, 1, 0, nullptr);
  EXPECT_EQ(GetWindow(top, GW_CHILD), b);  // the newest child is on top
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), 0);
  EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), b);
  EXPECT_EQ(GetDlgItem(top, 720), a);
  // The window with id 1 is `inner`, a child of `a` and so a grandchild of `top`.
  EXPECT_EQ(GetDlgItem(top, 1), 0) << "only direct children";
  EXPECT_EQ(GetDlgCtrlID(b), 700);
  EXPECT_TRUE(IsChild(top, inner));
  EXPECT_FALSE(IsChild(a, b));
  // All four windows are of this class, and `top` is found because FindWindow looks at top-level
  // windows alone.
  EXPECT_EQ(FindWindow("recwclass", nullptr), top) << "class names ignore case";
  EXPECT_EQ(FindWindow(nullptr, "Glint Frame"), top);
  EXPECT_EQ(FindWindow("RecWClass", "glint frame"), 0) << "titles are compared exactly";
  EXPECT_EQ(FindWindow("OtherWClass", nullptr), 0);
}

TEST_F(WindowLifecycleTest, WindowWordsLongsAndSubclassingRoundTrip) {
  HWND w = MakeTop();
  // The setters return the value that was there before. The extra bytes start as zero, so the
  // first answer is 0.
  EXPECT_EQ(SetWindowWord(w, 0, 0x1234), 0);
  EXPECT_EQ(GetWindowWord(w, 0), 0x1234);
  // The old long is made of the word just written, 0x1234, and the untouched zero word above it.
  EXPECT_EQ(SetWindowLong(w, 0, 0x01020304), 0x00001234);
  // The low byte is stored first, 04 03 02 01, so the word at offset 2 is 0x0102.
  EXPECT_EQ(GetWindowWord(w, 2), 0x0102);
  // The class asks for 4 extra bytes, offsets 0 to 3. A word at 3 would also need byte 4.
  EXPECT_EQ(GetWindowWord(w, 3), 0) << "past the extra bytes";
  EXPECT_EQ(GetWindowWord(w, GWW_HINSTANCE), session.Instance());
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)) & WS_CAPTION, WS_CAPTION);

  // The lambda has to turn into a plain WNDPROC and so can't capture, which leaves statics for
  // what it shares with the test. `seen` is set to 0 again because it keeps its value if the test
  // is repeated.
  static WNDPROC previous = nullptr;
  static int seen = 0;
  seen = 0;
  WNDPROC sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER + 5) ++seen;
    return CallWindowProc(previous, h, m, wp, lp);
  };
  LONG old = SetWindowLong(w, GWL_WNDPROC, LongFromWindowProc(sub));
  // `previous` must be set before the next message reaches the window, since the subclass calls
  // through it. The procedure travels as a LONG, made by LongFromWindowProc and turned back by
  // WindowProcFromLong.
  previous = WindowProcFromLong(old);
  ASSERT_EQ(previous, &RecordingProc);
  rec.Clear();
  SendMessage(w, WM_USER + 5, 1, 2);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(rec.Count(WM_USER + 5), 1) << "the subclass passed it on";
  EXPECT_EQ(SetWindowLong(w, GWL_WNDPROC, 12345), 0) << "a made-up procedure is refused";
}

TEST_F(WindowLifecycleTest, ShowStatesMinimiseMaximiseAndRestore) {
  HWND w = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  session.Pump();
  RECT normal;
  GetWindowRect(w, &normal);

  rec.Clear();
  ShowWindow(w, SW_SHOWMINIMIZED);
  EXPECT_TRUE(IsIconic(w));
  // Checked once for null. The log is not cleared before the next look at WM_SIZE, so there is an
  // entry to find there too, and Last takes the newest.
  ASSERT_NE(rec.Last(WM_SIZE), nullptr);
  EXPECT_EQ(rec.Last(WM_SIZE)->wParam, SIZEICONIC);

  ShowWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_FALSE(IsIconic(w));
  EXPECT_TRUE(IsZoomed(w));
  EXPECT_EQ(rec.Last(WM_SIZE)->wParam, SIZEFULLSCREEN);
  RECT client;
  GetClientRect(w, &client);
  // The client area is as wide as the screen, so a maximised window shows no side borders.
  EXPECT_EQ(client.right, GetSystemMetrics(SM_CXSCREEN));

  // The window went from icon straight to maximised. Restoring leads to the normal rectangle from
  // the start and not back to the icon.
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(w));
  RECT back;
  GetWindowRect(w, &back);
  EXPECT_EQ(back.left, normal.left);
  EXPECT_EQ(back.bottom, normal.bottom);

  // A window that refuses to open stays an icon.
  ShowWindow(w, SW_MINIMIZE);
  rec.Clear();
  // Answers FALSE to WM_QUERYOPEN in place of DefWindowProc, and ShowWindow has to ask exactly
  // once before it gives up.
  rec.handler = [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_QUERYOPEN) return false;
    r = FALSE;
    return true;
  };
  ShowWindow(w, SW_RESTORE);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_EQ(rec.Count(WM_QUERYOPEN), 1);
}

// The desktop's minimise and restore act as the window's own: WM_SIZE says iconic, the
// windows it owns hide with it and come back with it. A restore the desktop reports right
// after its minimise, before the program has carried that out, still ends restored.
TEST_F(WindowLifecycleTest, TheDesktopsMinimiseAndRestoreAreTheWindowsOwn) {
  HWND w = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND palette = MakeTop(WS_POPUP | WS_CAPTION | WS_VISIBLE, w, "Palette");
  session.Pump();
  // Reports an event the way the host does, naming the host's id for the window and not its HWND.
  // The window acts on it when the queue is pumped, so two events can wait together.
  auto desktop = [&](platform::host::EventType type) {
    platform::host::Event e;
    e.type = type;
    e.window = session.HostWindowOf(w);
    session.Host().Inject(e);
  };
  rec.Clear();
  desktop(platform::host::EventType::Minimized);
  session.Pump();
  EXPECT_TRUE(IsIconic(w));
  ASSERT_NE(rec.Last(WM_SIZE), nullptr);
  EXPECT_EQ(rec.Last(WM_SIZE)->wParam, SIZEICONIC);
  EXPECT_FALSE(IsWindowVisible(palette)) << "the owned window stayed";

  desktop(platform::host::EventType::Restored);
  session.Pump();
  EXPECT_FALSE(IsIconic(w));
  EXPECT_TRUE(IsWindowVisible(palette)) << "the owned window did not come back";

  // Both read in one go, as a program that waits for messages reads what arrived meanwhile.
  desktop(platform::host::EventType::Minimized);
  desktop(platform::host::EventType::Restored);
  platform::user::PumpHost(0);
  session.Pump();
  EXPECT_FALSE(IsIconic(w)) << "a restore right after a minimise was lost";
  EXPECT_TRUE(IsWindowVisible(palette));

  // The window's own minimise hides the owned window too.
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_FALSE(IsWindowVisible(palette));
  ShowWindow(w, SW_RESTORE);
  EXPECT_TRUE(IsWindowVisible(palette));
}

struct FrameCase {
  DWORD style;
  BOOL menu;
};

TEST_F(WindowLifecycleTest, AdjustWindowRectGivesTheClientSizeAsked) {
  const FrameCase cases[] = {
      {WS_OVERLAPPEDWINDOW, FALSE},
      {WS_OVERLAPPEDWINDOW, TRUE},
      {WS_POPUP | WS_BORDER, FALSE},
      {WS_POPUP | WS_DLGFRAME, FALSE},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE},
      {WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME, TRUE},
  };
  // A round trip: the wanted client size is grown to a window size for the style, and a window
  // made that big must have exactly that client area again.
  for (const FrameCase& c : cases) {
    RECT r{0, 0, 330, 310};
    AdjustWindowRect(&r, c.style, c.menu);
    HMENU menu = 0;
    // The rectangle has room for a menu bar, so the window must really have one. The menu is not
    // destroyed here because DestroyWindow takes a window's menu with it.
    if (c.menu) {
      menu = CreateMenu();
      AppendMenu(menu, MF_STRING, 1, "&File");
    }
    // The frame pushes left and top below 0, so the size is the difference of the edges and not
    // right and bottom alone.
    HWND w = CreateWindow("RecWClass", "t", c.style, 0, 0, r.right - r.left, r.bottom - r.top, 0,
                          menu, 0, nullptr);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 330) << std::hex << c.style;
    EXPECT_EQ(client.bottom, 310) << std::hex << c.style;
    DestroyWindow(w);
  }
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
  EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
}

TEST_F(WindowLifecycleTest, FocusActivationAndDisabledWindows) {
  HWND first = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, "first");
  HWND second = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, "second");
  HWND child =
      CreateWindow("RecWClass", "", WS_CHILD | WS_VISIBLE, 5, 5, 40, 40, first, 1, 0, nullptr);
  session.Pump();
  EXPECT_EQ(GetActiveWindow(), second);
  rec.Clear();
  // SetFocus returns the window that had the focus before. That is `second`, which was shown last
  // and held the focus itself.
  EXPECT_EQ(SetFocus(child), second);
  EXPECT_EQ(GetActiveWindow(), first) << "focusing a child activates its top-level window";
  EXPECT_EQ(GetFocus(), child);
  // Rec.Last does not look at the window and would find the WM_ACTIVATE that `first` gets, so the
  // log is searched for the one sent to `second`.
  const Record* deact = nullptr;
  for (const Record& r : rec.log)
    if (r.hwnd == second && r.message == WM_ACTIVATE) deact = &r;
  ASSERT_NE(deact, nullptr);
  EXPECT_EQ(deact->wParam, WA_INACTIVE);
  const Record* focus = rec.Last(WM_SETFOCUS);
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->hwnd, child);

  rec.Clear();
  // EnableWindow returns whether the window was disabled before the call: FALSE here, and TRUE
  // when it is enabled again below.
  EXPECT_FALSE(EnableWindow(first, FALSE));
  const Record* enable = rec.Last(WM_ENABLE);
  ASSERT_NE(enable, nullptr);
  EXPECT_EQ(enable->wParam, FALSE);
  EXPECT_FALSE(IsWindowEnabled(first));
  // The focus was in the child, which was not disabled itself. Disabling its parent is enough to
  // take it away.
  EXPECT_EQ(GetFocus(), 0) << "a disabled window gives up the focus";
  EXPECT_TRUE(EnableWindow(first, TRUE));
  // Clicks on a disabled window are refused with a beep.
  MoveWindow(second, 320, 200, 300, 200, TRUE);
  EnableWindow(second, FALSE);
  session.Pump();
  // The host counts beeps from its start, so the test compares with the number before the click.
  int beeps = session.Host().Beeps();
  RECT r;
  GetWindowRect(second, &r);
  rec.Clear();
  session.Host().Click(r.left + 50, r.top + 60);
  session.Pump();
  EXPECT_EQ(rec.Count(WM_LBUTTONDOWN), 0);
  EXPECT_EQ(session.Host().Beeps(), beeps + 1);
}

}  // namespace

// A desktop host that notes every raise: on the desktop a raise also asks for activation.
class RaiseNotingHost : public platform::host::HeadlessHost {
 public:
  RaiseNotingHost() : HeadlessHost(TestSession::DefaultScreen()) {}
  void RaiseWindow(platform::host::HostWindowId window) override {
    raised.push_back(window);
    // The base class must still do the raise, since the ZOrder read at the end of the test depends
    // on it.
    HeadlessHost::RaiseWindow(window);
  }
  std::vector<platform::host::HostWindowId> raised;
};

TEST(OwnedPopUpTest, ActivatingTheOwnerAsksTheDesktopForTheOwnerAloneAndItsPopUpsStayAbove) {
  auto owned = std::make_unique<RaiseNotingHost>();
  // Taken before the move, because the session owns the host from then on. The pointer is good for
  // as long as the session lives.
  RaiseNotingHost* desk = owned.get();
  TestSession session(std::move(owned));
  Recorder rec;
  RegisterRecordingClass("PopWClass");
  HWND frame =
      CreateWindow("PopWClass", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 0, nullptr);
  ShowWindow(frame, SW_SHOWNORMAL);
  // Two pop-ups shown the way a program shows its tool palettes, then the frame again.
  HWND tools = CreateWindow("PopWClass", "tools", WS_POPUP | WS_CAPTION, 310, 0, 60, 100, frame, 0,
                            0, nullptr);
  HWND colours = CreateWindow("PopWClass", "colours", WS_POPUP | WS_CAPTION, 0, 210, 200, 50, frame,
                              0, 0, nullptr);
  ShowWindow(tools, SW_SHOW);
  ShowWindow(colours, SW_SHOW);
  // Showing the windows may have raised them, and only the raises that SetActiveWindow causes are
  // of interest.
  desk->raised.clear();
  SetActiveWindow(frame);
  session.Pump();
  EXPECT_EQ(GetActiveWindow(), frame);
  const auto frame_id = session.HostWindowOf(frame);
  ASSERT_FALSE(desk->raised.empty());
  // A raise also asks for activation, so a pop-up raised after the frame would take the activation
  // away from it again.
  EXPECT_EQ(desk->raised.back(), frame_id) << "the last request the desktop sees is the frame's";
  EXPECT_EQ(std::count(desk->raised.begin(), desk->raised.end(), session.HostWindowOf(colours)), 0);
  // The desktop keeps the owned pop-ups above their owner, in their order.
  const std::vector<platform::host::HostWindowId> z = desk->ZOrder();  // bottom first
  // Exactly the frame and its two pop-ups. The frame was raised last and is still at the bottom,
  // and `colours` is above `tools` because it was shown later.
  ASSERT_EQ(z.size(), 3u);
  EXPECT_EQ(z[0], frame_id);
  EXPECT_EQ(z[1], session.HostWindowOf(tools));
  EXPECT_EQ(z[2], session.HostWindowOf(colours));
}
