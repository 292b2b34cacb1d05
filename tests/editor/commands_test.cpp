// Menu commands: the save questions with each answer, the clipboard, line sizes, colours for
// either button, the clear and inverse colours, the toggles and the About box.
#include "editor/files/file_dialogs.h"
#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

// The colour the tests expect where nothing has been drawn: the pixel beside the red one in the
// copied bitmap, and each row of a cleared image that a line does not cross.
constexpr COLORREF kTeal = RGB(0, 255, 255);

// Answers are set up before the command that needs them, in the order the questions will come,
// because the command runs its boxes and dialogs to the end before it returns to the test. What a
// box said is then read from boxes, and what the Save dialog said from dialog_caption.
class CommandTest : public EditorTest {
 protected:
  // The message is posted and then pumped, so the close arrives through the message queue as a
  // user's would, and any question it raises is answered before this returns.
  void Close() {
    PostMessage(frame, WM_CLOSE, 0, 0);
    session.Pump();
  }
  // Answers the Save dialog with a typed name, or cancels it.
  void SaveDialogAnswers(const char* name) {
    // The lambda runs later, when the dialog is up, and holds only the pointer, so the name must
    // live until then; the callers pass string literals. The button command is posted, not sent,
    // so the lambda has returned before the dialog acts on it.
    InDialog([this, name](HWND dialog) {
      dialog_caption = Text(dialog);
      if (name) {
        SetDlgItemText(dialog, ID_SAVE_NAME, name);
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
      } else {
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      }
    });
  }
  // Stays empty until a Save dialog has come up, so comparing it with the caption also proves that
  // the dialog opened.
  std::string dialog_caption;
};

TEST_F(CommandTest, CloseWithoutChangesEndsTheProgram) {
  Close();
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_TRUE(session.QuitSeen());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CommandTest, CloseQuestionNoEndsAndCancelStays) {
  ClickCanvas(10, 10);
  // Escape stands for Cancel: the window and the change mark both survive, which is why the second
  // close below can ask again and be answered with No.
  AnswerBox(VK_ESCAPE);
  Close();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Changes have been made...");
  EXPECT_EQ(boxes[0].text, "Save Current Changes?");
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_EQ(EditorState.IsModified, 1);
  AnswerBox('N');
  Close();
  EXPECT_FALSE(IsWindow(frame));
}

TEST_F(CommandTest, CloseQuestionYesSavesAndKeepsTheWindowOpen) {
  ClickCanvas(10, 10);
  // One close uses up both answers: first the question box, then the dialog that Yes leads to. The
  // name is typed in lower case without an extension, and the file and titles must still come out
  // as FIRST.ICO.
  AnswerBox('Y');
  SaveDialogAnswers("c:\\first");
  Close();
  EXPECT_EQ(dialog_caption, "Save Icon As:");
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_EQ(ReadFile(folder / "FIRST.ICO").size(), 766u);
  EXPECT_EQ(EditorState.IsModified, 0);
  EXPECT_EQ(Text(GetDlgItem(frame, ID_TITLEBOX)), "FIRST.ICO");
  EXPECT_EQ(Text(frame), "GLINTMARK! - FIRST.ICO");
  Close();
  EXPECT_EQ(boxes.size(), 1u) << "the second close asks nothing";
  EXPECT_FALSE(IsWindow(frame));
}

TEST_F(CommandTest, CancelledOrFailedSaveKeepsTheWorkMarkedAsChanged) {
  ClickCanvas(10, 10);
  AnswerBox('Y');
  SaveDialogAnswers(nullptr);
  Close();
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_EQ(EditorState.IsModified, 1) << "nothing was written";
  // So the next close asks again instead of discarding the drawing.
  AnswerBox(VK_ESCAPE);
  Close();
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(IsWindow(frame));

  // A named work whose file cannot be written stays changed too.
  lstrcpy(EditorState.CurrentFileName, "C:\\GONE\\X.ICO");
  // Marked as named, the work is written straight to the path above with no dialog, so the only
  // box to answer is the one reporting the failure.
  EditorState.FileIsNamed = 1;
  AnswerBox(VK_RETURN);  // the stop box of the failed save
  Command(CMD_SAVE);
  // Two close questions came before, so the failure box is the third, at index 2.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2].caption, "File Save Error");
  EXPECT_EQ(EditorState.IsModified, 1);
  // A failed save also takes the name away, so the next Save has to ask for one.
  EXPECT_EQ(EditorState.FileIsNamed, 0);
}

TEST_F(CommandTest, EndOfSessionIsRefusedByYesAndCancel) {
  ClickCanvas(10, 10);
  lstrcpy(EditorState.CurrentFileName, "C:\\END.ICO");
  EditorState.FileIsNamed = 1;
  AnswerBox(VK_ESCAPE);
  // Sent rather than posted, since the return value is the answer: zero refuses the end of the
  // session. Yes saves the file and still refuses, so only the third query, with nothing left to
  // save, gets a nonzero result.
  EXPECT_EQ(SendMessage(frame, WM_QUERYENDSESSION, 0, 0), 0);
  AnswerBox('Y');
  EXPECT_EQ(SendMessage(frame, WM_QUERYENDSESSION, 0, 0), 0);
  EXPECT_EQ(ReadFile(folder / "END.ICO").size(), 766u);
  EXPECT_NE(SendMessage(frame, WM_QUERYENDSESSION, 0, 0), 0) << "saved: no question";
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(CommandTest, NewAsksYesOrNoAndStartsUntitled) {
  lstrcpy(EditorState.CurrentFileName, "C:\\NAMED.ICO");
  EditorState.FileIsNamed = 1;
  UpdateTitle(EditorState.CurrentFileName);
  ClickCanvas(10, 10);
  AnswerBox('N');
  Command(CMD_NEW);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Changes have been made...");
  EXPECT_TRUE(Marked().empty());
  ExpectViewAndPreviewMatchImage();
  EXPECT_EQ(EditorState.IsModified, 0);
  EXPECT_EQ(EditorState.FileIsNamed, 0);
  EXPECT_EQ(Text(GetDlgItem(frame, ID_TITLEBOX)), "Untitled");
  EXPECT_EQ(Text(frame), "GLINTMARK!");
  // Save right after New opens the dialog.
  SaveDialogAnswers(nullptr);
  Command(CMD_SAVE);
  EXPECT_EQ(dialog_caption, "Save Icon As:");
}

TEST_F(CommandTest, SaveWritesDirectlyOnceTheWorkIsNamed) {
  lstrcpy(EditorState.CurrentFileName, "C:\\DIRECT.ICO");
  EditorState.FileIsNamed = 1;
  ClickCanvas(100, 100);
  Command(CMD_SAVE);
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(ReadFile(folder / "DIRECT.ICO").size(), 766u);
  EXPECT_EQ(EditorState.IsModified, 0);
  // Save As always asks for the name.
  SaveDialogAnswers("AGAIN.ICO");
  Command(CMD_SAVE_AS);
  EXPECT_EQ(dialog_caption, "Save Icon As:");
  EXPECT_EQ(ReadFile(folder / "AGAIN.ICO").size(), 766u);
  EXPECT_EQ(Text(GetDlgItem(frame, ID_TITLEBOX)), "AGAIN.ICO");
}

TEST_F(CommandTest, CopyPutsTheImageOnTheClipboard) {
  SetImagePixel(3, 4, RGB(255, 0, 0));
  Command(CMD_COPY);
  EXPECT_EQ(EditorState.IsModified, 1);
  ASSERT_TRUE(OpenClipboard(frame));
  HBITMAP copy = GetClipboardData(CF_BITMAP);
  ASSERT_NE(copy, 0);
  BITMAP info{};
  GetObject(copy, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 32);
  EXPECT_EQ(info.bmHeight, 32);
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, copy);
  // The mask drops the top byte, so only the red, green and blue parts are compared.
  EXPECT_EQ(GetPixel(dc, 3, 4) & 0xFFFFFF, RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 4, 4) & 0xFFFFFF, kTeal);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(0, screen);
  CloseClipboard();
  // The clipboard owns the handle it is given and frees it when emptied, so the editor must hand
  // over a separate bitmap and keep its own.
  EXPECT_NE(copy, WorkBitmap);
}

TEST_F(CommandTest, PasteTakesTheTopLeftOfALargerBitmap) {
  HDC screen = GetDC(0);
  HBITMAP big = CreateCompatibleBitmap(screen, 40, 40);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, big);
  PatBlt(dc, 0, 0, 40, 40, WHITENESS);
  SetPixel(dc, 0, 0, RGB(255, 0, 0));
  // The last pixel inside the 32 by 32 image. If Paste shrank the 40 by 40 bitmap instead of
  // cropping it, 31,31 would come from near 38,38, which is white, and the blue check would fail.
  SetPixel(dc, 31, 31, RGB(0, 0, 255));
  SetPixel(dc, 35, 35, RGB(0, 0, 0));
  // The bitmap has to be out of the device context before it goes to the clipboard. From
  // SetClipboardData on, the system owns it, so the test does not delete it.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(0, screen);
  ASSERT_TRUE(OpenClipboard(frame));
  EmptyClipboard();
  SetClipboardData(CF_BITMAP, big);
  CloseClipboard();

  Command(CMD_PASTE);
  EXPECT_EQ(Image(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(Image(31, 31), RGB(0, 0, 255));
  EXPECT_EQ(Image(10, 10), RGB(255, 255, 255));
  EXPECT_EQ(EditorState.IsModified, 1);
  ExpectViewAndPreviewMatchImage();
}

TEST_F(CommandTest, PasteWithoutABitmapChangesNothing) {
  ASSERT_TRUE(OpenClipboard(frame));
  EmptyClipboard();
  CloseClipboard();
  Command(CMD_PASTE);
  EXPECT_EQ(EditorState.IsModified, 0);
  EXPECT_TRUE(Marked().empty());

  // While another window holds the clipboard open, Paste only marks the work.
  HWND other = GetDlgItem(frame, ID_INFOWINDOW);
  ASSERT_TRUE(OpenClipboard(other));
  Command(CMD_PASTE);
  CloseClipboard();
  EXPECT_EQ(EditorState.IsModified, 1);
  EXPECT_TRUE(Marked().empty());
}

TEST_F(CommandTest, LineSizeWidensBothPensAndMovesTheCheckMark) {
  Command(CMD_LINESIZE + 3);
  // The menu item's id is 510 plus the size: 513 for 3, 515 for 5.
  EXPECT_TRUE(Checked(513));
  Command(CMD_LINESIZE + 5);
  EXPECT_FALSE(Checked(513));
  EXPECT_TRUE(Checked(515));
  EXPECT_EQ(EditorState.PenWidth, 5);
  EXPECT_TRUE(Marked().empty()) << "nothing is redrawn";
  EXPECT_EQ(EditorState.LeftColor, 2);
  EXPECT_EQ(EditorState.RightColor, 0);

  Command(CMD_TOOL + TOOL_LINE);
  for (MouseButton b : {MouseButton::Left, MouseButton::Right}) {
    Command(CMD_CLEAR_ALL);
    // A cell is 6 canvas pixels wide and the 3 aims at its middle: the drag runs from 27,93 to
    // 153,93, which is row 15 from column 4 to 25. Clearing first keeps the left button's line out
    // of the right button's count.
    Drag({6 * 4 + 3, 6 * 15 + 3}, {6 * 25 + 3, 6 * 15 + 3}, b);
    session.Pump();
    int rows = 0;
    // Column 14 lies well inside the line, so its ends cannot affect the count of rows.
    for (int r = 0; r < 32; ++r) rows += Image(14, r) != kTeal;
    EXPECT_EQ(rows, 5) << (b == MouseButton::Left ? "left" : "right");
  }
}

TEST_F(CommandTest, ColourCommandsGoToTheButtonTheyName) {
  HWND palette = FindWindow(TOOLBOX_CLASS, "Color Palette");
  ASSERT_NE(palette, 0);
  Command(CMD_COLOR + 9);
  EXPECT_EQ(EditorState.LeftColor, 9);
  // The property counts from 1, so colour 9 is slot 10 and colour 4 below is slot 5.
  EXPECT_EQ(GetProp(palette, "CurrentTool"), 10) << "the palette marks the slot";
  // A 1 in the high word of lParam names the right button; without it the colour went to the left
  // one.
  Command(CMD_COLOR + 4, MAKELONG(0, 1));
  EXPECT_EQ(EditorState.RightColor, 4);
  EXPECT_EQ(EditorState.LeftColor, 9);
  EXPECT_EQ(GetProp(palette, "CurrentTool"), 5);
  // Canvas 20 falls in cell 3 (20 / 6), and 40 below in cell 6.
  ClickCanvas(20, 20, MouseButton::Right);
  EXPECT_EQ(Image(3, 3), RGB(0, 255, 0));
  ClickCanvas(40, 40);
  EXPECT_EQ(Image(6, 6), RGB(128, 0, 128));
}

TEST_F(CommandTest, ClearAndInverseColoursMoveTheirCheckMarks) {
  SetImagePixel(2, 2, RGB(255, 0, 0));
  Command(CMD_CLEAR_COLOR + 0);
  EXPECT_EQ(EditorState.ClearColor, 0);
  EXPECT_TRUE(Checked(800));
  EXPECT_FALSE(Checked(814));
  Command(CMD_INVERSE_COLOR + 15);
  EXPECT_TRUE(Checked(915));
  EXPECT_FALSE(Checked(907));
  EXPECT_EQ(Image(2, 2), RGB(255, 0, 0));
  // The one marked pixel is the red one set at the start.
  EXPECT_EQ(Marked().size(), 1u) << "no pixel changes";
}

TEST_F(CommandTest, TogglesAndTheAboutBox) {
  Command(CMD_GLINT_INVERSE);
  EXPECT_EQ(EditorState.GlintInverse, 1);
  EXPECT_TRUE(Checked(522));
  Command(CMD_GLINT_INVERSE);
  EXPECT_EQ(EditorState.GlintInverse, 0);
  EXPECT_FALSE(Checked(522));

  HWND help = GetDlgItem(frame, ID_HELPLINE);
  SendMessage(frame, WM_MOUSEMOVE, 0, 0);
  Command(CMD_HELP_TEXT);
  EXPECT_FALSE(IsWindowVisible(help));
  // The item names what choosing it next will do, not the present state.
  EXPECT_EQ(MenuText(620), "Help Text ON");
  SendMessage(frame, WM_MENUSELECT, 105, 0);  // kept up to date while hidden
  Command(CMD_HELP_TEXT);
  EXPECT_TRUE(IsWindowVisible(help));
  EXPECT_EQ(MenuText(620), "Help Text OFF");
  EXPECT_EQ(Text(help), "Open an existing ICO file.");

  AnswerBox(VK_RETURN);
  Command(CMD_ABOUT);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "About Glintmark!");
  EXPECT_NE(boxes[0].text.find("Version 1.00"), std::string::npos);
}

TEST_F(CommandTest, PalettesCloseAndReopenAtTheirFirstCells) {
  // A tool other than the first, so the reopened palette's mark on slot 1 shows that it does not
  // follow the current tool.
  Command(CMD_TOOL + TOOL_BOX);
  Command(CMD_TOOLBOX);
  EXPECT_EQ(FindWindow(TOOLBOX_CLASS, "Tools"), 0);
  EXPECT_FALSE(Checked(500));
  EXPECT_EQ(FindAtom("Tools"), 0) << "the palette's atom goes with it";
  Command(CMD_TOOLBOX);
  HWND tools = FindWindow(TOOLBOX_CLASS, "Tools");
  ASSERT_NE(tools, 0);
  EXPECT_TRUE(Checked(500));
  EXPECT_EQ(GetProp(tools, "CurrentTool"), 1);
  EXPECT_EQ(GetProp(tools, "Tool07") != 0, true);
  EXPECT_EQ(GetProp(tools, "Tool08"), 0) << "ID_TOOL8 does not exist";
  // The first command closes the palette and the second reopens it, with the mark on slot 3, that
  // of colour 2.
  Command(CMD_COLORPALETTE);
  Command(CMD_COLORPALETTE);
  EXPECT_EQ(GetProp(FindWindow(TOOLBOX_CLASS, "Color Palette"), "CurrentTool"), 3);
}

TEST_F(CommandTest, InfoWindowStepsItsSettings) {
  HWND info = GetDlgItem(frame, ID_INFOWINDOW);
  auto click = [&](int x, int y, bool left) {
    SendMessage(info, left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, MAKELONG(x, y));
    session.Pump();
  };
  // Seven left clicks reach the disk and the eighth wraps round to the pencil; the right click
  // then steps back across the same edge.
  for (int k = 0; k < 7; ++k) click(20, 120, true);
  EXPECT_EQ(EditorState.Tool, TOOL_DISK);
  click(20, 120, true);
  EXPECT_EQ(EditorState.Tool, TOOL_PENCIL);
  click(20, 120, false);
  EXPECT_EQ(EditorState.Tool, TOOL_DISK);
  // Steps the right colour from 0 to 1, and the palette's mark follows to slot 2.
  click(60, 25, true);
  EXPECT_EQ(EditorState.RightColor, 1);
  EXPECT_EQ(GetProp(FindWindow(TOOLBOX_CLASS, "Color Palette"), "CurrentTool"), 2);
  click(20, 80, true);
  EXPECT_EQ(EditorState.ClearColor, 15);
  EXPECT_TRUE(Checked(815));
  EXPECT_FALSE(Checked(814));
  click(45, 60, true);  // between the swatches
  EXPECT_EQ(EditorState.LeftColor, 2);
  EXPECT_EQ(EditorState.ClearColor, 15);
}

}  // namespace
}  // namespace editor_test
