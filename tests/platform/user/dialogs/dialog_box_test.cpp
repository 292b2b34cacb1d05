// Dialogs from templates: layout in dialog units, the modal loop and its owner, EndDialog,
// WM_INITDIALOG's focus rule, and the dialog keyboard (Tab, arrows in a group, Enter,
// Escape, mnemonics).
#include "tests/platform/user/dialogs/dialog_test_support.h"

namespace dialog_test {
namespace {

// Drives dialogs with simulated keys and clicks and checks focus, button state, recorded commands
// and return values. Templates are registered in resources first; a dialog then opens modelessly
// through Open, or modally through DialogBox, whose loop takes one queued step whenever the host
// is idle. RecordingProc logs WM_COMMAND messages in recorder, and on_command decides whether
// EndDialog follows. Hooks have to be set before opening, because WM_INITDIALOG arrives during
// creation. In a modeless test, input takes effect only once Pump has delivered the queue.
constexpr BYTE kButton = 0x80, kEdit = 0x81, kStatic = 0x82;

// Builds the form that most tests here share. Item order is the tab order, and WS_GROUP on 200 and
// 300 bounds the radio group to 200..203. Controls 202 and 400 are disabled so that keyboard
// movement has something to skip. One test edits items[8], the OK button, by position, so an item
// inserted before it breaks that test.
Template FormTemplate() {
  Template t;
  t.items = {
      {5, 5, 40, 8, 100, WS_VISIBLE | SS_LEFT, kStatic, "&Name:", ""},
      {50, 4, 60, 12, 101, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kEdit, "", ""},
      {5, 20, 60, 12, 200, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, kButton, "One",
       ""},
      {5, 32, 60, 12, 201, WS_VISIBLE | BS_AUTORADIOBUTTON, kButton, "Two", ""},
      {5, 44, 60, 12, 202, WS_VISIBLE | WS_DISABLED | BS_AUTORADIOBUTTON, kButton, "Three", ""},
      {5, 56, 60, 12, 203, WS_VISIBLE | BS_AUTORADIOBUTTON, kButton, "Four", ""},
      {70, 20, 60, 12, 300, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, kButton, "&Check",
       ""},
      {70, 40, 40, 14, 400, WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, kButton, "Off",
       ""},
      {70, 60, 40, 14, IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kButton, "OK", ""},
      {115, 60, 40, 14, IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kButton, "Cancel", ""},
      {5, 80, 40, 8, 900, WS_VISIBLE, 0, "missing", "NoSuchClass"},
      {120, 80, 15, 15, 901, WS_VISIBLE | SS_ICON, kStatic, "NoSuchIcon", ""},
  };
  return t;
}

TEST_F(DialogTest, TemplateIsLaidOutInDialogUnitsOfItsFont) {
  // The base units pack the average character width in the low word and the height in the high
  // word. Four horizontal or eight vertical dialog units make one such character.
  const LONG units = GetDialogBaseUnits();
  const int bx = LOWORD(static_cast<DWORD>(units)), by = HIWORD(static_cast<DWORD>(units));
  ASSERT_GT(bx, 0);
  ASSERT_GT(by, 0);
  Template t = FormTemplate();
  resources.Add("FORM", t);
  // Add has already serialized the template, so setting the font now changes only the second
  // resource.
  t.font = "Helv";
  resources.Add("HELVFORM", t);

  HWND d = Open("FORM");
  ASSERT_TRUE(IsWindow(d));
  RECT client;
  GetClientRect(d, &client);
  // With base units of 8 by 16, for example, the 160 by 100 template gives a client area of 160 *
  // 8 / 4 = 320 by 100 * 16 / 8 = 200 pixels. The size in the template is the client size, without
  // caption and frame.
  EXPECT_EQ(client.right, 160 * bx / 4);
  EXPECT_EQ(client.bottom, 100 * by / 8);
  char caption[32];
  GetWindowText(d, caption, sizeof caption);
  EXPECT_STREQ(caption, "Test");
  // Positions count from the owner's client area.
  RECT frame;
  GetWindowRect(d, &frame);
  POINT origin{0, 0};
  ClientToScreen(owner, &origin);
  EXPECT_EQ(frame.left, origin.x + 10 * bx / 4);
  HWND edit = GetDlgItem(d, 101);
  RECT er;
  GetWindowRect(edit, &er);
  // GetWindowRect answers in screen coordinates, so the corner is converted to the dialog's client
  // area before it is compared with the template position.
  POINT at{er.left, er.top};
  ScreenToClient(d, &at);
  EXPECT_EQ(at.x, 50 * bx / 4);
  EXPECT_EQ(at.y, 4 * by / 8);
  EXPECT_EQ(er.right - er.left, 60 * bx / 4);
  // The control of a class that does not exist is left out; the others are there.
  EXPECT_EQ(GetDlgItem(d, 900), 0);
  EXPECT_NE(GetDlgItem(d, IDCANCEL), 0);
  // An icon control that names no icon stays, without a picture.
  EXPECT_NE(GetDlgItem(d, 901), 0);
  EXPECT_EQ(SendDlgItemMessage(d, 901, STM_GETICON, 0, 0), 0);
  DestroyWindow(d);

  // The 8-point face gives smaller units than the system font.
  HWND h = Open("HELVFORM");
  RECT hc;
  GetClientRect(h, &hc);
  EXPECT_LT(hc.right, client.right);
  EXPECT_LT(hc.bottom, client.bottom);
  DestroyWindow(h);
}

// A dialog that can't be created reports -1 from the modal call, which keeps it apart from an
// EndDialog result of 0, and a null handle from the modeless one. The owner must not stay
// disabled, since no dialog will come to enable it again.
TEST_F(DialogTest, MissingTemplateFailsCleanly) {
  EXPECT_EQ(DialogBox(session.Instance(), "NOSUCH", owner, RecordingProc), -1);
  EXPECT_EQ(CreateDialog(session.Instance(), "NOSUCH", owner, RecordingProc), 0);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, ModalDialogDisablesOwnerUntilEndDialog) {
  resources.Add("FORM", FormTemplate());
  bool owner_enabled_inside = true;
  HWND inside = 0;
  recorder.on_init = [&](HWND d) { inside = d; };
  // DialogBox does not return until the dialog ends, so whatever happens inside it is queued here
  // beforehand. The step runs when the modal loop finds no message, and by then on_init has stored
  // the handle.
  steps.push_back([&] {
    owner_enabled_inside = IsWindowEnabled(owner) != FALSE;
    EXPECT_EQ(GetActiveWindow(), inside);
    Click(GetDlgItem(inside, IDCANCEL));
  });
  const int result = DialogBox(session.Instance(), "FORM", owner, RecordingProc);
  // The click on Cancel reaches the default on_command, which answers true for IDCANCEL, so
  // RecordingProc ends the dialog with that number.
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(owner_enabled_inside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_FALSE(IsWindow(inside));
  EXPECT_EQ(recorder.Count(IDCANCEL, BN_CLICKED), 1);
}

TEST_F(DialogTest, EndDialogDuringInitEndsWithoutLoop) {
  resources.Add("FORM", FormTemplate());
  // No step is queued, so nothing would end a modal loop if one started. The call returns 42 only
  // because the result set during WM_INITDIALOG is noticed before any waiting.
  recorder.on_init = [](HWND d) { EndDialog(d, 42); };
  EXPECT_EQ(DialogBox(session.Instance(), "FORM", owner, RecordingProc), 42);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, NestedMessageBoxDisablesTheDialogAndAnswersByKey) {
  resources.Add("FORM", FormTemplate());
  int answer = 0;
  bool dialog_enabled_in_box = true;
  HWND dialog = 0;
  // MessageBox runs its own loop inside this handler, so the handler returns only after the box is
  // answered. Returning false for 300 keeps the dialog open for the Escape that follows.
  recorder.on_command = [&](HWND d, int id, WORD) {
    if (id == 300) {
      dialog = d;
      answer = MessageBox(d, "Really?", "Question", MB_YESNO | MB_ICONQUESTION);
      return false;
    }
    return id == IDOK || id == IDCANCEL;
  };
  recorder.on_init = [&](HWND d) { dialog = d; };
  // The steps run in three different situations: this one in the dialog's loop, the next in the
  // message box's loop, and the last in the dialog's loop again. The idle handler removes a step
  // before running it, so the nested loop takes the next one and does not repeat this one.
  steps.push_back([&] { Click(GetDlgItem(dialog, 300)); });
  steps.push_back([&] {
    dialog_enabled_in_box = IsWindowEnabled(dialog) != FALSE;
    // The letter alone picks the No button, which gives IDNO.
    Key('N');
  });
  steps.push_back([&] { Key(VK_ESCAPE); });
  EXPECT_EQ(DialogBox(session.Instance(), "FORM", owner, RecordingProc), IDCANCEL);
  EXPECT_EQ(answer, IDNO);
  EXPECT_FALSE(dialog_enabled_in_box);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

// A TRUE answer to WM_INITDIALOG lets the dialog manager set the focus; the label 100 is no tab
// stop, so the edit field 101 gets it. A FALSE answer means the procedure has placed the focus
// itself, and it must stay there.
TEST_F(DialogTest, InitDialogResultDecidesTheFocus) {
  resources.Add("FORM", FormTemplate());
  HWND d = Open("FORM");
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 101));  // TRUE: the first tab stop
  DestroyWindow(d);

  recorder.init_result = FALSE;
  recorder.on_init = [](HWND dialog) { SetFocus(GetDlgItem(dialog, IDCANCEL)); };
  d = Open("FORM");
  EXPECT_EQ(GetFocus(), GetDlgItem(d, IDCANCEL));
  DestroyWindow(d);
}

// The focus is put on 300, not on the first tab stop, so that restoring it can be told from merely
// starting over at 101.
TEST_F(DialogTest, ModelessDialogGetsItsFocusBackWhenActivatedAgain) {
  resources.Add("FORM", FormTemplate());
  HWND d = Open("FORM");
  SetFocus(GetDlgItem(d, 300));
  SetActiveWindow(owner);
  EXPECT_FALSE(IsChild(d, GetFocus()));
  SetActiveWindow(d);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 300));
  DestroyWindow(d);
}

TEST_F(DialogTest, TabVisitsTabStopsInTemplateOrderSkippingDisabled) {
  resources.Add("FORM", FormTemplate());
  HWND d = Open("FORM");
  // Focus starts on 101. Tab passes 201 and 203, which have no WS_TABSTOP, and 400, which is
  // disabled; after IDCANCEL it wraps round to 101.
  const int forward[] = {200, 300, IDOK, IDCANCEL, 101, 200};
  for (int id : forward) {
    Key(VK_TAB);
    Pump(d);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), id);
  }
  ShiftKey(VK_TAB);
  Pump(d);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 101);
  ShiftKey(VK_TAB);
  Pump(d);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDCANCEL);
  // With TRUE as its last argument the search runs backwards: from 300 it passes the radio buttons
  // without a tab stop and arrives at 200.
  EXPECT_EQ(GetNextDlgTabItem(d, GetDlgItem(d, 300), TRUE), GetDlgItem(d, 200));
  DestroyWindow(d);
}

TEST_F(DialogTest, ArrowsMoveWithinTheGroupAndMarkRadioButtons) {
  resources.Add("FORM", FormTemplate());
  HWND d = Open("FORM");
  SetFocus(GetDlgItem(d, 200));
  // Each row continues from the focus the row before it left, so the order of rows matters. From
  // 203 Down wraps to 200, Up wraps back to 203, and Left acts like Up, skipping 202 to reach 201.
  struct Step {
    WORD key;
    int focus;
  } const table[] = {
      {VK_DOWN, 201}, {VK_DOWN, 203},  // 202 is disabled
      {VK_DOWN, 200},                  // wraps within the group
      {VK_UP, 203},   {VK_LEFT, 201},
  };
  for (const Step& s : table) {
    Key(s.key);
    Pump(d);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), s.focus);
    // The mark has to follow the focus: after every key exactly one of the four radio buttons is
    // checked, and it is the focused one.
    for (int id = 200; id <= 203; ++id)
      EXPECT_EQ(IsDlgButtonChecked(d, id), id == s.focus ? 1u : 0u) << "radio " << id;
  }
  DestroyWindow(d);
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscapeCancels) {
  resources.Add("FORM", FormTemplate());
  Template no_default = FormTemplate();
  // Turns OK into a plain button numbered 500, so this template has neither a default button nor a
  // control numbered IDOK.
  no_default.items[8].style = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  no_default.items[8].id = 500;
  resources.Add("NODEF", no_default);

  // Returning false keeps RecordingProc from calling EndDialog, so one dialog can take several
  // commands.
  recorder.on_command = [](HWND, int, WORD) { return false; };
  HWND d = Open("FORM");
  // The low word carries the button's number and the high word the DC_HASDEFID flag; a template
  // without a default button answers plain 0, as checked further down.
  EXPECT_EQ(SendMessage(d, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  Key(VK_RETURN);  // the focus is in the edit field
  Pump(d);
  EXPECT_EQ(recorder.Count(IDOK, BN_CLICKED), 1);
  SetFocus(GetDlgItem(d, IDCANCEL));
  Key(VK_RETURN);  // a focused push button is pressed instead
  Pump(d);
  EXPECT_EQ(recorder.Count(IDCANCEL, BN_CLICKED), 1);
  SetFocus(GetDlgItem(d, 101));
  Key(VK_ESCAPE);
  Pump(d);
  // The count goes on from the press by Return above, so Escape brings it to 2.
  EXPECT_EQ(recorder.Count(IDCANCEL, BN_CLICKED), 2);
  // DM_SETDEFID moves the default.
  SendMessage(d, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(LOWORD(static_cast<DWORD>(SendMessage(d, DM_GETDEFID, 0, 0))), IDCANCEL);
  DestroyWindow(d);

  // Without this the IDOK recorded from the first dialog would still count, and the final check
  // would see 2.
  recorder.commands.clear();
  d = Open("NODEF");
  EXPECT_EQ(SendMessage(d, DM_GETDEFID, 0, 0), 0);
  Key(VK_RETURN);
  Pump(d);
  EXPECT_EQ(recorder.Count(IDOK, BN_CLICKED), 1);  // no default button: IDOK
  DestroyWindow(d);
}

// A control that keeps Return for itself (DLGC_WANTALLKEYS) gets the key and its character;
// the default button, whose number is not IDOK here, stays unpressed. From an edit field the
// same Return presses that default button.
int keeper_returns = 0, keeper_chars = 0;
// A window procedure that asks for all keys and counts what arrives. The WM_CHAR comes from
// TranslateMessage in Pump, which runs only for messages IsDialogMessage has not taken. The
// counters are globals that nothing resets, so the expected values hold for a single run of the
// one test that uses them.
LRESULT KeeperProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  if (message == WM_KEYDOWN && wparam == VK_RETURN) ++keeper_returns;
  if (message == WM_CHAR && wparam == '\r') ++keeper_chars;
  return DefWindowProc(hwnd, message, wparam, lparam);
}

TEST_F(DialogTest, ReturnGoesToAControlThatKeepsItElseToTheDefaultButton) {
  WNDCLASS wc{};
  wc.lpfnWndProc = KeeperProc;
  wc.lpszClassName = "KeepsReturn";
  RegisterClass(&wc);
  Template t;
  t.items = {
      {5, 5, 60, 12, 101, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kEdit, "", ""},
      {5, 20, 60, 12, 102, WS_VISIBLE | WS_TABSTOP, 0, "", "KeepsReturn"},
      {70, 60, 40, 14, 3030, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kButton, "OK", ""},
  };
  resources.Add("KEEPER", t);
  recorder.on_command = [](HWND, int, WORD) { return false; };
  HWND d = Open("KEEPER");
  SetFocus(GetDlgItem(d, 102));
  Key(VK_RETURN);
  Pump(d);
  EXPECT_EQ(keeper_returns, 1);
  EXPECT_EQ(keeper_chars, 1);
  // Both numbers are added up because a Return wrongly treated as a dialog key could arrive either
  // as the default button 3030 or as the fallback IDOK.
  EXPECT_EQ(recorder.Count(3030, BN_CLICKED) + recorder.Count(IDOK, BN_CLICKED), 0);
  SetFocus(GetDlgItem(d, 101));
  Key(VK_RETURN);
  Pump(d);
  EXPECT_EQ(recorder.Count(3030, BN_CLICKED), 1) << "the default button numbered 3030";
  // Still 1 from the first half: this Return did not go to the keeper as well.
  EXPECT_EQ(keeper_returns, 1);
  DestroyWindow(d);
}

TEST_F(DialogTest, FocusedPushButtonWearsTheDefaultFrame) {
  resources.Add("FORM", FormTemplate());
  HWND d = Open("FORM");
  // A push button reports through WM_GETDLGCODE whether it currently has the default style, which
  // makes the frame testable without looking at pixels.
  auto is_default = [&](int id) {
    return (SendDlgItemMessage(d, id, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0;
  };
  EXPECT_TRUE(is_default(IDOK));
  SetFocus(GetDlgItem(d, IDCANCEL));
  EXPECT_TRUE(is_default(IDCANCEL));
  EXPECT_FALSE(is_default(IDOK));
  // The frame has moved to Cancel, but the number the dialog stores as its default is still IDOK.
  // That is what lets the frame return to OK later.
  EXPECT_EQ(LOWORD(static_cast<DWORD>(SendMessage(d, DM_GETDEFID, 0, 0))), IDOK);
  Key(VK_TAB);  // on to the edit field: the dialog's default comes back
  Pump(d);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 101));
  EXPECT_TRUE(is_default(IDOK));
  EXPECT_FALSE(is_default(IDCANCEL));
  DestroyWindow(d);
}

TEST_F(DialogTest, MnemonicsFocusTheControlAfterALabelAndPressButtons) {
  resources.Add("FORM", FormTemplate());
  recorder.on_command = [](HWND, int, WORD) { return false; };
  HWND d = Open("FORM");
  SetFocus(GetDlgItem(d, IDCANCEL));
  // The focus is on a push button, which takes no text, so the letter works as a mnemonic without
  // Alt. A label can't hold the focus, so it goes to the next control.
  Key('N');  // "&Name:" labels the edit field after it
  Pump(d);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 101));
  Type("c");  // typed into the edit field, not taken as a mnemonic
  Pump(d);
  EXPECT_EQ(IsDlgButtonChecked(d, 300), 0u);
  SetFocus(GetDlgItem(d, IDOK));
  // The same letter now toggles the check box because the focus has left the edit field. "Cancel"
  // has no ampersand and does not compete for it.
  Key('C');  // "&Check"
  Pump(d);
  EXPECT_EQ(IsDlgButtonChecked(d, 300), 1u);
  EXPECT_EQ(recorder.Count(300, BN_CLICKED), 1);
  DestroyWindow(d);
}

// Mnemonics beyond ASCII: the character a key types names a control whatever its case, typed
// alone or with Alt.
TEST_F(DialogTest, MnemonicsBeyondAsciiMatchEitherCase) {
  Template t;
  t.items = {
      {5, 5, 40, 8, 100, WS_VISIBLE | SS_LEFT, kStatic, "&\xC9tiquette:", ""},
      {50, 4, 60, 12, 101, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kEdit, "", ""},
      {5, 20, 60, 12, 300, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kButton, "Gr&\xFCn", ""},
      {5, 40, 60, 14, 400, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kButton, "&\xD8ko", ""},
      {70, 60, 40, 14, IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kButton, "Cancel", ""},
  };
  resources.Add("INTL", t);
  recorder.on_command = [](HWND, int, WORD) { return false; };
  // In the code page the two cases of these letters lie 0x20 apart, such as 0xC9 and 0xE9. The
  // rows give either form for the same control.
  struct Case {
    WORD vk;
    BYTE character;
    bool shift, alt;
    int focus;    // the control that has the focus afterwards
    int clicked;  // the button that was pressed, 0 for none
  } const table[] = {
      {0xBF, 0xE9, false, false, 101, 0},  // e-acute: the label hands on to the edit field
      {0xBF, 0xC9, true, false, 101, 0},
      {0xBF, 0xE9, false, true, 101, 0},
      {0xBA, 0xFC, false, false, 300, 300},  // u-umlaut: the check box
      {0xBA, 0xDC, true, false, 300, 300},
      {0xDE, 0xF8, false, false, IDCANCEL, 400},  // o-slash: the push button, focus stays
      {0xDE, 0xD8, true, true, IDCANCEL, 400},
      {0xDE, 0xE4, false, false, IDCANCEL, 0},  // a-umlaut names nothing
  };
  for (const Case& c : table) {
    HWND d = Open("INTL");
    // Starting from Cancel shows both outcomes: a label or check box takes the focus away, while
    // the pressed push button and the unmatched letter leave it here.
    SetFocus(GetDlgItem(d, IDCANCEL));
    recorder.commands.clear();
    if (c.alt) host().KeyDown(VK_MENU);
    if (c.shift) host().KeyDown(VK_SHIFT);
    // The key and its character are sent separately, between the modifier presses and releases, so
    // Shift and Alt are still down when the character comes.
    host().KeyDown(c.vk);
    host().TypeChar(c.character);
    host().KeyUp(c.vk);
    if (c.shift) host().KeyUp(VK_SHIFT);
    if (c.alt) host().KeyUp(VK_MENU);
    Pump(d);
    // Widened to int so that a failure prints the code in hex; a BYTE would print as a character.
    const int ch = c.character;
    EXPECT_EQ(GetFocus(), GetDlgItem(d, c.focus)) << std::hex << ch;
    for (int id : {300, 400})
      EXPECT_EQ(recorder.Count(id, BN_CLICKED), id == c.clicked ? 1 : 0) << std::hex << ch;
    DestroyWindow(d);
  }
}

TEST_F(DialogTest, DialogDestroyedByItsOwnNotificationIsSafe) {
  resources.Add("FORM", FormTemplate());
  recorder.on_command = [](HWND d, int, WORD code) {
    // Restricted to clicks and text changes, so that other notifications leave the dialog alone.
    // The handler then returns false, since true would make RecordingProc call EndDialog on the
    // window just destroyed.
    if (code == BN_CLICKED || code == EN_CHANGE) DestroyWindow(d);
    return false;
  };
  struct Case {
    const char* how;
    std::function<void(HWND)> act;
  } const table[] = {
      {"mouse on a check box", [this](HWND d) { Click(GetDlgItem(d, 300)); }},
      {"Enter", [this](HWND) { Key(VK_RETURN); }},
      {"typing", [this](HWND) { Type("x"); }},
      {"space bar",
       [this](HWND d) {
         SetFocus(GetDlgItem(d, IDCANCEL));
         Key(VK_SPACE);
       }},
  };
  for (const Case& c : table) {
    // Every case destroys its dialog, so each one needs a new one.
    HWND d = Open("FORM");
    ASSERT_TRUE(IsWindow(d));
    c.act(d);
    Pump(d);
    EXPECT_FALSE(IsWindow(d)) << c.how;
    // A button takes the mouse capture while it is pressed; the capture must not outlive the
    // destroyed window.
    EXPECT_EQ(GetCapture(), 0) << c.how;
  }
}

TEST_F(DialogTest, ItemTextAndNumbers) {
  resources.Add("FORM", FormTemplate());
  HWND d = Open("FORM");
  SetDlgItemText(d, 101, "hello world");
  // Room for five characters and the terminator, so "hello world" is cut to "hello" and the length
  // returned is 5.
  char small[6];
  EXPECT_EQ(GetDlgItemText(d, 101, small, sizeof small), 5);
  EXPECT_STREQ(small, "hello");
  // For a control that doesn't exist the buffer is emptied, so the earlier text does not remain in
  // it.
  EXPECT_EQ(GetDlgItemText(d, 999, small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  // Values are 16 bits wide. A signed -5 comes back as 65536 - 5 = 0xFFFB; 70000 exceeds 65535 and
  // 40000 exceeds the signed limit of 32767, so both fail with 0. Surrounding spaces are accepted,
  // trailing letters are not.
  struct Case {
    const char* text;
    BOOL is_signed;
    UINT value;
    BOOL ok;
  } const table[] = {
      {"123", FALSE, 123, TRUE},  {" 42 ", FALSE, 42, TRUE}, {"-5", TRUE, 0xFFFB, TRUE},
      {"-5", FALSE, 0, FALSE},    {"12x", FALSE, 0, FALSE},  {"", FALSE, 0, FALSE},
      {"70000", FALSE, 0, FALSE}, {"40000", TRUE, 0, FALSE}, {"65535", FALSE, 65535, TRUE},
  };
  for (const Case& c : table) {
    SetDlgItemText(d, 101, c.text);
    // Neither TRUE nor FALSE, so a call that fails to set the flag shows up.
    BOOL ok = -1;
    EXPECT_EQ(GetDlgItemInt(d, 101, &ok, c.is_signed), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  SetDlgItemInt(d, 101, static_cast<UINT>(-12), TRUE);
  GetDlgItemText(d, 101, small, sizeof small);
  EXPECT_STREQ(small, "-12");
  EXPECT_EQ(SendDlgItemMessage(d, 999, WM_GETTEXTLENGTH, 0, 0), 0);
  DestroyWindow(d);
}

TEST_F(DialogTest, CloseCommandOfTheSystemMenuIsCancel) {
  Template t = FormTemplate();
  t.style |= WS_SYSMENU;
  resources.Add("FORM", t);
  HWND dialog = 0;
  recorder.on_init = [&](HWND d) { dialog = d; };
  // The command is posted, so the dialog's own loop picks it up. It closes the dialog through
  // IDCANCEL, which the default on_command turns into the result.
  steps.push_back([&] { PostMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); });
  EXPECT_EQ(DialogBox(session.Instance(), "FORM", owner, RecordingProc), IDCANCEL);
}

// A dialog whose procedure erases its own background and handles its own scroll bar, as a
// dialog that draws a strip of pictures does.
struct OwnDrawing {
  int erases = 0;
  std::vector<int> scroll_codes;
};
// The dialog procedure gets no user pointer, so it finds its record here. It dereferences this
// unchecked, so it must be set before the dialog is created and cleared only after it is
// destroyed.
OwnDrawing* own = nullptr;

BOOL OwnDrawingProc(HWND d, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // A standard scroll bar with an empty range is hidden, so the range is set before the test
      // clicks on it.
      SetScrollRange(d, SB_HORZ, 0, 10, FALSE);
      return TRUE;
    case WM_ERASEBKGND: {
      ++own->erases;
      RECT r;
      GetClientRect(d, &r);
      HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(static_cast<HDC>(wparam), &r, b);
      DeleteObject(b);
      // TRUE says the background is done; otherwise the default erase would paint over the red.
      return TRUE;
    }
    case WM_HSCROLL:
      own->scroll_codes.push_back(wparam);
      return TRUE;
    default:
      return FALSE;
  }
}

TEST_F(DialogTest, DialogProcedureMayEraseAndScrollItself) {
  Template t;
  t.style |= WS_HSCROLL;
  t.items = {{5, 5, 40, 14, IDOK, WS_VISIBLE | WS_TABSTOP, kButton, "OK", ""}};
  resources.Add("STRIP", t);
  OwnDrawing seen;
  own = &seen;
  HWND d = CreateDialog(session.Instance(), "STRIP", owner, OwnDrawingProc);
  ASSERT_TRUE(IsWindow(d));
  Pump(d);
  EXPECT_GT(seen.erases, 0);
  // The pixel in the middle of the client area is the procedure's red.
  RECT r;
  GetClientRect(d, &r);
  HDC dc = GetDC(d);
  // Sampled three pixels in from the lower right corner, well away from the OK button at the upper
  // left.
  EXPECT_EQ(GetPixel(dc, r.right - 3, r.bottom - 3), RGB(255, 0, 0));
  ReleaseDC(d, dc);
  // A click on the bar's right arrow reaches the procedure as WM_HSCROLL.
  RECT frame;
  GetWindowRect(d, &frame);
  // Six pixels in from the frame's lower right corner, which is past the border and on the arrow
  // at the end of the bar.
  POINT arrow{frame.right - 6, frame.bottom - 6};
  host().Click(arrow.x, arrow.y);
  Pump(d);
  ASSERT_FALSE(seen.scroll_codes.empty());
  // SB_LINEDOWN has the same value as SB_LINERIGHT. Only the first code is compared, because an
  // end-of-scroll code may follow the click.
  EXPECT_EQ(seen.scroll_codes.front(), SB_LINEDOWN);
  DestroyWindow(d);
  own = nullptr;
}

}  // namespace
}  // namespace dialog_test
