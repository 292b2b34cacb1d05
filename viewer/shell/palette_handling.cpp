/*
 * Keeps the image's palette realized as the system palette changes, repainting or re-matching the
 * window's pixels, and turns that palette on a timer. The working palette, its saved copy and the
 * tick count live in ViewerState, and the turning entries in a local block locked for each use.
 * StartPaletteAnimation must fill that block before AnimationStep rotates it; StopPaletteAnimation
 * puts the saved palette back. A non-null SavedPalette marks an animation still to be undone.
 */
#include "viewer/shell/palette_handling.h"

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "viewer/dib/dib_gdi.h"
#include "viewer/shell/clipboard.h"
#include "viewer/shell/viewer_state.h"

namespace {

// The device bitmap follows the palette it was made through.
void RemakeDeviceBitmap() {
  if (!ViewerState.DeviceBitmap) return;
  DeleteObject(ViewerState.DeviceBitmap);
  ViewerState.DeviceBitmap = 0;
  if (ViewerState.MemoryDib)
    ViewerState.DeviceBitmap = DibToBitmap(ViewerState.MemoryDib, ViewerState.Palette);
}

AnimationBuffer* LockEntries() {
  return ViewerState.AnimationEntries
             ? static_cast<AnimationBuffer*>(LocalLock(ViewerState.AnimationEntries))
             : nullptr;
}

}  // namespace

LRESULT RealizeOnActivation(HWND window) {
  if (!ViewerState.ImageLoaded) return 0;
  HDC dc = GetDC(window);
  HPALETTE old = SelectPalette(dc, ViewerState.Palette, FALSE);
  UINT changed = RealizePalette(dc);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(window, dc);
  if (changed == 0 || changed == static_cast<UINT>(GDI_ERROR)) return 0;
  InvalidateRect(window, nullptr, TRUE);
  // The full repaint draws with the newly realized palette, so the tally of approximate
  // UpdateColors passes starts again.
  ViewerState.UpdateColorsCount = 0;
  return 1;
}

void FollowPaletteChange(HWND window, HWND changer) {
  // Realizing can itself send WM_PALETTECHANGED, so answering the window's own change could loop
  // without end.
  if (changer == window || !ViewerState.ImageLoaded) return;
  HDC dc = GetDC(window);
  HPALETTE old = SelectPalette(dc, ViewerState.Palette, FALSE);
  UINT changed = RealizePalette(dc);
  if (changed != 0 && changed != static_cast<UINT>(GDI_ERROR)) {
    // Re-matching the pixels on screen suits a window behind others. The active window took
    // entries back in the foreground, and its pixels may stand for a palette other than the
    // last one (programs take turns quickly while the focus moves): it is drawn again.
    if (ViewerState.UseUpdateColors && GetActiveWindow() != window) {
      // UpdateColors works through the palette selected in the DC, so it runs before the old one
      // returns.
      UpdateColors(dc);
      ++ViewerState.UpdateColorsCount;
    } else {
      InvalidateRect(window, nullptr, TRUE);
    }
  }
  SelectPalette(dc, old, FALSE);
  ReleaseDC(window, dc);
}

void HidePaletteChange(HWND window, HWND changer) {
  if (changer == window || !ViewerState.HideChanges) return;
  HDC dc = GetDC(window);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetStockObject(BLACK_BRUSH));
  ReleaseDC(window, dc);
}

void StartPaletteAnimation(HWND window, int ticks) {
  AnimationBuffer* buffer = LockEntries();
  // Without its entry buffer or a palette to turn there is nothing to animate.
  if (!buffer || !ViewerState.Palette) {
    if (buffer) LocalUnlock(ViewerState.AnimationEntries);
    return;
  }
  ViewerState.AnimationTicks = static_cast<short>(ticks);
  if (ViewerState.SavedPalette) DeleteObject(ViewerState.SavedPalette);
  // The copy is taken before the entries are marked reserved, so stopping brings back the original
  // colours and flags.
  ViewerState.SavedPalette = DuplicatePalette(ViewerState.Palette);
  WORD count = 0;
  GetObject(ViewerState.Palette, sizeof count, &count);
  if (count > 256) count = 256;
  buffer->Count = count;
  GetPaletteEntries(ViewerState.Palette, 0, count, buffer->Entries);
  // AnimatePalette changes only entries flagged PC_RESERVED; without the mark, turning them would
  // show nothing.
  for (int i = 0; i < count; ++i) buffer->Entries[i].peFlags = PC_RESERVED;
  SetPaletteEntries(ViewerState.Palette, 0, count, buffer->Entries);
  LocalUnlock(ViewerState.AnimationEntries);
  RemakeDeviceBitmap();
  InvalidateRect(window, nullptr, TRUE);
  // With 0 ticks the entries are marked but no timer starts; 20 ticks mean 20 steps, about 5
  // seconds.
  if (ViewerState.AnimationTicks != 0 && !SetTimer(window, AnimationTimer, 250, nullptr))
    ViewerState.AnimationTicks = 0;
}

void AnimationStep(HWND window) {
  AnimationBuffer* buffer = LockEntries();
  if (!buffer) return;
  HDC dc = GetDC(window);
  HPALETTE old = SelectPalette(dc, ViewerState.Palette, FALSE);
  const int count = buffer->Count;
  if (count > 0) {
    PALETTEENTRY first = buffer->Entries[0];
    // Rotates left by one place: A B C becomes B C A, and after count steps the first order is
    // back.
    for (int i = 0; i + 1 < count; ++i) buffer->Entries[i] = buffer->Entries[i + 1];
    buffer->Entries[count - 1] = first;
    AnimatePalette(ViewerState.Palette, 0, static_cast<UINT>(count), buffer->Entries);
  }
  SelectPalette(dc, old, FALSE);
  ReleaseDC(window, dc);
  LocalUnlock(ViewerState.AnimationEntries);
  if (--ViewerState.AnimationTicks == 0) PostMessage(window, WM_COMMAND, 1001, 0);
}

void StopPaletteAnimation(HWND window) {
  if (!ViewerState.SavedPalette) return;
  KillTimer(window, AnimationTimer);
  ViewerState.AnimationTicks = 0;
  if (ViewerState.Palette) DeleteObject(ViewerState.Palette);
  // Palette takes over ownership of the saved handle; clearing SavedPalette below prevents a
  // double delete and makes a second stop do nothing.
  ViewerState.Palette = ViewerState.SavedPalette;
  HDC dc = GetDC(window);
  HPALETTE old = SelectPalette(dc, ViewerState.Palette, FALSE);
  RealizePalette(dc);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(window, dc);
  RemakeDeviceBitmap();
  ViewerState.SavedPalette = 0;
  InvalidateRect(window, nullptr, TRUE);
}
