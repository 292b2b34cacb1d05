// The "save changes?" question of every path that would end or replace the drawing: New,
// both Open commands, Exit, the desktop's close and the end of the session. Yes with a save
// that fails for real (a write the file system refuses part-way, a place that cannot be
// created, a cancelled Save dialog) keeps the drawing and its modified mark; Yes with a
// save that works and No both let the command go on.
#include <sys/resource.h>

#include <csignal>

#include "editor/files/file_dialogs.h"
#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

enum class Path { New, OpenIco, OpenExe, Exit, DesktopClose, EndSession };

enum class Failure {
  WriteCutShort,      // the named file may not grow past 400 bytes: a write fails part-way
  PlaceUnwritable,    // the named file's place is a directory: it cannot be opened or made
  DialogCancelled,    // the work has no name and the Save dialog is cancelled
  DialogNameRefused,  // the name typed in the Save dialog cannot be made; then Cancel
};

// Names for the test list, in the order of the enumerations.
const char* const kPathNames[] = {"New",  "OpenIco",      "OpenExe",
                                  "Exit", "DesktopClose", "EndSession"};
const char* const kFailureNames[] = {"WriteCutShort", "PlaceUnwritable", "DialogCancelled",
                                     "DialogNameRefused"};
const char* PathName(Path p) { return kPathNames[static_cast<int>(p)]; }
const char* FailureName(Failure f) { return kFailureNames[static_cast<int>(f)]; }

// Files may grow to `bytes` only while this lives; the signal of a too-long write is ignored
// so that the write reports its failure instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved_;
    small.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  bool active() const { return active_; }

 private:
  struct rlimit saved_;
  void (*old_handler_)(int) = nullptr;
  bool active_ = false;
};

class SaveQuestionTest : public EditorTest {
 protected:
  void Name(const char* file) {
    lstrcpy(EditorState.CurrentFileName, file);
    EditorState.FileIsNamed = 1;
    UpdateTitle(EditorState.CurrentFileName);
  }
  void Run(Path path) {
    switch (path) {
      case Path::New:
        Command(CMD_NEW);
        break;
      case Path::OpenIco:
        Command(CMD_OPEN_ICO);
        break;
      case Path::OpenExe:
        Command(CMD_OPEN_EXE);
        break;
      case Path::Exit:
        Command(CMD_EXIT);
        break;
      case Path::DesktopClose:
        host().RequestClose(session.HostWindowOf(frame));
        session.Pump();
        break;
      case Path::EndSession:
        host().EndSession();
        session.Pump();
        break;
    }
  }
  // The last scripted step: whatever window is active when the command goes on to a dialog
  // of its own is recorded and cancelled. Left unused when nothing opens.
  void RecordNextDialog() {
    InDialog([this](HWND window) {
      next_dialog = Text(window);
      PostMessage(window, WM_COMMAND, IDCANCEL, 0);
    });
  }
  std::string next_dialog;
};

class FailedSaveTest : public SaveQuestionTest,
                       public ::testing::WithParamInterface<std::tuple<Path, Failure>> {};

TEST_P(FailedSaveTest, KeepsTheDrawingAndItsModifiedMark) {
  const auto [path, failure] = GetParam();
  ClickCanvas(10, 10);
  const std::vector<std::string> drawing = Marked();
  ASSERT_EQ(drawing, (std::vector<std::string>{"1,1"}));
  ASSERT_EQ(EditorState.IsModified, 1);

  AnswerBox('Y');
  switch (failure) {
    case Failure::WriteCutShort:
      Name("C:\\KEEP.ICO");
      AnswerBox(VK_RETURN);  // "File Save Error"
      break;
    case Failure::PlaceUnwritable:
      std::filesystem::create_directories(folder / "KEEP.ICO");
      Name("C:\\KEEP.ICO");
      AnswerBox(VK_RETURN);  // "File Save Error"
      break;
    case Failure::DialogCancelled:
      InDialog([](HWND d) { PostMessage(d, WM_COMMAND, IDCANCEL, 0); });
      break;
    case Failure::DialogNameRefused:
      std::filesystem::create_directories(folder / "KEEP.ICO");
      InDialog([](HWND d) {
        SetDlgItemText(d, ID_SAVE_NAME, "KEEP.ICO");
        PostMessage(d, WM_COMMAND, IDOK, 0);
      });
      AnswerBox(VK_RETURN);  // "File Save Error", the dialog stays
      InDialog([](HWND d) { PostMessage(d, WM_COMMAND, IDCANCEL, 0); });
      break;
  }
  RecordNextDialog();
  const std::size_t scripted = steps.size();
  {
    FileSizeLimit limit(failure == Failure::WriteCutShort ? 400 : RLIM_INFINITY);
    ASSERT_TRUE(limit.active());
    Run(path);
  }

  EXPECT_EQ(steps.size(), 1u) << "of " << scripted << " steps, all but the last were used";
  EXPECT_EQ(next_dialog, "") << "the command went on to its dialog";
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].text, "Save Current Changes?");
  if (failure != Failure::DialogCancelled) {
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].caption, "File Save Error");
  }
  ASSERT_TRUE(IsWindow(frame));
  EXPECT_FALSE(session.QuitSeen());
  EXPECT_EQ(Marked(), drawing);
  EXPECT_EQ(View(6 * 1 + 3, 6 * 1 + 3), RGB(255, 0, 0)) << "the view still shows it";
  EXPECT_EQ(EditorState.IsModified, 1);
  EXPECT_FALSE(std::filesystem::is_regular_file(folder / "KEEP.ICO"));

  // So the next close asks again rather than ending without the drawing.
  boxes.clear();
  steps.clear();
  AnswerBox(VK_ESCAPE);
  Command(CMD_EXIT);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Save Current Changes?");
  EXPECT_TRUE(IsWindow(frame));
}

INSTANTIATE_TEST_SUITE_P(
    EveryPathAndFailure, FailedSaveTest,
    ::testing::Combine(::testing::Values(Path::New, Path::OpenIco, Path::OpenExe, Path::Exit,
                                         Path::DesktopClose, Path::EndSession),
                       ::testing::Values(Failure::WriteCutShort, Failure::PlaceUnwritable,
                                         Failure::DialogCancelled, Failure::DialogNameRefused)),
    [](const ::testing::TestParamInfo<std::tuple<Path, Failure>>& param_info) {
      return std::string(PathName(std::get<0>(param_info.param))) + "_" +
             FailureName(std::get<1>(param_info.param));
    });

// New and the Open commands after a save that worked, or after No: they go on as always.
struct GoOnCase {
  Path path;
  WORD answer;
  const char* dialog;  // the command's own dialog, cancelled by the test; "" for none
};

class CommandGoesOnTest : public SaveQuestionTest,
                          public ::testing::WithParamInterface<GoOnCase> {};

TEST_P(CommandGoesOnTest, AfterAWrittenSaveOrNo) {
  const GoOnCase c = GetParam();
  ClickCanvas(10, 10);
  Name("C:\\WORK.ICO");
  AnswerBox(c.answer);
  RecordNextDialog();
  Run(c.path);

  EXPECT_EQ(next_dialog, c.dialog);
  EXPECT_EQ(steps.size(), *c.dialog ? 0u : 1u) << "the question was asked";
  ASSERT_EQ(boxes.size(), 1u) << "only the question";
  const bool saved = c.answer == 'Y';
  EXPECT_EQ(ReadFile(folder / "WORK.ICO").size(), saved ? 766u : 0u);
  if (c.path == Path::New) {
    EXPECT_TRUE(Marked().empty());
    EXPECT_EQ(EditorState.IsModified, 0);
    EXPECT_EQ(Text(GetDlgItem(frame, ID_TITLEBOX)), "Untitled");
  } else {
    // A cancelled Open dialog replaces nothing; only the save clears the mark.
    EXPECT_EQ(Marked(), (std::vector<std::string>{"1,1"}));
    EXPECT_EQ(EditorState.IsModified, saved ? 0 : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(NewAndOpen, CommandGoesOnTest,
                         ::testing::Values(GoOnCase{Path::New, 'Y', ""},
                                           GoOnCase{Path::New, 'N', ""},
                                           GoOnCase{Path::OpenIco, 'Y', "Open Icon File:"},
                                           GoOnCase{Path::OpenIco, 'N', "Open Icon File:"},
                                           GoOnCase{Path::OpenExe, 'Y', "Open Exe File:"},
                                           GoOnCase{Path::OpenExe, 'N', "Open Exe File:"}),
                         [](const ::testing::TestParamInfo<GoOnCase>& param_info) {
                           return std::string(PathName(param_info.param.path)) +
                                  (param_info.param.answer == 'Y' ? "_Yes" : "_No");
                         });

}  // namespace
}  // namespace editor_test
