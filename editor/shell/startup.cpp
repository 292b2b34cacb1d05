#include "editor/shell/startup.h"

#include <cstring>
#include <string>

#include "editor/canvas/canvas_window.h"
#include "editor/files/icon_file.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/frame_window.h"
#include "editor/shell/help_line.h"
#include "editor/shell/info_window.h"
#include "platform/drop_files.h"

namespace {

ATOM RegisterOne(HINSTANCE instance, LPCSTR name, WNDPROC procedure, int brush, LPCSTR menu) {
  WNDCLASS wc{};
  wc.style = 0;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, "MyIcon");
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = GetStockObject(brush);
  wc.lpszMenuName = menu;
  wc.lpszClassName = name;
  return RegisterClass(&wc);
}

}  // namespace

int RegisterEditorClasses(HINSTANCE instance) {
  if (!RegisterOne(instance, FRAME_CLASS, MAINWNDPROC, WHITE_BRUSH, "GlintmarkMenu")) return 0;
  if (!RegisterOne(instance, CANVAS_CLASS, ICONWNDPROC, BLACK_BRUSH, nullptr)) return 0;
  if (!RegisterOne(instance, INFO_CLASS, INFOWNDPROC, WHITE_BRUSH, nullptr)) return 0;
  return 1;
}

int CreateEditorWindows(HINSTANCE instance, int show) {
  EditorState.AppInstance = instance;
  EditorState.BorderWidth = static_cast<short>(GetSystemMetrics(SM_CXBORDER));
  EditorState.BorderHeight = static_cast<short>(GetSystemMetrics(SM_CYBORDER));
  EditorState.CaptionHeight = static_cast<short>(GetSystemMetrics(SM_CYCAPTION));
  const int caption = EditorState.CaptionHeight;

  HWND frame =
      CreateWindow(FRAME_CLASS, "GLINTMARK!", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS, CW_USEDEFAULT,
                   CW_USEDEFAULT, caption + 330, caption + 310, 0, 0, instance, nullptr);
  DragAcceptFiles(frame, TRUE);  // an icon dropped from the file manager opens here
  HWND canvas =
      CreateWindow(CANVAS_CLASS, "?,?", WS_CHILD | WS_VISIBLE | WS_CAPTION, 10, 10,
                   2 * (EditorState.BorderWidth + 96), caption + EditorState.BorderHeight + 192,
                   frame, ID_CANVAS, instance, nullptr);
  HWND help = CreateWindow("Static", "", WS_CHILD | WS_VISIBLE | WS_BORDER | SS_LEFT, 10,
                           caption + 208, 300, 20, frame, ID_HELPLINE, instance, nullptr);
  HWND title = CreateWindow("Static", "Untitled", WS_CHILD | WS_VISIBLE | WS_BORDER | SS_CENTER,
                            210, 55, 100, 20, frame, ID_TITLEBOX, instance, nullptr);
  HWND info = CreateWindow(INFO_CLASS, "Working Info", WS_CHILD | WS_VISIBLE | WS_BORDER, 210, 77,
                           100, 147, frame, ID_INFOWINDOW, instance, nullptr);

  EditorState.RightColor = 0;
  EditorState.LeftColor = 2;
  EditorState.InverseColor = 7;
  EditorState.ClearColor = 14;
  HMENU menu = GetMenu(frame);
  CheckMenuItem(menu, 814, MF_BYCOMMAND | MF_CHECKED);
  CheckMenuItem(menu, 907, MF_BYCOMMAND | MF_CHECKED);
  EditorState.PenWidth = 1;
  EditorState.GlintInverse = 0;
  EditorState.PressActive = 0;

  if (!frame || !canvas || !help || !title || !info) return 0;

  PostMessage(frame, WM_COMMAND, 500, 0);
  PostMessage(frame, WM_COMMAND, 505, 0);
  ShowWindow(frame, show);
  UpdateWindow(frame);
  ShowWindow(canvas, show);
  UpdateWindow(canvas);
  PostMessage(frame, WM_ACTIVATE, WA_CLICKACTIVE, MAKELONG(FindWindow(TOOLBOX_CLASS, nullptr), 0));
  return 1;
}

namespace {

// The one file name of a command line: without the blanks around it and the double quotes
// a desktop puts around a name with spaces.
void NameOfCommandLine(LPCSTR command_line, const char*& start, const char*& end) {
  start = command_line;
  while (*start == ' ' || *start == '\t') ++start;
  end = start + lstrlen(start);
  while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
  if (end - start >= 2 && *start == '"' && end[-1] == '"') {
    ++start;
    --end;
  }
}

}  // namespace

int HandCommandLineIcon(HWND running, LPCSTR command_line) {
  if (!command_line) return 0;
  const char* start;
  const char* end;
  NameOfCommandLine(command_line, start, end);
  if (end == start) return 0;
  if (DragHandFile(running, std::string(start, end).c_str())) return 1;
  // Nobody took it (a folder that is not there, or the editor did not answer): said here,
  // so that the file is not lost without a word.
  MessageBox(0, "Unable to open file\r\n", "File Open Error", MB_OK | MB_ICONSTOP);
  return 0;
}

int OpenCommandLineIcon(LPCSTR command_line) {
  if (!command_line) return 0;
  const char* start;
  const char* end;
  NameOfCommandLine(command_line, start, end);
  if (end == start) return 0;
  HWND frame = FindWindow(FRAME_CLASS, nullptr);
  char typed[OFS_MAXPATHNAME];
  OFSTRUCT record;
  // The full DOS name, as the Open dialog builds it, so the title shows the file's name; a
  // name that cannot be parsed is kept as given and fails to open below.
  const char* name = typed;
  if (end - start < static_cast<int>(sizeof typed)) {
    std::memcpy(typed, start, static_cast<std::size_t>(end - start));
    typed[end - start] = 0;
    if (OpenFile(typed, &record, OF_PARSE) != HFILE_ERROR) name = record.szPathName;
  } else {
    name = nullptr;
  }
  if (!name || lstrlen(name) >= FILE_NAME_SIZE) {
    MessageBox(frame,
               "The file name and its path are too long.\r\nChoose a shorter name or directory.",
               "File Name Error", MB_OK | MB_ICONSTOP);
    return 0;
  }
  lstrcpy(EditorState.CurrentFileName, name);
  const int read = LoadIconFile(frame);
  InvalidateRect(GetDlgItem(frame, ID_CANVAS), nullptr, TRUE);
  // The title box repaints at once when its text changes; the frame's repaint then comes
  // after it and paints the box again, rather than over it.
  UpdateTitle(EditorState.CurrentFileName);
  InvalidateRect(frame, nullptr, TRUE);
  return read;
}
