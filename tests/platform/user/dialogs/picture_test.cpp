// A dialog with every control, and a message box over it, in the platform's look: a few
// pixels that make the look are checked, and the pictures are saved for a person to see
// (in the test temporary folder, or DIALOG_PICTURES when it is set).
#include <cstdlib>

#include "tests/platform/user/dialogs/dialog_test_support.h"

namespace dialog_test {
namespace {

// A dialog template can name a predefined control class by a single byte instead of a string;
// these are the bytes for the six built-in classes.
constexpr BYTE kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kScrollBar = 0x84,
               kComboBox = 0x85;

// An unset variable and one set to an empty string both fall back to the test temporary folder.
std::string PicturePath(const char* name) {
  const char* dir = std::getenv("DIALOG_PICTURES");
  // The temporary that TempDir() returns lives until the end of this full expression, so its
  // characters are copied into the string before they go away.
  return std::string(dir && *dir ? dir : ::testing::TempDir().c_str()) + "/" + name;
}

Template Everything() {
  Template t;
  t.caption = "Every Control";
  t.style |= WS_SYSMENU;
  t.cx = 230;
  t.cy = 150;
  t.font = "Helv";
  // Each row starts with x, y, width and height in dialog units, then id, style, class and text.
  // WS_GROUP on 105 opens the radio group and on 107 ends it, so only 105 and 106 switch each
  // other off. The test below reaches the controls by these ids.
  t.items = {
      {5, 6, 40, 8, 100, WS_VISIBLE | SS_LEFT, kStatic, "File &Name:", ""},
      {48, 4, 80, 12, 101, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kEdit, "*.ICO",
       ""},
      {5, 22, 60, 8, 102, WS_VISIBLE | SS_LEFT, kStatic, "&Directories:", ""},
      {5, 32, 60, 52, 103, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_SORT | LBS_NOTIFY,
       kListBox, "", ""},
      {70, 22, 75, 62, 104, WS_VISIBLE | BS_GROUPBOX, kButton, "Format", ""},
      {76, 34, 60, 12, 105, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, kButton,
       "&4 bpp", ""},
      {76, 47, 60, 12, 106, WS_VISIBLE | BS_AUTORADIOBUTTON, kButton, "&8 bpp", ""},
      {76, 62, 60, 12, 107, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, kButton,
       "&Compress", ""},
      {150, 22, 75, 50, 108, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | WS_VSCROLL, kComboBox, "",
       ""},
      {150, 40, 70, 8, 109, WS_VISIBLE | SS_CENTER, kStatic, "Centred", ""},
      {150, 50, 70, 8, 110, WS_VISIBLE | SS_RIGHT, kStatic, "Right", ""},
      {150, 62, 30, 20, 111, WS_VISIBLE | SS_BLACKFRAME, kStatic, "", ""},
      {185, 62, 15, 20, 112, WS_VISIBLE | SS_BLACKRECT, kStatic, "", ""},
      {205, 62, 15, 20, 113, WS_VISIBLE | SS_GRAYRECT, kStatic, "", ""},
      {5, 92, 140, 9, 114, WS_VISIBLE | SBS_HORZ, kScrollBar, "", ""},
      {5, 108, 140, 8, 115, WS_VISIBLE | SS_LEFT, kStatic, "C:\\ICONS", ""},
      {160, 90, 50, 14, IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kButton, "&OK", ""},
      {160, 110, 50, 14, IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kButton, "&Cancel", ""},
      {160, 130, 50, 14, 116, WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, kButton,
       "Help", ""},
      {5, 124, 30, 20, 117, WS_VISIBLE | SS_ICON, kStatic, "", ""},
  };
  return t;
}

// Composes the whole screen anew on each call, so it sees the latest drawing; x and y are screen
// coordinates and must lie on the screen.
COLORREF PixelOnScreen(platform::host::HeadlessHost& host, int x, int y) {
  int w = 0, h = 0;
  std::vector<std::uint32_t> rgb = host.ComposeRgb(w, h);
  const std::uint32_t p = rgb[static_cast<std::size_t>(y) * w + x];
  // The composed pixel holds red in bits 16 to 23, while a COLORREF holds red in its low byte:
  // 0xFF8000 becomes RGB(255, 128, 0), which is 0x0080FF.
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

TEST_F(DialogTest, DialogWithEveryControlHasThePlatformLook) {
  resources.Add("EVERYTHING", Everything());
  recorder.on_command = [](HWND, int, WORD) { return false; };
  HWND d = Open("EVERYTHING");
  ASSERT_TRUE(IsWindow(d));
  for (const char* s : {"[..]", "[SUB]", "[-C-]", "[-D-]", "[ART]", "[OLD]", "[NEW]"})
    SendDlgItemMessage(d, 103, LB_ADDSTRING, 0, PointerParam(s));
  // The list has LBS_SORT, so index 1 is the second entry in sorted order, not the second one
  // added.
  SendDlgItemMessage(d, 103, LB_SETCURSEL, 1, 0);
  for (const char* s : {"Accessories", "Games", "Main"})
    SendDlgItemMessage(d, 108, CB_ADDSTRING, 0, PointerParam(s));
  // This combo box has no sort style, so index 1 is "Games", as added.
  SendDlgItemMessage(d, 108, CB_SETCURSEL, 1, 0);
  CheckRadioButton(d, 105, 106, 105);
  CheckDlgButton(d, 107, 1);
  SendDlgItemMessage(d, 117, STM_SETICON, LoadIcon(0, IDI_ASTERISK), 0);
  SetFocus(GetDlgItem(d, 101));
  // Start and end of the selection are packed into lParam; an end of 32767 lies far past the text,
  // so all of "*.ICO" is selected.
  SendDlgItemMessage(d, 101, EM_SETSEL, 0, MAKELONG(0, 32767));
  // Painting waits for the message queue, so it has to be pumped before the picture is saved and
  // pixels are read.
  Pump(d);
  EXPECT_TRUE(host().SaveScreen(PicturePath("dialog_controls.png")));

  // The white client area, and the default button's frame two pixels thick while a plain
  // button's is one.
  RECT client;
  GetClientRect(d, &client);
  // Two pixels in from the top right corner, where no control of the template reaches: the
  // rightmost ones end at 225 of 230 units.
  POINT inside = ScreenPointOf(d, client.right - 2, 2);
  EXPECT_EQ(PixelOnScreen(host(), inside.x, inside.y), RGB(255, 255, 255));
  // Counts black pixels rightwards from the button's left edge and stops at the first other
  // colour. Half the height keeps the row away from the rounded corners.
  auto frame_width = [&](int id) {
    HWND b = GetDlgItem(d, id);
    RECT r;
    GetClientRect(b, &r);
    POINT p = ScreenPointOf(b, 0, r.bottom / 2);
    int n = 0;
    while (PixelOnScreen(host(), p.x + n, p.y) == RGB(0, 0, 0)) ++n;
    return n;
  };
  EXPECT_EQ(frame_width(IDOK), 2);
  EXPECT_EQ(frame_width(IDCANCEL), 1);
  // The rounded frame leaves its corner pixel to the background.
  HWND ok = GetDlgItem(d, IDOK);
  POINT corner = ScreenPointOf(ok, 0, 0);
  EXPECT_EQ(PixelOnScreen(host(), corner.x, corner.y), RGB(255, 255, 255));
  EXPECT_EQ(PixelOnScreen(host(), corner.x + 1, corner.y), RGB(0, 0, 0));

  // MessageBox returns only once the box is closed, so this step must be queued before the call;
  // its Return key presses the default button and ends the box.
  steps.push_back([&] {
    EXPECT_TRUE(host().SaveScreen(PicturePath("message_box.png")));
    Key(VK_RETURN);
  });
  MessageBox(d, "The specified path is invalid.\r\nPlease check your command line.", "Invalid Path",
             MB_OKCANCEL | MB_ICONEXCLAMATION);
  DestroyWindow(d);
}

TEST_F(DialogTest, ModalFrameWithoutCaptionIsAThickDialogFrame) {
  Template t;
  // With no WS_CAPTION there is no title bar, and the frame comes from DS_MODALFRAME alone.
  t.style = WS_POPUP | DS_MODALFRAME | WS_VISIBLE;
  t.x = 30;
  t.y = 42;
  t.cx = 112;
  t.cy = 45;
  t.caption = "";
  t.items = {
      {20, 25, 24, 14, IDOK, WS_VISIBLE | WS_TABSTOP, 0x80, "&Yes", ""},
      {65, 25, 24, 14, IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0x80, "&No", ""},
      {5, 5, 105, 8, 102, WS_VISIBLE | SS_CENTER, 0x82, "File already exists, overwrite?", ""}};
  resources.Add("YESNO", t);
  HWND d = Open("YESNO");
  ASSERT_TRUE(IsWindow(d));
  EXPECT_TRUE(host().SaveScreen(PicturePath("modal_frame.png")));
  RECT frame, client;
  GetWindowRect(d, &frame);
  GetClientRect(d, &client);
  // The client rectangle starts at 0, so client.right is its width; what remains of the window's
  // width is shared by the left and right borders. A window 208 wide with a client of 200 gives 4.
  const int border = (frame.right - frame.left - client.right) / 2;
  EXPECT_EQ(border, GetSystemMetrics(SM_CXDLGFRAME));
  const int y = (frame.top + frame.bottom) / 2;
  // The checks walk inwards across the left border: black outer line, band, black inner line, then
  // the white client. With a border of 4 they read offsets 0, 1, 3 and 4.
  EXPECT_EQ(PixelOnScreen(host(), frame.left, y), RGB(0, 0, 0));
  EXPECT_NE(PixelOnScreen(host(), frame.left + 1, y), RGB(255, 255, 255));  // the coloured band
  EXPECT_EQ(PixelOnScreen(host(), frame.left + border - 1, y), RGB(0, 0, 0));
  EXPECT_EQ(PixelOnScreen(host(), frame.left + border, y), RGB(255, 255, 255));
  DestroyWindow(d);
}

}  // namespace
}  // namespace dialog_test
