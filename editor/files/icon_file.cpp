/*
 * Writes and reads icon files with one 32 by 32, 16-colour image. Saving takes the colours from
 * WorkBitmap, forces clear and inverse pixels to 0 and 15, and writes headers, colours and mask;
 * BuildAndMask must have filled PixelKinds and AndMask beforehand. Loading goes the other way:
 * ReadIconImage checks the file and locates the image, DecodeIconImage paints masked pixels in the
 * current clear and inverse colours, and LoadIconFile copies the result into WorkBitmap.
 * FileIsNamed is set on success, and the next save then overwrites without asking.
 */
#include "editor/files/icon_file.h"

#include <cstring>

#include "editor/canvas/colors.h"
#include "editor/canvas/image.h"
#include "editor/shell/editor_state.h"
#include "platform/dib.h"

// The colour order of the saved pixels. It is StandardColors with 7 and 8 exchanged, so an index
// cannot be carried from one table to the other; IconColorIndex converts by colour.
const COLORREF IconColorTable[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

namespace {

constexpr UINT kHeaderSize = 22;         // file header and the one directory entry
constexpr UINT kBitmapHeaderSize = 104;  // 40-byte header and 16 colours
constexpr UINT kColorBytes = 512;
constexpr UINT kMaskBytes = 128;

void PutWord(BYTE* p, WORD v) {
  p[0] = LOBYTE(v);
  p[1] = HIBYTE(v);
}
// Bytes go out low byte first, as the format demands: 744 becomes E8 02 00 00.
void PutDword(BYTE* p, DWORD v) {
  PutWord(p, LOWORD(v));
  PutWord(p + 2, HIWORD(v));
}
WORD GetWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD GetDword(const BYTE* p) { return GetWord(p) | (static_cast<DWORD>(GetWord(p + 2)) << 16); }

// The 6-byte file header and the 16-byte entry fill 22 bytes, so the image starts at offset 22.
// Its size is 104 + 512 + 128 = 744, which makes the whole file 766 bytes.
void FillHeaders(BYTE* header, BYTE* bitmap_header) {
  std::memset(header, 0, kHeaderSize);
  PutWord(header + 2, 1);
  PutWord(header + 4, 1);
  header[6] = 32;
  header[7] = 32;
  header[8] = 16;
  PutDword(header + 14, kBitmapHeaderSize + kColorBytes + kMaskBytes);
  PutDword(header + 18, kHeaderSize);
  std::memset(bitmap_header, 0, kBitmapHeaderSize);
  PutDword(bitmap_header + 0, 40);
  PutDword(bitmap_header + 4, 32);
  // Twice the icon's height, because the mask's 32 rows follow the colour rows.
  PutDword(bitmap_header + 8, 64);
  PutWord(bitmap_header + 12, 1);
  PutWord(bitmap_header + 14, 4);
  PutDword(bitmap_header + 20, kColorBytes + kMaskBytes);
  for (int i = 0; i < 16; ++i) {
    BYTE* entry = bitmap_header + 40 + 4 * i;
    entry[0] = GetBValue(IconColorTable[i]);
    entry[1] = GetGValue(IconColorTable[i]);
    entry[2] = GetRValue(IconColorTable[i]);
    entry[3] = 0;
  }
}

// The pixels of WorkBitmap as IconColorTable nibbles, bottom row first.
bool WorkBitmapNibbles(BYTE* out) {
  // out must hold 512 bytes: 32 rows of 16, two pixels a byte. The positive height makes GetDIBits
  // deliver the bottom row first, the order PixelKinds also uses.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[16];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = 32;
  info.header.biHeight = 32;
  info.header.biPlanes = 1;
  info.header.biBitCount = 4;
  info.header.biCompression = 0;
  HDC screen = GetDC(0);
  const int rows = GetDIBits(screen, WorkBitmap, 0, 32, out, reinterpret_cast<BITMAPINFO*>(&info),
                             DIB_RGB_COLORS);
  ReleaseDC(0, screen);
  if (rows != 32) return false;
  // The device's table may order its colours differently: map them by value.
  BYTE remap[16];
  for (int i = 0; i < 16; ++i) {
    const RGBQUAD& q = info.colors[i];
    remap[i] = IconColorIndex(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
  }
  for (UINT k = 0; k < kColorBytes; ++k)
    out[k] = static_cast<BYTE>((remap[out[k] >> 4] << 4) | remap[out[k] & 15]);
  return true;
}

HWND FrameWindow() { return FindWindow(FRAME_CLASS, nullptr); }

void ReadFailure() {
  MessageBox(FrameWindow(), "Unable to read icon from file.", "file open error...",
             MB_OK | MB_ICONSTOP);
}

bool ReadExactly(HFILE file, void* buffer, UINT bytes) {
  return _lread(file, buffer, bytes) == bytes;
}

}  // namespace

// Picks the entry with the smallest squared RGB distance; a tie goes to the lower index. RGB(200,
// 200, 200) is 3 * 8 * 8 = 192 away from entry 8, its nearest, and so becomes 8.
BYTE IconColorIndex(COLORREF color) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    const long dr = static_cast<long>(GetRValue(color)) - GetRValue(IconColorTable[i]);
    const long dg = static_cast<long>(GetGValue(color)) - GetGValue(IconColorTable[i]);
    const long db = static_cast<long>(GetBValue(color)) - GetBValue(IconColorTable[i]);
    const long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return static_cast<BYTE>(best);
}

int SaveIconFile(HWND owner) {
  char* name = EditorState.CurrentFileName;
  if (!std::strchr(name, '.')) {
    // Four more characters and the terminator must fit, because name points at CurrentFileName and
    // is extended in place.
    if (lstrlen(name) + 4 >= FILE_NAME_SIZE) {
      MessageBox(owner, "The file name is too long.\r\n", "File Save Error", MB_OK | MB_ICONSTOP);
      EditorState.FileIsNamed = 0;
      return 0;
    }
    lstrcat(name, ".ICO");
  }
  OFSTRUCT record;
  // Opening without OF_CREATE first tells whether the file exists and keeps its contents until the
  // user has agreed; OF_CREATE would empty it.
  HFILE file = OpenFile(name, &record, OF_WRITE);
  const bool existed = file != HFILE_ERROR;
  if (!existed) file = OpenFile(name, &record, OF_CREATE | OF_WRITE);
  if (file == HFILE_ERROR) {
    MessageBox(owner, "Unable to open/create file for saving\r\n", "File Save Error",
               MB_OK | MB_ICONSTOP);
    EditorState.FileIsNamed = 0;
    return 0;
  }
  if (existed && !EditorState.FileIsNamed) {
    if (MessageBox(owner, "Overwrite existing file?", "File already exists...",
                   MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL) {
      _lclose(file);  // nothing was written: the file stays as it was
      EditorState.FileIsNamed = 0;
      return 0;
    }
  }

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kColorBytes);
  BYTE* colors = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
  bool written = colors && WorkBitmapNibbles(colors);
  if (written) {
    for (int i = 0; i < 1024; ++i) {
      // Pixel 5 is the low nibble of byte 2. Where the mask bit is set, colour 0 leaves the screen
      // as it is and 15 inverts it, hence the two forced values; KIND_COLOR pixels keep their
      // nibble.
      BYTE& b = colors[i / 2];
      const int shift = (i % 2) ? 0 : 4;
      if (PixelKinds[i] == KIND_CLEAR)
        b = static_cast<BYTE>(b & ~(15 << shift));
      else if (PixelKinds[i] == KIND_INVERSE)
        b = static_cast<BYTE>(b | (15 << shift));
    }
    BYTE header[kHeaderSize];
    BYTE bitmap_header[kBitmapHeaderSize];
    FillHeaders(header, bitmap_header);
    // Every write must succeed; the old file is replaced only then, at the close.
    written = _lwrite(file, header, kHeaderSize) == kHeaderSize &&
              _lwrite(file, bitmap_header, kBitmapHeaderSize) == kBitmapHeaderSize &&
              _lwrite(file, colors, kColorBytes) == kColorBytes &&
              _lwrite(file, AndMask, kMaskBytes) == kMaskBytes &&
              _lwrite(file, AndMask, 0) == 0;  // cuts what a longer old file had beyond
  }
  if (colors) GlobalUnlock(block);
  if (block) GlobalFree(block);
  // Closing can fail too, and then the save counts as failed.
  if (_lclose(file) == HFILE_ERROR) written = false;
  if (!written) {
    MessageBox(owner, "Unable to write the file; it was left as it was.\r\n", "File Save Error",
               MB_OK | MB_ICONSTOP);
    EditorState.FileIsNamed = 0;
    return 0;
  }
  EditorState.FileIsNamed = 1;
  return 1;
}

// colors must hold 512 bytes and mask 128, both bottom row first. The caller owns the returned
// bitmap and must delete it; 0 means it could not be made.
HBITMAP DecodeIconImage(const BYTE* colors, const BYTE* mask) {
  EditorState.GlintInverse = 0;
  // ClearColor and InverseColor are StandardColors indexes: light grey is 7 there but 8 in the
  // pixels.
  const BYTE clear = IconColorIndex(StandardColors[EditorState.ClearColor & 15]);
  const BYTE inverse = IconColorIndex(StandardColors[EditorState.InverseColor & 15]);
  BYTE pixels[kColorBytes];
  std::memcpy(pixels, colors, kColorBytes);
  for (int i = 0; i < 1024; ++i) {
    // Pixel 10 is tested with bit 0x20 of mask byte 1; a pixel whose bit is 0 keeps its colour.
    if (!(mask[i / 8] & (0x80 >> (i % 8)))) continue;
    BYTE& b = pixels[i / 2];
    const int shift = (i % 2) ? 0 : 4;
    const BYTE nibble = static_cast<BYTE>((b >> shift) & 15);
    BYTE now = nibble;
    // Undoes the forcing in SaveIconFile. A masked pixel of another colour is kept and sets
    // GlintInverse, which makes BuildAndMask mark inverse pixels KIND_INVERSE.
    if (nibble == 0)
      now = clear;
    else if (nibble == 15)
      now = inverse;
    else
      EditorState.GlintInverse = 1;
    b = static_cast<BYTE>((b & ~(15 << shift)) | (now << shift));
  }
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[16];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = 32;
  info.header.biHeight = 32;
  info.header.biPlanes = 1;
  info.header.biBitCount = 4;
  for (int i = 0; i < 16; ++i) {
    info.colors[i].rgbRed = GetRValue(IconColorTable[i]);
    info.colors[i].rgbGreen = GetGValue(IconColorTable[i]);
    info.colors[i].rgbBlue = GetBValue(IconColorTable[i]);
  }
  HDC screen = GetDC(0);
  HBITMAP image = CreateDIBitmap(screen, &info.header, CBM_INIT, pixels,
                                 reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  ReleaseDC(0, screen);
  return image;
}

HBITMAP ReadIconImage(HFILE file, int image_number) {
  BYTE word[2];
  if (_llseek(file, 4, 0) != 4 || !ReadExactly(file, word, 2)) {
    ReadFailure();
    return 0;
  }
  if (GetWord(word) != 1) {
    MessageBox(FrameWindow(),
               "The specified icon file contains more than one\r\nicon.  It cannot be opened by "
               "'Open .ICO file...' \r\nuse 'Open .EXE file...'",
               "Open .ICO file error..", MB_OK | MB_ICONSTOP);
    return 0;
  }
  BYTE entry[16];
  // Entries of 16 bytes follow the 6-byte header, so image 0 has its entry at offset 6.
  if (_llseek(file, 6 + 16 * image_number, 0) < 0 || !ReadExactly(file, entry, 16)) {
    ReadFailure();
    return 0;
  }
  const DWORD bytes_in_image = GetDword(entry + 8);
  const DWORD image_offset = GetDword(entry + 12);
  BYTE header[40];
  // _llseek takes a signed offset, so larger values are refused before the cast.
  if (image_offset > 0x7FFFFFFF || _llseek(file, static_cast<LONG>(image_offset), 0) < 0 ||
      !ReadExactly(file, header, 40)) {
    ReadFailure();
    return 0;
  }
  const WORD bit_count = GetWord(header + 14);
  const WORD colors_used = LOWORD(GetDword(header + 32));
  // A colour count of 0 means the full table for the depth: 4 bits give 4 << 4 = 64 bytes.
  const DWORD table_bytes =
      colors_used ? 4u * colors_used : (bit_count < 16 ? 4u << bit_count : 0u);
  if (_llseek(file, static_cast<LONG>(table_bytes), 1) < 0) {
    ReadFailure();
    return 0;
  }
  // The colour data take bitCount / (bitCount + 1) of what the image holds after its
  // header and colour table; the mask takes the rest.
  const DWORD rest = bytes_in_image - 40 - table_bytes;
  // For an image written by SaveIconFile, rest is 744 - 40 - 64 = 640, and 640 * 4 / 5 = 512. When
  // the image is too small for its header and table, rest has wrapped and goes unused; the 0
  // chosen instead is refused below.
  const DWORD color_bytes =
      bytes_in_image >= 40 + table_bytes
          ? static_cast<DWORD>((static_cast<unsigned long long>(rest) * bit_count) /
                               (bit_count + 1u))
          : 0;
  // 32 * 32 / 8 = 128; a width or height byte of 0 gives 0 and is refused.
  const DWORD mask_bytes = static_cast<DWORD>(entry[0]) * entry[1] / 8;
  // The decoder always takes 512 bytes of colour and 128 of mask; a file that supplies
  // fewer cannot be read as such an icon.
  if (color_bytes < kColorBytes || mask_bytes < kMaskBytes || color_bytes > 0x100000 ||
      mask_bytes > 0x100000) {
    ReadFailure();
    return 0;
  }
  HGLOBAL color_block = GlobalAlloc(GMEM_MOVEABLE, color_bytes);
  HGLOBAL mask_block = GlobalAlloc(GMEM_MOVEABLE, mask_bytes);
  BYTE* colors = color_block ? static_cast<BYTE*>(GlobalLock(color_block)) : nullptr;
  BYTE* mask = mask_block ? static_cast<BYTE*>(GlobalLock(mask_block)) : nullptr;
  HBITMAP image = 0;
  if (colors && mask && ReadExactly(file, colors, color_bytes) &&
      ReadExactly(file, mask, mask_bytes))
    image = DecodeIconImage(colors, mask);
  if (colors) GlobalUnlock(color_block);
  if (mask) GlobalUnlock(mask_block);
  if (color_block) GlobalFree(color_block);
  if (mask_block) GlobalFree(mask_block);
  // One report serves failed allocation, reading and decoding, since image is still 0 after each.
  if (!image) ReadFailure();
  return image;
}

int LoadIconFile(HWND owner) {
  OFSTRUCT record;
  HFILE file = OpenFile(EditorState.CurrentFileName, &record, OF_READ);
  if (file == HFILE_ERROR) {
    MessageBox(owner, "Unable to open file\r\n", "File Open Error", MB_OK | MB_ICONSTOP);
    return 0;
  }
  HBITMAP image = ReadIconImage(file, 0);
  if (!image) {
    _lclose(file);
    EditorState.FileIsNamed = 0;
    return 0;
  }
  // Copies the pixels, so WorkBitmap stays the same object. The view is not touched here: it must
  // be redrawn before SyncWorkBitmap runs, which copies the view over WorkBitmap.
  HDC screen = GetDC(0);
  HDC from = CreateCompatibleDC(screen);
  HDC to = CreateCompatibleDC(screen);
  HGDIOBJ old_from = SelectObject(from, image);
  HGDIOBJ old_to = SelectObject(to, WorkBitmap);
  BitBlt(to, 0, 0, 32, 32, from, 0, 0, SRCCOPY);
  // The image must be out of its DC before DeleteObject can free it.
  SelectObject(from, old_from);
  SelectObject(to, old_to);
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(0, screen);
  DeleteObject(image);
  _lclose(file);
  EditorState.FileIsNamed = 1;
  return 1;
}
