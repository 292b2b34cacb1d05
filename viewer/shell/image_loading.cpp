#include "viewer/shell/image_loading.h"

#include <cstring>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "viewer/dib/dib_file.h"
#include "viewer/dib/dib_gdi.h"
#include "viewer/dib/packed_dib.h"
#include "viewer/dib/show_warning.h"
#include "viewer/gif/gif.h"
#include "viewer/shell/block_copy.h"
#include "viewer/shell/display.h"
#include "viewer/shell/image_cache.h"
#include "viewer/shell/viewer_state.h"

namespace {

bool IsGifSignature(const char* six) {
  return std::memcmp(six, "GIF87a", 6) == 0 || std::memcmp(six, "GIF89a", 6) == 0;
}

// The colour table of InfoDib becomes the indices 0, 1, ... of the realized palette.
void UsePaletteIndices(HGLOBAL info) {
  auto* bytes = static_cast<BYTE*>(GlobalLock(info));
  if (!bytes) return;
  BITMAPINFOHEADER header;
  std::memcpy(&header, bytes, sizeof header);
  const DWORD room = GlobalSize(info) > header.biSize ? (GlobalSize(info) - header.biSize) / 2 : 0;
  const DWORD count = header.biClrUsed < room ? header.biClrUsed : room;
  for (DWORD i = 0; i < count; ++i) {
    WORD index = static_cast<WORD>(i);
    std::memcpy(bytes + header.biSize + 2 * i, &index, 2);
  }
  GlobalUnlock(info);
  ViewerState.PaletteIndexTable = 1;
}

}  // namespace

void FreeCurrentImage() {
  CompleteImageCache();  // the cache's copy of the image is made before the image goes
  // An animation belongs to the image whose palette it turns: it ends here, so that its
  // saved palette never takes the place of the next image's palette.
  if (ViewerState.SavedPalette) {
    if (ViewerState.MainWindow) KillTimer(ViewerState.MainWindow, AnimationTimer);
    DeleteObject(ViewerState.SavedPalette);
    ViewerState.SavedPalette = 0;
    ViewerState.AnimationTicks = 0;
  }
  if (ViewerState.Palette) DeleteObject(ViewerState.Palette);
  if (ViewerState.DeviceBitmap) DeleteObject(ViewerState.DeviceBitmap);
  if (ViewerState.MemoryDib) GlobalFree(ViewerState.MemoryDib);
  if (ViewerState.InfoDib && ViewerState.InfoDib != ViewerState.MemoryDib)
    GlobalFree(ViewerState.InfoDib);
  if (ViewerState.RgbInfoDib) GlobalFree(ViewerState.RgbInfoDib);
  ViewerState.PaletteIndexTable = 0;
  ViewerState.ImageLoaded = 0;
  ViewerState.Palette = 0;
  ViewerState.MemoryDib = 0;
  ViewerState.DeviceBitmap = 0;
  ViewerState.InfoDib = 0;
  ViewerState.RgbInfoDib = 0;
  SetRectEmpty(&ViewerState.Selection);
}

int LoadImageFile(HWND window) {
  FreeCurrentImage();
  const bool hit =
      FindInImageCache(ViewerState.FileName, &ViewerState.InfoDib, &ViewerState.MemoryDib) != 0;

  OFSTRUCT record;
  HFILE file = OpenFile(ViewerState.FileName, &record, OF_READ);
  if (file == HFILE_ERROR) {
    ShowWarning("Can't open file '%ls'", ViewerState.FileName);
    return 0;
  }
  char six[6] = {};
  const bool gif = _lread(file, six, 6) == 6 && IsGifSignature(six);
  _llseek(file, 0, 0);
  bool gif_decoded = false;
  if (!hit) {
    if (gif) {
      ViewerState.InfoDib = ReadGifDibHeader(file);
      _llseek(file, 0, 0);
      ViewerState.RgbInfoDib = ReadGifDibHeader(file);
      gif_decoded = true;
    } else {
      ViewerState.InfoDib = ReadDibHeader(file);
      _llseek(file, 0, 0);
      ViewerState.RgbInfoDib = ReadDibHeader(file);
      ViewerState.BitsOffset = _llseek(file, 0, 1);
    }
  } else {
    ViewerState.RgbInfoDib = DuplicateGlobalBlock(ViewerState.MemoryDib);
  }
  _lclose(file);

  if (!ViewerState.InfoDib || !ViewerState.RgbInfoDib) {
    ShowWarning("%ls is not a Legitimate Image File!", ViewerState.FileName);
    return 0;
  }
  BITMAPINFOHEADER header{};
  GetDibHeader(ViewerState.InfoDib, &header);
  ViewerState.Palette = PaletteFromDib(ViewerState.InfoDib);
  if (!ViewerState.Palette) {
    ShowWarning("CreatePalette() Failed");
    return 0;
  }
  if (header.biBitCount != 24) UsePaletteIndices(ViewerState.InfoDib);
  ViewerState.ImageLoaded = 1;

  if (!hit) {
    if (gif) {
      ViewerState.MemoryDib = LoadGifFile(ViewerState.FileName);
      // Without its decoded pixels a GIF has nothing to draw from: its file holds no DIB rows.
      if (!ViewerState.MemoryDib) {
        ShowWarning("%ls is not a Legitimate Image File!", ViewerState.FileName);
        FreeCurrentImage();
        return 0;
      }
    } else if (ViewerState.MemoryDibs || header.biCompression != BI_RGB) {
      ViewerState.MemoryDib = LoadDibFile(ViewerState.FileName);
    }
  }
  if (header.biCompression != BI_RGB && !ViewerState.MemoryDib) {
    ShowWarning("Could not load RLE!");
    FreeCurrentImage();
    return 0;
  }
  if (ViewerState.MemoryDib && !ViewerState.DibToScreen && ViewerState.MemoryDibs && gif_decoded) {
    // The device bitmap only makes painting quicker: a picture too large for one within the
    // memory budget is drawn from its decoded pixels, as every DIB file is.
    ViewerState.DeviceBitmap = DibToBitmap(ViewerState.MemoryDib, ViewerState.Palette);
  }
  if (!hit) AddToImageCache(ViewerState.FileName, ViewerState.RgbInfoDib, ViewerState.MemoryDib);
  lstrcpy(ViewerState.ShownName, ViewerState.FileName);
  SetTitleAndSize(window);
  return 1;
}
