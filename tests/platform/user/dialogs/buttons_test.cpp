// Buttons and statics driven by the mouse and the keyboard: what each kind does with its
// mark, what it tells its dialog, and how a press that leaves the button is taken back; a
// static's new text shows over its parent's pending paint.
#include "tests/platform/user/dialogs/dialog_test_support.h"

namespace dialog_test {
namespace {

constexpr BYTE kButton = 0x80, kStatic = 0x82;

Template ButtonsTemplate() {
  Template t;
  t.items = {
      {5, 5, 60, 12, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kButton, "Auto", ""},
      {5, 20, 60, 12, 11, WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, kButton, "Manual", ""},
      {5, 35, 60, 12, 12, WS_VISIBLE | WS_TABSTOP | BS_AUTO3STATE, kButton, "Three", ""},
      {70, 5, 60, 12, 20, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, kButton, "A",
       ""},
      {70, 20, 60, 12, 21, WS_VISIBLE | BS_AUTORADIOBUTTON, kButton, "B", ""},
      {70, 35, 60, 12, 22, WS_VISIBLE | WS_GROUP | BS_RADIOBUTTON, kButton, "C", ""},
      {70, 50, 60, 12, 23, WS_VISIBLE | BS_RADIOBUTTON, kButton, "D", ""},
      {5, 60, 40, 14, 30, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, kButton, "Push", ""},
      {5, 80, 50, 10, 40, WS_VISIBLE | SS_BLACKFRAME, kStatic, "", ""},
  };
  return t;
}

class ButtonTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    recorder.on_command = [](HWND, int, WORD) { return false; };
    resources.Add("BUTTONS", ButtonsTemplate());
    d = Open("BUTTONS");
    ASSERT_TRUE(IsWindow(d));
  }
  void ClickItem(int id) {
    host().AdvanceClock(1000);  // far apart: no double click
    Click(GetDlgItem(d, id));
    Pump(d);
  }
  HWND d = 0;
};

TEST_F(ButtonTest, ClicksChangeMarksByKind) {
  struct Case {
    int id;
    int clicks;
    UINT mark;
  } const table[] = {
      {10, 1, 1}, {10, 2, 0},              // automatic check box toggles
      {11, 1, 0},                          // a plain check box leaves the mark to the program
      {12, 1, 1}, {12, 2, 2}, {12, 3, 0},  // three states in turn
  };
  for (const Case& c : table) {
    CheckDlgButton(d, c.id, 0);
    recorder.commands.clear();
    for (int i = 0; i < c.clicks; ++i) ClickItem(c.id);
    EXPECT_EQ(IsDlgButtonChecked(d, c.id), c.mark) << "button " << c.id << " x" << c.clicks;
    ASSERT_EQ(recorder.Count(c.id, BN_CLICKED), c.clicks);
    EXPECT_EQ(recorder.commands.back().from, GetDlgItem(d, c.id));
  }
}

TEST_F(ButtonTest, AutomaticRadioButtonsClearTheirGroupOnly) {
  CheckRadioButton(d, 22, 23, 23);
  ClickItem(20);
  ClickItem(21);
  EXPECT_EQ(IsDlgButtonChecked(d, 20), 0u);
  EXPECT_EQ(IsDlgButtonChecked(d, 21), 1u);
  EXPECT_EQ(IsDlgButtonChecked(d, 23), 1u);  // another group
  ClickItem(22);                             // not automatic: nothing changes by itself
  EXPECT_EQ(IsDlgButtonChecked(d, 22), 0u);
  EXPECT_EQ(recorder.Count(22, BN_CLICKED), 1);
  CheckRadioButton(d, 22, 23, 22);
  EXPECT_EQ(IsDlgButtonChecked(d, 22), 1u);
  EXPECT_EQ(IsDlgButtonChecked(d, 23), 0u);
}

TEST_F(ButtonTest, PressReleasedOutsideIsTakenBack) {
  HWND push = GetDlgItem(d, 30);
  POINT in = Centre(push);
  RECT r;
  GetWindowRect(push, &r);
  host().MoveMouse(in.x, in.y);
  host().PressButton(platform::host::MouseButton::Left);
  Pump(d);
  EXPECT_TRUE(SendMessage(push, BM_GETSTATE, 0, 0) & 4);  // shown pressed
  host().MoveMouse(r.right + 20, r.bottom + 20);
  host().ReleaseButton(platform::host::MouseButton::Left);
  Pump(d);
  EXPECT_FALSE(SendMessage(push, BM_GETSTATE, 0, 0) & 4);
  EXPECT_EQ(recorder.Count(30, BN_CLICKED), 0);
  ClickItem(30);
  EXPECT_EQ(recorder.Count(30, BN_CLICKED), 1);
}

TEST_F(ButtonTest, SpaceBarPressesTheFocusedButton) {
  SetFocus(GetDlgItem(d, 10));
  Key(VK_SPACE);
  Pump(d);
  EXPECT_EQ(IsDlgButtonChecked(d, 10), 1u);
  SetFocus(GetDlgItem(d, 30));
  Key(VK_SPACE);
  Pump(d);
  EXPECT_EQ(recorder.Count(30, BN_CLICKED), 1);
}

TEST_F(ButtonTest, DisabledButtonIgnoresTheMouse) {
  EnableWindow(GetDlgItem(d, 10), FALSE);
  ClickItem(10);
  EXPECT_EQ(IsDlgButtonChecked(d, 10), 0u);
  EXPECT_EQ(recorder.Count(10, BN_CLICKED), 0);
}

// A click on a static frame reaches the dialog underneath, double clicks included.
int dialog_presses = 0, dialog_double_clicks = 0;
POINT dialog_press_at{};
BOOL CountingProc(HWND, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_LBUTTONDOWN) {
    ++dialog_presses;
    dialog_press_at = MAKEPOINT(lparam);
  }
  if (message == WM_LBUTTONDBLCLK) ++dialog_double_clicks;
  return message == WM_INITDIALOG;
}

TEST_F(ButtonTest, StaticsPassTheMouseToTheDialog) {
  dialog_presses = dialog_double_clicks = 0;
  HWND d2 = CreateDialog(session.Instance(), "BUTTONS", owner, CountingProc);
  Pump(d2);
  HWND frame = GetDlgItem(d2, 40);
  Click(frame);
  Click(frame);
  Pump(d2);
  EXPECT_EQ(dialog_presses, 1);
  EXPECT_EQ(dialog_double_clicks, 1);
  // The point arrives in the dialog's client coordinates.
  POINT expected = Centre(frame);
  ScreenToClient(d2, &expected);
  EXPECT_EQ(dialog_press_at.x, expected.x);
  EXPECT_EQ(dialog_press_at.y, expected.y);
  DestroyWindow(d2);
}

TEST_F(ButtonTest, StaticIconTakesAnIconByMessage) {
  HWND s = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, 200, 5, 40, 40, d, 77,
                        session.Instance(), nullptr);
  ASSERT_TRUE(s);  // the class name is matched without regard to case
  HICON icon = LoadIcon(0, IDI_HAND);
  EXPECT_EQ(SendMessage(s, STM_SETICON, icon, 0), 0);
  EXPECT_EQ(SendMessage(s, STM_GETICON, 0, 0), icon);
  Pump(d);
  // The stop sign is red in its middle.
  HDC dc = GetDC(s);
  EXPECT_EQ(GetPixel(dc, 16, 8) & 0xFF, 0xFFu);
  ReleaseDC(s, dc);
}

// A static given new text paints at once; when its parent still has a paint pending over it,
// the parent's background must not cover the new text afterwards.
TEST_F(DialogTest, StaticGivenTextWhileItsParentWaitsToPaintShowsTheText) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = COLOR_ACTIVECAPTION + 1;  // unlike anything a static draws
  wc.lpszClassName = "StaticTestParent";
  RegisterClass(&wc);
  HWND parent = CreateWindow("StaticTestParent", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                             240, 120, 0, 0, session.Instance(), nullptr);
  HWND label = CreateWindow("STATIC", "Old", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 150, 20,
                            parent, 78, session.Instance(), nullptr);
  ASSERT_TRUE(label);
  Pump(0);
  InvalidateRect(parent, nullptr, TRUE);
  SetWindowText(label, "Changed text");
  Pump(0);
  const COLORREF parent_colour = GetSysColor(COLOR_ACTIVECAPTION);
  int text = 0, covered = 0;
  HDC dc = GetDC(label);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 150; ++x) {
      const COLORREF p = GetPixel(dc, x, y);
      if (p == RGB(0, 0, 0)) ++text;
      if (p == parent_colour) ++covered;
    }
  }
  ReleaseDC(label, dc);
  EXPECT_GT(text, 0) << "the label's text does not show";
  EXPECT_EQ(covered, 0) << "the parent's background covers the label";
}

// A program that keeps a control's handle and calls the control's procedure for it after the
// window is gone must leave nothing behind: once the handle table runs out of fresh handles
// the next window gets that very handle, and it starts with the system font and no icon.
TEST_F(DialogTest, ControlProcedureKeepsNothingForAWindowThatIsGone) {
  WNDCLASS cls{};
  ASSERT_TRUE(GetClassInfo(0, "Static", &cls));
  const HFONT fixed = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
  const HFONT system = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  const HICON icon = LoadIcon(0, IDI_HAND);
  ASSERT_NE(fixed, system);
  ASSERT_TRUE(icon);

  // Fill the table, then free one handle: the next two windows both get it.
  std::vector<HBRUSH> filler;
  while (HBRUSH b = CreateSolidBrush(RGB(1, 2, 3))) filler.push_back(b);
  ASSERT_FALSE(filler.empty());
  DeleteObject(filler.back());
  filler.pop_back();
  auto make_static = [&] {
    return CreateWindow("Static", "", WS_CHILD | SS_LEFT, 0, 0, 40, 12, owner, 5,
                        session.Instance(), nullptr);
  };
  const HWND gone = make_static();
  ASSERT_TRUE(gone);
  DestroyWindow(gone);
  ASSERT_FALSE(IsWindow(gone));

  EXPECT_EQ(CallWindowProc(cls.lpfnWndProc, gone, WM_SETFONT, fixed, FALSE), 0);
  EXPECT_EQ(CallWindowProc(cls.lpfnWndProc, gone, STM_SETICON, icon, 0), 0);

  const HWND next = make_static();
  ASSERT_EQ(next, gone) << "the freed handle is the only one left";
  EXPECT_EQ(static_cast<HFONT>(SendMessage(next, WM_GETFONT, 0, 0)), system);
  EXPECT_EQ(static_cast<HICON>(SendMessage(next, STM_GETICON, 0, 0)), 0);

  DestroyWindow(next);
  for (HBRUSH b : filler) DeleteObject(b);
}

// A dialog procedure may colour its controls through WM_CTLCOLOR.
HBRUSH yellow = 0;
BOOL ColouringProc(HWND, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_CTLCOLOR && HIWORD(static_cast<DWORD>(lparam)) == CTLCOLOR_BTN)
    return static_cast<BOOL>(yellow);
  return message == WM_INITDIALOG;
}

TEST_F(ButtonTest, DialogProcedureColoursItsControls) {
  yellow = CreateSolidBrush(RGB(255, 255, 0));
  HWND d2 = CreateDialog(session.Instance(), "BUTTONS", owner, ColouringProc);
  Pump(d2);
  // A check box's background (right of its text) is the dialog's yellow; the frame static,
  // which asks for CTLCOLOR_STATIC, keeps the window colour inside.
  HWND check = GetDlgItem(d2, 10);
  RECT r;
  GetClientRect(check, &r);
  HDC dc = GetDC(check);
  EXPECT_EQ(GetPixel(dc, r.right - 2, 1), RGB(255, 255, 0));
  ReleaseDC(check, dc);
  HWND frame = GetDlgItem(d2, 40);
  GetClientRect(frame, &r);
  dc = GetDC(frame);
  EXPECT_EQ(GetPixel(dc, r.right / 2, r.bottom / 2), RGB(255, 255, 255));
  ReleaseDC(frame, dc);
  DestroyWindow(d2);
  DeleteObject(yellow);
}

// The scroll bar control tells its parent what was pressed, with itself in the high word.
struct ScrollSeen {
  UINT message = 0;
  WPARAM code = 0xFFFF;
  HWND from = 0;
} scroll_seen;
BOOL ScrollProc(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
  if ((message == WM_HSCROLL || message == WM_VSCROLL) && scroll_seen.code == 0xFFFF) {
    scroll_seen = ScrollSeen{message, wparam, HIWORD(static_cast<DWORD>(lparam))};
  }
  return message == WM_INITDIALOG;
}

TEST_F(DialogTest, ScrollBarControlReportsToItsParent) {
  Template t;
  t.items = {{5, 5, 100, 10, 50, WS_VISIBLE | SBS_HORZ, 0x84, "", ""},
             {120, 5, 10, 60, 51, WS_VISIBLE | SBS_VERT, 0x84, "", ""}};
  resources.Add("BARS", t);
  HWND d = CreateDialog(session.Instance(), "BARS", owner, ScrollProc);
  Pump(d);
  struct Case {
    int id;
    bool near_end;  // the arrow at the right or bottom
    UINT message;
    WPARAM code;
  } const table[] = {{50, true, WM_HSCROLL, SB_LINEDOWN},
                     {50, false, WM_HSCROLL, SB_LINEUP},
                     {51, true, WM_VSCROLL, SB_LINEDOWN}};
  for (const Case& c : table) {
    scroll_seen = ScrollSeen{};
    HWND bar = GetDlgItem(d, c.id);
    RECT r;
    GetClientRect(bar, &r);
    host().AdvanceClock(1000);
    if (c.message == WM_HSCROLL)
      ClickAt(bar, c.near_end ? r.right - 2 : 2, r.bottom / 2);
    else
      ClickAt(bar, r.right / 2, c.near_end ? r.bottom - 2 : 2);
    Pump(d);
    EXPECT_EQ(scroll_seen.message, c.message) << c.id;
    EXPECT_EQ(scroll_seen.code, c.code) << c.id;
    EXPECT_EQ(scroll_seen.from, bar);
  }
  DestroyWindow(d);
}

}  // namespace
}  // namespace dialog_test
