#include "tools/ombrel-convert/convert_session.h"

#include <cstring>

#include "viewer/dib/dib_file.h"
#include "viewer/dib/dib_form.h"
#include "viewer/dib/show_warning.h"
#include "viewer/gif/gif.h"
#include "viewer/transform/transform.h"

namespace {

bool IsGifSignature(const char* bytes) {
  return std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0;
}

// A new movable block with the same bytes, or 0.
HGLOBAL CopyBlock(HGLOBAL block) {
  if (block == 0) return 0;
  const DWORD size = GlobalSize(block);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  const void* from = GlobalLock(block);
  void* to = copy != 0 ? GlobalLock(copy) : nullptr;
  if (from != nullptr && to != nullptr) std::memcpy(to, from, size);
  if (to != nullptr) GlobalUnlock(copy);
  if (from != nullptr) GlobalUnlock(block);
  if (copy != 0 && (from == nullptr || to == nullptr)) {
    GlobalFree(copy);
    return 0;
  }
  return copy;
}

}  // namespace

void FreeConvertImage(ConvertSession& s) {
  if (s.Palette != 0) DeleteObject(s.Palette);
  if (s.MemoryDib != 0) GlobalFree(s.MemoryDib);
  if (s.InfoDib != 0 && s.InfoDib != s.MemoryDib) GlobalFree(s.InfoDib);
  if (s.RgbInfoDib != 0) GlobalFree(s.RgbInfoDib);
  s.Palette = 0;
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
  // The header is read once; the second copy is made from the first.
  s.InfoDib = gif ? ReadGifDibHeader(file) : ReadDibHeader(file);
  _lclose(file);
  s.RgbInfoDib = CopyBlock(s.InfoDib);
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
  // The viewer also makes a device bitmap of a GIF for its screen; a converter has no screen
  // to show it on and works from the image's own pixels, so it makes none.
  return 1;
}

int HalfTurnImage(ConvertSession& s) {
  BITMAPINFOHEADER header;
  if (!GetDibHeader(s.InfoDib, &header)) return 0;
  // Uncompressed at the image's own depth, from its own pixels: indices and table stay.
  HGLOBAL dib = DibInForm(s.MemoryDib, BI_RGB, header.biBitCount, s.Palette, nullptr);
  if (dib == 0) {
    ShowWarning("No Memory Available!");
    return 0;
  }
  if (dib != s.MemoryDib) {
    GlobalFree(s.MemoryDib);
    s.MemoryDib = dib;
  }
  SetWarningsShown(false);
  const BOOL turned = TurnPackedDib(dib, 984);
  SetWarningsShown(true);
  return turned ? 1 : 0;
}

int SaveConvertImage(ConvertSession& s, const std::string& file_name, DWORD compression,
                     WORD bit_count, bool gif) {
  const char* name = file_name.c_str();
  if (gif) {
    // At the depth the image was loaded with, the pixels' own table going with them: their
    // indices point into it.
    BITMAPINFOHEADER header;
    HGLOBAL d = GetDibHeader(s.RgbInfoDib, &header)
                    ? DibInForm(s.MemoryDib, BI_RGB, header.biBitCount, s.Palette, nullptr)
                    : 0;
    const BYTE* bits = d != 0 ? static_cast<const BYTE*>(GlobalLock(d)) : nullptr;
    if (bits == nullptr) {
      if (d != 0 && d != s.MemoryDib) GlobalFree(d);
      ShowWarning("Unable to save the specified file");
      return 0;
    }
    const int result = SaveGifFile(name, reinterpret_cast<const BITMAPINFOHEADER*>(bits),
                                   bits + DibBitsOffset(bits));
    GlobalUnlock(d);
    if (d != s.MemoryDib) GlobalFree(d);
    return result == 0 ? 1 : 0;  // the writer has shown its own failures
  }
  // A converted image is only written: the image in memory keeps its own data.
  HGLOBAL dib = DibInForm(s.MemoryDib, compression, bit_count, s.Palette, nullptr);
  if (dib == 0) {
    ShowWarning("Unable to save the specified file");
    return 0;
  }
  const bool saved = SaveDibFile(name, dib) != 0;
  if (dib != s.MemoryDib) GlobalFree(dib);
  if (!saved) {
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
