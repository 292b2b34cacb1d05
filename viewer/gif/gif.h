// The GIF codec: the reader turns the first image of a GIF87a or GIF89a file into a
// PackedDib; the writer saves 1, 4 or 8-bit bits as a GIF87a file.
#pragma once

#include "viewer/dib/packed_dib.h"

// ---- Reader ----------------------------------------------------------------------------

struct GifScreenInfo {
  WORD Width;
  WORD Height;
  BYTE Red[256];
  BYTE Green[256];
  BYTE Blue[256];
  WORD ColorCount;  // 2 to 256, from the screen descriptor whether or not a table is present
  WORD Interlaced;  // of the first image
};

// Returns 0 and leaves the file at the first image's LZW minimum code size byte (or after
// the trailer when there is no image), or 1 for a file that is not a readable GIF.
int ReadGifHeader(HFILE file, GifScreenInfo* info);
// A header-only PackedDib of the logical screen: 1, 4 or 8 bits for up to 2, 16 or 256
// colours, the global colour table as its colours. 0 when the file is not a readable GIF.
HGLOBAL ReadGifDibHeader(HFILE file);
// The complete image; rows the data does not reach stay colour 0. 0 when the file cannot
// be opened or is not a readable GIF.
HGLOBAL LoadGifFile(LPCSTR file_name);
// Decodes the image data at the file's position into DIB bits of the given size and depth
// (rows bottom-up, first GIF row last). 0 on success, 1 when its buffers cannot be had,
// or a negative code for data that ended or went wrong (the rows stored so far stand).
int DecodeGifImage(HFILE file, BYTE* bits, int width, int height, int bit_count, int interlaced);
// The LZW decoder of DecodeGifImage, rows of `row_length` pixels gathered in `row_buffer`
// (row_length + 1 bytes).
int DecodeLzw(int row_length, BYTE* row_buffer);
// Packs `count` pixels into the next image row (interlaced order when the image is).
int StoreGifRow(const BYTE* row_buffer, int count);
// The image row (from the top) that the r-th stored row of an image of height h goes to.
int GifImageRow(int r, int height, int interlaced);

// ---- Writer ----------------------------------------------------------------------------

// Writes bits of a 1, 4 or 8-bit DIB (header with its colour table, and the bits in that
// layout) as a GIF87a file. 0 on success, -1 after a message when the file could not be
// written (a previous file of that name is then left as it was).
int SaveGifFile(LPCSTR file_name, const BITMAPINFOHEADER* header, const BYTE* bits);
// The pixel source of the writer: fills `buffer` with up to `capacity` pixels (colour
// indices, rows from the top) and returns how many, 0 at the end.
using GifPixelSource = int (*)(BYTE* buffer, int capacity);
int WriteGif(LPCSTR file_name, int width, int height, int depth, const BYTE* red, const BYTE* green,
             const BYTE* blue, GifPixelSource source);
// The colour index of column x of row y (from the top) of the DIB given to SaveGifFile.
int FetchDibPixel(int x, int y);
// The next pixel of the DIB given to SaveGifFile, or -1 when none is left.
int NextGifPixel();
// The LZW encoder: 0, or -1 after a message.
int CompressLzw(int initial_width, GifPixelSource source);
// Appends one code of `width` bits to the data sub-blocks; a negative code flushes.
void EmitCode(int width, int code);
// Buffered output: a negative count writes out what is buffered.
void GifWriteBytes(const BYTE* bytes, int count);
void GifWriteByte(int value);
void GifWriteWord(int value);
