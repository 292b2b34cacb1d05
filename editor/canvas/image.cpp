/*
 * Turns the magnified view in the frame window back into icon data. The view is the source:
 * SyncWorkBitmap shrinks it into WorkBitmap, and BuildAndMask does that first and then samples the
 * same view for PixelKinds and AndMask, so that colours and mask describe one picture.
 * SaveIconFile reads all three without rebuilding them.
 */
#include "editor/canvas/image.h"

#include "editor/canvas/colors.h"
#include "editor/shell/editor_state.h"
#include "platform/user.h"

HBITMAP WorkBitmap = 0;
WORD PixelKinds[1024];
BYTE AndMask[128];

namespace {

// Compares without the top byte; an index above 15 matches nothing.
BOOL SameRgb(COLORREF color, WORD index) {
  if (index > 15) return FALSE;
  return (color & 0x00FFFFFF) == (StandardColors[index] & 0x00FFFFFF);
}

void BusyCursor(const char* name) { SetCursor(LoadCursor(EditorState.AppInstance, name)); }

}  // namespace

BOOL IsClearColor(COLORREF color) { return SameRgb(color, EditorState.ClearColor); }

BOOL IsInverseColor(COLORREF color) { return SameRgb(color, EditorState.InverseColor); }

int BuildAndMask() {
  BusyCursor("Hour1");
  SyncWorkBitmap();
  BusyCursor("Hour2");
  HWND frame = FindWindow(FRAME_CLASS, nullptr);
  if (!frame) {
    MessageBeep(0);
    MessageBeep(0);
    return 0;
  }
  BusyCursor("Hour3");
  HDC dc = GetDC(frame);
  SetMapMode(dc, MM_TEXT);
  BYTE flags[1024];
  // The centre of every cell of the view, bottom row first.
  for (int j = 1; j <= 32; ++j) {
    for (int i = 1; i <= 32; ++i) {
      const COLORREF color = GetPixel(dc, 6 * i + 8, 225 - 6 * j);
      const int n = (j - 1) * 32 + (i - 1);
      // Inverse is tested first, so it wins when both colours are the same. The mask bit is set
      // even where the kind stays KIND_COLOR.
      if (IsInverseColor(color)) {
        flags[n] = 1;
        PixelKinds[n] = EditorState.GlintInverse ? KIND_INVERSE : KIND_COLOR;
      } else if (IsClearColor(color)) {
        flags[n] = 1;
        PixelKinds[n] = KIND_CLEAR;
      } else {
        flags[n] = 0;
        PixelKinds[n] = KIND_COLOR;
      }
    }
  }
  ReleaseDC(frame, dc);
  BusyCursor("Hour4");
  for (int k = 0; k < 128; ++k) {
    BYTE b = 0;
    // Flags 1,0,0,0,0,0,0,1 pack to 0x81: the leftmost pixel goes to bit 7.
    for (int bit = 0; bit < 8; ++bit) b = static_cast<BYTE>(b | (flags[8 * k + bit] << (7 - bit)));
    AndMask[k] = b;
  }
  BusyCursor("Hour5");
  return 1;
}

int SyncWorkBitmap() {
  HWND frame = FindWindow(FRAME_CLASS, nullptr);
  HDC frame_dc = GetDC(frame);
  const int top = EditorState.CaptionHeight + 10;
  // This copy refreshes the small picture in the frame; the second one below fills WorkBitmap.
  StretchBlt(frame_dc, 240, 15, 32, 32, frame_dc, 11, top, 192, 192, SRCCOPY);
  HDC image_dc = CreateCompatibleDC(frame_dc);
  HGDIOBJ old = SelectObject(image_dc, WorkBitmap);
  StretchBlt(image_dc, 0, 0, 32, 32, frame_dc, 11, top, 192, 192, SRCCOPY);
  if (old) SelectObject(image_dc, old);
  DeleteDC(image_dc);
  ReleaseDC(frame, frame_dc);
  EditorState.ViewChanged = 0;
  return 1;
}
