// Helpers shared by the viewer's tests: a recording ShowWarning, a scratch folder, file
// bytes, PackedDibs made from pixels and read back as pixels, and other tools run as judges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"

namespace viewer_test {

// Every text given to ShowWarning since the last call (and clears the record).
std::vector<std::string> TakeWarnings();

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

// While it lives, writes that would make any file larger than `bytes` fail (the signal
// such a write raises is ignored), so that tests can make a save fail part way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long old_soft_ = 0;
  void (*old_handler_)(int) = nullptr;
};

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool FileExists(const std::string& path);

// An image as pixel indices with a colour table (or RGB pixels for 24 bits), top row first.
struct IndexImage {
  int width = 0;
  int height = 0;
  int bits = 8;                       // 1, 4, 8 or 24
  std::vector<std::uint32_t> pixels;  // indices, or 0x00RRGGBB for 24 bits
  std::vector<RGBQUAD> colors;        // the colour table
};

// A PackedDib (40-byte header, table, uncompressed bits) holding the image.
HGLOBAL MakePackedDib(const IndexImage& image);
// The 40-byte header at the start of a PackedDib, as stored.
BITMAPINFOHEADER HeaderOf(HGLOBAL dib);
// The pixels of an uncompressed PackedDib (or of its bits with the given header).
IndexImage ReadPackedDib(HGLOBAL dib);
IndexImage ReadDibBits(const BITMAPINFOHEADER& header, const RGBQUAD* colors, const BYTE* bits);
// Each pixel's colour as 0x00RRGGBB.
std::vector<std::uint32_t> RgbOf(const IndexImage& image);

// Runs a command and returns its standard output; `ok` tells whether it exited with 0.
std::string RunCommand(const std::string& command, bool* ok = nullptr);
// Decodes a picture with Pillow (frame 0, as RGB) or ImageMagick; false when the tool
// refused it.
bool DecodeWithPillow(const std::string& path, int* width, int* height,
                      std::vector<std::uint32_t>* rgb);
bool DecodeWithMagick(const std::string& path, int* width, int* height,
                      std::vector<std::uint32_t>* rgb);
// Pillow's raw palette indices of frame 0 of a GIF.
bool GifIndicesWithPillow(const std::string& path, int* width, int* height,
                          std::vector<std::uint32_t>* indices);

// A deterministic pseudo-random generator for test images.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

 private:
  std::uint32_t state_;
};

}  // namespace viewer_test
