// Device-dependent bitmaps: monochrome or in the screen's format, made empty, from packed
// bits, or compatible with a context; their bits read and written in the packed layout.
#include <cstring>
#include <memory>

#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/surface_dc.h"
#include "platform/gdi/system_palette.h"

namespace platform::gdi {
namespace {

constexpr int kMaxSide = 0x7FFF;  // the BITMAP record holds 16-bit sizes
// Within the sides' limit, the memory budget decides how large a bitmap may be, up to the
// most one block of memory may hold.
constexpr std::int64_t kMaxBytes = std::int64_t{1} << 30;

// Works in 64 bits because the product can pass 32: sides of 32767 in Rgb32 give a stride of
// 131068 and 4,294,705,156 bytes, which is refused. The same sides at one byte a pixel need
// 1,073,709,056 bytes and just fit under the limit.
bool SizeAcceptable(int width, int height, PixelFormat format) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  std::int64_t stride = (static_cast<std::int64_t>(width) * BytesPerPixel(format) + 3) & ~3;
  return stride * height <= kMaxBytes;
}

HBITMAP AddBitmap(std::unique_ptr<BitmapObject> b) {
  return core::AddHandle(core::HandleKind::Bitmap, std::move(b));
}

// A bitmap object of zeroed pixels, reserved in the memory budget before they are made;
// null when the size is refused or the memory is not there.
std::unique_ptr<BitmapObject> NewBitmapObject(int width, int height, PixelFormat format) {
  // The size test comes first so that the int stride computed inside Surface stays in range.
  if (!SizeAcceptable(width, height, format)) return nullptr;
  std::unique_ptr<BitmapObject> b(new (std::nothrow) BitmapObject());
  if (!b || !b->reservation.Reserve(Surface::BytesFor(width, height, format))) return nullptr;
  // On failure the object is destroyed on return, and its reservation goes back to the budget with
  // it.
  if (!b->surface.TryReset(width, height, format)) return nullptr;
  return b;
}

// COLORREF keeps red in the low byte and the surface keeps it in bits 16 to 23, so RGB(1, 2, 3),
// stored as 0x00030201, becomes 0x00010203.
std::uint32_t Rgb32Of(COLORREF c) {
  return (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// Writes packed bits of `bpp` bits a pixel into a surface; rows of `row_bytes` bytes.
void UnpackBits(Surface& s, int bpp, const std::uint8_t* bits, std::size_t available,
                std::size_t row_bytes) {
  PixelFormat f = s.Format();
  for (int y = 0; y < s.Height(); ++y) {
    std::size_t row_start = static_cast<std::size_t>(y) * row_bytes;
    // The input may end early, even inside a row. Rows that start past its end, and pixels whose
    // bytes are not all there, keep what the surface already held.
    if (row_start >= available) break;
    const std::uint8_t* src = bits + row_start;
    std::size_t have = std::min(row_bytes, available - row_start);
    for (int x = 0; x < s.Width(); ++x) {
      COLORREF color = 0;
      std::uint32_t pixel = 0;
      bool direct = false;
      switch (bpp) {
        case 1: {
          std::size_t byte = static_cast<std::size_t>(x) / 8;
          if (byte >= have) continue;
          // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
          bool white = (src[byte] >> (7 - x % 8)) & 1;
          if (f == PixelFormat::Mono) {
            pixel = white ? 0xFF : 0x00;
            direct = true;
          } else {
            color = white ? RGB(255, 255, 255) : RGB(0, 0, 0);
          }
          break;
        }
        case 4: {
          std::size_t byte = static_cast<std::size_t>(x) / 2;
          if (byte >= have) continue;
          // The high half of the byte is the left pixel, so 0x1F gives colour 1 and then colour
          // 15.
          int v = (x % 2 == 0) ? src[byte] >> 4 : src[byte] & 0x0F;
          color = StandardSixteenColors()[static_cast<std::size_t>(v)];
          break;
        }
        case 8: {
          if (static_cast<std::size_t>(x) >= have) continue;
          // On an Indexed8 surface the source byte is stored as the index itself. Other formats
          // first look up its colour.
          if (f == PixelFormat::Indexed8) {
            pixel = src[x];
            direct = true;
          } else {
            color = PixelToColor(src[x], PixelFormat::Indexed8);
          }
          break;
        }
        case 16: {
          // Five bits each of red, green and blue, low byte first.
          std::size_t at = static_cast<std::size_t>(x) * 2;
          if (at + 2 > have) continue;
          unsigned v = src[at] | (src[at + 1] << 8);
          // Copies the top three bits into the low ones so that the full range is reached: 31
          // becomes 255, 16 becomes 132 and 0 stays 0.
          auto scale = [](unsigned c) { return static_cast<BYTE>((c << 3) | (c >> 2)); };
          color = RGB(scale((v >> 10) & 31), scale((v >> 5) & 31), scale(v & 31));
          break;
        }
        case 24:
        case 32: {
          std::size_t at = static_cast<std::size_t>(x) * (bpp / 8);
          // Three bytes are enough at 32 bits too, since the fourth is not read. They lie in the
          // order blue, green, red.
          if (at + 3 > have) continue;
          color = RGB(src[at + 2], src[at + 1], src[at]);
          break;
        }
        default:
          return;
      }
      // Pixels marked direct already have the surface's own value; the rest are still colours and
      // are converted here.
      if (!direct) {
        pixel = f == PixelFormat::Rgb32 ? Rgb32Of(color) : ColorToPixel(color, f);
      }
      if (f == PixelFormat::Rgb32) {
        s.Row32(y)[x] = pixel;
      } else {
        s.Row(y)[x] = static_cast<std::uint8_t>(pixel);
      }
    }
  }
}

}  // namespace

// The pointer leads into the bitmap object, so it must not be used after the bitmap is gone. It is
// null when the handle finds no bitmap.
Surface* SurfaceOfBitmap(HBITMAP bitmap) {
  BitmapObject* b = LookupObject<BitmapObject>(bitmap);
  return b ? &b->surface : nullptr;
}

HBITMAP CreateBitmapFromSurface(Surface&& surface) {
  if (surface.Width() <= 0 || surface.Height() <= 0) return 0;
  std::unique_ptr<BitmapObject> b(new (std::nothrow) BitmapObject());
  // The memory is reserved before the pixels are moved, so when 0 is returned the caller's surface
  // is still intact.
  if (!b || !b->reservation.Reserve(
                Surface::BytesFor(surface.Width(), surface.Height(), surface.Format())))
    return 0;
  b->surface = std::move(surface);
  return AddBitmap(std::move(b));
}

HBITMAP CreateEmptyBitmap(int width, int height, PixelFormat format) {
  std::unique_ptr<BitmapObject> b = NewBitmapObject(width, height, format);
  return b ? AddBitmap(std::move(b)) : 0;
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  // The unsigned product may wrap, but depth is not used until both factors are known to be 1 to
  // 32. Three planes of 8 bits count as depth 24.
  UINT depth = planes * bits_per_pixel;
  if (planes == 0 || planes > 32 || bits_per_pixel == 0 || bits_per_pixel > 32) return 0;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return 0;
  // Any depth above 1 gets the screen's format, whatever the depth of the bits; UnpackBits
  // converts them.
  PixelFormat format = depth == 1 ? PixelFormat::Mono : ScreenFormat();
  std::unique_ptr<BitmapObject> b = NewBitmapObject(width, height, format);
  if (!b) return 0;
  if (bits) {
    // Rows are padded to 2 bytes, not to the 4 of a Surface: 10 pixels at depth 1 take 2 bytes,
    // and 5 pixels at depth 24 take 16. The caller's buffer must hold height such rows, as its
    // length is not passed.
    std::size_t row_bytes = ((static_cast<std::size_t>(width) * depth + 15) / 16) * 2;
    UnpackBits(b->surface, static_cast<int>(depth), static_cast<const std::uint8_t*>(bits),
               row_bytes * static_cast<std::size_t>(height), row_bytes);
  }
  return AddBitmap(std::move(b));
}

HBITMAP CreateBitmapIndirect(const BITMAP* bitmap) {
  if (!bitmap) return 0;
  return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel,
                      nullptr);
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return 0;
  // The context's own format is the fallback for a non-memory context that has no surface.
  PixelFormat format = dc->format;
  if (dc->kind == DcKind::Memory) {
    // Compatible with what the memory context holds: its first 1 by 1 bitmap is
    // monochrome, so is the result.
    Surface* s = SurfaceOf(*dc);
    format = s ? s->Format() : PixelFormat::Mono;
  } else if (const Surface* s = SurfaceShapeOf(*dc)) {
    format = s->Format();
  }
  return CreateEmptyBitmap(width, height, format);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
  Surface* s = SurfaceOfBitmap(bitmap);
  if (!s || !bits) return 0;
  std::size_t row_bytes = static_cast<std::size_t>(BitmapWidthBytes(*s));
  std::size_t total = row_bytes * static_cast<std::size_t>(s->Height());
  // A larger count is cut to the bitmap's size, so no bytes beyond that are read. A smaller one
  // changes only the pixels it covers in full.
  std::size_t n = std::min<std::size_t>(count, total);
  UnpackBits(*s, BitmapBitsPixel(*s), static_cast<const std::uint8_t*>(bits), n, row_bytes);
  s->Touch(s->Bounds());
  return static_cast<LONG>(n);
}

LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits) {
  Surface* s = SurfaceOfBitmap(bitmap);
  if (!s || !bits || count <= 0) return 0;
  std::size_t row_bytes = static_cast<std::size_t>(BitmapWidthBytes(*s));
  std::size_t total = row_bytes * static_cast<std::size_t>(s->Height());
  // The cast is sound because counts of 0 or less have already returned.
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), total);
  // The whole image is packed first because n may end in the middle of a row. Starting from zeros
  // gives clear padding and lets the Mono case set only the white bits.
  std::vector<std::uint8_t> out(total, 0);
  for (int y = 0; y < s->Height(); ++y) {
    std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * row_bytes;
    const std::uint8_t* src = s->Row(y);
    switch (s->Format()) {
      case PixelFormat::Mono:
        for (int x = 0; x < s->Width(); ++x) {
          // The reverse of the 1-bit case in UnpackBits: a white pixel at x = 10 sets 0x20 in byte
          // 1.
          if (src[x]) row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
        }
        break;
      case PixelFormat::Indexed8:
        std::memcpy(row, src, static_cast<std::size_t>(s->Width()));
        break;
      case PixelFormat::Rgb32:
        for (int x = 0; x < s->Width(); ++x) {
          std::uint32_t v = s->Row32(y)[x];
          // Drops the unused top byte and stores blue, green, red: 0x00112233 becomes 33 22 11 in
          // hex, the order UnpackBits reads at 24 bits.
          row[x * 3] = static_cast<std::uint8_t>(v);
          row[x * 3 + 1] = static_cast<std::uint8_t>(v >> 8);
          row[x * 3 + 2] = static_cast<std::uint8_t>(v >> 16);
        }
        break;
    }
  }
  std::memcpy(bits, out.data(), n);
  return static_cast<LONG>(n);
}
