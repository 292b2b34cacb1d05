// Runs the editor on the headless host: a fresh EditorState and window tree for every test,
// helpers that press and drag the mouse on the canvas, read pixels of WorkBitmap, the view
// and the preview, and answer message boxes and dialogs from the host's idle handler.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/canvas/canvas_window.h"
#include "editor/canvas/colors.h"
#include "editor/canvas/image.h"
#include "editor/palette/toolbox.h"
#include "editor/shell/commands.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/help_line.h"
#include "editor/shell/startup.h"
#include "platform/kernel/name_space.h"
#include "platform/user.h"
#include "platform/user/controls/controls.h"
#include "platform/user/test_session.h"

namespace editor_test {

using platform::host::MouseButton;

// A folder of its own for every test, mapped as drive C:.
inline std::filesystem::path FreshFolder(const std::string& name) {
  // One temporary root a test process, removed when the process ends.
  struct Root {
    std::filesystem::path path;
    Root() {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "glintmark-test-XXXXXX").string();
      std::vector<char> buffer(pattern.begin(), pattern.end());
      buffer.push_back(0);
      if (const char* made = mkdtemp(buffer.data())) path = made;
    }
    ~Root() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  };
  static const Root root_folder;
  const std::filesystem::path& root = root_folder.path;
  std::filesystem::path folder = root / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

struct Box {
  std::string caption;
  std::string text;
  int answer_key;
};

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    folder = FreshFolder(name);
    std::filesystem::create_directories(folder / "home");
    setenv("GLINTMARK_OMBREL_HOME", (folder / "home").c_str(), 1);
    const std::string drives = "C=" + folder.string() + ";Z=/";
    setenv("GLINTMARK_OMBREL_DRIVES", drives.c_str(), 1);
    platform::kernel::ResetNameSpace();  // the drive map is read once
    DosSelectDisk(2);
    DosChangeDirectory("C:\\");

    std::memset(&EditorState, 0, sizeof EditorState);
    std::memset(&CanvasState, 0, sizeof CanvasState);
    session.Host().SetIdleHandler([this] {
      if (steps.empty()) return;
      auto step = std::move(steps.front());
      steps.pop_front();
      step();
    });
    // The session's end forgets every class, the standard controls' too.
    platform::controls::RegisterControlClasses();
    WorkBitmap = LoadBitmap(session.Instance(), "ID_DEFBMP");
    ASSERT_NE(WorkBitmap, 0);
    ASSERT_TRUE(RegisterToolBoxClass(session.Instance()));
    ASSERT_EQ(RegisterEditorClasses(session.Instance()), 1);
    ASSERT_EQ(CreateEditorWindows(session.Instance(), SW_SHOWNORMAL), 1);
    frame = FindWindow(FRAME_CLASS, nullptr);
    canvas = GetDlgItem(frame, ID_CANVAS);
    // The host runs the scripted answers only when the queue waits without a time-out, so
    // the animation timer is stopped; the animation test sends WM_TIMER itself.
    KillTimer(frame, 1);
    session.Pump();
  }

  void TearDown() override {
    steps.clear();
    if (IsWindow(frame)) {
      EditorState.IsModified = 0;
      DestroyWindow(frame);
    }
    session.Pump();
    DeleteObject(WorkBitmap);
    WorkBitmap = 0;
  }

  platform::host::HeadlessHost& host() { return session.Host(); }

  // --- Mouse on the canvas, in canvas client coordinates. ---
  POINT CanvasScreen(int x, int y) {
    POINT p{x, y};
    ClientToScreen(canvas, &p);
    return p;
  }
  void MoveTo(int x, int y) {
    POINT p = CanvasScreen(x, y);
    host().MoveMouse(p.x, p.y);
    session.Pump();
  }
  void Press(MouseButton b = MouseButton::Left) {
    host().PressButton(b);
    session.Pump();
  }
  void Release(MouseButton b = MouseButton::Left) {
    host().ReleaseButton(b);
    session.Pump();
  }
  void Drag(POINT from, POINT to, MouseButton b = MouseButton::Left) {
    MoveTo(from.x, from.y);
    Press(b);
    MoveTo(to.x, to.y);
    Release(b);
  }
  void ClickCanvas(int x, int y, MouseButton b = MouseButton::Left) { Drag({x, y}, {x, y}, b); }

  // --- Pixels. ---
  COLORREF Image(int c, int r) {
    HDC screen = GetDC(0);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, WorkBitmap);
    COLORREF color = GetPixel(dc, c, r);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(0, screen);
    return color & 0xFFFFFF;
  }
  COLORREF View(int x, int y) {
    HDC dc = GetDC(canvas);
    COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(canvas, dc);
    return color & 0xFFFFFF;
  }
  COLORREF Preview(int c, int r) {
    HDC dc = GetDC(frame);
    COLORREF color = GetPixel(dc, 240 + c, 15 + r);
    ReleaseDC(frame, dc);
    return color & 0xFFFFFF;
  }
  // Whether every cell of the view shows its WorkBitmap pixel, and the preview too.
  void ExpectViewAndPreviewMatchImage() {
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 32; ++c) {
        ASSERT_EQ(View(6 * c + 3, 6 * r + 3), Image(c, r)) << "view cell " << c << "," << r;
        ASSERT_EQ(Preview(c, r), Image(c, r)) << "preview pixel " << c << "," << r;
      }
  }
  // The image pixels that are not Teal, as "c,r" strings.
  std::vector<std::string> Marked() {
    std::vector<std::string> out;
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 32; ++c)
        if (Image(c, r) != RGB(0, 255, 255))
          out.push_back(std::to_string(c) + "," + std::to_string(r));
    return out;
  }
  // Paints one image pixel and shows it in the view and the preview.
  void SetImagePixel(int c, int r, COLORREF color) {
    HDC screen = GetDC(0);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, WorkBitmap);
    SetPixel(dc, c, r, color);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(0, screen);
    SendMessage(canvas, WM_ERASEBKGND, 0, 0);
  }

  // --- Commands, message boxes and dialogs. ---
  void Command(WORD command, LPARAM param = 0) {
    SendMessage(frame, WM_COMMAND, command, param);
    session.Pump();
  }
  void Key(WORD vk) { host().Key(vk); }
  // Queues the answer to the next message box and records what it said.
  void AnswerBox(WORD key) {
    steps.push_back([this, key] {
      HWND box = GetActiveWindow();
      Box b;
      char text[256] = "";
      GetWindowText(box, text, sizeof text);
      b.caption = text;
      for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        text[0] = 0;
        GetWindowText(child, text, sizeof text);
        if (b.text.size() < std::strlen(text)) b.text = text;  // the longest text is the message
      }
      b.answer_key = key;
      boxes.push_back(b);
      Key(key);
    });
  }
  // Queues a step that runs inside a dialog; `dialog` is the active window then.
  void InDialog(std::function<void(HWND)> step) {
    steps.push_back([this, step] {
      step(GetActiveWindow());
      // A step that only posts messages must still give the waiting loop an event, or the
      // host, having nothing scripted left, would end it.
      platform::host::Event nothing{};
      nothing.type = platform::host::EventType::None;
      host().Inject(nothing);
    });
  }
  std::string ReadFile(const std::filesystem::path& p) {
    std::string out;
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
      char buffer[4096];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
      std::fclose(f);
    }
    return out;
  }
  std::string MenuText(UINT id) {
    char text[64] = "";
    GetMenuString(GetMenu(frame), id, text, sizeof text, MF_BYCOMMAND);
    return text;
  }
  bool Checked(UINT id) {
    return (GetMenuState(GetMenu(frame), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
  }
  std::string Text(HWND h) {
    char text[256] = "";
    GetWindowText(h, text, sizeof text);
    return text;
  }

  platform::user::TestSession session;
  std::filesystem::path folder;
  std::deque<std::function<void()>> steps;
  std::vector<Box> boxes;
  HWND frame = 0;
  HWND canvas = 0;
};

}  // namespace editor_test
