/*
 * Turns menu item numbers, hit-test codes and file paths into the texts the frame shows. Help
 * texts go through SetHelpText, which finds the frame by class name and the line by control
 * number, so no window handle is kept here. Colour items get their text built in the one ColorText
 * buffer, other menu items take theirs from a table, and UpdateTitle writes the title box and
 * caption on its own.
 */
#include "editor/shell/help_line.h"

#include "editor/shell/editor_state.h"

namespace {

// Indexed by palette slot, while kStandardWords is in StandardColors order: red is 2 here and 9
// there, so an index for one list is wrong for the other.
const char* const kSlotWords[16] = {
    "black",  "white",  "red",   "fuchsia", "light green", "yellow",    "navy blue", "teal",
    "Maroon", "purple", "green", "olive",   "dark blue",   "sea green", "iron gray", "uranium"};
const char* const kStandardWords[16] = {
    "Black",    "Maroon", "Green", "Olive",  "Dark Blue", "Purple",  "Sea Green", "Uranium",
    "Irn Gray", "Red",    "Green", "Yellow", "Navy Blue", "Fuchsia", "Teal",      "White"};

struct FixedText {
  WORD command;
  const char* text;
};
// Colours are left out, as MenuItemHelpText builds their texts; 511 to 518 are CMD_LINESIZE plus
// widths 1 to 8.
const FixedText kMenuTexts[] = {
    {100, "Clear current Icon and start new."},
    {105, "Open an existing ICO file."},
    {110, "Save your current Icon as an ICO file."},
    {115, "Save under a different name."},
    {117, "Add Icon to Program Manager."},
    {130, "Exit Glintmark."},
    {210, "Copy your icon to the clipboard."},
    {215, "Past icon from clipboard."},
    {220, "Clear the current icon."},
    {400, "Draw lines or pixels."},
    {401, "Flood fill tool."},
    {402, "Draw straight lines."},
    {403, "Chop icons from the screen."},
    {404, "Draw hollow rectangles."},
    {405, "Draw filled rectangles."},
    {406, "Draw hollow ellipses/circles."},
    {407, "Draw filled ellipses/circles."},
    {500, "Add or remove toolbox."},
    {505, "Add or remove color palette."},
    {511, "Smallest Pen Tip."},
    {512, "Tiny Rare Pen Tip."},
    {513, "Small Pen Tip."},
    {514, "Medium Rare Pen Tip."},
    {515, "Large Pen Tip."},
    {516, "Big Pen Tip."},
    {517, "Mondo Pen Tip."},
    {518, "Biggest Pen Tip."},
    {522, "Inverse in black or current inverse."},
    {600, "Help about Glintmark."},
};

// Built texts of the colour items live here until the next call.
char ColorText[64];

}  // namespace

int SetHelpText(LPCSTR text) {
  HWND frame = FindWindow(FRAME_CLASS, nullptr);
  HWND line = GetDlgItem(frame, ID_HELPLINE);
  char current[101];
  current[0] = 0;
  GetWindowText(line, current, sizeof current);
  // Mouse moves ask for the same text again and again, so an equal one is not set and the line
  // does not flicker. A text over 100 characters would never match the cut copy.
  if (lstrcmp(current, text) != 0) SetWindowText(line, text);
  return 1;
}

LPCSTR SnapshotHelpText(LPCSTR usual) {
  return ScreenReadIsPartial() ? "Snap Shot sees only Glintmark's windows." : usual;
}

LPCSTR MenuItemHelpText(WORD command) {
  if (command >= 300 && command <= 315) {
    wsprintf(ColorText, "Select the %s pen.", kSlotWords[command - 300]);
    return ColorText;
  }
  if (command >= 800 && command <= 815) {
    wsprintf(ColorText, "Use %s to represent Clear.", kStandardWords[command - 800]);
    return ColorText;
  }
  if (command >= 900 && command <= 915) {
    wsprintf(ColorText, "Use %s to represent Inverse.", kStandardWords[command - 900]);
    return ColorText;
  }
  for (const FixedText& t : kMenuTexts)
    if (t.command == command) return command == 403 ? SnapshotHelpText(t.text) : t.text;
  return "";
}

int ShowMenuItemHelp(WORD command) { return SetHelpText(MenuItemHelpText(command)); }

int ShowMenuBarHelp(POINT screen_point) {
  HWND frame = FindWindow(FRAME_CLASS, nullptr);
  POINT p = screen_point;
  ScreenToClient(frame, &p);
  // The menu bar lies above the client area, so its y is negative here; points outside the 19 rows
  // from -19 to -1 leave the help line as it is.
  if (!(p.y > -20 && p.y < 0 && p.x > 0)) return 1;
  static const char* const kTitleTexts[] = {"File Access",
                                            "Clipboard Functions",
                                            "Choose Drawing Colors",
                                            "Choose Drawing Tools",
                                            "Special Utilities and Popup Features",
                                            "Help Features"};
  // The bands are where the titles lie: each title's text in the system font with one
  // average character and a pixel of room on either side, as the menu bar lays them out.
  HMENU bar = GetMenu(frame);
  HDC dc = CreateCompatibleDC(0);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  const int count = bar ? GetMenuItemCount(bar) : 0;
  const char* text = "Select a Menu Item";
  int right = 0;
  // A count of -1 from a failed call skips the loop, and 6 is the size of kTitleTexts.
  for (int i = 0; i < count && i < 6; ++i) {
    char title[32], shown[32];
    const int n = GetMenuString(bar, static_cast<UINT>(i), title, sizeof title, MF_BYPOSITION);
    // The & marks are not drawn, so they must not be measured; shown gets no terminating zero and
    // is used with its length k.
    int k = 0;
    for (int j = 0; j < n; ++j)
      if (title[j] != '&') shown[k++] = title[j];
    // This is the running right edge: with an average width of 7 each title adds 16 to its text,
    // so a first title 28 wide covers x up to 43.
    right += LOWORD(GetTextExtent(dc, shown, k)) + 2 * (tm.tmAveCharWidth + 1);
    if (p.x < right) {
      text = kTitleTexts[i];
      break;
    }
  }
  DeleteDC(dc);
  return SetHelpText(text);
}

int ShowNonClientHelp(int hit_test, POINT screen_point) {
  switch (hit_test) {
    case HTCAPTION:
      return SetHelpText("Glintmark!");
    case HTSYSMENU:
      return SetHelpText("Glintmark's System Menu!");
    case HTMENU:
      return ShowMenuBarHelp(screen_point);
    case HTREDUCE:
      return SetHelpText("Minimize Glintmark!");
    case HTZOOM:
      return SetHelpText("Maximize Glintmark!");
    default:
      return 1;
  }
}

int UpdateTitle(LPCSTR path) {
  HWND frame = FindWindow(FRAME_CLASS, nullptr);
  HWND title_box = GetDlgItem(frame, ID_TITLEBOX);
  if (!EditorState.FileIsNamed || !path) {
    SetWindowText(title_box, "Untitled");
    SetWindowText(frame, "GLINTMARK!");
    return 1;
  }
  char shown[101];
  shown[0] = 0;
  GetWindowText(title_box, shown, sizeof shown);
  // The name part starts over after every "\" and ":".
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == ':') name = p + 1;
  if (lstrcmp(name, shown) == 0) return 1;
  SetWindowText(title_box, name);
  // The prefix takes 13 characters and a name from CurrentFileName at most 119, so with the zero
  // 133 of the 136 are used.
  char caption[16 + FILE_NAME_SIZE];
  lstrcpy(caption, "GLINTMARK! - ");
  lstrcat(caption, name);
  SetWindowText(frame, caption);
  return 1;
}
