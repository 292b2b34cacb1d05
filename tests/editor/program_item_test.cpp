// The Program Manager item: the dialog saves first, lists the groups of the window of class
// "Progman", checks the command line and posts the two execute commands.
#include "editor/files/program_item.h"

#include <fstream>

#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

// The list is a static inside a function because the window procedure is a plain function with no
// test object to write to. It outlives each test, so SetUp has to clear it.
std::vector<std::string>& Received() {
  static std::vector<std::string> received;
  return received;
}

// Plays the Program Manager: it keeps the text of each execute command in order of arrival, so a
// test can compare the whole exchange after the dialog has closed.
LRESULT FakeManagerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DDE_EXECUTE) {
    // The handle of the command text travels in the high word of lparam.
    HGLOBAL block = HIWORD(static_cast<DWORD>(lparam));
    if (const char* text = static_cast<const char*>(GlobalLock(block))) {
      Received().push_back(text);
      GlobalUnlock(block);
    }
    // The receiver releases the block, whether or not it could be locked. The text has been copied
    // into the list by then.
    GlobalFree(block);
    return 0;
  }
  return DefWindowProc(hwnd, message, wparam, lparam);
}

class ProgramItemTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    Received().clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = FakeManagerProc;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "Progman";
    RegisterClass(&wc);
    manager = CreateWindow("Progman", "Program Manager", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0,
                           session.Instance(), nullptr);
    // The groups hang two levels down, manager, then client, then group, so a listing has to go
    // through the client window to find them.
    HWND client =
        CreateWindow("Static", "", WS_CHILD, 0, 0, 90, 90, manager, 1, session.Instance(), nullptr);
    // Window order Alpha, Beta, an untitled window, Gamma: each goes below the ones before.
    for (const char* name : {"Alpha", "Beta", "", "Gamma"}) {
      HWND group = CreateWindow("Static", name, WS_CHILD, 0, 0, 10, 10, client, 0,
                                session.Instance(), nullptr);
      SetWindowPos(group, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // The tests use folder as drive C:, so this empty file is what C:\APPS\NOTES.EXE names. It
    // only has to exist.
    std::filesystem::create_directories(folder / "APPS");
    FILE* f = std::fopen((folder / "APPS" / "NOTES.EXE").c_str(), "wb");
    std::fclose(f);
    // With a name already set, the save that comes before the dialog writes NOTES.ICO directly. A
    // Save dialog would use up a scripted step.
    lstrcpy(EditorState.CurrentFileName, "C:\\NOTES.ICO");
    EditorState.FileIsNamed = 1;
  }
  HWND manager = 0;
};

TEST_F(ProgramItemTest, PostsTheGroupAndTheItemAfterSaving) {
  std::vector<std::string> groups;
  std::string selected;
  // Steps are queued before the command, since Command returns only when the dialog is done. The
  // group list and the selection are read before the step overwrites them.
  InDialog([&](HWND d) {
    const int n = static_cast<int>(SendDlgItemMessage(d, ID_ITEM_GROUP, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[100] = "";
      SendDlgItemMessage(d, ID_ITEM_GROUP, CB_GETLBTEXT, static_cast<WPARAM>(i),
                         PointerParam(text));
      groups.push_back(text);
    }
    char text[100] = "";
    GetDlgItemText(d, ID_ITEM_GROUP, text, sizeof text);
    selected = text;
    // Work is not among the listed groups, so the command must carry the typed text rather than a
    // list entry.
    SetDlgItemText(d, ID_ITEM_GROUP, "Work");
    SetDlgItemText(d, ID_ITEM_DESCRIPTION, "Notes");
    SetDlgItemText(d, ID_ITEM_COMMAND, "C:\\APPS\\NOTES.EXE");
    // Posted, not sent: the step returns first, and OK is handled afterwards by the dialog's own
    // loop.
    PostMessage(d, WM_COMMAND, ID_ITEM_OK, 0);
  });
  Command(CMD_ADD_ITEM);
  // 766 bytes is a 32 by 32 icon of 16 colours: 22 of file header and entry, 40 of bitmap header,
  // 64 of palette, 512 of pixels and 128 of mask.
  EXPECT_EQ(ReadFile(folder / "NOTES.ICO").size(), 766u) << "the icon is saved first";
  EXPECT_EQ(groups, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(selected, "Alpha");
  EXPECT_EQ(Received(),
            (std::vector<std::string>{"[CreateGroup(Work)]",
                                      "[AddItem(C:\\APPS\\NOTES.EXE,Notes,C:\\NOTES.ICO,0)]"}));
}

TEST_F(ProgramItemTest, AProgramNotFoundIsQuestionedAndOddCharactersRefused) {
  InDialog([&](HWND d) {
    SetDlgItemText(d, ID_ITEM_DESCRIPTION, "Notes");
    SetDlgItemText(d, ID_ITEM_COMMAND, "C:\\APPS\\NOTHERE.EXE /x");
    PostMessage(d, WM_COMMAND, ID_ITEM_OK, 0);
  });
  AnswerBox(VK_ESCAPE);  // Cancel: the dialog stays, nothing sent
  InDialog([&](HWND d) {
    SetDlgItemText(d, ID_ITEM_DESCRIPTION, "Notes, mine");
    PostMessage(d, WM_COMMAND, ID_ITEM_OK, 0);
  });
  AnswerBox(VK_RETURN);  // OK: go on despite the path
  AnswerBox(VK_RETURN);  // the comma is refused
  InDialog([&](HWND d) {
    SetDlgItemText(d, ID_ITEM_DESCRIPTION, "Notes");
    PostMessage(d, WM_COMMAND, ID_ITEM_OK, 0);
  });
  AnswerBox(VK_RETURN);  // OK again
  Command(CMD_ADD_ITEM);
  // The path is questioned on each OK: cancelled, accepted, then accepted again after the comma
  // was refused. That makes boxes 0, 1 and 3 path questions and box 2 the character one.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].caption, "Invalid Path");
  EXPECT_EQ(boxes[2].caption, "Invalid Character");
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Received()[1], "[AddItem(C:\\APPS\\NOTHERE.EXE /x,Notes,C:\\NOTES.ICO,0)]");
}

TEST_F(ProgramItemTest, ACommandWhoseProgramIsFoundIsSentWithoutAWarning) {
  // One of our programs, found through GLINTMARK_OMBREL_PROGRAMS only.
  const std::filesystem::path programs = folder / "programs";
  std::filesystem::create_directories(programs);
  { std::ofstream(programs / "ombrel") << "#!/bin/sh\n"; }
  std::filesystem::permissions(programs / "ombrel", std::filesystem::perms::owner_all);
  // The environment belongs to the whole process, so the variable is removed after the loop to
  // keep it from later tests.
  setenv("GLINTMARK_OMBREL_PROGRAMS", programs.c_str(), 1);
  const std::string host_program = (folder / "APPS" / "NOTES.EXE").string();
  const std::string cases[] = {
      "C:\\APPS\\NOTES.EXE /x",         // an existing DOS program with an argument
      "c:\\apps\\notes.exe",            // in any case
      host_program + " C:\\NOTES.ICO",  // a host path
      "OMBREL.EXE C:\\NOTES.ICO",       // our viewer, by its DOS name
      "ombrel",                         // and by its own
  };
  for (const std::string& command : cases) {
    SCOPED_TRACE(command);
    boxes.clear();
    Received().clear();
    InDialog([&](HWND d) {
      SetDlgItemText(d, ID_ITEM_DESCRIPTION, "Item");
      SetDlgItemText(d, ID_ITEM_COMMAND, command.c_str());
      PostMessage(d, WM_COMMAND, ID_ITEM_OK, 0);
    });
    Command(CMD_ADD_ITEM);
    // The caption is read only when the expectation fails, that is when there is a first box to
    // read.
    EXPECT_TRUE(boxes.empty()) << boxes.front().caption;
    ASSERT_EQ(Received().size(), 2u);
    EXPECT_EQ(Received()[1], "[AddItem(" + command + ",Item,C:\\NOTES.ICO,0)]");
  }
  unsetenv("GLINTMARK_OMBREL_PROGRAMS");
}

TEST_F(ProgramItemTest, WithoutAManagerNothingIsSentAndTheBlocksAreFreed) {
  DestroyWindow(manager);
  // 1 comes back even with no manager to receive the command; the 0 below marks a text that does
  // not fit. With 86 letters that text is 101 characters long.
  EXPECT_EQ(SendCreateGroup(frame, "Work"), 1);
  EXPECT_EQ(SendAddItem(frame, "A.EXE", "A", "C:\\A.ICO", 0), 1);
  EXPECT_EQ(SendCreateGroup(frame, std::string(86, 'G').c_str()), 0) << "too long for its block";
  session.Pump();
  EXPECT_TRUE(Received().empty());
}

}  // namespace
}  // namespace editor_test
