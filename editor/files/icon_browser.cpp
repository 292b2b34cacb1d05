/*
 * Finds icon images in a file by their bitmap headers and lets the user pick one from a strip.
 * RIPEXE passes OpenExeIcons to the shared file chooser; it scans the file twice, once to count
 * the images and once to draw them side by side into IconStripState.Strip. Eight slots of the
 * strip are visible from Position on; scrolling changes Position and invalidates the view, and
 * Erase then draws it. A double-click copies the icon into WorkBitmap and closes the dialog.
 */
#include "editor/files/icon_browser.h"

#include <cstring>

#include "editor/canvas/image.h"
#include "editor/files/file_dialogs.h"
#include "editor/files/icon_file.h"
#include "editor/shell/editor_state.h"

ICONSTRIPSTATE IconStripState;

namespace {

constexpr UINT kBlock = 4096;
constexpr int kSlots = 8;
constexpr int kSlotSize = 35;

// Tests header fields through their bytes at even offsets: size 40, width 32, height 64 (colours
// and mask together), 1 plane, 4 bits a pixel, no compression. The last byte read is p[18], so 19
// bytes must be present.
bool Signature(const BYTE* p) {
  return p[0] == 0x28 && p[2] == 0 && p[4] == 0x20 && p[6] == 0 && p[8] == 0x40 && p[10] == 0 &&
         p[12] == 1 && p[14] == 4 && p[16] == 0 && p[18] == 0;
}

// Scales dialog units to pixels, so the view follows the dialog font: base units of 8 by 16 put it
// at (20, 268).
POINT ViewOrigin() {
  const LONG units = GetDialogBaseUnits();
  return POINT{10 * LOWORD(static_cast<DWORD>(units)) / 4,
               134 * HIWORD(static_cast<DWORD>(units)) / 8};
}

// Slots count from 1: with the view at x 20, slot 3 runs from 90 up to but not including 125.
RECT SlotRect(int k) {
  const POINT o = ViewOrigin();
  RECT r;
  SetRect(&r, o.x + kSlotSize * (k - 1), o.y, o.x + kSlotSize * k, o.y + kSlotSize);
  return r;
}

// The view slot (1 to 8) holding a point, or 0.
int SlotAt(POINT pt) {
  for (int k = 1; k <= kSlots; ++k) {
    RECT r = SlotRect(k);
    if (PtInRect(&r, pt)) return k;
  }
  return 0;
}

HBITMAP NewStrip(int n) {
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  // Made from the display DC, since a new memory DC holds a monochrome bitmap and would yield
  // another one. The extra 283 pixels put background behind the empty slots when fewer than eight
  // icons are found.
  HBITMAP strip = CreateCompatibleBitmap(display, kSlotSize * n + 283, 38);
  HDC dc = CreateCompatibleDC(display);
  HGDIOBJ old = SelectObject(dc, strip);
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_APPWORKSPACE));
  RECT all;
  SetRect(&all, 0, 0, kSlotSize * n + 283, 38);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteDC(display);
  return strip;
}

void DiscardStrip() {
  if (IconStripState.Strip) DeleteObject(IconStripState.Strip);
  IconStripState.Strip = 0;
}

void DrawStrip(HWND dialog) {
  if (!IconStripState.Strip) return;
  const POINT o = ViewOrigin();
  HDC dc = GetDC(dialog);
  HDC strip = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(strip, IconStripState.Strip);
  BitBlt(dc, o.x, o.y, kSlots * kSlotSize + 5, kSlotSize, strip,
         kSlotSize * IconStripState.Position, 0, SRCCOPY);
  SelectObject(strip, old);
  DeleteDC(strip);
  ReleaseDC(dialog, dc);
}

void InvertSlot(HWND dialog, int k) {
  RECT r = SlotRect(k);
  HDC dc = GetDC(dialog);
  InvertRect(dc, &r);
  ReleaseDC(dialog, dc);
}

void Scroll(HWND dialog, WPARAM code, LPARAM lparam) {
  int low = 0, high = 0;
  GetScrollRange(dialog, SB_HORZ, &low, &high);
  int s = IconStripState.Position;
  switch (code) {
    case SB_LINEUP:
      s -= 1;
      break;
    case SB_LINEDOWN:
      s = s + 1 > high ? high : s + 1;
      break;
    case SB_PAGEUP:
      s -= kSlots;
      break;
    case SB_PAGEDOWN:
      // With 20 icons the range ends at 12, so a page down from 8 stops at 12 and shows the last
      // eight.
      s = s + kSlots > high ? high : s + kSlots;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      s = LOWORD(static_cast<DWORD>(lparam));
      break;
    default:
      break;
  }
  // Comes last, so that a step back past the start and a negative range end both give 0.
  if (s < 0) s = 0;
  IconStripState.Position = s;
  SetScrollPos(dialog, SB_HORZ, s, TRUE);
  RECT view = SlotRect(1);
  view.right = SlotRect(kSlots).right;
  InvalidateRect(dialog, &view, TRUE);
}

void Erase(HWND dialog, HDC dc) {
  RECT r;
  if (!GetUpdateRect(dialog, &r, FALSE)) GetClipBox(dc, &r);
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  // The repaint after a scroll covers the inverted slot, so the next click must not invert it
  // back.
  IconStripState.ClickedShown = FALSE;
  if (!IconStripState.Strip) return;
  const POINT o = ViewOrigin();
  HDC strip = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(strip, IconStripState.Strip);
  BitBlt(dc, o.x, o.y, kSlots * kSlotSize + 5, kSlotSize, strip,
         kSlotSize * IconStripState.Position, 0, SRCCOPY);
  SelectObject(strip, old);
  DeleteDC(strip);
}

}  // namespace

LONG FindIconImage(HFILE file, LONG start) {
  BYTE block[kBlock];
  LONG at = start;
  for (;;) {
    if (_llseek(file, at, 0) != at) return -1;
    const UINT r = _lread(file, block, kBlock);
    // Each step restarts 123 bytes before the end of what was read, so the last pass gets 123
    // bytes and ends here: a file of 5000 bytes is read at 0, 3973 and 4877. A complete image
    // takes 744 bytes, so no whole one fits in such a tail.
    if (r == static_cast<UINT>(-1) || r <= 200) return -1;
    for (UINT i = 0; i + 18 < r; ++i)
      if (Signature(block + i)) return at + static_cast<LONG>(i);
    // A signature across the block's end is found from a little before it.
    at += static_cast<LONG>(r - 18) - 105;
  }
}

HBITMAP ReadIconAt(HFILE file, LONG offset) {
  BYTE data[512 + 128];
  // A short read leaves zeros, which decode as black pixels outside the mask.
  std::memset(data, 0, sizeof data);
  if (_llseek(file, offset + 104, 0) == offset + 104) {
    const UINT r = _lread(file, data, sizeof data);
    if (r == static_cast<UINT>(-1)) std::memset(data, 0, sizeof data);
  }
  return DecodeIconImage(data, data + 512);
}

void TakeStripIcon(HBITMAP strip, int number) {
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC from = CreateCompatibleDC(display);
  HDC to = CreateCompatibleDC(display);
  HGDIOBJ old_from = SelectObject(from, strip);
  HGDIOBJ old_to = SelectObject(to, WorkBitmap);
  BitBlt(to, 0, 0, 32, 32, from, kSlotSize * number + 3, 3, SRCCOPY);
  SelectObject(from, old_from);
  SelectObject(to, old_to);
  DeleteDC(from);
  DeleteDC(to);
  DeleteDC(display);
}

int OpenExeIcons(HWND dialog) {
  OFSTRUCT record;
  HFILE file = OpenFile(EditorState.CurrentFileName, &record, OF_READ);
  if (file == HFILE_ERROR) {
    MessageBox(dialog, "Unable to open file\r\n", "File Open Error", MB_OK | MB_ICONSTOP);
    return 0;
  }
  HCURSOR previous = SetCursor(LoadCursor(EditorState.AppInstance, "Hour1"));
  int n = 0;
  // Counts first because the strip's width depends on n. Each search resumes 104 bytes on, past
  // the header and colour table, or it would find the same image again.
  for (LONG at = FindIconImage(file, 0); at >= 0; at = FindIconImage(file, at + 104)) ++n;
  if (n == 0) {
    MessageBox(dialog, "No Icons were found in file.", "Open .EXE error...",
               MB_OK | MB_ICONEXCLAMATION);
    _lclose(file);
    SetCursor(previous);
    return 0;
  }
  // The old strip goes only once icons are known to exist, so a failed open keeps it.
  DiscardStrip();
  IconStripState.Strip = NewStrip(n);
  IconStripState.Count = n;
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC strip = CreateCompatibleDC(display);
  HDC image = CreateCompatibleDC(display);
  HGDIOBJ old_strip = SelectObject(strip, IconStripState.Strip);
  int i = 0;
  for (LONG at = FindIconImage(file, 0); at >= 0 && i < n;
       at = FindIconImage(file, at + 104), ++i) {
    char cursor[8];
    // The cursor changes every ten icons: 0 to 9 show Hour1, 10 to 19 Hour2, and 50 starts over.
    wsprintf(cursor, "Hour%d", (i / 10) % 5 + 1);
    SetCursor(LoadCursor(EditorState.AppInstance, cursor));
    HBITMAP icon = ReadIconAt(file, at);
    // i still advances, so the slot stays blank and later icons keep their numbers.
    if (!icon) continue;
    HGDIOBJ old_image = SelectObject(image, icon);
    BitBlt(strip, kSlotSize * i + 3, 3, 32, 32, image, 0, 0, SRCCOPY);
    SelectObject(image, old_image);
    DeleteObject(icon);
  }
  SetCursor(LoadCursor(0, IDC_ARROW));
  // Must come before DrawStrip: a bitmap can be selected into only one DC at a time.
  SelectObject(strip, old_strip);
  DeleteDC(strip);
  DeleteDC(image);
  DeleteDC(display);
  SetScrollRange(dialog, SB_HORZ, 0, n - kSlots, FALSE);
  IconStripState.Position = 0;
  SetScrollPos(dialog, SB_HORZ, 0, TRUE);
  IconStripState.Clicked = -1;
  IconStripState.ClickedShown = FALSE;
  char count[16];
  wsprintf(count, "%d", n);
  SetDlgItemText(dialog, ID_ICON_COUNT, count);
  _lclose(file);
  DrawStrip(dialog);
  SetCursor(previous);
  return 1;
}

BOOL RIPEXE(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      IconStripState.Clicked = -1;
      IconStripState.ClickedShown = FALSE;
      IconStripState.Position = 0;
      IconStripState.Count = 0;
      DiscardStrip();
      IconStripState.Strip = NewStrip(0);
      StartFileLists(dialog, "*.EXE");
      return TRUE;
    case WM_ERASEBKGND:
      Erase(dialog, static_cast<HDC>(wparam));
      return TRUE;
    case WM_HSCROLL:
      Scroll(dialog, wparam, lparam);
      return TRUE;
    case WM_LBUTTONDOWN: {
      // Inverting a second time restores the old slot, which works only while it is in view and
      // still inverted.
      if (IconStripState.ClickedShown && IconStripState.Clicked >= IconStripState.Position &&
          IconStripState.Clicked < IconStripState.Position + kSlots)
        InvertSlot(dialog, IconStripState.Clicked - IconStripState.Position + 1);
      IconStripState.ClickedShown = FALSE;
      const int k = SlotAt(MAKEPOINT(lparam));
      if (!k) return FALSE;
      InvertSlot(dialog, k);
      // Position 5 and slot 3 give icon 7, counting icons from 0.
      IconStripState.Clicked = IconStripState.Position + k - 1;
      IconStripState.ClickedShown = TRUE;
      return TRUE;
    }
    case WM_LBUTTONDBLCLK: {
      const int k = SlotAt(MAKEPOINT(lparam));
      if (!k) return FALSE;
      TakeStripIcon(IconStripState.Strip, IconStripState.Position + k - 1);
      DiscardStrip();
      EditorState.IsModified = 1;
      EndDialog(dialog, 1);
      return TRUE;
    }
    case WM_COMMAND:
      switch (wparam) {
        case IDOK:
          // The result is ignored: after a successful scan the dialog stays open so that an icon
          // can be picked.
          ChooseFile(dialog, nullptr, OpenExeIcons);
          return TRUE;
        case IDCANCEL:
          DiscardStrip();
          EndDialog(dialog, 0);
          return TRUE;
        case ID_OPEN_FILES:
        case ID_OPEN_DIRS:
          FileListCommand(dialog, wparam, lparam, "*.EXE", OpenExeIcons);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}
