/*
 * Paints the five settings as framed pictures and turns clicks on them into commands. Paint reads
 * EditorState afresh each time, and Click finds the picture hit, works out the neighbouring value
 * with Step and hands it to DoCommand, so nothing here writes a setting itself. Left and right
 * clicks differ only in the direction given to Step.
 */
#include "editor/shell/info_window.h"

#include "editor/canvas/colors.h"
#include "editor/shell/commands.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/help_line.h"

namespace {

void DrawSwatch(HDC dc, LPCSTR format, int number, int x, int y) {
  char name[16];
  wsprintf(name, format, number);
  HBITMAP bitmap = LoadBitmap(EditorState.AppInstance, name);
  // Without a picture for the number only the frame is drawn.
  if (bitmap) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, 25, 25, memory, 0, 0, SRCCOPY);
    // A bitmap still selected in a device context cannot be deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
  }
  DrawBevel(dc, x, y, 25, 25);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  SetMapMode(dc, MM_TEXT);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_CENTER);
  TextOut(dc, 50, 2, "COLORS", 6);
  TextOut(dc, 26, 44, "L", 1);
  TextOut(dc, 66, 44, "R", 1);
  TextOut(dc, 26, 61, "C", 1);
  TextOut(dc, 66, 61, "I", 1);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  TextOut(dc, 50, 115, "Tool", 4);
  DrawSwatch(dc, "ID_COLOR%i", EditorState.LeftColor, 15, 19);
  DrawSwatch(dc, "ID_COLOR%i", EditorState.RightColor, 55, 19);
  // The pictures are numbered by palette slot, while these two settings hold StandardColors
  // indexes.
  DrawSwatch(dc, "ID_COLOR%i", SlotOfStandardColor(EditorState.ClearColor), 15, 78);
  DrawSwatch(dc, "ID_COLOR%i", SlotOfStandardColor(EditorState.InverseColor), 55, 78);
  DrawSwatch(dc, "ID_TOOL%i", EditorState.Tool, 15, 111);
  EndPaint(hwnd, &ps);
}

// Wraps at both ends: with last 15, forward from 15 gives 0 and backward from 0 gives 15.
WORD Step(WORD value, WORD last, bool forward) {
  if (forward) return value >= last ? 0 : static_cast<WORD>(value + 1);
  return value == 0 ? last : static_cast<WORD>(value - 1);
}

void Click(LPARAM lparam, bool forward) {
  const POINT pt = MAKEPOINT(lparam);
  // The rects repeat the places and the 25 pixel size Paint gives its pictures, so both must
  // change together; 15 to 40 covers x 15 to 39, as PtInRect leaves out the right and bottom
  // edges.
  struct Area {
    RECT rect;
    int setting;
  };
  // Tested in this order; the first area holding the point is taken.
  const Area areas[] = {
      {{15, 19, 40, 44}, 0},  {{55, 19, 80, 44}, 1},  {{15, 111, 40, 136}, 2},
      {{15, 78, 40, 103}, 3}, {{55, 78, 80, 103}, 4},
  };
  HWND frame = FindWindow(FRAME_CLASS, nullptr);
  for (const Area& a : areas) {
    if (!PtInRect(&a.rect, pt)) continue;
    switch (a.setting) {
      case 0:
        DoCommand(frame, WM_COMMAND, CMD_COLOR + Step(EditorState.LeftColor, 15, forward), 0);
        break;
      case 1:
        // A 1 in the high word marks the right colour; the left one sends 0.
        DoCommand(frame, WM_COMMAND, CMD_COLOR + Step(EditorState.RightColor, 15, forward),
                  MAKELONG(0, 1));
        break;
      case 2:
        DoCommand(frame, WM_COMMAND, CMD_TOOL + Step(EditorState.Tool, 7, forward), 0);
        break;
      case 3:
        DoCommand(frame, WM_COMMAND, CMD_CLEAR_COLOR + Step(EditorState.ClearColor, 15, forward),
                  0);
        break;
      default:
        DoCommand(frame, WM_COMMAND,
                  CMD_INVERSE_COLOR + Step(EditorState.InverseColor, 15, forward), 0);
        break;
    }
    return;
  }
}

}  // namespace

void DrawBevel(HDC dc, int x, int y, int w, int h) {
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dc, white);
  const POINT w1[3] = {{x + 1, y + h - 2}, {x + 1, y + 1}, {x + w - 2, y + 1}};
  const POINT w2[3] = {{x + 2, y + h - 3}, {x + 2, y + 2}, {x + w - 3, y + 2}};
  Polyline(dc, w1, 3);
  Polyline(dc, w2, 3);
  SelectObject(dc, old);
  DeleteObject(white);
  HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  old = SelectObject(dc, grey);
  // Ends at y, one above the white row, because Polyline leaves out its last point; at size 25 the
  // grey column then runs from y + 23 up to y + 1.
  const POINT g1[3] = {{x + 1, y + h - 2}, {x + w - 2, y + h - 2}, {x + w - 2, y}};
  const POINT g2[3] = {{x + 2, y + h - 3}, {x + w - 3, y + h - 3}, {x + w - 3, y + 1}};
  Polyline(dc, g1, 3);
  Polyline(dc, g2, 3);
  SelectObject(dc, old);
  DeleteObject(grey);
}

LRESULT INFOWNDPROC(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      Paint(hwnd);
      return 1;
    case WM_MOUSEMOVE:
      SetHelpText("Information about the current edit session.");
      return 1;
    case WM_LBUTTONUP:
      Click(lparam, true);
      return 1;
    case WM_RBUTTONUP:
      Click(lparam, false);
      return 1;
    // Swallowed, so system commands such as moving or closing do not act on this window.
    case WM_SYSCOMMAND:
      return 1;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 1;
    default:
      return DefWindowProc(hwnd, message, wparam, lparam);
  }
}
