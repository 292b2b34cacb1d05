/*
 * Builds a complete picture file in memory and then writes it in one go. WritePicture picks the
 * writer by extension; each writer checks the size first, so a rejected block leaves an existing
 * file untouched. PNG numbers are put big-endian by PutBe32, BMP and deflate numbers little-endian
 * by PutLe.
 */
#include "platform/host/headless/picture_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>

namespace platform::host {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The writers index the pixels without further checks, so the count must match the size exactly.
bool ValidSize(const std::vector<std::uint32_t>& rgb, int width, int height) {
  return width > 0 && height > 0 && width <= 65535 && height <= 65535 &&
         rgb.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The table is built on the first call. Inverting on entry and exit lets a previous result be
// passed as crc to continue over the next piece.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The length counts the body alone, while the checksum covers type and body; hence start is taken
// after the length. The type must have four characters.
void PutChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& body) {
  PutBe32(out, static_cast<std::uint32_t>(body.size()));
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  PutBe32(out, Crc32(out.data() + start, out.size() - start));
}

bool WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return false;
  // Buffered data may fail to reach the disk only here, and FileCloser drops the result of fclose.
  return std::fflush(f.get()) == 0;
}

}  // namespace

bool WritePng(const std::string& path, const std::vector<std::uint32_t>& rgb, int width,
              int height) {
  if (!ValidSize(rgb, width, height)) return false;
  // Filter byte 0 then RGB triples, one row after another.
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = rgb[static_cast<std::size_t>(y) * width + x];
      raw.push_back(static_cast<std::uint8_t>(p >> 16));
      raw.push_back(static_cast<std::uint8_t>(p >> 8));
      raw.push_back(static_cast<std::uint8_t>(p));
    }
  }
  // A zlib stream of stored (uncompressed) deflate blocks: no compressor needed, and every
  // PNG reader accepts it.
  std::vector<std::uint8_t> z{0x78, 0x01};
  std::size_t pos = 0;
  do {
    // A stored block has a 16-bit length. A 1024x768 picture has 768 * 3073 = 2360064 raw bytes,
    // giving 36 full blocks and a last one of 804.
    std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    bool last = pos + n == raw.size();
    // Bit 0 marks the final block; the zero bits above it mean "stored" and pad to the byte
    // boundary.
    z.push_back(last ? 1 : 0);
    PutLe(z, static_cast<std::uint32_t>(n), 2);
    // The format wants the length repeated as its complement, as a check.
    PutLe(z, static_cast<std::uint32_t>(~n & 0xFFFF), 2);
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  // Adler-32 over the raw bytes, not the block headers; a single 0 byte gives a = 1, b = 1, stored
  // as 0x00010001.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(z, (b << 16) | a);

  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  PutBe32(ihdr, static_cast<std::uint32_t>(width));
  PutBe32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, truecolour, no interlace
  PutChunk(out, "IHDR", ihdr);
  PutChunk(out, "IDAT", z);
  PutChunk(out, "IEND", {});
  return WriteAll(path, out);
}

bool WriteBmp(const std::string& path, const std::vector<std::uint32_t>& rgb, int width,
              int height) {
  if (!ValidSize(rgb, width, height)) return false;
  // Rows are padded to a multiple of four bytes: width 5 needs 15 and gets 16, width 4 needs 12
  // and stays at 12.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t image = stride * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> out{'B', 'M'};
  // The pixels follow 54 bytes of headers, 14 for the file and 40 for the image.
  PutLe(out, 54 + image, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<std::uint32_t>(width), 4);
  // A positive height declares the rows as bottom-up, so the loop below must keep that order.
  PutLe(out, static_cast<std::uint32_t>(height), 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);
  PutLe(out, image, 4);
  PutLe(out, 3780, 4);  // 96 dots per inch
  PutLe(out, 3780, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  for (int y = height - 1; y >= 0; --y) {  // rows bottom-up
    std::size_t row_start = out.size();
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = rgb[static_cast<std::size_t>(y) * width + x];
      // BMP stores blue first, the reverse of the PNG triples.
      out.push_back(static_cast<std::uint8_t>(p));
      out.push_back(static_cast<std::uint8_t>(p >> 8));
      out.push_back(static_cast<std::uint8_t>(p >> 16));
    }
    while (out.size() - row_start < stride) out.push_back(0);
  }
  return WriteAll(path, out);
}

bool WritePicture(const std::string& path, const std::vector<std::uint32_t>& rgb, int width,
                  int height) {
  // Only the last four characters count, in either case, so "SHOT.BMP" gives a BMP; a shorter path
  // falls through to PNG.
  std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".bmp") return WriteBmp(path, rgb, width, height);
  return WritePng(path, rgb, width, height);
}

}  // namespace platform::host
