// The Open and Save dialogs over a folder tree: typed names with and without a drive or a
// directory, patterns, moving through directories, and names too long for the editor.
#include "editor/files/file_dialogs.h"

#include "editor/files/icon_file.h"
#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

// Each test queues its steps first and then sends the command that opens a dialog: the command
// does not return until the dialog closes, and the host runs one queued step whenever the dialog
// waits for input. Results therefore go into locals captured by reference and are checked after
// Command returns. A step posts its last action, so the dialog handles it once the step has ended,
// and the next step sees the outcome.
class FileDialogTest : public EditorTest {
 protected:
  void SetUp() override {
    // This has to come first: it makes the folder, maps it as drive C: and opens the windows that
    // the saves below need.
    EditorTest::SetUp();
    std::filesystem::create_directories(folder / "ICONS" / "SUB");
    // Two icons to open: A.ICO has a red pixel at the top-left.
    SetImagePixel(0, 0, RGB(255, 0, 0));
    SaveTo("C:\\ICONS\\A.ICO");
    // A.ICO is already written, so this takes the red pixel out of the work and keeps it out of
    // C.ICO. A red pixel seen later can only have come from A.ICO.
    Command(CMD_CLEAR_ALL);
    SaveTo("C:\\ICONS\\SUB\\C.ICO");
    Write(folder / "ICONS" / "X.BMP", "BM");
    Write(folder / "ICONS" / "BAD.ICO", "not an icon");
    // The two saves marked the work as named; the tests start from an untitled, unchanged one.
    EditorState.FileIsNamed = 0;
    EditorState.IsModified = 0;
    // The dialogs start in the current directory, so a bare A.ICO means C:\ICONS\A.ICO.
    ASSERT_TRUE(DosChangeDirectory("C:\\ICONS") == 0);
  }
  void SaveTo(const char* name) {
    // SaveIconFile takes its target from EditorState, not from an argument. While FileIsNamed is 0
    // the name must not exist yet, or an overwrite question would appear that no step answers.
    lstrcpy(EditorState.CurrentFileName, name);
    BuildAndMask();
    ASSERT_EQ(SaveIconFile(frame), 1);
  }
  static void Write(const std::filesystem::path& p, const std::string& bytes) {
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // LB_GETTEXT is given no buffer size, so entries must stay under 128 characters. An empty list
  // gives an empty vector.
  static std::vector<std::string> Items(HWND dialog, int list) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendDlgItemMessage(dialog, list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[128] = "";
      SendDlgItemMessage(dialog, list, LB_GETTEXT, static_cast<WPARAM>(i), PointerParam(text));
      out.push_back(text);
    }
    return out;
  }
  static bool Has(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
  }
  static std::string Item(HWND dialog, int id) {
    char text[256] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  // Selects an entry of a list and tells the dialog, as a click or a double-click would.
  static void Pick(HWND dialog, int list, const char* entry, WORD notification) {
    // -1 searches from the top of the list. LB_SELECTSTRING matches the beginning of an entry and
    // does not notify the parent, so the message below has to be made by hand.
    SendDlgItemMessage(dialog, list, LB_SELECTSTRING, static_cast<WPARAM>(-1), PointerParam(entry));
    // The 16-bit form of WM_COMMAND: the control id in wParam, the list's window in the low word
    // of lParam, the notification in the high word. Posting lets the step return first, so a
    // message box raised by the dialog can be answered by the next step.
    PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(list),
                MAKELONG(GetDlgItem(dialog, list), notification));
  }
  static void Type(HWND dialog, int edit, const char* text, int button = IDOK) {
    SetDlgItemText(dialog, edit, text);
    PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(button), 0);
  }
};

TEST_F(FileDialogTest, OpenListsIconsAndMovesThroughDirectories) {
  std::vector<std::string> files, dirs, files_in_sub;
  std::string path, edit_after_click, edit_after_enter, path_in_sub;
  InDialog([&](HWND d) {
    files = Items(d, ID_OPEN_FILES);
    dirs = Items(d, ID_OPEN_DIRS);
    path = Item(d, ID_OPEN_PATH);
    Pick(d, ID_OPEN_DIRS, "[SUB]", LBN_SELCHANGE);
  });
  InDialog([&](HWND d) {
    // Reads what the single click did to the name field before the double-click enters the
    // directory.
    edit_after_click = Item(d, ID_OPEN_NAME);
    Pick(d, ID_OPEN_DIRS, "[SUB]", LBN_DBLCLK);
  });
  InDialog([&](HWND d) {
    edit_after_enter = Item(d, ID_OPEN_NAME);
    files_in_sub = Items(d, ID_OPEN_FILES);
    path_in_sub = Item(d, ID_OPEN_PATH);
    PostMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  Command(CMD_OPEN_ICO);
  EXPECT_EQ(path, "C:\\ICONS");
  EXPECT_TRUE(Has(files, "A.ICO"));
  EXPECT_TRUE(Has(files, "BAD.ICO"));
  EXPECT_FALSE(Has(files, "X.BMP"));
  EXPECT_TRUE(Has(dirs, "[SUB]"));
  EXPECT_TRUE(Has(dirs, "[-C-]"));
  // A click on a directory only proposes it, as a prefix to the pattern. Entering it moves SUB
  // into the path and leaves the bare pattern.
  EXPECT_EQ(edit_after_click, "SUB\\*.ICO");
  EXPECT_EQ(edit_after_enter, "*.ICO");
  EXPECT_EQ(files_in_sub, (std::vector<std::string>{"C.ICO"}));
  EXPECT_EQ(path_in_sub, "C:\\ICONS\\SUB");
  // An empty queue shows that the dialog stayed open through all three steps.
  EXPECT_TRUE(steps.empty());
}

TEST_F(FileDialogTest, OpenKeepsTheDialogOnAFailureAndReadsTheChosenFile) {
  std::string edit_after_failure;
  // BAD.ICO exists, but its 11 bytes are no icon, so the reader fails after the dialog has
  // accepted the name. The dialog must still be there for the later steps.
  InDialog([&](HWND d) { Type(d, ID_OPEN_NAME, "BAD.ICO"); });
  AnswerBox(VK_RETURN);  // the reader's message
  InDialog([&](HWND d) {
    edit_after_failure = Item(d, ID_OPEN_NAME);
    Pick(d, ID_OPEN_FILES, "A.ICO", LBN_SELCHANGE);
  });
  InDialog([&](HWND d) { Pick(d, ID_OPEN_FILES, "A.ICO", LBN_DBLCLK); });
  Command(CMD_OPEN_ICO);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(edit_after_failure, "BAD.ICO");
  EXPECT_STREQ(EditorState.CurrentFileName, "C:\\ICONS\\A.ICO");
  EXPECT_EQ(Image(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(EditorState.FileIsNamed, 1);
  EXPECT_EQ(Text(GetDlgItem(frame, ID_TITLEBOX)), "A.ICO");
  ExpectViewAndPreviewMatchImage();
}

// Looking at other files in the Open dialog and then cancelling it leaves the work as it
// was: its title and the file that Save writes, so no other icon is overwritten by mistake.
TEST_F(FileDialogTest, CancelledOpenKeepsTheWorksOwnName) {
  SaveTo("C:\\ICONS\\MINE.ICO");
  EditorState.FileIsNamed = 1;
  UpdateTitle(EditorState.CurrentFileName);
  // Drawn after MINE.ICO was saved, so the blue pixel can reach the file only through the Save
  // command below.
  SetImagePixel(5, 5, RGB(0, 0, 255));
  const std::string a_before = ReadFile(folder / "ICONS" / "A.ICO");
  // A click and a failed open each bring in another file's name; neither may remain in
  // CurrentFileName after Cancel.
  InDialog([&](HWND d) { Pick(d, ID_OPEN_FILES, "A.ICO", LBN_SELCHANGE); });
  InDialog([&](HWND d) { Type(d, ID_OPEN_NAME, "NOSUCH.ICO"); });
  AnswerBox(VK_RETURN);  // the reader's message
  InDialog([&](HWND d) { PostMessage(d, WM_COMMAND, IDCANCEL, 0); });
  Command(CMD_OPEN_ICO);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_STREQ(EditorState.CurrentFileName, "C:\\ICONS\\MINE.ICO");
  EXPECT_EQ(EditorState.FileIsNamed, 1);
  EXPECT_EQ(Text(GetDlgItem(frame, ID_TITLEBOX)), "MINE.ICO");
  EXPECT_EQ(Text(frame), "GLINTMARK! - MINE.ICO");

  Command(CMD_SAVE);
  EXPECT_EQ(ReadFile(folder / "ICONS" / "A.ICO"), a_before) << "Save overwrote another icon";
  // With the canvas wiped, a blue pixel after the load can only come from MINE.ICO.
  Command(CMD_CLEAR_ALL);
  lstrcpy(EditorState.CurrentFileName, "C:\\ICONS\\MINE.ICO");
  ASSERT_EQ(LoadIconFile(frame), 1);
  EXPECT_EQ(Image(5, 5), RGB(0, 0, 255)) << "the work was not saved under its own name";
}

TEST_F(FileDialogTest, SaveTakesPatternsPrefixesAndDrives) {
  std::string edit_after_pattern;
  std::vector<std::string> dirs_after_pattern;
  // A pattern does not save anything: the dialog stays open for the next step and the field goes
  // back to *.ICO.
  InDialog([&](HWND d) { Type(d, ID_SAVE_NAME, "*.BMP"); });
  InDialog([&](HWND d) {
    edit_after_pattern = Item(d, ID_SAVE_NAME);
    dirs_after_pattern = Items(d, ID_SAVE_DIRS);
    Type(d, ID_SAVE_NAME, "SUB\\NAME");
  });
  Command(CMD_SAVE_AS);
  EXPECT_EQ(edit_after_pattern, "*.ICO");
  EXPECT_TRUE(Has(dirs_after_pattern, "[SUB]"));
  EXPECT_FALSE(Has(dirs_after_pattern, "X.BMP")) << "the list never shows files";
  EXPECT_STREQ(EditorState.CurrentFileName, "C:\\ICONS\\SUB\\NAME.ICO");
  // 766 is the full size of an icon file: 22 bytes of directory, 40 of bitmap header, 64 of colour
  // table, 512 of colours and 128 of mask.
  EXPECT_EQ(ReadFile(folder / "ICONS" / "SUB" / "NAME.ICO").size(), 766u);

  // A name with a drive is taken as it is.
  InDialog([&](HWND d) { Type(d, ID_SAVE_NAME, "C:FACE"); });
  Command(CMD_SAVE_AS);
  // No directory is put in front, so the file lands in the current directory of drive C:, which is
  // still C:\ICONS.
  EXPECT_STREQ(EditorState.CurrentFileName, "C:FACE.ICO");
  EXPECT_EQ(ReadFile(folder / "ICONS" / "FACE.ICO").size(), 766u);
}

TEST_F(FileDialogTest, SaveEntersADirectoryByDoubleClick) {
  std::string path_before, path_after;
  InDialog([&](HWND d) {
    path_before = Item(d, ID_SAVE_PATH);
    Pick(d, ID_SAVE_DIRS, "[SUB]", LBN_DBLCLK);
  });
  InDialog([&](HWND d) {
    path_after = Item(d, ID_SAVE_PATH);
    // The bare name must be joined to the directory just entered, not to the one the dialog opened
    // in.
    Type(d, ID_SAVE_NAME, "HERE.ICO");
  });
  Command(CMD_SAVE_AS);
  EXPECT_EQ(path_before, "C:\\ICONS");
  EXPECT_EQ(path_after, "C:\\ICONS\\SUB");
  EXPECT_EQ(ReadFile(folder / "ICONS" / "SUB" / "HERE.ICO").size(), 766u);
}

TEST_F(FileDialogTest, NamesTooLongForTheEditorAreRefused) {
  // The prefix has 9 characters, so the whole name would come to 121, or 125 with .ICO.
  const std::string long_name(112, 'N');  // fits alone, not behind "C:\ICONS\"
  InDialog([&](HWND d) { Type(d, ID_SAVE_NAME, long_name.c_str()); });
  AnswerBox(VK_RETURN);
  InDialog([&](HWND d) { PostMessage(d, WM_COMMAND, IDCANCEL, 0); });
  Command(CMD_SAVE_AS);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "File Name Error");
  // Strictly less, because the terminating zero needs a place too.
  EXPECT_LT(std::strlen(EditorState.CurrentFileName), static_cast<std::size_t>(FILE_NAME_SIZE));
  // A file beginning with NNN would mean that the name had been cut and saved instead of refused.
  for (const auto& entry : std::filesystem::directory_iterator(folder / "ICONS"))
    EXPECT_NE(entry.path().filename().string().substr(0, 3), "NNN");

  const std::string longer(200, 'M');
  // Boxes pile up over a whole test; without this, boxes[0] would still be the message from the
  // Save dialog.
  boxes.clear();
  InDialog([&](HWND d) { Type(d, ID_OPEN_NAME, longer.c_str()); });
  AnswerBox(VK_RETURN);
  InDialog([&](HWND d) { PostMessage(d, WM_COMMAND, IDCANCEL, 0); });
  Command(CMD_OPEN_ICO);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "File Name Error");
}

}  // namespace
}  // namespace editor_test
