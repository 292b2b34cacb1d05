/*
 * Implements a palette window that shows a grid of bitmap cells and keeps one of them selected. A
 * palette's whole state lives in window properties, so several palettes can share the class and
 * its procedure. CreateToolBox sizes the window, loads the bitmaps and stores the properties
 * before showing it. A press or drag moves the selection and redraws only the two cells concerned,
 * and the button's release posts the pick to the parent. The same message arriving at the palette
 * moves the mark without reporting back, so the two sides cannot echo each other endlessly.
 */
#include "editor/palette/toolbox.h"

#include "editor/shell/help_line.h"

namespace {

constexpr const char* kClassName = "ToolBoxWClass";

// Properties hold handles, so numbers are stored as handles and read back as 16 bits. A missing
// property reads as 0, which is why CurrentTool holds the cell plus one: cell 0 is stored as 1.
WORD Prop(HWND hwnd, LPCSTR name) { return GetProp(hwnd, name); }

// Cell 7 gives "Tool07". The callers' 8-byte buffers have room for three digits and the zero, so
// for cells up to 999.
void CellPropName(char* out, int k) { wsprintf(out, "Tool%02d", k); }

// The right and bottom edges are exclusive, so neighbouring cells share no pixel. PaintToolBox
// also passes k equal to the number of cells, to get the slot after the last one.
RECT CellRect(HWND hwnd, int k) {
  const int w = Prop(hwnd, "Width");
  const int h = Prop(hwnd, "Height");
  POINT p = ToolBoxCellOrigin(Prop(hwnd, "ToolBoxShape"), k, w, h);
  RECT r;
  SetRect(&r, p.x, p.y, p.x + w, p.y + h);
  return r;
}

void Polyline3(HDC dc, COLORREF color, const POINT (&a)[3], const POINT (&b)[3]) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, a, 3);
  Polyline(dc, b, 3);
  // The pen has to leave the device context before it is deleted, because GDI does not delete an
  // object that is still selected.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Outline(HDC dc, int x, int y, int w, int h) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  // Polyline leaves out its last point, so the path returns to its start, which is already drawn,
  // and the frame closes without a gap. The -1 keeps the lines inside the cell's exclusive edges.
  const POINT p[5] = {{x, y}, {x, y + h - 1}, {x + w - 1, y + h - 1}, {x + w - 1, y}, {x, y}};
  Polyline(dc, p, 5);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Copies a cell's bitmap (w by h from its top-left corner) to (x, y).
void CopyCellBitmap(HDC dc, HDC memory, HBITMAP bitmap, int x, int y, int w, int h) {
  // A cell whose bitmap did not load has no property and arrives here as 0; only its picture is
  // left out, and its borders are still drawn.
  if (!bitmap) return;
  HGDIOBJ old = SelectObject(memory, bitmap);
  if (!old) return;
  BitBlt(dc, x, y, w, h, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
}

HBITMAP CellBitmap(HWND hwnd, int k) {
  char name[8];
  CellPropName(name, k);
  return GetProp(hwnd, name);
}

// Draws a two-pixel bevel inside the black outline, white at the left and top, gray at the right
// and bottom. Gray comes second and so takes the bottom-left corner where the two meet. Its lines
// end one pixel further up than they should reach, because Polyline omits the end point: in a
// 25-pixel cell at 0,0 the outer one is drawn up to y = 1.
void DrawRaised(HWND hwnd, HDC dc, HDC memory, int k) {
  const RECT r = CellRect(hwnd, k);
  const int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
  CopyCellBitmap(dc, memory, CellBitmap(hwnd, k), x, y, w, h);
  Polyline3(dc, RGB(255, 255, 255), {{x + 1, y + h - 2}, {x + 1, y + 1}, {x + w - 2, y + 1}},
            {{x + 2, y + h - 3}, {x + 2, y + 2}, {x + w - 3, y + 2}});
  Polyline3(dc, RGB(128, 128, 128), {{x + 1, y + h - 2}, {x + w - 2, y + h - 2}, {x + w - 2, y}},
            {{x + 2, y + h - 3}, {x + w - 3, y + h - 3}, {x + w - 3, y + 1}});
  Outline(dc, x, y, w, h);
}

void DrawPressed(HWND hwnd, HDC dc, HDC memory, int k) {
  const RECT r = CellRect(hwnd, k);
  const int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
  // The picture moves one pixel right and down and loses its last row and column, so the cell
  // seems to sink while staying inside its rectangle.
  CopyCellBitmap(dc, memory, CellBitmap(hwnd, k), x + 1, y + 1, w - 1, h - 1);
  Polyline3(dc, RGB(128, 128, 128), {{x + 2, y + h - 3}, {x + 2, y + 2}, {x + w - 2, y + 2}},
            {{x + 1, y + h - 1}, {x + 1, y + 1}, {x + w - 1, y + 1}});
  // Drawn last, because the outer gray line starts on the bottom row, which belongs to the
  // outline.
  Outline(dc, x, y, w, h);
}

void DrawPlain(HWND hwnd, HDC dc, HDC memory, int k) {
  const RECT r = CellRect(hwnd, k);
  CopyCellBitmap(dc, memory, CellBitmap(hwnd, k), r.left, r.top, r.right - r.left,
                 r.bottom - r.top);
}

// Redraws every cell and then marks the current one. The order matters for style 1: the inversion
// has to start from a freshly copied bitmap, or it would undo an earlier one. Style 2 draws the
// current cell raised first and then pressed over it; style 0 shows no mark.
void PaintToolBox(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(dc);
  const int n = Prop(hwnd, "NumTools");
  const WORD style = Prop(hwnd, "Invert");
  const WORD layout = Prop(hwnd, "ToolBoxShape");
  const int current = Prop(hwnd, "CurrentTool") - 1;
  for (int k = 0; k < n; ++k) {
    if (style == 2)
      DrawRaised(hwnd, dc, memory, k);
    else
      DrawPlain(hwnd, dc, memory, k);
  }
  // With an odd number of cells the two-lane layouts leave one slot over, which is covered by an
  // empty box. For 15 cells in two rows that is slot 15, at column 7 of the lower row.
  if ((layout == TOOLBOX_TWO_ROWS || layout == TOOLBOX_TWO_COLUMNS) && (n % 2) == 1) {
    const RECT r = CellRect(hwnd, n);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
  }
  if (style == 2) DrawPressed(hwnd, dc, memory, current);
  if (style == 1) {
    const RECT r = CellRect(hwnd, current);
    InvertRect(dc, &r);
  }
  DeleteDC(memory);
  ReleaseDC(hwnd, dc);
}

// Restores the old cell and marks the new one, by the selection style.
void ChangeSelection(HWND hwnd, int old_cell, int new_cell) {
  const WORD style = Prop(hwnd, "Invert");
  if (style == 0) return;
  HDC dc = GetDC(hwnd);
  if (style == 1) {
    RECT r = CellRect(hwnd, old_cell);
    // Inverting a second time restores the old cell, so this relies on the old cell being the one
    // now shown inverted.
    InvertRect(dc, &r);
    r = CellRect(hwnd, new_cell);
    InvertRect(dc, &r);
  } else {
    HDC memory = CreateCompatibleDC(dc);
    DrawRaised(hwnd, dc, memory, old_cell);
    DrawPressed(hwnd, dc, memory, new_cell);
    DeleteDC(memory);
  }
  ReleaseDC(hwnd, dc);
}

// Makes the cell under the point current; returns the current cell's rectangle.
RECT ToolBoxHitTest(HWND hwnd, POINT pt) {
  const int n = Prop(hwnd, "NumTools");
  for (int k = 0; k < n; ++k) {
    RECT r = CellRect(hwnd, k);
    if (PtInRect(&r, pt)) {
      SetProp(hwnd, "CurrentTool", static_cast<HANDLE>(k + 1));
      return r;
    }
  }
  // A point outside the cells leaves CurrentTool alone, so a drag that strays keeps the last cell
  // it touched.
  return CellRect(hwnd, Prop(hwnd, "CurrentTool") - 1);
}

const char* const kToolTexts[] = {
    "Draw lines or pixels.",
    "Flood fill tool.",
    "Draw straight lines.",
    "Chops icons from the screen.",
    "Draw hollow rectangles.",
    "Draw filled rectangles.",
    "Draw hollow ellipses/circles.",
    "Draw filled ellipses/circles.",
    "Draw Cut part of picture to clipboard.",
};
const char* const kColorTexts[] = {
    "Select the black pen.",     "Select the white pen.",       "Select the red pen.",
    "Select the fuchsia pen.",   "Select the light green pen.", "Select the yellow pen.",
    "Select the navy blue pen.", "Select the teal pen.",        "Select the Maroon pen.",
    "Select the purple pen.",    "Select the green pen.",       "Select the olive pen.",
    "Select the dark blue pen.", "Select the sea green pen.",   "Select the iron gray pen.",
    "Select the uranium pen.",
};

// The palette is recognised by its title, kept as an atom: "Tools" selects the tool texts and
// anything else the colour texts. The limits 9 and 16 are the lengths of the two tables and have
// to change with them.
void ShowToolBoxHelp(HWND hwnd, BOOL pressed) {
  char name[30];
  name[0] = 0;
  GetAtomName(Prop(hwnd, "Name"), name, sizeof name);
  const bool tools = lstrcmp(name, "Tools") == 0;
  if (!pressed) {
    SetHelpText(tools ? "Press a mouse button to select a tool."
                      : "Press a mouse button to select a color.");
    return;
  }
  const int cell = Prop(hwnd, "CurrentTool") - 1;
  if (tools) {
    if (cell >= 0 && cell < 9)
      SetHelpText(cell == 3 ? SnapshotHelpText(kToolTexts[cell]) : kToolTexts[cell]);
  } else {
    if (cell >= 0 && cell < 16) SetHelpText(kColorTexts[cell]);
  }
}

void TrackSelection(HWND hwnd, LPARAM lparam) {
  // Read before the hit test, which overwrites CurrentTool. Without the old cell there would be
  // nothing to compare with or to restore.
  const int old_cell = Prop(hwnd, "CurrentTool") - 1;
  ToolBoxHitTest(hwnd, MAKEPOINT(lparam));
  const int new_cell = Prop(hwnd, "CurrentTool") - 1;
  if (new_cell != old_cell) ChangeSelection(hwnd, old_cell, new_cell);
}

void ButtonDown(HWND hwnd, LPARAM lparam) {
  // The capture brings the release to this window wherever it happens, and the clip holds the
  // pointer inside the borders and below the caption during the drag. Both last until the
  // button-up case ends them.
  SetCapture(hwnd);
  RECT r;
  GetWindowRect(hwnd, &r);
  r.left += GetSystemMetrics(SM_CXBORDER);
  r.right -= GetSystemMetrics(SM_CXBORDER);
  r.top += GetSystemMetrics(SM_CYCAPTION);
  r.bottom -= GetSystemMetrics(SM_CYBORDER);
  ClipCursor(&r);
  TrackSelection(hwnd, lparam);
  ShowToolBoxHelp(hwnd, TRUE);
}

void Destroy(HWND hwnd) {
  // The count is read before its property goes, since the loop below needs it to find the bitmaps.
  // They belong to the window and are deleted here with their properties.
  const int n = Prop(hwnd, "NumTools");
  RemoveProp(hwnd, "ToolBoxShape");
  RemoveProp(hwnd, "NumTools");
  for (int k = 0; k < n; ++k) {
    char name[8];
    CellPropName(name, k);
    HBITMAP bitmap = RemoveProp(hwnd, name);
    if (bitmap) DeleteObject(bitmap);
  }
  RemoveProp(hwnd, "Height");
  RemoveProp(hwnd, "Width");
  RemoveProp(hwnd, "CurrentTool");
  ATOM atom = RemoveProp(hwnd, "Name");
  if (atom) DeleteAtom(atom);
  RemoveProp(hwnd, "Parent");
  RemoveProp(hwnd, "Invert");
}

}  // namespace

// The two-lane layouts fill across the lanes first. With 25 by 25 cells, cell 5 lies at (50, 25)
// in two rows and at (25, 50) in two columns. An unknown layout puts every cell at the origin.
POINT ToolBoxCellOrigin(WORD layout, int k, int width, int height) {
  switch (layout) {
    case TOOLBOX_ROW:
      return POINT{k * width, 0};
    case TOOLBOX_TWO_ROWS:
      return POINT{(k / 2) * width, (k % 2) * height};
    case TOOLBOX_COLUMN:
      return POINT{0, k * height};
    case TOOLBOX_TWO_COLUMNS:
      return POINT{(k % 2) * width, (k / 2) * height};
    default:
      return POINT{0, 0};
  }
}

// Has to succeed before the first CreateToolBox, because CreateWindow looks the class up by name.
ATOM RegisterToolBoxClass(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.style = 0;
  wc.lpfnWndProc = TOOLBOXWNDPROC;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(0, IDI_APPLICATION);
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = GetStockObject(WHITE_BRUSH);
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = kClassName;
  return RegisterClass(&wc);
}

int CreateToolBox(HINSTANCE instance, int show, HWND owner, int cells, int layout, LPCSTR title,
                  BOOL has_title_bar, int initial_cell, int y, int x, int cell_height,
                  int cell_width, LPCSTR bitmap_names, int selection_style) {
  int width = 0, height = 0;
  // Rounded up so that an odd last cell still gets its place: 15 cells need 8 per lane.
  const int half = (cells + 1) / 2;
  switch (layout) {
    case TOOLBOX_ROW:
      width = cells * cell_width;
      height = cell_height;
      break;
    case TOOLBOX_TWO_ROWS:
      width = half * cell_width;
      height = 2 * cell_height;
      break;
    case TOOLBOX_COLUMN:
      width = cell_width;
      height = cells * cell_height;
      break;
    case TOOLBOX_TWO_COLUMNS:
      width = 2 * cell_width;
      height = half * cell_height;
      break;
    default:
      break;
  }
  // An owned pop-up: captioned, placed anywhere on the screen, and going with its owner.
  DWORD style = WS_POPUP;
  if (has_title_bar) {
    style |= WS_CAPTION;
    width += GetSystemMetrics(SM_CXBORDER);
    height += GetSystemMetrics(SM_CYCAPTION);
  }
  HWND hwnd =
      CreateWindow(kClassName, title, style, x, y, width, height, owner, 0, instance, nullptr);
  if (!hwnd) return 0;

  // The list names one resource after another, each ended by "/".
  int cell = 0;
  char name[64];
  int length = 0;
  // A name is loaded only when its "/" is reached, so the last one needs the slash as well.
  // Characters beyond 63 are dropped from a name.
  for (const char* p = bitmap_names; p && *p; ++p) {
    if (*p != '/') {
      if (length < static_cast<int>(sizeof name) - 1) name[length++] = *p;
      continue;
    }
    name[length] = 0;
    length = 0;
    HBITMAP bitmap = LoadBitmap(instance, name);
    if (bitmap) {
      char prop[8];
      CellPropName(prop, cell);
      SetProp(hwnd, prop, bitmap);
    }
    // Counted even when the bitmap did not load, so the later pictures keep their own cells.
    ++cell;
  }
  SetProp(hwnd, "ToolBoxShape", static_cast<HANDLE>(layout));
  SetProp(hwnd, "NumTools", static_cast<HANDLE>(cells));
  SetProp(hwnd, "Height", static_cast<HANDLE>(cell_height));
  SetProp(hwnd, "Width", static_cast<HANDLE>(cell_width));
  SetProp(hwnd, "CurrentTool", static_cast<HANDLE>(initial_cell + 1));
  SetProp(hwnd, "Name", AddAtom(title));
  SetProp(hwnd, "Parent", owner);
  SetProp(hwnd, "Invert", static_cast<HANDLE>(selection_style));
  // The window was created without WS_VISIBLE, so its first painting happens only now, when the
  // properties it reads are in place.
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  return 1;
}

LRESULT TOOLBOXWNDPROC(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      // All drawing happens here. WM_PAINT goes to the default procedure, whose BeginPaint sends
      // this message and validates the window.
      PaintToolBox(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      ButtonDown(hwnd, lparam);
      return 0;
    case WM_MOUSEMOVE:
      // An exact comparison: the selection follows the pointer only while one of these buttons is
      // the sole button or key reported as held.
      if (wparam == MK_LBUTTON || wparam == MK_RBUTTON) {
        TrackSelection(hwnd, lparam);
        ShowToolBoxHelp(hwnd, TRUE);
      } else {
        ShowToolBoxHelp(hwnd, FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // The low word holds the cell and the high word is 1 for the right button, so a right click
      // on cell 4 sends 0x00010004. Being posted, it does not hold up the release of the capture
      // and the clip below.
      PostMessage(Prop(hwnd, "Parent"), TOOLBOX_SELECT, Prop(hwnd, "Name"),
                  MAKELONG(static_cast<WORD>(Prop(hwnd, "CurrentTool") - 1),
                           message == WM_RBUTTONUP ? 1 : 0));
      ReleaseCapture();
      ClipCursor(nullptr);
      return 0;
    case TOOLBOX_SELECT: {
      const int old_cell = Prop(hwnd, "CurrentTool") - 1;
      const int new_cell = LOWORD(static_cast<DWORD>(lparam));
      // This ends the round trip when the owner confirms a pick made here, since the cell is
      // already marked.
      if (new_cell == old_cell) return 0;
      SetProp(hwnd, "CurrentTool", static_cast<HANDLE>(new_cell + 1));
      ChangeSelection(hwnd, old_cell, new_cell);
      return 0;
    }
    case WM_DESTROY:
      Destroy(hwnd);
      return DefWindowProc(hwnd, message, wparam, lparam);
    default:
      return DefWindowProc(hwnd, message, wparam, lparam);
  }
}
