/*
 * Gives the viewer's tests their fixtures and their outside judges. ShowWarning stores each
 * formatted text in one process-wide list, which TakeWarnings hands over and empties, so a test
 * that leaves texts behind passes them on to the next. MakePackedDib and ReadDibBits are inverses
 * between top-first pixel lists and bottom-up packed rows, and RgbOf turns the indices into
 * colours that can be compared. The decoders run Pillow or ImageMagick through RunCommand, and
 * ParseSizedRgb checks their output before a pixel is used. ScratchDir and FileSizeLimit undo
 * their effect on the process or disk when they are destroyed.
 */
#include "tests/viewer/support/viewer_test_support.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "viewer/dib/packed_dib.h"
#include "viewer/dib/show_warning.h"

namespace {
std::vector<std::string>& Warnings() {
  // Built on first use, so a ShowWarning call made while other static objects are being
  // constructed still finds a ready vector.
  static std::vector<std::string> warnings;
  return warnings;
}
}  // namespace

// The tests' ShowWarning records the text instead of showing a box.
int ShowWarning(LPCSTR format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  wvsprintfN(text, sizeof text, format, args);
  va_end(args);
  Warnings().push_back(text);
  return 0;
}

namespace viewer_test {

std::vector<std::string> TakeWarnings() {
  std::vector<std::string> taken;
  // The swap empties the record in the same step, so a second call with no warning in between
  // returns an empty vector.
  taken.swap(Warnings());
  return taken;
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "viewer-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters, so it needs a writable, NUL-terminated
  // copy of the pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) std::abort();
  dir_ = buffer.data();
}

// Uses the error_code overload because an exception leaving a destructor would end the whole test
// run.
ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// Lowers only the soft limit. The hard limit stays as it was, which lets the destructor raise the
// soft one again without privileges. The limit and the signal handler belong to the whole process,
// so nested objects must end in reverse order.
FileSizeLimit::FileSizeLimit(unsigned long bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  old_soft_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
  // The default action of SIGXFSZ ends the process; with the signal ignored, the oversized write
  // returns an error to the code under test.
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = old_soft_;
  setrlimit(RLIMIT_FSIZE, &limit);
  // The handler comes back after the limit is raised, so there is no moment here when the low
  // limit could raise a fatal signal.
  std::signal(SIGXFSZ, old_handler_);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The stream-buffer iterator takes raw bytes and skips no white space. A file that cannot be
  // opened gives an empty vector.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// Returns a handle that the caller must free with GlobalFree. The pixels vector must hold width *
// height entries, row by row from the top.
HGLOBAL MakePackedDib(const IndexImage& image) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = image.width;
  h.biHeight = image.height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(image.bits);
  h.biCompression = BI_RGB;
  const DWORD stride =
      DibRowStride(static_cast<DWORD>(image.width), static_cast<DWORD>(image.bits));
  h.biSizeImage = stride * static_cast<DWORD>(image.height);
  h.biClrUsed = static_cast<DWORD>(image.colors.size());
  h.biClrImportant = h.biClrUsed;
  const DWORD table = static_cast<DWORD>(image.colors.size() * sizeof(RGBQUAD));
  // GHND zeroes the block. The 1 and 4 bit cases below rely on this, since they OR pixels into
  // bytes, and it also leaves the pad bytes zero.
  HGLOBAL dib = GlobalAlloc(GHND, sizeof h + table + h.biSizeImage);
  BYTE* p = static_cast<BYTE*>(GlobalLock(dib));
  std::memcpy(p, &h, sizeof h);
  // An empty vector may give a null data pointer, which memcpy must not receive even for zero
  // bytes.
  if (table) std::memcpy(p + sizeof h, image.colors.data(), table);
  BYTE* bits = p + sizeof h + table;
  for (int y = 0; y < image.height; ++y) {
    // Rows are stored bottom first: with height 3, image row 0 starts at 2 * stride and row 2 at
    // 0.
    BYTE* row = bits + stride * static_cast<DWORD>(image.height - 1 - y);
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t v = image.pixels[static_cast<std::size_t>(y) * image.width + x];
      switch (image.bits) {
        case 1:
          // The leftmost pixel takes the highest bit: x = 10 goes to byte 1, bit 5.
          row[x / 8] |= static_cast<BYTE>((v & 1) << (7 - x % 8));
          break;
        case 4:
          // An even x takes the high four bits and an odd x the low four, so x = 5 is the low half
          // of byte 2.
          row[x / 2] |= static_cast<BYTE>((v & 15) << (x % 2 ? 0 : 4));
          break;
        case 8:
          row[x] = static_cast<BYTE>(v);
          break;
        default:
          // Blue comes first in memory: 0x112233 is stored as 33 22 11.
          row[3 * x] = static_cast<BYTE>(v);
          row[3 * x + 1] = static_cast<BYTE>(v >> 8);
          row[3 * x + 2] = static_cast<BYTE>(v >> 16);
          break;
      }
    }
  }
  GlobalUnlock(dib);
  return dib;
}

// Undoes the packing of MakePackedDib. It receives no buffer length, so `bits` must hold stride *
// height bytes, and the height must not be negative. `colors` may be null when only the pixels
// matter.
IndexImage ReadDibBits(const BITMAPINFOHEADER& h, const RGBQUAD* colors, const BYTE* bits) {
  IndexImage image;
  image.width = h.biWidth;
  image.height = h.biHeight;
  image.bits = h.biBitCount;
  const WORD count = DibColorCount(&h);
  if (colors != nullptr) image.colors.assign(colors, colors + count);
  const DWORD stride = DibRowStride(static_cast<DWORD>(h.biWidth), h.biBitCount);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const BYTE* row = bits + stride * static_cast<DWORD>(image.height - 1 - y);
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t v;
      switch (image.bits) {
        case 1:
          v = (row[x / 8] >> (7 - x % 8)) & 1;
          break;
        case 4:
          v = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
          break;
        case 8:
          v = row[x];
          break;
        default:
          v = row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
          break;
      }
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = v;
    }
  }
  return image;
}

BITMAPINFOHEADER HeaderOf(HGLOBAL dib) {
  BITMAPINFOHEADER h;
  // The header is copied out, so the result stays valid after the block is unlocked or freed.
  std::memcpy(&h, GlobalLock(dib), sizeof h);
  GlobalUnlock(dib);
  return h;
}

IndexImage ReadPackedDib(HGLOBAL dib) {
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  // The table is read straight after a 40-byte header, so blocks with another header size do not
  // fit here. Everything is copied into the image before the unlock.
  IndexImage image =
      ReadDibBits(h, reinterpret_cast<const RGBQUAD*>(p + sizeof h), p + DibBitsOffset(p));
  GlobalUnlock(dib);
  return image;
}

std::vector<std::uint32_t> RgbOf(const IndexImage& image) {
  std::vector<std::uint32_t> rgb(image.pixels.size());
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const std::uint32_t v = image.pixels[i];
    if (image.bits == 24) {
      rgb[i] = v;
    } else if (v < image.colors.size()) {
      const RGBQUAD& q = image.colors[v];
      // RGBQUAD keeps blue in its first byte, so the value is put together field by field to match
      // the 24-bit form.
      rgb[i] = (static_cast<std::uint32_t>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
    } else {
      // Real colours have a zero top byte, so this value cannot equal one and a bad index shows up
      // as a mismatch instead of passing as black.
      rgb[i] = 0xFFFFFFFF;  // an index the table does not have
    }
  }
  return rgb;
}

// The output may hold NUL bytes, since it is appended by length. What was read is returned even
// when the command fails, so callers must look at `ok`, which may be null if they do not care.
std::string RunCommand(const std::string& command, bool* ok) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (ok) *ok = false;
    return out;
  }
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  // The wait status is 0 only for a normal exit with code 0; another exit code or death by a
  // signal gives false.
  if (ok) *ok = status == 0;
  return out;
}

namespace {

// "W H\n" then W*H*3 bytes of RGB.
bool ParseSizedRgb(const std::string& out, int* width, int* height, std::vector<std::uint32_t>* rgb,
                   int channels = 3) {
  // Only the first newline ends the size line; later bytes of value 10 are pixel data.
  const std::size_t nl = out.find('\n');
  if (nl == std::string::npos) return false;
  std::istringstream head(out.substr(0, nl));
  if (!(head >> *width >> *height)) return false;
  const std::size_t count = static_cast<std::size_t>(*width) * *height;
  // The length must match exactly: 2 x 2 pixels with 3 channels need 12 bytes after the newline.
  // Short or extra output is refused before a pixel is read, though width and height have been set
  // by then.
  if (out.size() - nl - 1 != count * channels) return false;
  const auto* p = reinterpret_cast<const std::uint8_t*>(out.data() + nl + 1);
  rgb->resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    (*rgb)[i] = channels == 3 ? (static_cast<std::uint32_t>(p[3 * i]) << 16) | (p[3 * i + 1] << 8) |
                                    p[3 * i + 2]
                              : p[i];
  }
  return true;
}

}  // namespace

bool DecodeWithPillow(const std::string& path, int* width, int* height,
                      std::vector<std::uint32_t>* rgb) {
  bool ok = false;
  // The text goes through a buffered layer above sys.stdout.buffer, so it is flushed before the
  // raw bytes; otherwise the size line could arrive after the pixels. The doubled backslash leaves
  // \n for Python to turn into a newline.
  const std::string out = RunCommand(
      "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); "
      "im.seek(0); c=im.convert('RGB'); sys.stdout.write('%d %d\\n' % c.size); sys.stdout.flush(); "
      "sys.stdout.buffer.write(c.tobytes())\" '" +
          path + "' 2>/dev/null",
      &ok);
  return ok && ParseSizedRgb(out, width, height, rgb);
}

bool GifIndicesWithPillow(const std::string& path, int* width, int* height,
                          std::vector<std::uint32_t>* indices) {
  bool ok = false;
  // Without the RGB conversion, getdata gives one number per pixel for a palette image. For an
  // image with several channels it gives tuples, bytes() raises, and the failed exit makes the
  // result false.
  const std::string out = RunCommand(
      "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); "
      "im.seek(0); sys.stdout.write('%d %d\\n' % im.size); sys.stdout.flush(); "
      "sys.stdout.buffer.write(bytes(im.getdata()))\" '" +
          path + "' 2>/dev/null",
      &ok);
  return ok && ParseSizedRgb(out, width, height, indices, 1);
}

bool DecodeWithMagick(const std::string& path, int* width, int* height,
                      std::vector<std::uint32_t>* rgb) {
  bool ok = false;
  const std::string size =
      RunCommand("identify -format '%w %h' '" + path + "[0]' 2>/dev/null", &ok);
  if (!ok) return false;
  // The rgb: output has no size of its own, so the text from identify is joined in front to form
  // what ParseSizedRgb expects. The [0] picks the first frame in both commands, and depth 8 makes
  // each channel one byte.
  const std::string pixels =
      RunCommand("convert '" + path + "[0]' -depth 8 rgb:- 2>/dev/null", &ok);
  return ok && ParseSizedRgb(size + "\n" + pixels, width, height, rgb);
}

}  // namespace viewer_test
