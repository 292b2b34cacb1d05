// Programs ended from outside, as a desktop ends them at logout or a service manager stops
// them: SIGTERM and SIGHUP end them within a few seconds whatever they are doing (idle, a
// menu open, a dialog or the save question waiting), and the icon editor keeps unsaved work
// as a recovery copy that its next start offers to open. A session manager's logout asks
// the editor's save question, and its die message ends the programs like SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "desktop.h"
#include "session_manager.h"
#include "test_support.h"

namespace e2e {
namespace {

constexpr Rgb kTeal = 0x00FFFF, kRed = 0xFF0000;
// A program given this long after the signal has not ended by itself.
constexpr int kEndMs = 6000;

// The editor's frame and where its canvas cells show, found by the default image in the
// preview box (all teal, from (240, 15) of the client area).
struct Editor {
  pid_t pid = -1;
  unsigned long frame = 0;
  Point client;
  Point Cell(int c, int r) const { return {client.x + 11 + 6 * c + 3, client.y + 30 + 6 * r + 3}; }
  Point Background() const { return {client.x + 325, client.y + 150}; }
};

// Finds the client area of the editor whose frame's title matches.
bool Locate(const Desktop& desk, Editor& ed, const std::string& title = "^GLINTMARK") {
  ed.frame = desk.WaitWindow(title);
  if (!ed.frame || !desk.WaitWindow("^Tools$")) return false;
  return WaitUntil(
      [&] {
        const Rect f = desk.Geometry(ed.frame);
        for (int y = f.y; y < f.y + 100; ++y) {
          if (desk.Pixel({f.x + 4 + 250, y}) == kTeal || desk.Pixel({f.x + 4 + 240, y}) == kRed) {
            ed.client = {f.x + 4, y - 15};
            return true;
          }
        }
        return false;
      },
      5s, 50ms);
}

bool StartEditor(Desktop& desk, Editor& ed) {
  ed.pid = desk.Start(GLINTMARK_EXE);
  return ed.pid > 0 && Locate(desk, ed) && desk.WaitPixel(ed.Cell(0, 0), kTeal);
}

// A red pencil cell: the work has unsaved changes.
bool Draw(const Desktop& desk, const Editor& ed, int c, int r) {
  desk.Click(ed.Cell(c, r));
  return desk.WaitPixel(ed.Cell(c, r), kRed);
}

// The icon pixel's RGBA in a file, 0 when Pillow cannot read it.
std::uint32_t IconPixel(const std::string& file, int c, int r) {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  if (!PictureFile(file, w, h, {{c, r}}, px) || px.empty()) return 0;
  return px[0];
}

// A file of the folder by name, without regard to case ("" when there is none).
std::string FileIn(const std::string& folder, const std::string& name) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    std::string n = e.path().filename().string();
    for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (n == name) return e.path().string();
  }
  return "";
}

// Answers the message box with the title by a key, once it shows (given the keyboard by a
// click on its text first, as a user would on a desktop without a window manager).
bool Answer(const Desktop& desk, const std::string& title, const std::string& key) {
  const unsigned long box = desk.WaitWindow(title, 8000);
  if (!box) return false;
  const Rect r = desk.Geometry(box);
  desk.Click({r.x + r.width / 2, r.y + 40});
  desk.Keys(key);
  return desk.WaitWindowGone(title);
}

// A desktop of its own, and the home folder its programs keep untitled work in.
template <typename Param = bool>
class EndingDesktop : public DesktopTest<Param> {
 protected:
  std::string Home() const { return this->desk_->Dir() + "/home"; }
};

// --- A table of what the program is doing when the signal comes.

enum class Doing { kIdle, kMenu, kDialog, kUnsaved, kUnsavedAsked, kUnsavedSaveDialog };

struct SignalCase {
  const char* name;
  bool editor;
  Doing doing;
  int signo;
};

class EndingBySignal : public EndingDesktop<std::tuple<SignalCase, bool>> {};

TEST_P(EndingBySignal, EndsWithinSecondsAndKeepsUnsavedWork) {
  const SignalCase& c = std::get<0>(GetParam());
  pid_t pid = -1;
  Editor ed;
  if (c.editor) {
    ASSERT_TRUE(StartEditor(*desk_, ed)) << "the editor did not come up";
    pid = ed.pid;
    desk_->Click(ed.Background());
  } else {
    pid = desk_->Start(OMBREL_EXE);
    const unsigned long w = desk_->WaitWindow("^Ombrel");
    ASSERT_NE(w, 0u) << "the viewer's window did not appear";
    desk_->Sh("xdotool windowactivate --sync " + std::to_string(w) +
              " 2>/dev/null; xdotool mousemove --window " + std::to_string(w) + " 60 60 click 1");
  }
  const bool unsaved = c.doing == Doing::kUnsaved || c.doing == Doing::kUnsavedAsked ||
                       c.doing == Doing::kUnsavedSaveDialog;
  if (unsaved) {
    ASSERT_TRUE(Draw(*desk_, ed, 7, 5));
  }
  switch (c.doing) {
    case Doing::kMenu:
      desk_->Keys("alt+f");
      // The open menu is a window of its own; give it a moment to take the keyboard.
      usleep(300 * 1000);
      break;
    case Doing::kDialog:
      desk_->Keys("alt+f o");
      ASSERT_NE(desk_->WaitWindow("^Select an image to display", 5000), 0u) << "no dialog opened";
      break;
    case Doing::kUnsavedAsked:
      desk_->Click(ed.Background());
      desk_->Keys("alt+f x");
      ASSERT_NE(desk_->WaitWindow("^Changes have been made", 5000), 0u) << "no save question";
      break;
    case Doing::kUnsavedSaveDialog:
      desk_->Click(ed.Background());
      desk_->Keys("alt+f a");
      ASSERT_NE(desk_->WaitWindow("^Save Icon As", 5000), 0u) << "no Save As dialog";
      break;
    default:
      break;
  }
  ASSERT_EQ(kill(pid, c.signo), 0);
  int code = -1;
  ASSERT_TRUE(desk_->WaitExit(pid, code, kEndMs)) << "still running after the signal";
  EXPECT_EQ(code, 128 + c.signo) << "did not end the way the signal ends a program";
  const std::string copy = FileIn(Home(), "UNTITLED-RECOVERED.ICO");
  if (unsaved) {
    ASSERT_FALSE(copy.empty()) << "no recovery copy of the untitled work in " << Home();
    EXPECT_EQ(IconPixel(copy, 7, 5), 0xFFFF0000u) << "the copy lacks the drawn cell";
    EXPECT_EQ(IconPixel(copy, 8, 5) >> 24, 0u) << "the clear colour is not clear in the copy";
  } else {
    EXPECT_TRUE(copy.empty()) << "a recovery copy without unsaved work";
  }
}

const SignalCase kSignalCases[] = {
    {"ViewerIdleTerm", false, Doing::kIdle, SIGTERM},
    {"ViewerIdleHup", false, Doing::kIdle, SIGHUP},
    {"ViewerMenuTerm", false, Doing::kMenu, SIGTERM},
    {"ViewerDialogHup", false, Doing::kDialog, SIGHUP},
    {"EditorSavedTerm", true, Doing::kIdle, SIGTERM},
    {"EditorMenuHup", true, Doing::kMenu, SIGHUP},
    {"EditorUnsavedTerm", true, Doing::kUnsaved, SIGTERM},
    {"EditorUnsavedAskedTerm", true, Doing::kUnsavedAsked, SIGTERM},
    {"EditorUnsavedSaveDialogHup", true, Doing::kUnsavedSaveDialog, SIGHUP},
};

INSTANTIATE_TEST_SUITE_P(X11, EndingBySignal,
                         ::testing::Combine(::testing::ValuesIn(kSignalCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<SignalCase, bool>>& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  WmName(std::get<1>(p.param));
                         });

// --- A named icon: the copy goes beside it, and the next start offers it.

class EndingEditor : public EndingDesktop<> {};

TEST_P(EndingEditor, RecoveryCopyBesideTheIconIsOfferedAtTheNextStart) {
  Editor ed;
  ASSERT_TRUE(StartEditor(*desk_, ed));
  ASSERT_TRUE(Draw(*desk_, ed, 2, 2));
  desk_->Click(ed.Background());
  desk_->Keys("alt+f a");
  ASSERT_NE(desk_->WaitWindow("^Save Icon As", 5000), 0u);
  desk_->Type("smile");
  desk_->Keys("Return");
  ASSERT_TRUE(desk_->WaitWindowGone("^Save Icon As"));
  const std::string icon = FileIn(desk_->DriveC(), "SMILE.ICO");
  ASSERT_FALSE(icon.empty());
  ASSERT_NE(desk_->WaitWindow("^GLINTMARK! - [Ss][Mm][Ii][Ll][Ee]\\.ICO$", 5000), 0u);

  ASSERT_TRUE(Draw(*desk_, ed, 20, 3));  // unsaved
  ASSERT_EQ(kill(ed.pid, SIGTERM), 0);
  int code = -1;
  ASSERT_TRUE(desk_->WaitExit(ed.pid, code, kEndMs));
  const std::string copy = FileIn(desk_->DriveC(), "SMILE-RECOVERED.ICO");
  ASSERT_FALSE(copy.empty()) << "no recovery copy beside the icon";
  EXPECT_EQ(IconPixel(copy, 20, 3), 0xFFFF0000u);
  EXPECT_EQ(IconPixel(icon, 20, 3) >> 24, 0u) << "the icon itself was written over";

  // Yes: the copy becomes the work, unsaved, under the icon's name; saving writes the icon.
  Editor again;
  again.pid = desk_->Start(GLINTMARK_EXE);
  ASSERT_TRUE(Answer(*desk_, "^Recovered changes", "y")) << "the next start did not offer it";
  ASSERT_NE(desk_->WaitWindow("^GLINTMARK! - [Ss][Mm][Ii][Ll][Ee]\\.ICO$", 5000), 0u)
      << "not opened as SMILE.ICO";
  EXPECT_TRUE(FileIn(desk_->DriveC(), "SMILE-RECOVERED.ICO").empty()) << "the copy stayed";
  ASSERT_TRUE(Locate(*desk_, again, "^GLINTMARK! - [Ss][Mm][Ii][Ll][Ee]\\.ICO$"));
  EXPECT_TRUE(desk_->WaitPixel(again.Cell(20, 3), kRed)) << "the canvas does not show the copy";
  desk_->Click(again.Background());
  desk_->Keys("alt+f s");
  WaitUntil([&] { return IconPixel(icon, 20, 3) == 0xFFFF0000u; }, 5s, 100ms);
  EXPECT_EQ(IconPixel(icon, 20, 3), 0xFFFF0000u) << "Save did not write the recovered work";
  EXPECT_EQ(IconPixel(icon, 2, 2), 0xFFFF0000u);
}

TEST_P(EndingEditor, NoDiscardsTheRecoveryCopyOfUntitledWork) {
  Editor ed;
  ASSERT_TRUE(StartEditor(*desk_, ed));
  ASSERT_TRUE(Draw(*desk_, ed, 4, 4));
  ASSERT_EQ(kill(ed.pid, SIGHUP), 0);
  int code = -1;
  ASSERT_TRUE(desk_->WaitExit(ed.pid, code, kEndMs));
  ASSERT_FALSE(FileIn(Home(), "UNTITLED-RECOVERED.ICO").empty());

  const pid_t second = desk_->Start(GLINTMARK_EXE);
  ASSERT_GT(second, 0);
  ASSERT_TRUE(Answer(*desk_, "^Recovered changes", "n")) << "the next start did not offer it";
  EXPECT_TRUE(FileIn(Home(), "UNTITLED-RECOVERED.ICO").empty()) << "No kept the copy";
  // The default image, nothing changed: closing asks nothing.
  const unsigned long frame = desk_->WaitWindow("^GLINTMARK!$");
  ASSERT_NE(frame, 0u);
  desk_->Close(frame);
  ASSERT_TRUE(desk_->WaitExit(second, code)) << "the discarded work still counted as changes";
  EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(X11, EndingEditor, ::testing::Bool(), WmParamName);

// --- Logout through the desktop's session manager.

class EndingSession : public EndingDesktop<> {
 protected:
  bool StartManaged(Editor& ed) {
    ed.pid = desk_->Start(
        GLINTMARK_EXE, {},
        {"SESSION_MANAGER=" + sm_.Address(), "ICEAUTHORITY=" + desk_->Dir() + "/ice-authority"});
    // Registered, and its first checkpoint done.
    return sm_.WaitFor([&] { return sm_.registered == 1 && sm_.saves_done == 1; }, 10000) &&
           Locate(*desk_, ed) && desk_->WaitPixel(ed.Cell(0, 0), kTeal);
  }
  SessionManager sm_;
};

TEST_P(EndingSession, LogoutAsksTheSaveQuestionAndTheAnswerGoesToTheSessionManager) {
  ASSERT_TRUE(sm_.Ok()) << "no session manager could listen";
  Editor ed;
  ASSERT_TRUE(StartManaged(ed)) << "the editor did not register with the session manager";
  // Its windows name their client leader, which carries the id; the window manager is not
  // asked to send WM_SAVE_YOURSELF as well.
  const std::string frame = std::to_string(ed.frame);
  std::string leader =
      desk_->Out("xprop -id " + frame + " WM_CLIENT_LEADER | sed -n 's/.*# //p' | tr -d '\\n'");
  ASSERT_EQ(leader.rfind("0x", 0), 0u) << "no client leader: " << leader;
  EXPECT_NE(desk_->Out("xprop -id " + leader + " SM_CLIENT_ID").find("SM_CLIENT_ID(STRING) = \""),
            std::string::npos);
  EXPECT_EQ(desk_->Out("xprop -id " + frame + " WM_PROTOCOLS").find("WM_SAVE_YOURSELF"),
            std::string::npos);
  ASSERT_TRUE(Draw(*desk_, ed, 6, 6));

  // Cancel: the logout is cancelled, the editor stays with its work.
  sm_.Logout(true);
  ASSERT_TRUE(sm_.WaitFor([&] { return sm_.interact_requests == 1; }, 5000))
      << "the editor did not ask to talk to the user";
  ASSERT_TRUE(Answer(*desk_, "^Changes have been made", "Escape")) << "no save question";
  ASSERT_TRUE(sm_.WaitFor([&] { return sm_.saves_done == 2; }, 5000));
  ASSERT_EQ(sm_.interact_cancelled.size(), 1u);
  EXPECT_TRUE(sm_.interact_cancelled[0]) << "Cancel did not cancel the logout";
  EXPECT_TRUE(desk_->Running(ed.pid));

  // No: the logout goes on, and the editor ends without keeping the work.
  sm_.Logout(true);
  ASSERT_TRUE(sm_.WaitFor([&] { return sm_.interact_requests == 2; }, 5000));
  ASSERT_TRUE(Answer(*desk_, "^Changes have been made", "n"));
  ASSERT_TRUE(sm_.WaitFor([&] { return sm_.saves_done == 3; }, 5000));
  ASSERT_EQ(sm_.interact_cancelled.size(), 2u);
  EXPECT_FALSE(sm_.interact_cancelled[1]);
  int code = -1;
  ASSERT_TRUE(desk_->WaitExit(ed.pid, code, kEndMs));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(FileIn(Home(), "UNTITLED-RECOVERED.ICO").empty()) << "No kept a copy";
}

TEST_P(EndingSession, DieAfterALogoutWithoutQuestionsKeepsTheWorkAndEnds) {
  ASSERT_TRUE(sm_.Ok()) << "no session manager could listen";
  Editor ed;
  ASSERT_TRUE(StartManaged(ed)) << "the editor did not register with the session manager";
  ASSERT_TRUE(Draw(*desk_, ed, 6, 6));
  sm_.Logout(false);  // nobody may be asked: saved at once
  ASSERT_TRUE(sm_.WaitFor([&] { return sm_.saves_done == 2; }, 5000));
  EXPECT_EQ(sm_.interact_requests, 0);
  EXPECT_TRUE(desk_->Windows("^Changes have been made").empty());
  sm_.Die();
  sm_.WaitFor([] { return false; }, 200);  // let the message go out
  int code = -1;
  ASSERT_TRUE(desk_->WaitExit(ed.pid, code, kEndMs)) << "still running after the die message";
  const std::string copy = FileIn(Home(), "UNTITLED-RECOVERED.ICO");
  ASSERT_FALSE(copy.empty()) << "the work was not kept";
  EXPECT_EQ(IconPixel(copy, 6, 6), 0xFFFF0000u);
}

INSTANTIATE_TEST_SUITE_P(X11, EndingSession, ::testing::Bool(), WmParamName);

// --- Many starts, each ended by a signal at another moment of its start-up.

class EndingRace : public EndingDesktop<> {};

TEST_P(EndingRace, EveryViewerEndsWhenTheSignalComesDuringItsStart) {
  for (int i = 0; i < 20; ++i) {
    const pid_t pid = desk_->Start(OMBREL_EXE);
    ASSERT_GT(pid, 0);
    usleep(static_cast<useconds_t>(i * 25 * 1000));  // 0 .. 475 ms into the start
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int code = -1;
    ASSERT_TRUE(desk_->WaitExit(pid, code, kEndMs)) << "start " << i << " did not end";
    EXPECT_EQ(code, 128 + SIGTERM) << "start " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(X11, EndingRace, ::testing::Bool(), WmParamName);

}  // namespace
}  // namespace e2e
