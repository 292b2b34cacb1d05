/*
 * Lets the user draw on a 32 x 32 picture through a view magnified six times, with a life-size
 * copy kept in the frame window. ICONWNDPROC passes mouse messages on: Press opens the device
 * contexts and saves what it replaces in them, TrackPointer gives feedback during the drag, and
 * Release puts the result into WorkBitmap and undoes the set-up. The pencil differs in painting
 * the bitmap while the pointer moves. These steps share CanvasState, EditorState and the saved
 * handles, so a release without a press is ignored.
 */
#include "editor/canvas/canvas_window.h"

#include "editor/canvas/image.h"
#include "editor/shell/editor_state.h"

// CanvasDC is valid only between a press and its release. ButtonDown guards that span.
CANVASSTATE CanvasState;

namespace {

// What the press selected into its device contexts, put back at the release.
HGDIOBJ OldCanvasPen, OldCanvasBrush, OldImageBitmap, OldImageBrush, OldFrameBrush;

void BusyCursor(const char* name) { SetCursor(LoadCursor(EditorState.AppInstance, name)); }

// Orders the corners so that a drag up or to the left also gives a proper rectangle: (50,10) and
// (20,40) become left 20, top 10, right 50, bottom 40.
RECT Normalised(POINT a, POINT b) {
  RECT r;
  r.left = a.x < b.x ? a.x : b.x;
  r.right = a.x < b.x ? b.x : a.x;
  r.top = a.y < b.y ? a.y : b.y;
  r.bottom = a.y < b.y ? b.y : a.y;
  return r;
}

// A white pen in XOR mode inverts what it crosses, so drawing the same outline twice restores the
// view. The null brush leaves the inside alone. The objects replaced here need no saving, since
// Release puts back those that Press saved.
void RubberSetup(HDC dc) {
  SelectObject(dc, GetStockObject(WHITE_PEN));
  SetROP2(dc, R2_XORPEN);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
}

// Shows the picture cell under the pointer, counted from 1, as the window's title. View pixels 0
// to 5 are cell 1, pixel 13 is cell 3 and pixel 191 is cell 32.
void ShowCoordinates(HWND hwnd, LPARAM lparam) {
  char text[32];
  wsprintf(text, "%d,%d", LOWORD(static_cast<DWORD>(lparam)) / 6 + 1,
           HIWORD(static_cast<DWORD>(lparam)) / 6 + 1);
  SetWindowText(hwnd, text);
}

// Runs for each mouse move and once at the end of Press. The coordinates are shown even when no
// button is down; the drawing needs a press in progress.
void TrackPointer(HWND hwnd, WPARAM keys, LPARAM lparam) {
  ShowCoordinates(hwnd, lparam);
  if (!CanvasState.ButtonDown || !EditorState.PressActive) return;
  const POINT pt = MAKEPOINT(lparam);
  HDC dc = CanvasState.CanvasDC;
  switch (EditorState.Tool) {
    case TOOL_PENCIL: {
      HBRUSH brush = keys == MK_LBUTTON ? EditorState.LeftBrush : EditorState.RightBrush;
      SelectObject(CanvasState.FrameDC, brush);
      SelectObject(CanvasState.ImageDC, brush);
      PencilLine(CanvasState.Anchor, pt, CanvasState.FrameDC, CanvasState.ImageDC);
      // For the pencil the anchor follows the pointer, so each move joins on to the last and a
      // fast drag leaves no gaps. The other tools keep it at the point of the press.
      CanvasState.Anchor = pt;
      break;
    }
    case TOOL_FILL:
      break;
    case TOOL_LINE: {
      RubberSetup(dc);
      RECT& r = CanvasState.RubberRect;
      // Drawing the old line again erases it, then the new one is drawn. RubberRect holds the
      // start in left and top and the end in right and bottom, unsorted, because sorting would
      // lose the line's slope.
      MoveTo(dc, r.left, r.top);
      LineTo(dc, r.right, r.bottom);
      POINT now;
      GetCursorPos(&now);
      ScreenToClient(hwnd, &now);
      r.right = now.x;
      r.bottom = now.y;
      MoveTo(dc, r.left, r.top);
      LineTo(dc, r.right, r.bottom);
      break;
    }
    case TOOL_SNAPSHOT: {
      POINT corner = pt;
      ClientToScreen(hwnd, &corner);
      HDC screen = GetDC(0);
      // Only a preview: the 32 x 32 screen pixels from the pointer on are magnified into the view.
      // WorkBitmap is filled at the release.
      StretchBlt(dc, 0, 0, 192, 192, screen, corner.x, corner.y, 32, 32, SRCCOPY);
      ReleaseDC(0, screen);
      break;
    }
    case TOOL_RECTANGLE:
    case TOOL_BOX:
      // DrawFocusRect works by XOR, so the first call removes the old frame and the second draws
      // the new one. RubberRect must not change between a draw and its erase.
      DrawFocusRect(dc, &CanvasState.RubberRect);
      CanvasState.RubberRect = Normalised(CanvasState.Anchor, pt);
      DrawFocusRect(dc, &CanvasState.RubberRect);
      break;
    case TOOL_ELLIPSE:
    case TOOL_DISK: {
      RubberSetup(dc);
      RECT& r = CanvasState.RubberRect;
      Ellipse(dc, r.left, r.top, r.right, r.bottom);
      r = Normalised(CanvasState.Anchor, pt);
      Ellipse(dc, r.left, r.top, r.right, r.bottom);
      break;
    }
    default:
      break;
  }
}

void Press(HWND hwnd, UINT message, WPARAM keys, LPARAM lparam) {
  // A second button pressed during a drag is ignored. Going on would overwrite the open device
  // context and the saved handles.
  if (CanvasState.ButtonDown) return;
  const bool left = message == WM_LBUTTONDOWN;
  CanvasState.ButtonDown = 1;
  CanvasState.CanvasDC = GetDC(hwnd);
  // Capture keeps the mouse messages coming, the button release included, when the pointer leaves
  // the window.
  SetCapture(hwnd);
  EditorState.ViewChanged = 1;
  EditorState.PressActive = 1;

  // Screen coordinates, as ClipCursor expects.
  RECT confine;
  GetWindowRect(hwnd, &confine);
  if (left) {
    confine.left += EditorState.BorderWidth;
    confine.top += EditorState.CaptionHeight;
    confine.right -= EditorState.BorderHeight;
    confine.bottom -= EditorState.BorderWidth;
  } else {
    confine.left += 1;
    confine.top += 20;
    confine.right -= 1;
    confine.bottom -= 1;
  }

  HDC dc = CanvasState.CanvasDC;
  OldCanvasPen = SelectObject(dc, left ? EditorState.LeftPen : EditorState.RightPen);
  OldCanvasBrush = SelectObject(dc, left ? EditorState.LeftBrush : EditorState.RightBrush);

  const POINT pt = MAKEPOINT(lparam);
  switch (EditorState.Tool) {
    case TOOL_PENCIL: {
      HWND frame = FindWindow(FRAME_CLASS, nullptr);
      // Both contexts stay open for the whole stroke, so each move can paint the frame's copy and
      // WorkBitmap directly. The white brushes serve only to obtain the old ones; TrackPointer
      // selects the drawing brush before painting.
      CanvasState.FrameDC = GetDC(frame);
      CanvasState.ImageDC = CreateCompatibleDC(CanvasState.FrameDC);
      OldImageBitmap = SelectObject(CanvasState.ImageDC, WorkBitmap);
      OldImageBrush = SelectObject(CanvasState.ImageDC, GetStockObject(WHITE_BRUSH));
      OldFrameBrush = SelectObject(CanvasState.FrameDC, GetStockObject(WHITE_BRUSH));
      ClipCursor(&confine);
      CanvasState.Anchor = pt;
      SetRect(&CanvasState.RubberRect, pt.x, pt.y, pt.x, pt.y);
      break;
    }
    case TOOL_FILL:
    case TOOL_LINE:
      ClipCursor(&confine);
      CanvasState.Anchor = pt;
      SetRect(&CanvasState.RubberRect, pt.x, pt.y, pt.x, pt.y);
      break;
    // The cursor is not confined here, because the user drags across the screen to choose what to
    // copy.
    case TOOL_SNAPSHOT:
      SetCursor(LoadCursor(EditorState.AppInstance, "SQUARE"));
      break;
    default:
      CanvasState.Anchor = pt;
      SetRect(&CanvasState.RubberRect, pt.x, pt.y, pt.x, pt.y);
      DrawFocusRect(dc, &CanvasState.RubberRect);
      ClipCursor(&confine);
      break;
  }
  // Makes a click without movement count: the pencil paints its first cell here and the snapshot
  // shows its first preview.
  TrackPointer(hwnd, keys, lparam);
}

// Draws a shape of the release into WorkBitmap at image resolution.
void DrawShape(HWND hwnd, bool left, bool filled, bool ellipse) {
  HDC image = CreateCompatibleDC(CanvasState.CanvasDC);
  HGDIOBJ old_bitmap = SelectObject(image, WorkBitmap);
  HGDIOBJ old_pen = SelectObject(image, left ? EditorState.LeftPen : EditorState.RightPen);
  HGDIOBJ old_brush =
      SelectObject(image, filled ? (left ? EditorState.LeftBrush : EditorState.RightBrush)
                                 : GetStockObject(NULL_BRUSH));
  // Dividing by 6 turns view pixels into picture cells. GDI leaves out the right and bottom edges,
  // hence the + 1: a drag from 13 to 40 gives 2 and 7, which covers cells 2 to 6.
  const RECT& r = CanvasState.RubberRect;
  if (ellipse)
    Ellipse(image, r.left / 6, r.top / 6, r.right / 6 + 1, r.bottom / 6 + 1);
  else
    Rectangle(image, r.left / 6, r.top / 6, r.right / 6 + 1, r.bottom / 6 + 1);
  SelectObject(image, old_brush);
  SelectObject(image, old_pen);
  if (old_bitmap) SelectObject(image, old_bitmap);
  DeleteDC(image);
  // Posted rather than sent, so PaintView redraws the view from WorkBitmap after Release has
  // finished. This also covers what is left of the rubber outline.
  PostMessage(hwnd, WM_ERASEBKGND, 0, 0);
}

void Release(HWND hwnd, UINT message, LPARAM lparam) {
  if (!CanvasState.ButtonDown) return;
  CanvasState.ButtonDown = 0;
  EditorState.IsModified = 1;
  const bool left = message == WM_LBUTTONUP;
  const POINT pt = MAKEPOINT(lparam);
  HDC dc = CanvasState.CanvasDC;
  const WORD tool = EditorState.Tool;
  switch (tool) {
    case TOOL_PENCIL: {
      // The old objects go back before the context is deleted. WorkBitmap must be free again,
      // since a bitmap can be selected into only one device context at a time.
      SelectObject(CanvasState.ImageDC, OldImageBrush);
      if (OldImageBitmap) SelectObject(CanvasState.ImageDC, OldImageBitmap);
      DeleteDC(CanvasState.ImageDC);
      SelectObject(CanvasState.FrameDC, OldFrameBrush);
      ReleaseDC(FindWindow(FRAME_CLASS, nullptr), CanvasState.FrameDC);
      CanvasState.ImageDC = 0;
      CanvasState.FrameDC = 0;
      break;
    }
    case TOOL_FILL:
      BusyCursor("Hour1");
      // Fills the connected area that has the colour under the pointer, using the brush Press
      // selected. It works on the magnified view, so SyncWorkBitmap has to follow before
      // WorkBitmap is copied to the frame below.
      ExtFloodFill(dc, pt.x, pt.y, GetPixel(dc, pt.x, pt.y), FLOODFILLSURFACE);
      SyncWorkBitmap();
      break;
    case TOOL_LINE: {
      BusyCursor("Hour1");
      HDC image = CreateCompatibleDC(dc);
      HGDIOBJ old_bitmap = SelectObject(image, WorkBitmap);
      HGDIOBJ old_pen = SelectObject(image, left ? EditorState.LeftPen : EditorState.RightPen);
      HGDIOBJ old_brush =
          SelectObject(image, left ? EditorState.LeftBrush : EditorState.RightBrush);
      MoveTo(image, CanvasState.Anchor.x / 6, CanvasState.Anchor.y / 6);
      LineTo(image, pt.x / 6, pt.y / 6);
      // The line leaves out its last point; the end pixel is painted with the brush.
      PatBlt(image, pt.x / 6, pt.y / 6, 1, 1, PATCOPY);
      SelectObject(image, old_brush);
      SelectObject(image, old_pen);
      if (old_bitmap) SelectObject(image, old_bitmap);
      DeleteDC(image);
      PostMessage(hwnd, WM_ERASEBKGND, 0, 0);
      break;
    }
    case TOOL_SNAPSHOT: {
      BusyCursor("Hour1");
      POINT corner = pt;
      ClientToScreen(hwnd, &corner);
      HDC screen = GetDC(0);
      HDC image = CreateCompatibleDC(dc);
      HGDIOBJ old_bitmap = SelectObject(image, WorkBitmap);
      BitBlt(image, 0, 0, 32, 32, screen, corner.x, corner.y, SRCCOPY);
      if (old_bitmap) SelectObject(image, old_bitmap);
      DeleteDC(image);
      ReleaseDC(0, screen);
      InvalidateRect(hwnd, nullptr, FALSE);
      break;
    }
    case TOOL_RECTANGLE:
    case TOOL_BOX:
      BusyCursor("Hour1");
      // Erases the last focus frame by drawing it once more.
      DrawFocusRect(dc, &CanvasState.RubberRect);
      DrawShape(hwnd, left, tool == TOOL_BOX, false);
      break;
    case TOOL_ELLIPSE:
    case TOOL_DISK:
      BusyCursor("Hour1");
      DrawShape(hwnd, left, tool == TOOL_DISK, true);
      break;
    default:
      break;
  }
  ClipCursor(nullptr);
  SetCursor(LoadCursor(0, IDC_ARROW));
  ReleaseCapture();
  // The saved objects must go back while the context is still held, so this comes before
  // ReleaseDC.
  SelectObject(dc, OldCanvasBrush);
  SelectObject(dc, OldCanvasPen);
  ReleaseDC(hwnd, dc);
  CanvasState.CanvasDC = 0;
  EditorState.PressActive = 0;
  HWND frame = FindWindow(FRAME_CLASS, nullptr);
  HDC frame_dc = GetDC(frame);
  // The pencil has already painted the frame's copy cell by cell. For the other tools the whole
  // picture is copied there now.
  if (tool != TOOL_PENCIL) {
    HDC image = CreateCompatibleDC(frame_dc);
    HGDIOBJ old_bitmap = SelectObject(image, WorkBitmap);
    BitBlt(frame_dc, 240, 15, 32, 32, image, 0, 0, SRCCOPY);
    if (old_bitmap) SelectObject(image, old_bitmap);
    DeleteDC(image);
  }
  ReleaseDC(frame, frame_dc);
}

void PaintView(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  HDC image = CreateCompatibleDC(dc);
  HGDIOBJ old_bitmap = SelectObject(image, WorkBitmap);
  // A null result means the bitmap could not be selected, and the view is then left as it is.
  if (old_bitmap) {
    StretchBlt(dc, 0, 0, 192, 192, image, 0, 0, 32, 32, SRCCOPY);
    SelectObject(image, old_bitmap);
  }
  DeleteDC(image);
  ReleaseDC(hwnd, dc);
}

}  // namespace

// Bresenham's line in view pixels, so one cell is usually painted several times, which PATCOPY
// makes harmless. It paints through CanvasState.CanvasDC and must therefore run during a press,
// with the brushes already selected in all three contexts. Equal end points paint one cell.
void PencilLine(POINT from, POINT to, HDC frame_dc, HDC image_dc) {
  const int dx = to.x - from.x;
  const int dy = to.y - from.y;
  const int sx = dx < 0 ? -1 : 1;
  const int sy = dy < 0 ? -1 : 1;
  const int ax = dx < 0 ? -dx : dx;
  const int ay = dy < 0 ? -dy : dy;
  int x = from.x;
  int y = from.y;
  auto plot = [&](int px, int py) {
    // Pixel (13,40) lies in cell (2,6): the view gets the 6 x 6 block at (12,36), the frame the
    // pixel at (242,21) and the bitmap the pixel at (2,6).
    const int c = px / 6;
    const int r = py / 6;
    PatBlt(CanvasState.CanvasDC, 6 * c, 6 * r, 6, 6, PATCOPY);
    PatBlt(frame_dc, 240 + c, 15 + r, 1, 1, PATCOPY);
    PatBlt(image_dc, c, r, 1, 1, PATCOPY);
  };
  plot(x, y);
  if (ay < ax) {
    // x advances each step and d decides when y does. From (0,0) to (4,2), d starts at 0 and
    // alternates with -4, giving (1,1), (2,1), (3,2), (4,2).
    int d = 2 * ay - ax;
    for (int k = 0; k < ax; ++k) {
      x += sx;
      if (d >= 0) {
        y += sy;
        d += 2 * (ay - ax);
      } else {
        d += 2 * ay;
      }
      plot(x, y);
    }
  } else {
    // The same with the axes exchanged, for steep lines. Exact diagonals land here too: d stays at
    // ax, so both coordinates move at each step.
    int d = 2 * ax - ay;
    for (int k = 0; k < ay; ++k) {
      y += sy;
      if (d >= 0) {
        x += sx;
        d += 2 * (ax - ay);
      } else {
        d += 2 * ax;
      }
      plot(x, y);
    }
  }
}

LRESULT ICONWNDPROC(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      CanvasState.ButtonDown = 0;
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    // Swallowed, so system menu commands such as move, size and close have no effect on this
    // window.
    case WM_SYSCOMMAND:
      return 0;
    // The picture is drawn in place of a background. DrawShape and the line tool post this message
    // to get the view redrawn.
    case WM_ERASEBKGND:
      PaintView(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      TrackPointer(hwnd, wparam, lparam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      Press(hwnd, message, wparam, lparam);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      Release(hwnd, message, lparam);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wparam, lparam);
  }
}
