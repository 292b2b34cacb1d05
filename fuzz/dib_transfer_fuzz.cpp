// Feeds DIB headers, colour tables and pixel data (run-length streams above all) through
// the transfers that read DIB bits: SetDIBits, CreateDIBitmap, SetDIBitsToDevice and
// StretchDIBits, and GetDIBits back into the same header. The harness sizes every buffer
// from the header's own claims, worked out here independently of the library, so any
// read or write past them shows under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/dib.h"
#include "tests/platform/gdi/dib/test_host.h"

namespace {

constexpr std::size_t kInfoBytes = 124 + 256 * 4;  // the longest header and table read
// Pictures of up to 4K pixels and bytes (the seeds' 127 by 32, the made headers' 64 by 64)
// keep a run fast: every pixel of each transfer passes the coverage hooks, and the inputs a
// run keeps grow to the largest picture taken. Every row path shows in a picture of a few
// rows; the banded drawing of pictures of 4M pixels and more, the same row code on several
// threads, is left to the tests.
constexpr std::uint64_t kMaxBits = 1 << 12;

std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) |
         static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// How many bytes of bits the header says a transfer of all its rows may read.
bool BitsClaim(const std::uint8_t* info, std::uint64_t& claim) {
  const std::uint32_t size = Get32(info);
  std::uint64_t width, height, bits, compression = 0, size_image = 0;
  if (size == 12) {
    width = Get16(info + 4);
    height = Get16(info + 6);
    bits = Get16(info + 10);
  } else {
    const std::int32_t w = static_cast<std::int32_t>(Get32(info + 4)),
                       h = static_cast<std::int32_t>(Get32(info + 8));
    width = static_cast<std::uint64_t>(w < 0 ? -static_cast<std::int64_t>(w) : w);
    height = static_cast<std::uint64_t>(h < 0 ? -static_cast<std::int64_t>(h) : h);
    bits = Get16(info + 14);
    compression = Get32(info + 16);
    size_image = Get32(info + 20);
  }
  claim = (width * bits + 31) / 32 * 4 * height;
  if (compression != 0 && size_image != 0) claim = size_image;
  return claim <= kMaxBits && width * height <= kMaxBits;
}

struct Screens {
  Screens() {
    platform::host::InstallHost(
        std::make_unique<dib_test::ScreenOnlyHost>(platform::PixelFormat::Indexed8));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Screens screens;
  if (size < 4) return 0;
  const std::uint8_t mode = data[0], start = data[1], lines = data[2];
  data += 3;
  size -= 3;

  std::vector<std::uint8_t> info(kInfoBytes, 0);
  std::size_t used;
  if (mode & 1) {
    // A well-formed header from a few bytes, so that most inputs reach the pixel code:
    // width, height, depth and compression, then the colour table and the bits.
    if (size < 4) return 0;
    static constexpr std::uint16_t kBits[4] = {1, 4, 8, 24};
    BITMAPINFOHEADER h{};
    h.biSize = (mode & 2) ? 12 : 40;
    h.biWidth = 1 + data[0] % 64;
    h.biHeight = 1 + data[1] % 64;
    h.biPlanes = 1;
    h.biBitCount = kBits[data[2] & 3];
    h.biCompression = (data[2] & 4) ? (h.biBitCount == 8   ? BI_RLE8
                                       : h.biBitCount == 4 ? BI_RLE4
                                                           : 0)
                                    : 0;
    h.biClrUsed = (data[2] & 8) ? data[3] : 0;
    if (h.biSize == 12) {
      BITMAPCOREHEADER c{12, static_cast<WORD>(h.biWidth), static_cast<WORD>(h.biHeight), 1,
                         h.biBitCount};
      std::memcpy(info.data(), &c, sizeof c);
    } else {
      std::memcpy(info.data(), &h, sizeof h);
    }
    const std::size_t table =
        std::min<std::size_t>(size - 4, h.biBitCount <= 8 ? (4u << h.biBitCount) : 0);
    std::memcpy(info.data() + h.biSize, data + 4, table);
    used = 4 + table;
    if (h.biCompression != 0 && h.biSize == 40) {
      const std::uint32_t stream = static_cast<std::uint32_t>(size - used);
      std::memcpy(info.data() + 20, &stream, sizeof stream);  // biSizeImage: the stream as given
    }
  } else {
    // Raw header bytes: anything at all.
    used = std::min(size, kInfoBytes);
    std::memcpy(info.data(), data, used);
  }
  std::uint64_t claim = 0;
  if (!BitsClaim(info.data(), claim)) return 0;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(std::max<std::uint64_t>(claim, 1)), 0);
  std::memcpy(bits.data(), data + used, std::min<std::size_t>(size - used, bits.size()));

  const auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());
  const UINT usage = (mode & 4) ? DIB_PAL_COLORS : DIB_RGB_COLORS;
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP target = CreateCompatibleBitmap(screen, 1 + (mode >> 4), 1 + (start & 31));
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, target);

  SetDIBits(mem, target, start, lines, bits.data(), bmi, usage);
  SetDIBitsToDevice(mem, static_cast<int>(start % 7) - 3, static_cast<int>(lines % 7) - 3, 40, 40,
                    static_cast<int>(mode % 5) - 2, static_cast<int>(start % 5) - 2, start, lines,
                    bits.data(), bmi, usage);
  StretchDIBits(mem, 0, 0, (mode & 8) ? -13 : 29, 17, 0, 0, 1 + lines % 40, 1 + start % 40,
                bits.data(), bmi, usage, (mode & 16) ? SRCINVERT : SRCCOPY);
  if (HBITMAP made = CreateDIBitmap(mem, &bmi->bmiHeader, CBM_INIT, bits.data(), bmi, usage)) {
    // And back into a buffer the size the header claims (a run-length request states it
    // in biSizeImage, which GetDIBits must not overrun).
    if (Get32(info.data()) != 12 && Get32(info.data() + 16) != 0) {
      const std::uint32_t capacity = static_cast<std::uint32_t>(bits.size());
      std::memcpy(info.data() + 20, &capacity, sizeof capacity);
    }
    GetDIBits(mem, made, start, lines, bits.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
              usage);
    GetDIBits(mem, made, 0, 255, nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), usage);
    DeleteObject(made);
  }
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(target);
  DeleteDC(screen);
  return 0;
}
