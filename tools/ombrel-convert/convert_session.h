// The viewer's current image, as the converter holds it: loaded the way the viewer loads a
// file, converted and saved the way the viewer's Save command does, turned the way its
// rotate command does.
#pragma once

#include <string>

#include "viewer/dib/dib_gdi.h"

struct ConvertSession {
  std::string FileName;
  HGLOBAL InfoDib = 0;     // header and colour table of the image as read
  HGLOBAL RgbInfoDib = 0;  // the same, kept for the colours of a GIF save
  HGLOBAL MemoryDib = 0;   // the whole image
  HPALETTE Palette = 0;
};

// Reads the named file (a GIF by its signature, otherwise a DIB). Returns 1, or 0 after
// showing why not.
int LoadConvertImage(ConvertSession& session, const std::string& file_name);
// Turns the image by half a turn, held uncompressed at its own depth from then on. Returns
// 1, or 0 after showing why not.
int HalfTurnImage(ConvertSession& session);
// Writes the image as a DIB of the given format or as a GIF (compression and bit count are
// then the image's own), converted from its own pixels as the viewer's Save command does.
// Returns 1, or 0 after showing why not.
int SaveConvertImage(ConvertSession& session, const std::string& file_name, DWORD compression,
                     WORD bit_count, bool gif);
// The viewer's title for the image: "Ombrel (NAME WxHxB RGB)".
std::string ImageTitle(const ConvertSession& session);
void FreeConvertImage(ConvertSession& session);

// Whether ShowWarning prints (the rotate command's notice is not wanted on a command line).
void SetWarningsShown(bool shown);
