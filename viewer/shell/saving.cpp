#include "viewer/shell/saving.h"

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "viewer/dib/dib_depth.h"
#include "viewer/dib/dib_file.h"
#include "viewer/dib/dib_form.h"
#include "viewer/dib/dib_gdi.h"
#include "viewer/dib/packed_dib.h"
#include "viewer/dib/show_warning.h"
#include "viewer/gif/gif.h"
#include "viewer/shell/clipboard.h"
#include "viewer/shell/file_dialog.h"
#include "viewer/shell/viewer_state.h"

namespace {

WORD FormatBitsOf(const BITMAPINFOHEADER& h) {
  WORD bits = 0;
  if (h.biCompression == BI_RGB) bits |= FmtRgb;
  if (h.biCompression == BI_RLE4) bits |= FmtRle4;
  if (h.biCompression == BI_RLE8) bits |= FmtRle8;
  switch (h.biBitCount) {
    case 1:
      bits |= FmtBpp1;
      break;
    case 4:
      bits |= FmtBpp4;
      break;
    case 8:
      bits |= FmtBpp8;
      break;
    case 24:
      bits |= FmtBpp24;
      break;
    default:
      break;
  }
  return bits;
}

void SaveGif() {
  // The depth is the one the image was loaded with: a pasted image has no other header.
  HGLOBAL info = lstrcmp(ViewerState.ShownName, ClipboardName) == 0 ? ViewerState.InfoDib
                                                                    : ViewerState.RgbInfoDib;
  WORD depth = 0;
  DWORD compression = 0;
  bool temporary = false;
  HGLOBAL source = GetDibForm(info, &depth, &compression) ? ShownImageDib(&temporary) : 0;
  BOOL exact;
  HGLOBAL d = source ? DibInForm(source, BI_RGB, depth, ViewerState.Palette, &exact) : 0;
  // The pixels' own table goes with them: their indices point into it.
  if (BYTE* bits = d ? static_cast<BYTE*>(GlobalLock(d)) : nullptr) {
    SaveGifFile(ViewerState.FileName, reinterpret_cast<const BITMAPINFOHEADER*>(bits),
                bits + DibBitsOffset(bits));
    GlobalUnlock(d);
  }
  if (d && d != source) GlobalFree(d);
  if (temporary && source) GlobalFree(source);
}

// Writes the image as a DIB file. A change of compression alone keeps every index and the
// table: the new form becomes the image in memory. A change of depth is only written, so
// that the image in memory keeps its own indices, table and colours for the display, later
// saves and copies.
int SaveDib(DWORD compression, WORD bit_count) {
  bool temporary = false;
  HGLOBAL source = ShownImageDib(&temporary);
  WORD own_bits = 0;
  DWORD own_compression = 0;
  BOOL exact = FALSE;
  HGLOBAL dib = 0;
  if (source && GetDibForm(source, &own_bits, &own_compression))
    dib = DibInForm(source, compression, bit_count, ViewerState.Palette, &exact);
  if (!dib) {
    if (temporary && source) GlobalFree(source);
    ShowWarning("Unable to save the specified file");
    return 0;
  }
  const bool kept = dib == source || (exact && own_bits == bit_count);
  if (kept) {
    if (dib != ViewerState.MemoryDib) {
      // A pasted image shares its block with InfoDib, which must stay.
      if (ViewerState.MemoryDib && ViewerState.MemoryDib != ViewerState.InfoDib)
        GlobalFree(ViewerState.MemoryDib);
      ViewerState.MemoryDib = dib;
    }
    if (temporary && source != dib) GlobalFree(source);
  } else if (temporary) {
    GlobalFree(source);
  }
  if (!SaveDibFile(ViewerState.FileName, dib)) ShowWarning("Unable to save the specified file");
  if (!kept) GlobalFree(dib);
  return 1;
}

}  // namespace

bool ChooseSaveForm(HWND window, SaveForm* form) {
  // The form the image was loaded with (a pasted one may have a 12-byte header).
  BITMAPINFOHEADER header{};
  GetDibForm(ViewerState.InfoDib, &header.biBitCount, &header.biCompression);
  WORD format = FormatBitsOf(header);
  DWORD style = MAKELONG(OF_EXIST, FdNoSpecText | FdSave);
  if (RunFileDialog(window, "Select File to save DIB to", style, ViewerState.DefaultSpec,
                    ViewerState.FileName, &format) == 0)
    return false;
  form->gif = (format & FmtGif) != 0;
  form->compression = header.biCompression;
  if (format & FmtRgb) form->compression = BI_RGB;
  if (format & FmtRle4) form->compression = BI_RLE4;
  if (format & FmtRle8) form->compression = BI_RLE8;
  form->bit_count = header.biBitCount;
  if (format & FmtBpp1) form->bit_count = 1;
  if (format & FmtBpp4) form->bit_count = 4;
  if (format & FmtBpp8) form->bit_count = 8;
  if (format & FmtBpp24) form->bit_count = 24;
  return true;
}

int WriteShownImage(const SaveForm& form) {
  if (form.gif) {
    SaveGif();
    return 1;
  }
  return SaveDib(form.compression, form.bit_count);
}
