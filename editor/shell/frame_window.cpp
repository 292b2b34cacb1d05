/*
 * Handles the frame's messages, which all come in through MAINWNDPROC. WM_CREATE starts the timer
 * and makes the shared pens and brushes in EditorState, and WM_DESTROY releases them. Menu
 * commands and palette picks both end in DoCommand, while closing and an ordinary session end go
 * through MayClose first. The timer steps the picture of the minimised window through
 * AnimationStep, which WM_SIZE sets back to 1.
 */
#include "editor/shell/frame_window.h"

#include "editor/canvas/image.h"
#include "editor/palette/toolbox.h"
#include "editor/shell/commands.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/help_line.h"
#include "editor/shell/recovery.h"

namespace {

void CreatePensAndBrushes() {
  EditorState.RightBrush = CreateSolidBrush(RGB(0, 0, 0));
  EditorState.LeftBrush = CreateSolidBrush(RGB(255, 0, 0));
  EditorState.RightPen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  EditorState.LeftPen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
}

void DeletePensAndBrushes() {
  DeleteObject(EditorState.RightBrush);
  DeleteObject(EditorState.LeftBrush);
  DeleteObject(EditorState.RightPen);
  DeleteObject(EditorState.LeftPen);
  // Zeroed so that EditorState keeps no handle to a deleted object.
  EditorState.RightBrush = EditorState.LeftBrush = 0;
  EditorState.RightPen = EditorState.LeftPen = 0;
}

// WM_CLOSE and WM_QUERYENDSESSION: whether the window may go.
bool MayClose(HWND hwnd) {
  if (!EditorState.IsModified) return true;
  const int answer = MessageBox(hwnd, "Save Current Changes?", "Changes have been made...",
                                MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) return true;
  if (answer == IDYES) SaveWork(hwnd, FALSE);
  // Yes keeps the window open, whether or not the save went through.
  return false;
}

void AnimateIcon(HWND hwnd) {
  if (!IsIconic(hwnd)) return;
  ++EditorState.AnimationStep;
  if (EditorState.AnimationStep > 23) EditorState.AnimationStep = 1;
  // Steps run from 1 to 23 but pictures only to 18: step 18 shows Icon18, step 19 goes back to
  // Icon14, step 23 shows Icon18 again and the next step is 1.
  const int frame =
      EditorState.AnimationStep <= 18 ? EditorState.AnimationStep : EditorState.AnimationStep - 5;
  char name[16];
  wsprintf(name, "Icon%d", frame);
  SetClassWord(hwnd, GCW_HICON, LoadIcon(EditorState.AppInstance, name));
  InvalidateRect(hwnd, nullptr, TRUE);
}

void PaletteSelect(HWND hwnd, WPARAM atom, LPARAM param) {
  char name[30];
  // Stays empty when the atom has no name, and the pick then counts as a colour.
  name[0] = 0;
  GetAtomName(atom, name, sizeof name);
  // Shift is counted from the frame's own key messages, which come only while it has the focus.
  SetFocus(hwnd);
  const WORD cell = LOWORD(static_cast<DWORD>(param));
  if (lstrcmp(name, "Tools") == 0)
    DoCommand(hwnd, WM_COMMAND, static_cast<WPARAM>(400 + cell), param);
  else
    DoCommand(hwnd, WM_COMMAND, static_cast<WPARAM>(300 + cell), param);
}

}  // namespace

void PaintFrameBackground(HWND hwnd, HDC dc) {
  HBITMAP pattern = LoadBitmap(EditorState.AppInstance, "GLINTBMP");
  HBRUSH background = CreatePatternBrush(pattern);
  // The brush keeps its own copy of the pattern, so the bitmap can go at once.
  DeleteObject(pattern);
  RECT update;
  // While painting, the update area has already been taken over by the device context's
  // clipping; its bounds are then the area to fill.
  if (!GetUpdateRect(hwnd, &update, FALSE)) GetClipBox(dc, &update);
  FillRect(dc, &update, background);
  DeleteObject(background);

  HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  HGDIOBJ old_brush = SelectObject(dc, window);
  // The outline leaves 40 pixels inside, 236 to 275 across, so the 32 pixel icon at 240 has 4
  // clear pixels on each side.
  Rectangle(dc, 235, 10, 277, 52);
  SelectObject(dc, old_brush);

  HDC image = CreateCompatibleDC(dc);
  HGDIOBJ old_bitmap = SelectObject(image, WorkBitmap);
  // Selecting fails while the bitmap is held by another device context; the box then stays empty.
  if (old_bitmap) {
    BitBlt(dc, 240, 15, 32, 32, image, 0, 0, SRCCOPY);
    // WorkBitmap must be let go here, since a bitmap can be selected into only one device context
    // at a time.
    SelectObject(image, old_bitmap);
  }
  DeleteDC(image);
  DeleteObject(window);
}

LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      EditorState.AnimationTimer = SetTimer(hwnd, 1, 500, nullptr);
      CreatePensAndBrushes();
      EditorState.ShiftCount = 0;
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, 1);
      DeletePensAndBrushes();
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      // AnimateIcon counts up before it picks, so a freshly minimised window first changes to
      // Icon2.
      EditorState.AnimationStep = 1;
      return 0;
    case WM_QUERYENDSESSION:
      // Ended without being asked: nobody is there to answer, and the work is kept as a
      // recovery copy when the end comes.
      if (lparam & ENDSESSION_CRITICAL) return DefWindowProc(hwnd, message, wparam, lparam);
      if (MayClose(hwnd)) return DefWindowProc(hwnd, message, wparam, lparam);
      return 0;
    case WM_CLOSE:
      if (MayClose(hwnd)) return DefWindowProc(hwnd, message, wparam, lparam);
      return 0;
    case WM_ENDSESSION:
      // A zero wparam means the session goes on after all, so no copy is written.
      if (wparam && (lparam & ENDSESSION_CRITICAL) && EditorState.IsModified)
        KeepRecoveryCopy(hwnd);
      return 0;
    case WM_ERASEBKGND:
      PaintFrameBackground(hwnd, static_cast<HDC>(wparam));
      return 0;
    case WM_GETMINMAXINFO: {
      if (MINMAXINFO* info = ParamAs<MINMAXINFO>(lparam)) {
        const int frame = GetSystemMetrics(SM_CXFRAME);
        info->ptMinTrackSize.x = EditorState.CaptionHeight + 2 * frame + 330;
        info->ptMinTrackSize.y = EditorState.CaptionHeight + 2 * frame + 310;
      }
      return DefWindowProc(hwnd, message, wparam, lparam);
    }
    case WM_DROPFILES:
      OpenDroppedIcon(hwnd, static_cast<HDROP>(wparam));
      return 0;
    case WM_NCMOUSEMOVE:
      ShowNonClientHelp(static_cast<short>(wparam), MAKEPOINT(lparam));
      return 0;
    case WM_MOUSEMOVE:
      SetHelpText("GLINTMARK! Professional Icon Editor");
      return 0;
    case WM_MENUSELECT:
      ShowMenuItemHelp(wparam);
      return 0;
    case WM_KEYDOWN:
      // Key repeat counts too, so a held Shift keeps raising this; nonzero means held, not the
      // number of presses.
      if (wparam == VK_SHIFT) ++EditorState.ShiftCount;
      return 0;
    case WM_KEYUP:
      if (wparam == VK_SHIFT) EditorState.ShiftCount = 0;
      return 0;
    case WM_SYSKEYDOWN:
      if (EditorState.ViewChanged) SyncWorkBitmap();
      return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_TIMER:
      AnimateIcon(hwnd);
      return 0;
    case TOOLBOX_SELECT:
      PaletteSelect(hwnd, wparam, lparam);
      return 0;
    case WM_COMMAND:
      DoCommand(hwnd, WM_COMMAND, wparam, lparam);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wparam, lparam);
  }
}
