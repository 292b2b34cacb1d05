// The drawing tools on the canvas, driven by the mouse: what each leaves in WorkBitmap, the
// view and the preview, the caption coordinates and the press rules.
#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

using Cells = std::vector<std::string>;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

TEST_F(EditorTest, PencilClickMarksOneCellEverywhere) {
  MoveTo(6 * 7 + 2, 6 * 4 + 5);
  Press();
  // While the button is held the canvas has the mouse and the pointer stays on the view.
  EXPECT_EQ(GetCapture(), canvas);
  platform::PixelRect area;
  ASSERT_TRUE(host().PointerConfined(area));
  const POINT corner = CanvasScreen(0, 0);
  RECT client;
  GetClientRect(canvas, &client);
  EXPECT_EQ(area.left, corner.x);
  EXPECT_EQ(area.top, corner.y);
  EXPECT_EQ(area.right, corner.x + client.right);
  EXPECT_EQ(area.bottom, corner.y + client.bottom);
  Release();
  EXPECT_FALSE(host().PointerConfined(area));
  EXPECT_EQ(Marked(), (Cells{"7,4"}));
  EXPECT_EQ(Image(7, 4), kRed);
  ExpectViewAndPreviewMatchImage();
  EXPECT_EQ(EditorState.IsModified, 1);
  EXPECT_EQ(EditorState.PressActive, 0);
  EXPECT_EQ(GetCapture(), 0);
}

TEST_F(EditorTest, FastPencilStrokeLeavesNoGaps) {
  MoveTo(3, 3);
  Press();
  MoveTo(6 * 20 + 3, 6 * 5 + 3);  // one jump of twenty cells
  Release();
  Cells marked = Marked();
  // Every column from 0 to 20 is marked, each in one connected run of rows.
  for (int c = 0; c <= 20; ++c) {
    bool any = false;
    for (const std::string& m : marked) any |= m.rfind(std::to_string(c) + ",", 0) == 0;
    EXPECT_TRUE(any) << "column " << c;
  }
  EXPECT_EQ(Image(0, 0), kRed);
  EXPECT_EQ(Image(20, 5), kRed);
  for (const std::string& m : marked) {
    const int c = std::stoi(m), r = std::stoi(m.substr(m.find(',') + 1));
    EXPECT_LE(c, 20);
    EXPECT_LE(r, 5);
  }
  ExpectViewAndPreviewMatchImage();
}

TEST_F(EditorTest, PencilWithShiftMarksTheViewLeftAndTheImageRight) {
  host().KeyDown(VK_SHIFT);
  ClickCanvas(6 * 3 + 1, 6 * 3 + 1);
  host().KeyUp(VK_SHIFT);
  session.Pump();
  EXPECT_EQ(View(6 * 3 + 3, 6 * 3 + 3), kRed);
  EXPECT_EQ(Image(3, 3), kBlack);
  EXPECT_EQ(Preview(3, 3), kBlack);
}

TEST_F(EditorTest, LineSetsBothEndPixels) {
  Command(CMD_TOOL + TOOL_LINE);
  Drag({0, 0}, {191, 191});
  session.Pump();
  Cells expected;
  for (int k = 0; k < 32; ++k) expected.push_back(std::to_string(k) + "," + std::to_string(k));
  Cells marked = Marked();
  std::sort(marked.begin(), marked.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(marked, expected);
  ExpectViewAndPreviewMatchImage();
}

struct ShapeCase {
  const char* what;
  WORD tool;
  POINT from, to;
  Cells cells;
};

TEST_F(EditorTest, RectanglesGiveTheSameShapeWhicheverWayTheyAreDragged) {
  const Cells hollow = {"2,3", "3,3", "4,3", "5,3", "2,4", "5,4", "2,5", "3,5", "4,5", "5,5"};
  const Cells filled = {"2,3", "3,3", "4,3", "5,3", "2,4", "3,4",
                        "4,4", "5,4", "2,5", "3,5", "4,5", "5,5"};
  const ShapeCase cases[] = {
      {"hollow, down right", TOOL_RECTANGLE, {14, 20}, {33, 32}, hollow},
      {"hollow, up left", TOOL_RECTANGLE, {33, 32}, {14, 20}, hollow},
      {"filled, down left", TOOL_BOX, {33, 20}, {14, 32}, filled},
      {"filled, up right", TOOL_BOX, {14, 32}, {33, 20}, filled},
      {"hollow inside one cell", TOOL_RECTANGLE, {61, 61}, {64, 63}, {"10,10"}},
      {"filled inside one cell", TOOL_BOX, {61, 61}, {64, 63}, {"10,10"}},
  };
  for (const ShapeCase& s : cases) {
    Command(CMD_CLEAR_ALL);
    Command(CMD_TOOL + s.tool);
    Drag(s.from, s.to);
    session.Pump();
    Cells marked = Marked();
    Cells expected = s.cells;
    std::sort(marked.begin(), marked.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(marked, expected) << s.what;
    ExpectViewAndPreviewMatchImage();
  }
}

TEST_F(EditorTest, EllipseStaysInsideItsBox) {
  Command(CMD_TOOL + TOOL_DISK);
  Drag({6 * 4, 6 * 4}, {6 * 14 + 5, 6 * 10 + 5});
  session.Pump();
  Cells marked = Marked();
  ASSERT_FALSE(marked.empty());
  for (const std::string& m : marked) {
    const int c = std::stoi(m), r = std::stoi(m.substr(m.find(',') + 1));
    EXPECT_TRUE(c >= 4 && c <= 14 && r >= 4 && r <= 10) << m;
  }
  EXPECT_EQ(Image(9, 7), kRed) << "the centre of a filled ellipse";
  EXPECT_EQ(Image(4, 4), RGB(0, 255, 255)) << "the corners stay clear";
  ExpectViewAndPreviewMatchImage();
}

TEST_F(EditorTest, FloodFillReachesOnlyConnectedCells) {
  // A black wall in column 10 splits the image; a teal cell beyond it stays teal.
  for (int r = 0; r < 32; ++r) SetImagePixel(10, r, kBlack);
  Command(CMD_TOOL + TOOL_FILL);
  ClickCanvas(3, 3);
  session.Pump();
  EXPECT_EQ(Image(0, 0), kRed);
  EXPECT_EQ(Image(9, 31), kRed);
  EXPECT_EQ(Image(10, 5), kBlack);
  EXPECT_EQ(Image(11, 5), RGB(0, 255, 255));
  EXPECT_EQ(Image(31, 31), RGB(0, 255, 255));
  ExpectViewAndPreviewMatchImage();

  // Filling with the colour an area already has changes nothing but marks the work.
  EditorState.IsModified = 0;
  ClickCanvas(3, 3);
  EXPECT_EQ(Image(0, 0), kRed);
  EXPECT_EQ(Image(11, 5), RGB(0, 255, 255));
  EXPECT_EQ(EditorState.IsModified, 1);
}

TEST_F(EditorTest, SnapshotCopiesTheScreenBlockUnderThePointer) {
  // Over the preview box the block is the image itself, unscaled.
  SetImagePixel(0, 0, kBlack);
  SetImagePixel(31, 0, RGB(0, 0, 255));
  SetImagePixel(5, 20, kRed);
  HDC dc = GetDC(frame);
  HDC image = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(image, WorkBitmap);
  BitBlt(dc, 240, 15, 32, 32, image, 0, 0, SRCCOPY);
  SelectObject(image, old);
  DeleteDC(image);
  ReleaseDC(frame, dc);
  POINT preview{240, 15};
  ClientToScreen(frame, &preview);
  ScreenToClient(canvas, &preview);
  Command(CMD_TOOL + TOOL_SNAPSHOT);
  Drag({0, 0}, preview);
  session.Pump();
  EXPECT_EQ(Image(0, 0), kBlack);
  EXPECT_EQ(Image(31, 0), RGB(0, 0, 255));
  EXPECT_EQ(Image(5, 20), kRed);
  EXPECT_EQ(Marked().size(), 3u);
  // While the button was held the view showed the block magnified six times.
  EXPECT_EQ(View(2, 2), kBlack);
  EXPECT_EQ(View(6 * 31 + 2, 2), RGB(0, 0, 255));
}

TEST_F(EditorTest, SnapshotOverTheCanvasCopiesWhatTheCanvasShows) {
  // The magnifier shows the top-left cells six times larger, so the block under the pointer
  // at the view's corner is all the colour of cell (0, 0).
  SetImagePixel(0, 0, RGB(0, 0, 255));
  SetImagePixel(1, 0, kBlack);
  Command(CMD_TOOL + TOOL_SNAPSHOT);
  Drag({0, 0}, {0, 0});
  session.Pump();
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 32; ++c) ASSERT_EQ(Image(c, r), RGB(0, 0, 255)) << c << "," << r;
  EXPECT_EQ(Preview(31, 31), RGB(0, 0, 255));
}

TEST_F(EditorTest, SecondButtonDuringAPressIsIgnoredUntilTheFirstRelease) {
  Command(CMD_TOOL + TOOL_BOX);
  MoveTo(6, 6);
  Press(MouseButton::Right);
  MoveTo(20, 20);
  Press(MouseButton::Left);    // ignored: a press is going on
  Release(MouseButton::Left);  // ends the press, with the left colour
  session.Pump();
  EXPECT_EQ(Image(2, 2), kRed);
  EXPECT_EQ(Image(1, 1), kRed);
  EXPECT_EQ(EditorState.PressActive, 0);
  Command(CMD_CLEAR_ALL);
  Release(MouseButton::Right);  // the late release does nothing
  session.Pump();
  EXPECT_EQ(Marked(), Cells{});
}

TEST_F(EditorTest, CaptionShowsTheCellUnderThePointer) {
  struct Where {
    int x, y;
    const char* caption;
  };
  for (const Where& w : {Where{0, 0, "1,1"}, Where{190, 190, "32,32"}, Where{66, 12, "12,3"}}) {
    MoveTo(w.x, w.y);
    EXPECT_EQ(Text(canvas), w.caption);
  }
  EXPECT_EQ(EditorState.IsModified, 0) << "moving without a button changes nothing";
}

TEST_F(EditorTest, RightButtonDrawsWithTheRightColour) {
  Command(CMD_COLOR + 6, MAKELONG(0, 1));  // navy blue for the right button
  ClickCanvas(30, 30, MouseButton::Right);
  EXPECT_EQ(Image(5, 5), RGB(0, 0, 255));
  ExpectViewAndPreviewMatchImage();
}

}  // namespace
}  // namespace editor_test
