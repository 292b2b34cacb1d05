// The palette windows: cell layouts, picks with either button reported to the owner,
// dragging across cells, help texts, a grid with a missing cell, and what destroying leaves.
#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

struct LayoutCase {
  WORD layout;
  int k;
  POINT at;
};

TEST(ToolBoxLayout, CellsSitWhereTheirLayoutPutsThem) {
  const LayoutCase cases[] = {
      {TOOLBOX_TWO_COLUMNS, 0, {0, 0}},  {TOOLBOX_TWO_COLUMNS, 1, {25, 0}},
      {TOOLBOX_TWO_COLUMNS, 6, {0, 75}}, {TOOLBOX_TWO_COLUMNS, 7, {25, 75}},
      {TOOLBOX_TWO_ROWS, 0, {0, 0}},     {TOOLBOX_TWO_ROWS, 1, {0, 25}},
      {TOOLBOX_TWO_ROWS, 14, {175, 0}},  {TOOLBOX_TWO_ROWS, 15, {175, 25}},
      {TOOLBOX_ROW, 3, {75, 0}},         {TOOLBOX_COLUMN, 3, {0, 75}},
  };
  for (const LayoutCase& c : cases) {
    POINT p = ToolBoxCellOrigin(c.layout, c.k, 25, 25);
    EXPECT_EQ(p.x, c.at.x) << c.layout << " cell " << c.k;
    EXPECT_EQ(p.y, c.at.y) << c.layout << " cell " << c.k;
  }
}

class PaletteTest : public EditorTest {
 protected:
  POINT CellScreen(HWND palette, WORD layout, int k) {
    POINT p = ToolBoxCellOrigin(layout, k, 25, 25);
    p.x += 12;
    p.y += 12;
    ClientToScreen(palette, &p);
    return p;
  }
  void ClickCell(HWND palette, WORD layout, int k, MouseButton b = MouseButton::Left) {
    POINT p = CellScreen(palette, layout, k);
    host().MoveMouse(p.x, p.y);
    host().PressButton(b);
    host().ReleaseButton(b);
    session.Pump();
  }
  std::string HelpText() { return Text(GetDlgItem(frame, ID_HELPLINE)); }
};

TEST_F(PaletteTest, PicksSetTheToolAndTheColourOfEitherButton) {
  HWND tools = FindWindow(TOOLBOX_CLASS, "Tools");
  HWND colors = FindWindow(TOOLBOX_CLASS, "Color Palette");
  ASSERT_NE(tools, 0);
  ASSERT_NE(colors, 0);
  ClickCell(tools, TOOLBOX_TWO_COLUMNS, 5);
  EXPECT_EQ(EditorState.Tool, TOOL_BOX);
  EXPECT_EQ(GetProp(tools, "CurrentTool"), 6);
  EXPECT_EQ(GetFocus(), frame);
  ClickCell(colors, TOOLBOX_TWO_ROWS, 13);
  EXPECT_EQ(EditorState.LeftColor, 13);
  ClickCell(colors, TOOLBOX_TWO_ROWS, 6, MouseButton::Right);
  EXPECT_EQ(EditorState.RightColor, 6);
  EXPECT_EQ(EditorState.LeftColor, 13);
  EXPECT_EQ(GetCapture(), 0);
  platform::PixelRect clip;
  EXPECT_FALSE(host().PointerConfined(clip));

  // A click on the selected cell still reports it.
  EditorState.Tool = TOOL_PENCIL;
  ClickCell(tools, TOOLBOX_TWO_COLUMNS, 5);
  EXPECT_EQ(EditorState.Tool, TOOL_BOX);
}

TEST_F(PaletteTest, MenuChoiceMarksThePaletteCell) {
  HWND tools = FindWindow(TOOLBOX_CLASS, "Tools");
  Command(CMD_TOOL + TOOL_ELLIPSE);
  EXPECT_EQ(GetProp(tools, "CurrentTool"), 7);
}

TEST_F(PaletteTest, DraggingMovesThePressedCellAndItsHelpText) {
  HWND tools = FindWindow(TOOLBOX_CLASS, "Tools");
  POINT a = CellScreen(tools, TOOLBOX_TWO_COLUMNS, 0);
  POINT b = CellScreen(tools, TOOLBOX_TWO_COLUMNS, 3);
  POINT c = CellScreen(tools, TOOLBOX_TWO_COLUMNS, 6);
  host().MoveMouse(a.x, a.y);
  session.Pump();
  EXPECT_EQ(HelpText(), "Press a mouse button to select a tool.");
  host().PressButton(MouseButton::Left);
  session.Pump();
  EXPECT_EQ(HelpText(), "Draw lines or pixels.");
  host().MoveMouse(b.x, b.y);
  session.Pump();
  EXPECT_EQ(HelpText(), "Chops icons from the screen.");
  EXPECT_EQ(EditorState.Tool, TOOL_PENCIL) << "nothing is reported before the release";
  host().MoveMouse(c.x, c.y);
  host().ReleaseButton(MouseButton::Left);
  session.Pump();
  EXPECT_EQ(EditorState.Tool, TOOL_ELLIPSE);

  HWND colors = FindWindow(TOOLBOX_CLASS, "Color Palette");
  POINT d = CellScreen(colors, TOOLBOX_TWO_ROWS, 8);
  host().MoveMouse(d.x, d.y);
  session.Pump();
  EXPECT_EQ(HelpText(), "Press a mouse button to select a color.");
  host().PressButton(MouseButton::Right);
  session.Pump();
  EXPECT_EQ(HelpText(), "Select the Maroon pen.");
  host().ReleaseButton(MouseButton::Right);
  session.Pump();
  // With Shift as well as a button the key state is neither 1 nor 2: idle text, no change.
  host().KeyDown(VK_SHIFT);
  SendMessage(colors, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELONG(12, 37));
  EXPECT_EQ(HelpText(), "Press a mouse button to select a color.");
  EXPECT_EQ(GetProp(colors, "CurrentTool"), 9);
  host().KeyUp(VK_SHIFT);
}

// Where reading the screen shows only this program's windows (a Wayland desktop without a
// screenshot portal), the snapshot tool's help says so, from the menu and from the Tools
// palette alike, in a line that fits the help line; elsewhere its usual help stays.
TEST_F(PaletteTest, SnapshotHelpTellsWhenTheScreenShowsOnlyThisProgram) {
  HWND tools = FindWindow(TOOLBOX_CLASS, "Tools");
  HWND help = GetDlgItem(frame, ID_HELPLINE);
  const char* const partial_text = "Snap Shot sees only Glintmark's windows.";
  struct Case {
    bool partial;
    const char* menu_text;
    const char* tool_text;
  };
  for (const Case& c :
       {Case{true, partial_text, partial_text},
        Case{false, "Chop icons from the screen.", "Chops icons from the screen."}}) {
    host().SetScreenReadPartial(c.partial);
    SendMessage(frame, WM_MENUSELECT, 403, 0);
    EXPECT_EQ(HelpText(), c.menu_text) << c.partial;
    SendMessage(frame, WM_MENUSELECT, 402, 0);
    EXPECT_EQ(HelpText(), "Draw straight lines.") << "other items keep their help";
    POINT snap = CellScreen(tools, TOOLBOX_TWO_COLUMNS, 3);
    host().MoveMouse(snap.x, snap.y);
    host().PressButton(MouseButton::Left);
    session.Pump();
    EXPECT_EQ(HelpText(), c.tool_text) << c.partial;
    host().ReleaseButton(MouseButton::Left);
    session.Pump();
    EXPECT_EQ(EditorState.Tool, TOOL_SNAPSHOT) << "the tool is still picked";
  }
  // One line: the help line wraps what it cannot fit, and its second line is cut off.
  RECT r;
  GetClientRect(help, &r);
  HDC dc = GetDC(help);
  EXPECT_LE(LOWORD(GetTextExtent(dc, partial_text, lstrlen(partial_text))), r.right);
  ReleaseDC(help, dc);
}

TEST_F(PaletteTest, OddGridShowsAMissingCellThatSelectsNothing) {
  ASSERT_EQ(CreateToolBox(session.Instance(), SW_SHOW, frame, 3, TOOLBOX_TWO_COLUMNS, "Odd", TRUE,
                          0, 300, 420, 25, 25, "ID_COLOR2/ID_COLOR6/ID_COLOR4/", 1),
            1);
  session.Pump();
  HWND odd = FindWindow(TOOLBOX_CLASS, "Odd");
  ASSERT_NE(odd, 0);
  RECT r;
  GetWindowRect(odd, &r);
  EXPECT_EQ(r.right - r.left, 2 * 25 + 1);
  EXPECT_EQ(r.bottom - r.top, 2 * 25 + 20);
  HDC dc = GetDC(odd);
  EXPECT_EQ(GetPixel(dc, 37, 37) & 0xFFFFFF, RGB(255, 255, 255)) << "white inside";
  EXPECT_EQ(GetPixel(dc, 25, 37) & 0xFFFFFF, RGB(0, 0, 0)) << "black outline";
  // Style 1 shows the current cell inverted: red becomes its inverse.
  const COLORREF shown = GetPixel(dc, 12, 12) & 0xFFFFFF;
  EXPECT_NE(shown, RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 37, 12) & 0xFFFFFF, RGB(0, 0, 255));
  ReleaseDC(odd, dc);
  ClickCell(odd, TOOLBOX_TWO_COLUMNS, 3);
  EXPECT_EQ(GetProp(odd, "CurrentTool"), 1);
  DestroyWindow(odd);
  EXPECT_EQ(FindAtom("Odd"), 0);
}

}  // namespace
}  // namespace editor_test
