// A small program on the platform: a window with a menu, a scroll bar and some drawing.
// On the headless host (GLINTMARK_OMBREL_HOST=headless) it opens its File menu, saves the
// screen as a picture (the path on the command line, default demo.png) and ends.
#include <cstdio>
#include <string>

#include "platform/host/headless/headless_host.h"
#include "platform/user.h"

namespace {

constexpr UINT kNew = 100, kOpen = 101, kExit = 102, kGrid = 200, kAbout = 300;

// One state serves all windows of the class, so scrolling the main window also moves what the
// other two draw at their next paint.
struct DemoState {
  bool grid = true;
  int scroll = 0;
} state;

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  // BeginPaint marks the area as valid; without it and its EndPaint, WM_PAINT would keep coming.
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  // One scroll step is 8 pixels, the same factor that WM_VSCROLL passes to ScrollWindow. At
  // position 3 the top is 10 - 24 = -14.
  const int top = 10 - state.scroll * 8;
  // Sixteen colour cells, like a palette.
  static const COLORREF colors[16] = {
      RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
      RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
      RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
      RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
  SelectObject(dc, GetStockObject(BLACK_PEN));
  for (int i = 0; i < 16; ++i) {
    HBRUSH b = CreateSolidBrush(colors[i]);
    HGDIOBJ old = SelectObject(dc, b);
    // Eight cells to a row, 24 pixels wide with a gap of 2: cell 9 is at x = 36, y = top + 26.
    int x = 10 + (i % 8) * 26, y = top + (i / 8) * 26;
    Rectangle(dc, x, y, x + 24, y + 24);
    // The old brush goes back first, because a GDI object must not be deleted while it is
    // selected.
    SelectObject(dc, old);
    DeleteObject(b);
  }
  // A magnified picture area with its grid.
  const int gx = 230, gy = top, cell = 6;
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  HGDIOBJ old = SelectObject(dc, yellow);
  Ellipse(dc, gx + 4 * cell, gy + 4 * cell, gx + 28 * cell, gy + 28 * cell);
  // Stock objects such as this brush need no deletion, unlike the yellow one, which must outlive
  // its use above.
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Ellipse(dc, gx + 10 * cell, gy + 11 * cell, gx + 13 * cell, gy + 14 * cell);
  Ellipse(dc, gx + 19 * cell, gy + 11 * cell, gx + 22 * cell, gy + 14 * cell);
  SelectObject(dc, old);
  DeleteObject(yellow);
  MoveTo(dc, gx + 10 * cell, gy + 20 * cell);
  LineTo(dc, gx + 16 * cell, gy + 23 * cell);
  LineTo(dc, gx + 22 * cell, gy + 20 * cell);
  if (state.grid) {
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
    HGDIOBJ op = SelectObject(dc, grey);
    // A line every 4 cells, or 24 pixels, from 0 to 32 inclusive: nine lines each way across a
    // square of 192 pixels.
    for (int i = 0; i <= 32; i += 4) {
      MoveTo(dc, gx + i * cell, gy);
      LineTo(dc, gx + i * cell, gy + 32 * cell);
      MoveTo(dc, gx, gy + i * cell);
      LineTo(dc, gx + 32 * cell, gy + i * cell);
    }
    SelectObject(dc, op);
    DeleteObject(grey);
  }
  // A hollow brush makes Rectangle draw only the frame; a filled one would cover the picture just
  // drawn.
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, gx - 1, gy - 1, gx + 32 * cell + 1, gy + 32 * cell + 1);
  SetBkMode(dc, TRANSPARENT);
  const char* lines[] = {"A window of this platform:", "menu bar, scroll bar,",
                         "raster text and shapes.", "Choose File or View above."};
  for (int i = 0; i < 4; ++i)
    TextOut(dc, 10, top + 70 + i * 18, lines[i], static_cast<int>(std::string(lines[i]).size()));
  EndPaint(hwnd, &ps);
}

LRESULT DemoWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      SetScrollRange(hwnd, SB_VERT, 0, 10, FALSE);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    // Follows the 16-bit Windows message layout: the whole wparam is the scroll code, and the
    // thumb position is in the low word of lparam.
    case WM_VSCROLL: {
      int pos = state.scroll;
      if (wparam == SB_LINEUP) --pos;
      if (wparam == SB_LINEDOWN) ++pos;
      if (wparam == SB_PAGEUP) pos -= 5;
      if (wparam == SB_PAGEDOWN) pos += 5;
      if (wparam == SB_THUMBPOSITION || wparam == SB_THUMBTRACK)
        pos = LOWORD(static_cast<DWORD>(lparam));
      // Keeps to the range set in WM_CREATE: a page down from 8 gives 13, which becomes 10.
      pos = pos < 0 ? 0 : pos > 10 ? 10 : pos;
      if (pos != state.scroll) {
        // Moves the pixels already drawn, so only the uncovered strip needs painting: going from 2
        // to 5 shifts them by (2 - 5) * 8 = -24, upwards. The state is updated before control
        // returns to the message loop, so the later paint lines up with the moved part.
        ScrollWindow(hwnd, 0, (state.scroll - pos) * 8, nullptr, nullptr);
        state.scroll = pos;
        SetScrollPos(hwnd, SB_VERT, pos, TRUE);
      }
      return 0;
    }
    case WM_INITMENUPOPUP:
      // The check mark is set from the state each time a popup opens, so the toggle in WM_COMMAND
      // need not touch the menu.
      CheckMenuItem(static_cast<HMENU>(wparam), kGrid,
                    MF_BYCOMMAND | (state.grid ? MF_CHECKED : MF_UNCHECKED));
      return 0;
    case WM_COMMAND:
      if (wparam == kExit) DestroyWindow(hwnd);
      if (wparam == kGrid) {
        state.grid = !state.grid;
        // TRUE asks for the background to be erased, without which old grid lines would stay when
        // the grid is turned off.
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_DESTROY:
      // All windows of the class share this procedure, so destroying any one of them ends the
      // message loop.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wparam, lparam);
  }
}

HMENU MakeMenu() {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, kNew, "&New");
  AppendMenu(file, MF_STRING, kOpen, "&Open...");
  AppendMenu(file, MF_STRING | MF_GRAYED, 103, "&Save");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_STRING, kExit, "E&xit\tAlt+F4");
  HMENU view = CreatePopupMenu();
  // Starts checked to agree with the initial value of state.grid.
  AppendMenu(view, MF_STRING | MF_CHECKED, kGrid, "&Grid");
  AppendMenu(bar, MF_POPUP, file, "&File");
  AppendMenu(bar, MF_POPUP, view, "&View");
  AppendMenu(bar, MF_STRING, kAbout, "&Help");
  return bar;
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show) {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DemoWndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(0, IDI_APPLICATION);
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "DemoWClass";
  if (!RegisterClass(&wc)) return 1;
  // WM_CREATE arrives during this call. The menu now belongs to the window and is destroyed with
  // it.
  HWND hwnd = CreateWindow("DemoWClass", "Platform Demo", WS_OVERLAPPEDWINDOW | WS_VSCROLL, 40, 30,
                           470, 330, 0, MakeMenu(), instance, nullptr);
  if (!hwnd) return 1;
  // A second, inactive window behind shows the inactive caption and a minimised icon.
  HWND other = CreateWindow("DemoWClass", "Notes", WS_OVERLAPPEDWINDOW, 380, 250, 260, 180, 0, 0,
                            instance, nullptr);
  ShowWindow(other, SW_SHOWNORMAL);
  HWND icon = CreateWindow("DemoWClass", "Icon", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0,
                           instance, nullptr);
  ShowWindow(icon, SW_SHOWMINNOACTIVE);
  ShowWindow(hwnd, show);
  // Paints at once instead of waiting for the message loop, so the window has its contents before
  // the script below starts.
  UpdateWindow(hwnd);

  // Null on any other host; then no script is installed and the program waits for its user.
  auto* headless = dynamic_cast<platform::host::HeadlessHost*>(&platform::host::CurrentHost());
  std::string picture = command_line && *command_line ? command_line : "demo.png";
  int step = 0;  // lives as long as the message loop that the script runs in
  if (headless) {
    // Open the File menu with the keyboard, take the picture while it is open, then leave.
    headless->SetIdleHandler([&] {
      // One step runs per idle call, which lets the message loop handle the keys of one step
      // before the next. The handler refers to local variables of WinMain, which must therefore
      // outlast the loop.
      switch (step++) {
        case 0:
          headless->KeyDown(VK_MENU);
          headless->Key('F');
          headless->KeyUp(VK_MENU);
          headless->Key(VK_DOWN);
          break;
        case 1:
          if (!headless->SaveScreen(picture))
            std::fprintf(stderr, "cannot write %s\n", picture.c_str());
          // The first Escape closes the popup, the second leaves the menu bar.
          headless->Key(VK_ESCAPE);
          headless->Key(VK_ESCAPE);
          break;
        case 2:
          // Takes the same path as the Exit item: DestroyWindow, then WM_DESTROY, then the quit
          // message that ends the loop.
          PostMessage(hwnd, WM_COMMAND, kExit, 0);
          break;
        default:
          break;
      }
    });
  }
  MSG msg;
  // GetMessage returns 0 for WM_QUIT, whose wParam holds the value given to PostQuitMessage and
  // becomes the exit code.
  while (GetMessage(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}
