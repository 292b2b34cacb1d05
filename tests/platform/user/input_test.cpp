// Mouse and keyboard input: client and non-client mouse messages with their key flags,
// double clicks, capture and confinement, keys with TranslateMessage, and the key state.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/user/test_session.h"
#include "tests/platform/user/recorder.h"

namespace {
using namespace user_test;
using platform::host::MouseButton;
using platform::user::TestSession;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRecordingClass("PlainWClass");
    RegisterRecordingClass("DblWClass", CS_DBLCLKS);
    plain = CreateWindow("PlainWClass", "plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150,
                         0, 0, 0, nullptr);
    dbl = CreateWindow("DblWClass", "dbl", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 200, 150, 0, 0,
                       0, nullptr);
    session.Pump();
    rec.Clear();
    rec.ignored = {WM_SETCURSOR, WM_NCHITTEST, WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_NCPAINT};
  }
  POINT Screen(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return p;
  }
  std::vector<UINT> MouseMessages(HWND h) {
    std::vector<UINT> out;
    for (UINT m : rec.Messages(h))
      if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
          (m >= WM_NCMOUSEMOVE && m <= WM_NCRBUTTONDBLCLK))
        out.push_back(m);
    return out;
  }
  TestSession session;
  Recorder rec;
  HWND plain = 0, dbl = 0;
};

TEST_F(InputTest, ClicksBecomeClientMessagesWithPointsAndKeyFlags) {
  POINT p = Screen(plain, 30, 40);
  session.Host().MoveMouse(p.x, p.y);
  session.Host().KeyDown(VK_SHIFT);
  session.Host().PressButton(MouseButton::Left);
  session.Host().PressButton(MouseButton::Right);
  session.Host().ReleaseButton(MouseButton::Right);
  session.Host().ReleaseButton(MouseButton::Left);
  session.Pump();
  std::vector<Record> buttons;
  for (const Record& r : rec.log)
    if (r.message >= WM_LBUTTONDOWN && r.message <= WM_RBUTTONUP) buttons.push_back(r);
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(buttons[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(buttons[0].wParam, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(MAKEPOINT(buttons[0].lParam).x, 30);
  EXPECT_EQ(MAKEPOINT(buttons[0].lParam).y, 40);
  EXPECT_EQ(buttons[1].message, WM_RBUTTONDOWN);
  EXPECT_EQ(buttons[1].wParam, MK_LBUTTON | MK_RBUTTON | MK_SHIFT);
  EXPECT_EQ(buttons[3].message, WM_LBUTTONUP);
  EXPECT_EQ(buttons[3].wParam, MK_SHIFT);
}

TEST_F(InputTest, ASeeThroughChildPassesTheMouseToItsParent) {
  HWND label =
      CreateWindow("PlainWClass", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, plain, 5, 0, nullptr);
  rec.handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (h == label && m == WM_NCHITTEST) {
      r = HTTRANSPARENT;
      return true;
    }
    return false;
  };
  POINT p = Screen(plain, 20, 15);
  session.Host().Click(p.x, p.y);
  session.Pump();
  const Record* down = rec.Last(WM_LBUTTONDOWN);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->hwnd, plain);
  EXPECT_EQ(MAKEPOINT(down->lParam).x, 20) << "in the parent's coordinates";
}

TEST_F(InputTest, ASeeThroughChildPassesClicksToTheSiblingBeneathOrTheParent) {
  // In `dbl` (a class with double clicks): a frame over a button in its lower part, and a
  // label over nothing; both are see-through. The button is under the frame in z-order.
  HWND button =
      CreateWindow("PlainWClass", "", WS_CHILD | WS_VISIBLE, 20, 60, 40, 20, dbl, 2, 0, nullptr);
  HWND frame =
      CreateWindow("PlainWClass", "", WS_CHILD | WS_VISIBLE, 10, 10, 150, 100, dbl, 1, 0, nullptr);
  SetWindowPos(frame, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);  // to the top
  HWND label =
      CreateWindow("PlainWClass", "", WS_CHILD | WS_VISIBLE, 170, 10, 25, 20, dbl, 3, 0, nullptr);
  ASSERT_EQ(GetWindow(frame, GW_HWNDNEXT), button) << "the frame is above the button";
  rec.handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if ((h == frame || h == label) && m == WM_NCHITTEST) {
      r = HTTRANSPARENT;
      return true;
    }
    return false;
  };
  struct SeeThroughCase {
    const char* what;
    HWND clicked;
    POINT at;  // in the clicked child's client area
    HWND receiver;
    POINT expect;  // in the receiver's client coordinates
  };
  const SeeThroughCase cases[] = {
      {"frame over the button", frame, {20, 55}, button, {10, 5}},
      {"frame over its parent", frame, {100, 20}, dbl, {110, 30}},
      {"label over its parent", label, {5, 5}, dbl, {175, 15}},
  };
  for (const SeeThroughCase& c : cases) {
    rec.Clear();
    session.Host().AdvanceClock(5000);
    POINT p = Screen(c.clicked, c.at.x, c.at.y);
    session.Host().Click(p.x, p.y);
    session.Host().AdvanceClock(100);
    session.Host().Click(p.x, p.y);
    session.Pump();
    EXPECT_EQ(rec.Count(WM_LBUTTONDOWN, c.clicked), 0) << c.what;
    const Record* down = rec.Last(WM_LBUTTONDOWN);
    ASSERT_NE(down, nullptr) << c.what;
    EXPECT_EQ(down->hwnd, c.receiver) << c.what;
    EXPECT_EQ(MAKEPOINT(down->lParam).x, c.expect.x) << c.what;
    EXPECT_EQ(MAKEPOINT(down->lParam).y, c.expect.y) << c.what;
    // The parent's class asks for double clicks; the plain button's does not.
    EXPECT_EQ(rec.Count(WM_LBUTTONDBLCLK, dbl), c.receiver == dbl ? 1 : 0) << c.what;
  }
}

struct DoubleCase {
  const char* what;
  bool use_dbl_class;
  std::uint32_t gap_ms;
  int dx;
  bool expect_double;
};

// While a dialog keeps its owner disabled, a click on the owner or the desktop's focus given
// to it brings the dialog to the front, active; without such a dialog nothing is activated.
TEST_F(InputTest, AWindowDisabledByItsDialogHandsClicksAndTheFocusToTheDialog) {
  HWND dialog = CreateWindow("PlainWClass", "dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 200,
                             120, 80, plain, 0, 0, nullptr);
  ASSERT_NE(dialog, 0);
  EnableWindow(plain, FALSE);
  struct Case {
    const char* what;
    bool click;
  };
  for (Case c : {Case{"click", true}, Case{"focus", false}}) {
    SCOPED_TRACE(c.what);
    SetActiveWindow(dbl);
    session.Pump();
    ASSERT_EQ(GetActiveWindow(), dbl);
    const int beeps = session.Host().Beeps();
    if (c.click) {
      const POINT p = Screen(plain, 30, 40);
      session.Host().Click(p.x, p.y);
    } else {
      platform::host::Event e;
      e.type = platform::host::EventType::FocusIn;
      e.window = session.HostWindowOf(plain);
      session.Host().Inject(e);
    }
    session.Pump();
    EXPECT_EQ(GetActiveWindow(), dialog);
    EXPECT_EQ(session.Host().Beeps(), beeps + (c.click ? 1 : 0));
    const std::vector<UINT> got = rec.Messages(plain);
    EXPECT_EQ(std::count(got.begin(), got.end(), WM_LBUTTONDOWN), 0)
        << "the disabled window had the click";
  }
  // A disabled window that owns no enabled one activates nothing.
  DestroyWindow(dialog);
  SetActiveWindow(dbl);
  session.Pump();
  const POINT p = Screen(plain, 30, 40);
  session.Host().Click(p.x, p.y);
  session.Pump();
  EXPECT_EQ(GetActiveWindow(), dbl);
  EnableWindow(plain, TRUE);
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyleTheTimeAndTheDistance) {
  const DoubleCase cases[] = {
      {"quick and close", true, 200, 1, true},
      {"class without CS_DBLCLKS", false, 200, 0, false},
      {"too slow", true, 600, 0, false},
      {"too far", true, 100, 10, false},
  };
  for (const DoubleCase& c : cases) {
    rec.Clear();
    HWND h = c.use_dbl_class ? dbl : plain;
    session.Host().AdvanceClock(5000);  // forget earlier clicks
    POINT p = Screen(h, 50, 50);
    session.Host().Click(p.x, p.y);
    session.Pump();
    session.Host().AdvanceClock(c.gap_ms);
    session.Host().Click(p.x + c.dx, p.y);
    session.Pump();
    EXPECT_EQ(rec.Count(WM_LBUTTONDBLCLK), c.expect_double ? 1 : 0) << c.what;
    EXPECT_EQ(rec.Count(WM_LBUTTONDOWN), c.expect_double ? 1 : 2) << c.what;
  }
}

TEST_F(InputTest, PostedMessagesComeBeforeInputThatIsAlreadyWaiting) {
  POINT p = Screen(plain, 30, 40);
  session.Host().Click(p.x, p.y);
  MSG m;
  // A filtered look takes the click from the host into the queue and leaves it there.
  EXPECT_FALSE(PeekMessage(&m, 0, WM_USER, WM_USER, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessage(&m, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE));
  ASSERT_TRUE(PostMessage(plain, WM_USER, 7, 0));
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(m.wParam, 7u);
  std::vector<UINT> rest;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) rest.push_back(m.message);
  EXPECT_NE(std::find(rest.begin(), rest.end(), static_cast<UINT>(WM_LBUTTONDOWN)), rest.end());
}

TEST_F(InputTest, CaptureSendsEverythingToTheCapturingWindowInItsCoordinates) {
  rec.handler = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_LBUTTONDOWN) SetCapture(h);
    if (m == WM_LBUTTONUP) ReleaseCapture();
    return false;
  };
  POINT p = Screen(plain, 10, 10);
  session.Host().MoveMouse(p.x, p.y);
  session.Host().PressButton(MouseButton::Left);
  session.Pump();
  EXPECT_EQ(GetCapture(), plain);
  POINT far = Screen(dbl, 20, 20);  // over the other window
  session.Host().MoveMouse(far.x, far.y);
  session.Host().ReleaseButton(MouseButton::Left);
  session.Pump();
  EXPECT_EQ(MouseMessages(dbl).size(), 0u);
  const Record* up = rec.Last(WM_LBUTTONUP);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->hwnd, plain);
  POINT origin = Screen(plain, 0, 0);
  EXPECT_EQ(MAKEPOINT(up->lParam).x, far.x - origin.x);
  EXPECT_EQ(GetCapture(), 0);
  rec.Clear();
  session.Host().MoveMouse(far.x, far.y + 1);
  session.Pump();
  EXPECT_EQ(MouseMessages(dbl), (std::vector<UINT>{WM_MOUSEMOVE}));
}

TEST_F(InputTest, ClipCursorConfinesThePointer) {
  RECT area{10, 10, 50, 50};
  ClipCursor(&area);
  session.Host().MoveMouse(400, 300);
  session.Pump();
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 49);
  EXPECT_EQ(p.y, 49);
  SetCursorPos(0, 0);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 10);
  ClipCursor(nullptr);
  SetCursorPos(300, 200);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 300);
}

TEST_F(InputTest, KeysGoToTheFocusAndTranslateToCharacters) {
  SetFocus(dbl);
  rec.Clear();
  session.Host().KeyDown(VK_SHIFT);
  session.Host().Key('A');
  session.Host().KeyUp(VK_SHIFT);
  session.Host().Key('B');
  session.Host().KeyDown('C');
  session.Host().KeyDown('C', true);  // held: the second is a repeat
  session.Pump();
  std::string typed;
  for (const Record& r : rec.log)
    if (r.message == WM_CHAR && r.hwnd == dbl) typed += static_cast<char>(r.wParam);
  EXPECT_EQ(typed, "Abcc");
  const Record* down = nullptr;
  for (const Record& r : rec.log)
    if (r.message == WM_KEYDOWN && r.wParam == 'C') down = &r;
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(LOWORD(static_cast<DWORD>(down->lParam)), 1) << "repeat count";
  EXPECT_NE(static_cast<DWORD>(down->lParam) & (1u << 30), 0u) << "was down before";
  EXPECT_LT(GetKeyState('C'), 0);
  EXPECT_GE(GetKeyState('B'), 0);
  const Record* up = rec.Last(WM_KEYUP);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(static_cast<DWORD>(up->lParam) >> 30, 3u);
}

// A desktop host sends the character its keyboard layout makes right after the key press:
// that character, and only it, becomes the press's WM_CHAR.
TEST_F(InputTest, TheHostsCharacterForAKeyPressIsTheOneTranslated) {
  SetFocus(plain);
  rec.Clear();
  session.Host().KeyDown(0xDE);  // the key right of L, which this layout makes an a-umlaut
  session.Host().TypeChar(0xE4);
  session.Host().KeyUp(0xDE);
  session.Host().TypeChar('!');  // text with no key of its own
  session.Pump();
  std::vector<WPARAM> chars;
  for (const Record& r : rec.log)
    if (r.message == WM_CHAR) chars.push_back(r.wParam);
  EXPECT_EQ(chars, (std::vector<WPARAM>{0xE4, '!'}));
}

// Typing tools press Shift right before the key: the press and its character come behind
// another press, and still make one character, not the host's and a second of its own.
TEST_F(InputTest, APressBehindAModifiersPressKeepsItsOneCharacter) {
  SetFocus(plain);
  rec.Clear();
  session.Host().KeyDown(VK_SHIFT);
  session.Host().KeyDown(0xBA);  // the semicolon key, shifted
  session.Host().TypeChar(':');
  session.Host().KeyUp(0xBA);
  session.Host().KeyDown('S');
  session.Host().TypeChar('S');
  session.Host().KeyUp('S');
  session.Host().KeyUp(VK_SHIFT);
  session.Pump();
  std::vector<WPARAM> chars;
  for (const Record& r : rec.log)
    if (r.message == WM_CHAR) chars.push_back(r.wParam);
  EXPECT_EQ(chars, (std::vector<WPARAM>{':', 'S'}));
}

TEST_F(InputTest, AltMakesSystemKeysAndCharacters) {
  SetFocus(plain);
  rec.Clear();
  session.Host().KeyDown(VK_MENU);
  session.Host().Key('X');
  session.Host().KeyUp(VK_MENU);
  session.Pump();
  EXPECT_EQ(rec.Count(WM_KEYDOWN), 0);
  EXPECT_GE(rec.Count(WM_SYSKEYDOWN), 2);
  const Record* sc = rec.Last(WM_SYSCHAR);
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->wParam, 'x');
  EXPECT_NE(static_cast<DWORD>(sc->lParam) & (1u << 29), 0u) << "the Alt context bit";
}

}  // namespace
