// Start-up: the window tree at its fixed coordinates, the starting state and check marks,
// the palettes that open with the editor, one running copy, and the frame's own messages.
#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

// Window rectangles come in screen coordinates, so both corners are converted separately. Right
// and bottom stay exclusive, as in any RECT.
RECT WindowRectIn(HWND parent, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(parent, &a);
  ScreenToClient(parent, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

TEST_F(EditorTest, WindowTreeSitsAtItsFixedCoordinates) {
  // The rectangles below hold only for these metrics. The canvas, for example, is 192 + 2 * 1 =
  // 194 wide and 192 + 20 + 1 = 213 high, which gives 10 to 204 and 10 to 223.
  ASSERT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
  ASSERT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
  RECT r;
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.right - r.left, 350);
  EXPECT_EQ(r.bottom - r.top, 330);

  struct Child {
    int id;
    const char* text;
    RECT rect;  // window rectangle in the frame's client coordinates
  };
  const Child children[] = {
      {ID_CANVAS, "?,?", {10, 10, 204, 223}},
      {ID_HELPLINE, "", {10, 228, 310, 248}},
      {ID_TITLEBOX, "Untitled", {210, 55, 310, 75}},
      {ID_INFOWINDOW, "Working Info", {210, 77, 310, 224}},
  };
  for (const Child& c : children) {
    HWND child = GetDlgItem(frame, c.id);
    ASSERT_NE(child, 0) << c.id;
    EXPECT_TRUE(IsWindowVisible(child)) << c.id;
    EXPECT_EQ(Text(child), c.text) << c.id;
    RECT w = WindowRectIn(frame, child);
    EXPECT_TRUE(EqualRect(&w, &c.rect))
        << c.id << ": " << w.left << "," << w.top << "," << w.right << "," << w.bottom;
  }
  // The canvas's client area is the 192 by 192 view at (11, 30) of the frame.
  GetClientRect(canvas, &r);
  EXPECT_EQ(r.right, 192);
  EXPECT_EQ(r.bottom, 192);
  POINT origin{0, 0};
  ClientToScreen(canvas, &origin);
  ScreenToClient(frame, &origin);
  EXPECT_EQ(origin.x, 11);
  EXPECT_EQ(origin.y, 30);
}

TEST_F(EditorTest, StartsWithItsStateCheckMarksAndBothPalettes) {
  EXPECT_EQ(EditorState.LeftColor, 2);
  EXPECT_EQ(EditorState.RightColor, 0);
  EXPECT_EQ(EditorState.ClearColor, 14);
  EXPECT_EQ(EditorState.InverseColor, 7);
  EXPECT_EQ(EditorState.PenWidth, 1);
  EXPECT_EQ(EditorState.Tool, 0);
  EXPECT_EQ(EditorState.IsModified, 0);
  EXPECT_EQ(Text(frame), "GLINTMARK!");

  // Ids are gathered in the order they are scanned, not sorted, and the expected list has to
  // follow that order.
  std::vector<UINT> checked;
  for (UINT id : {100u, 105u, 110u, 115u, 210u, 215u, 220u, 500u, 505u, 522u, 600u, 620u})
    if (Checked(id)) checked.push_back(id);
  for (UINT id = 300; id <= 315; ++id)
    if (Checked(id)) checked.push_back(id);
  for (UINT id = 400; id <= 407; ++id)
    if (Checked(id)) checked.push_back(id);
  for (UINT id = 511; id <= 518; ++id)
    if (Checked(id)) checked.push_back(id);
  for (UINT id = 800; id <= 815; ++id)
    if (Checked(id)) checked.push_back(id);
  for (UINT id = 900; id <= 915; ++id)
    if (Checked(id)) checked.push_back(id);
  // 814 is 800 plus clear colour 14, and 907 is 900 plus inverse colour 7. An exact match also
  // shows that no other scanned id is checked, the ranges from 300 and 400 included.
  EXPECT_EQ(checked, (std::vector<UINT>{500, 505, 814, 907}));

  HWND tools = FindWindow(TOOLBOX_CLASS, "Tools");
  HWND colors = FindWindow(TOOLBOX_CLASS, "Color Palette");
  ASSERT_NE(tools, 0);
  ASSERT_NE(colors, 0);
  RECT f, t, c;
  GetWindowRect(frame, &f);
  GetWindowRect(tools, &t);
  GetWindowRect(colors, &c);
  // Palette positions are measured from the frame, so the test does not depend on where the frame
  // itself was placed.
  EXPECT_EQ(t.left, f.left + 323);
  EXPECT_EQ(t.top, f.top + 52);
  EXPECT_EQ(t.right - t.left, 2 * 25 + 1);
  // Eight tools in two columns make four rows of 25, plus 20 for the caption. The sixteen colours
  // in two rows make eight columns in the same way.
  EXPECT_EQ(t.bottom - t.top, 4 * 25 + 20);
  EXPECT_EQ(c.left, f.left + 14);
  EXPECT_EQ(c.top, f.bottom - 20);
  EXPECT_EQ(c.right - c.left, 8 * 25 + 1);
  EXPECT_EQ(c.bottom - c.top, 2 * 25 + 20);
  // The palettes open along with the editor but must not keep the activation.
  EXPECT_EQ(GetActiveWindow(), frame);
}

TEST_F(EditorTest, ASecondStartOnlyRaisesTheRunningEditor) {
  // A window created after the frame, so that there is something for the frame to be raised above.
  HWND other = CreateWindow(TOOLBOX_CLASS, "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50,
                            0, 0, session.Instance(), nullptr);
  session.Pump();
  // An unchanged handle shows that the second start did not set up a new drawing over the running
  // one.
  const HBITMAP before = WorkBitmap;
  EXPECT_EQ(WinMain(session.Instance(), 0, const_cast<LPSTR>(""), SW_SHOWNORMAL), 0);
  EXPECT_EQ(WorkBitmap, before);
  int frames = 0;
  bool frame_above_other = false;
  // Walks from the top window downwards and stops at the other window, so only windows above it,
  // and itself, are counted. The frame is seen only if it was raised.
  for (HWND h = GetTopWindow(0); h; h = GetWindow(h, GW_HWNDNEXT)) {
    char name[32] = "";
    GetClassName(h, name, sizeof name);
    frames += std::strcmp(name, FRAME_CLASS) == 0;
    if (h == frame) frame_above_other = true;
    if (h == other) break;
  }
  EXPECT_TRUE(frame_above_other) << "the running frame is brought to the top";
  EXPECT_EQ(frames, 1);
  DestroyWindow(other);
}

TEST_F(EditorTest, MinimisedFrameCyclesThroughTheAnimationFrames) {
  ShowWindow(frame, SW_MINIMIZE);
  session.Pump();
  ASSERT_TRUE(IsIconic(frame));
  EXPECT_EQ(EditorState.AnimationStep, 1);
  std::vector<int> steps_seen;
  for (int tick = 0; tick < 24; ++tick) {
    // The timer message is sent directly, so each turn of the loop advances one step without
    // waiting for real time.
    SendMessage(frame, WM_TIMER, 1, 0);
    steps_seen.push_back(EditorState.AnimationStep);
  }
  // Step 2 comes first after minimising; after 23 comes 1 again.
  EXPECT_EQ(steps_seen.front(), 2);
  // The first tick gives step 2, so index 21 gives 23 and index 22 wraps to 1: a cycle of 23 steps
  // that never shows 0.
  EXPECT_EQ(steps_seen[21], 23);
  EXPECT_EQ(steps_seen[22], 1);
  const HICON shown = GetClassWord(frame, GCW_HICON);
  EXPECT_NE(shown, 0);
  ShowWindow(frame, SW_RESTORE);
  session.Pump();
  // The step is read after restoring, so the comparison covers just the one tick that follows.
  const int step = EditorState.AnimationStep;
  SendMessage(frame, WM_TIMER, 1, 0);
  EXPECT_EQ(EditorState.AnimationStep, step) << "frozen while not minimised";
}

TEST_F(EditorTest, MinimumTrackingSizeKeepsTheLayoutInside) {
  MINMAXINFO info{};
  SendMessage(frame, WM_GETMINMAXINFO, 0, PointerParam(&info));
  const int frame_width = GetSystemMetrics(SM_CXFRAME);
  // The children end at x 310 and y 248 at most, as the window tree test lists them, which is
  // inside the 330 and 310 counted here.
  EXPECT_EQ(info.ptMinTrackSize.x, 20 + 2 * frame_width + 330);
  EXPECT_EQ(info.ptMinTrackSize.y, 20 + 2 * frame_width + 310);
}

TEST_F(EditorTest, ShiftKeyCountsUntilReleased) {
  // Key messages go to the window with the focus, so the frame needs it to see Shift.
  SetFocus(frame);
  host().KeyDown(VK_SHIFT);
  // A second key-down with no release between adds to the count, yet the single release below
  // brings it from 2 to 0, not to 1.
  host().KeyDown(VK_SHIFT, true);
  session.Pump();
  EXPECT_EQ(EditorState.ShiftCount, 2);
  // A colour from the menu goes to the right button while Shift is held.
  Command(CMD_COLOR + 6);
  EXPECT_EQ(EditorState.RightColor, 6);
  EXPECT_EQ(EditorState.LeftColor, 2);
  host().KeyUp(VK_SHIFT);
  session.Pump();
  EXPECT_EQ(EditorState.ShiftCount, 0);
  Command(CMD_COLOR + 5);
  EXPECT_EQ(EditorState.LeftColor, 5);
}

TEST_F(EditorTest, HelpLineFollowsThePointerAndTheMenu) {
  HWND help = GetDlgItem(frame, ID_HELPLINE);
  SendMessage(frame, WM_MOUSEMOVE, 0, MAKELONG(5, 5));
  EXPECT_EQ(Text(help), "GLINTMARK! Professional Icon Editor");
  SendMessage(GetDlgItem(frame, ID_INFOWINDOW), WM_MOUSEMOVE, 0, MAKELONG(5, 5));
  EXPECT_EQ(Text(help), "Information about the current edit session.");
  SendMessage(frame, WM_MENUSELECT, 110, 0);
  EXPECT_EQ(Text(help), "Save your current Icon as an ICO file.");
  SendMessage(frame, WM_MENUSELECT, 107, 0);
  // An id without a help text empties the line instead of leaving the previous item's text there.
  EXPECT_EQ(Text(help), "");
  SendMessage(frame, WM_MENUSELECT, 307, 0);
  EXPECT_EQ(Text(help), "Select the teal pen.");
  SendMessage(frame, WM_MENUSELECT, 814, 0);
  EXPECT_EQ(Text(help), "Use Teal to represent Clear.");
  SendMessage(frame, WM_MENUSELECT, 908, 0);
  EXPECT_EQ(Text(help), "Use Irn Gray to represent Inverse.");
  // The menu bar by x band, just above the client area.
  struct Band {
    int x;
    const char* text;
  };
  for (const Band& b : {Band{1, "File Access"}, Band{330, "Select a Menu Item"}}) {
    // A negative y in client coordinates lies above the client area, in the menu bar. The message
    // carries screen coordinates, hence the conversion.
    POINT p{b.x, -5};
    ClientToScreen(frame, &p);
    SendMessage(frame, WM_NCMOUSEMOVE, HTMENU, MAKELONG(p.x, p.y));
    EXPECT_EQ(Text(help), b.text) << b.x;
  }
  SendMessage(frame, WM_NCMOUSEMOVE, HTCAPTION, 0);
  EXPECT_EQ(Text(help), "Glintmark!");
}

// Along the whole menu bar, the help line names the menu that a click at the same point
// opens: the bands are where the titles are drawn.
TEST_F(EditorTest, MenuBarHelpBandsLieUnderTheirTitles) {
  HWND help = GetDlgItem(frame, ID_HELPLINE);
  HMENU bar = GetMenu(frame);
  const char* const texts[] = {"File Access",
                               "Clipboard Functions",
                               "Choose Drawing Colors",
                               "Choose Drawing Tools",
                               "Special Utilities and Popup Features",
                               "Help Features"};
  for (int x = 1; x < 340; x += 2) {
    POINT p{x, -5};
    ClientToScreen(frame, &p);
    SendMessage(frame, WM_NCMOUSEMOVE, HTMENU, MAKELONG(p.x, p.y));
    // The text is copied before the click, because opening a menu can change the help line.
    const std::string shown = Text(help);
    int opened = -1;
    host().Click(p.x, p.y);
    // Runs while the menu is open inside Pump. It has to be queued before Pump, and the variables
    // it captures by reference live until Pump returns.
    steps.push_back([&] {
      for (HWND h = GetTopWindow(0); h; h = GetWindow(h, GW_HWNDNEXT)) {
        char cls[64];
        GetClassName(h, cls, sizeof cls);
        if (std::string(cls) != "PlatformMenuPopupWClass" || !IsWindowVisible(h)) continue;
        // The popup window keeps its menu handle in its first extra word. Matching it against the
        // bar's submenus gives the index of the title that was opened.
        for (int i = 0; i < GetMenuItemCount(bar); ++i)
          if (GetSubMenu(bar, i) == static_cast<HMENU>(GetWindowWord(h, 0))) opened = i;
      }
      // One Escape closes the popup and the next leaves the menu bar, which ends the menu's own
      // loop and lets Pump return.
      host().Key(VK_ESCAPE);
      host().Key(VK_ESCAPE);
    });
    session.Pump();
    // Where the click opened nothing, opened is still -1 and the general text is expected. The
    // upper bound keeps the index inside the six texts.
    const std::string want = opened >= 0 && opened < 6 ? texts[opened] : "Select a Menu Item";
    EXPECT_EQ(shown, want) << "at x " << x;
  }
}

}  // namespace
}  // namespace editor_test
