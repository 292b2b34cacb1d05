// Message boxes answered by keyboard and mouse: the button sets, the default button, Escape
// only where there is a Cancel button, mnemonic letters, the default caption, the owner kept
// out of the way, and text broken into lines.
#include "tests/platform/user/dialogs/dialog_test_support.h"

namespace dialog_test {
namespace {

HWND FindBox() {
  for (HWND h = GetTopWindow(0); h; h = GetWindow(h, GW_HWNDNEXT)) {
    char cls[16];
    GetClassName(h, cls, sizeof cls);
    if (lstrcmpi(cls, "Dialog") == 0 && IsWindowVisible(h)) return h;
  }
  return 0;
}

TEST_F(DialogTest, MessageBoxAnswersByKeyboard) {
  struct Case {
    UINT type;
    std::vector<WORD> keys;
    int result;
  } const table[] = {
      {MB_OK, {VK_RETURN}, IDOK},
      {MB_OK, {VK_ESCAPE, VK_RETURN}, IDOK},  // no Cancel button: Escape does nothing
      {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDCANCEL},
      {MB_YESNO, {'Y'}, IDYES},
      {MB_YESNO, {'N'}, IDNO},
      {MB_YESNO, {VK_ESCAPE, VK_RETURN}, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {VK_RETURN}, IDCANCEL},
      {MB_YESNOCANCEL, {VK_TAB, VK_RETURN}, IDNO},
      {MB_RETRYCANCEL | MB_ICONEXCLAMATION, {'R'}, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_ICONHAND, {'A'}, IDABORT},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {VK_RETURN}, IDIGNORE},
  };
  for (const Case& c : table) {
    for (WORD k : c.keys) steps.push_back([this, k] { Key(k); });
    EXPECT_EQ(MessageBox(owner, "Text", "Caption", c.type), c.result) << "type " << c.type;
    steps.clear();
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
}

TEST_F(DialogTest, MessageBoxAnswersByMouse) {
  steps.push_back([this] {
    HWND box = FindBox();
    ASSERT_TRUE(box);
    Click(GetDlgItem(box, IDNO));
  });
  EXPECT_EQ(MessageBox(owner, "Save changes?", "Editor", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
}

TEST_F(DialogTest, MessageBoxDuringADragTakesTheMouse) {
  // A drag under way in a child of the owner (disabling the owner leaves that capture).
  HWND canvas = CreateWindow("DialogTestOwner", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, owner,
                             5, session.Instance(), nullptr);
  SetCapture(canvas);
  steps.push_back([this] { Click(GetDlgItem(FindBox(), IDOK)); });
  EXPECT_EQ(MessageBox(owner, "Cannot draw here", "Editor", MB_OKCANCEL | MB_ICONHAND), IDOK);
  EXPECT_EQ(GetCapture(), 0);
}

TEST_F(DialogTest, MessageBoxKeepsItsOwnerOrTheWholeProgramOutOfTheWay) {
  HWND other = CreateWindow("DialogTestOwner", "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                            200, 100, 0, 0, session.Instance(), nullptr);
  SetActiveWindow(owner);
  struct Case {
    HWND owner;
    UINT type;
    bool owner_disabled, other_disabled;
  } const table[] = {
      {owner, MB_OK, true, false},
      {owner, MB_OK | MB_TASKMODAL, true, true},
      {0, MB_OK, true, true},  // owned by nobody: every window waits
  };
  for (const Case& c : table) {
    bool owner_enabled = true, other_enabled = true;
    std::string caption;
    steps.push_back([&] {
      owner_enabled = IsWindowEnabled(owner) != FALSE;
      other_enabled = IsWindowEnabled(other) != FALSE;
      char text[32] = "";
      GetWindowText(FindBox(), text, sizeof text);
      caption = text;
      Key(VK_RETURN);
    });
    EXPECT_EQ(MessageBox(c.owner, "Careful", nullptr, c.type), IDOK);
    EXPECT_EQ(owner_enabled, !c.owner_disabled);
    EXPECT_EQ(other_enabled, !c.other_disabled);
    EXPECT_EQ(caption, "Error");  // the default caption
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(IsWindowEnabled(other));
    EXPECT_EQ(GetActiveWindow(), owner);  // the activation comes back
  }
}

TEST_F(DialogTest, MessageBoxBreaksTextIntoLines) {
  struct Case {
    const char* text;
    int lines;
  } const table[] = {
      {"One line", 1},
      {"First\r\nSecond", 2},
      {"The specified path is invalid. \r\nPlease check your command line,\reither the file does "
       "not exist\ror it is not in that directory.",
       4},
  };
  int single_height = 0;
  for (const Case& c : table) {
    int text_height = 0;
    steps.push_back([&] {
      HWND box = FindBox();
      RECT r;
      GetWindowRect(GetDlgItem(box, 0xFFFF), &r);
      text_height = r.bottom - r.top;
      Key(VK_RETURN);
    });
    MessageBox(owner, c.text, "Lines", MB_OK | MB_ICONEXCLAMATION);
    if (c.lines == 1) single_height = text_height;
    EXPECT_EQ(text_height, single_height * c.lines) << c.text;
  }
  // A paragraph wider than the box is wrapped to more lines than it has breaks.
  std::string wide;
  for (int i = 0; i < 60; ++i) wide += "word ";
  int wide_height = 0;
  steps.push_back([&] {
    RECT r;
    GetWindowRect(GetDlgItem(FindBox(), 0xFFFF), &r);
    wide_height = r.bottom - r.top;
    Key(VK_RETURN);
  });
  MessageBox(owner, wide.c_str(), "Wide", MB_OK);
  EXPECT_GT(wide_height, single_height);
}

}  // namespace
}  // namespace dialog_test
