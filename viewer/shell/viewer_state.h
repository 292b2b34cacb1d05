// The viewer's one global record: the names, the current image's objects, the options,
// the selection, the animation and the windows. Every part of the viewer reads or writes it.
#pragma once

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/types.h"
#include "platform/user.h"

// Format bits of the file dialog; each radio button's control number is 0xF000 plus its bit.
constexpr WORD FmtBpp1 = 0x01;
constexpr WORD FmtBpp4 = 0x02;
constexpr WORD FmtBpp8 = 0x04;
constexpr WORD FmtBpp24 = 0x08;
constexpr WORD FmtRle4 = 0x10;
constexpr WORD FmtRle8 = 0x20;
constexpr WORD FmtRgb = 0x40;
constexpr WORD FmtGif = 0x80;

// Option bits of the file dialog.
constexpr WORD FdMustExist = 0x01;
constexpr WORD FdNoSpecText = 0x02;
constexpr WORD FdSave = 0x04;
constexpr WORD FdOpenLabel = 0x08;
constexpr WORD FdNoFormat = 0x10;

// The parameters and results of the file dialog (one dialog at a time: it is modal).
struct FileDialogParams {
  LPCSTR Title;     // caption to set; none or empty keeps the template's
  WORD FormatBits;  // in: the buttons to mark; out: the buttons marked at OK
  WORD OpenStyle;   // style of the final OpenFile
  WORD Options;     // Fd... bits
  char Spec[130];   // the patterns, perhaps with a directory in front
  char Name[128];   // the name being edited; out: the chosen name
  WORD Running;  // set once the dialog exists, so a dialog that never ran is not taken for a choice
};

struct ViewerStateRecord {
  char ShownName[128];
  HGLOBAL RgbInfoDib;
  WORD FullPalette;
  WORD StretchToWindow;
  char FileName[128];
  HPALETTE SavedPalette;
  WORD PaletteIndexTable;
  short AnimationTicks;
  WORD UpdateColorsCount;
  WORD MemoryDibs;
  WORD UseUpdateColors;
  WORD DibToScreen;
  WORD HideChanges;
  WORD ImageLoaded;
  const char* DefaultSpec;
  short BackgroundMode;
  const char* ClassName;
  HPALETTE Palette;
  HGLOBAL MemoryDib;
  HBITMAP DeviceBitmap;
  HGLOBAL InfoDib;
  DWORD WindowStyle;
  short ScrollRangeBusy;
  HCURSOR SavedCursor;
  HGLOBAL ImageCache;
  FileDialogParams FileDialog;
  LONG BitsOffset;
  HWND MainWindow;
  HINSTANCE Instance;
  RECT Selection;
  HLOCAL AnimationEntries;
  WORD FlipChoice;
  short ImageWidth;
  short ImageHeight;
  WORD StartupPaletteUse;
};

extern ViewerStateRecord ViewerState;

// Puts every field at its start value (the text constants, the option defaults, TRANSPARENT,
// the window style); the handles become none.
void ResetViewerState();

// The pasted image's name, and the window class (also the first title).
inline constexpr const char* ClipboardName = "<Clipboard>";
inline constexpr const char* ViewerClassName = "Ombrel";

// Timer of the palette animation.
constexpr UINT AnimationTimer = 1;

// The animation entries: a count followed by up to 256 palette entries.
struct AnimationBuffer {
  WORD Count;
  WORD Pad;
  PALETTEENTRY Entries[256];
};
static_assert(sizeof(AnimationBuffer) <= 1032);
