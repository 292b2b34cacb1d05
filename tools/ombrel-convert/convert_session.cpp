#include "tools/ombrel-convert/convert_session.h"

#include <cstring>

#include "viewer/dib/dib_file.h"
#include "viewer/dib/show_warning.h"
#include "viewer/gif/gif.h"
#include "viewer/transform/transform.h"

namespace {

HGLOBAL DuplicateGlobalBlock(HGLOBAL block) {
  if (block == 0) return 0;
  const DWORD size = GlobalSize(block);
  HGLOBAL copy = GlobalAlloc(GHND, size);
  if (copy == 0) return 0;
  void* to = GlobalLock(copy);
  const void* from = GlobalLock(block);
  if (to != nullptr && from != nullptr) std::memcpy(to, from, size);
  GlobalUnlock(block);
  GlobalUnlock(copy);
  return copy;
}

bool IsGifSignature(const char* bytes) {
  return std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0;
}

}  // namespace

void FreeConvertImage(ConvertSession& s) {
  if (s.Palette != 0) DeleteObject(s.Palette);
  if (s.DeviceBitmap != 0) DeleteObject(s.DeviceBitmap);
  if (s.MemoryDib != 0) GlobalFree(s.MemoryDib);
  if (s.InfoDib != 0 && s.InfoDib != s.MemoryDib) GlobalFree(s.InfoDib);
  if (s.RgbInfoDib != 0) GlobalFree(s.RgbInfoDib);
  s.Palette = 0;
  s.DeviceBitmap = 0;
  s.MemoryDib = s.InfoDib = s.RgbInfoDib = 0;
}

int LoadConvertImage(ConvertSession& s, const std::string& file_name) {
  FreeConvertImage(s);
  s.FileName = file_name;
  const char* name = s.FileName.c_str();
  OFSTRUCT record;
  const HFILE file = OpenFile(name, &record, OF_READ);
  if (file == HFILE_ERROR) {
    ShowWarning("Can't open file '%ls'", name);
    return 0;
  }
  char signature[6] = {};
  _lread(file, signature, 6);
  _llseek(file, 0, 0);
  const bool gif = IsGifSignature(signature);
  if (gif) {
    s.InfoDib = ReadGifDibHeader(file);
    _llseek(file, 0, 0);
    s.RgbInfoDib = ReadGifDibHeader(file);
  } else {
    s.InfoDib = ReadDibHeader(file);
    _llseek(file, 0, 0);
    s.RgbInfoDib = ReadDibHeader(file);
  }
  _lclose(file);
  if (s.InfoDib == 0 || s.RgbInfoDib == 0) {
    ShowWarning("%ls is not a Legitimate Image File!", name);
    return 0;
  }
  BITMAPINFOHEADER header;
  GetDibHeader(s.InfoDib, &header);
  s.Palette = PaletteFromDib(s.InfoDib);
  if (s.Palette == 0) {
    ShowWarning("CreatePalette() Failed");
    return 0;
  }
  // The viewer keeps every image in memory when its "Memory DIBs" option is on, as it is
  // by default; a converter needs the whole image in any case.
  s.MemoryDib = gif ? LoadGifFile(name) : LoadDibFile(name);
  if (s.MemoryDib == 0) {
    if (header.biCompression != BI_RGB) {
      ShowWarning("Could not load RLE!");
    } else if (gif) {
      ShowWarning("%ls is not a Legitimate Image File!", name);
    } else {
      ShowWarning("No Memory Available!");
    }
    FreeConvertImage(s);
    return 0;
  }
  if (gif) {
    s.DeviceBitmap = DibToBitmap(s.MemoryDib, s.Palette);
    if (s.DeviceBitmap == 0) {
      ShowWarning("Could not create bitmap!");
      FreeConvertImage(s);
      return 0;
    }
  }
  return 1;
}

HGLOBAL CurrentDibAs(ConvertSession& s, DWORD compression, WORD bit_count) {
  if (s.InfoDib == 0) return 0;
  BITMAPINFOHEADER header;
  GetDibHeader(s.InfoDib, &header);
  if (header.biCompression == compression && header.biBitCount == bit_count) return s.MemoryDib;
  if (s.DeviceBitmap == 0 && s.MemoryDib != 0) s.DeviceBitmap = DibToBitmap(s.MemoryDib, s.Palette);
  if (s.DeviceBitmap != 0) {
    if (s.MemoryDib != 0) GlobalFree(s.MemoryDib);
    s.MemoryDib = BitmapToDib(s.DeviceBitmap, compression, bit_count, s.Palette);
  }
  return s.MemoryDib;
}

int HalfTurnImage(ConvertSession& s) {
  BITMAPINFOHEADER header;
  if (!GetDibHeader(s.InfoDib, &header)) return 0;
  if (CurrentDibAs(s, BI_RGB, header.biBitCount) == 0) {
    ShowWarning("No Memory Available!");
    return 0;
  }
  BYTE* p = static_cast<BYTE*>(GlobalLock(s.MemoryDib));
  if (p == nullptr) return 0;
  BITMAPINFOHEADER turned;
  std::memcpy(&turned, p, sizeof turned);
  SetWarningsShown(false);
  TransformDib(&turned, p + DibBitsOffset(p), 984);
  SetWarningsShown(true);
  GlobalUnlock(s.MemoryDib);
  // The image in memory is now the only true copy: a device bitmap made before would bring
  // back the unturned picture, and the header read from the file no longer tells the
  // format of the bits (an RLE file is now held uncompressed).
  if (s.DeviceBitmap != 0) {
    DeleteObject(s.DeviceBitmap);
    s.DeviceBitmap = 0;
  }
  BYTE* info = static_cast<BYTE*>(GlobalLock(s.InfoDib));
  if (info != nullptr) {
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info);
    h->biCompression = turned.biCompression;
    h->biSizeImage = turned.biSizeImage;
    GlobalUnlock(s.InfoDib);
  }
  return 1;
}

int SaveConvertImage(ConvertSession& s, const std::string& file_name, DWORD compression,
                     WORD bit_count, bool gif) {
  const char* name = file_name.c_str();
  if (gif) {
    HGLOBAL h = DuplicateGlobalBlock(s.RgbInfoDib);
    BITMAPINFOHEADER header;
    if (h == 0 || !GetDibHeader(h, &header)) {
      if (h != 0) GlobalFree(h);
      ShowWarning("Unable to save the specified file");
      return 0;
    }
    // The conversion works on a copy, so that the image itself stays as it was.
    HGLOBAL kept = s.MemoryDib;
    s.MemoryDib = DuplicateGlobalBlock(kept);
    HGLOBAL d = CurrentDibAs(s, BI_RGB, header.biBitCount);
    int result = -1;
    if (d == 0) {
      ShowWarning("Unable to save the specified file");
    } else {
      const BYTE* bits = static_cast<const BYTE*>(GlobalLock(d));
      const BYTE* colors = static_cast<const BYTE*>(GlobalLock(h));
      result = SaveGifFile(name, reinterpret_cast<const BITMAPINFOHEADER*>(colors),
                           bits + DibBitsOffset(bits));
      GlobalUnlock(h);
      GlobalUnlock(d);
      GlobalFree(d);
    }
    s.MemoryDib = kept;
    GlobalFree(h);
    return result == 0 ? 1 : 0;  // the writer has shown its own failures
  }
  s.MemoryDib = CurrentDibAs(s, compression, bit_count);
  if (s.MemoryDib == 0) {
    ShowWarning("Unable to save the specified file");
    return 0;
  }
  if (!SaveDibFile(name, s.MemoryDib)) {
    ShowWarning("Unable to save the specified file");
    return 0;
  }
  return 1;
}

std::string ImageTitle(const ConvertSession& s) {
  BITMAPINFOHEADER header;
  if (!GetDibHeader(s.InfoDib, &header)) return std::string();
  // The base name follows the last separator or drive colon.
  const std::size_t cut = s.FileName.find_last_of("\\/:");
  const std::string base = cut == std::string::npos ? s.FileName : s.FileName.substr(cut + 1);
  const char* compression = header.biCompression == BI_RGB    ? " RGB"
                            : header.biCompression == BI_RLE8 ? " RLE8"
                                                              : " RLE4";
  char title[60];
  wsprintfN(title, sizeof title, "%ls (%ls %dx%dx%d%ls)", "Ombrel", base.c_str(),
            static_cast<int>(static_cast<std::int16_t>(header.biWidth)),
            static_cast<int>(static_cast<std::int16_t>(header.biHeight)),
            static_cast<int>(static_cast<std::int16_t>(header.biBitCount)), compression);
  return title;
}
