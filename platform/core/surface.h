// One surface type for the screen, window surfaces and memory bitmaps, so that
// off-screen and on-screen drawing share one code path.
//
// Pixel formats:
//   Mono     one byte a pixel, 0x00 black, 0xFF white: bitwise raster codes work bytewise.
//   Indexed8 one byte a pixel, an index into the system palette (the 8-bit palette screen).
//   Rgb32    one 32-bit word a pixel, 0x00RRGGBB in host order (bytes B, G, R, 0).
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace platform {

enum class PixelFormat : std::uint8_t { Mono, Indexed8, Rgb32 };

// Pixels the GDI holds for the programs (device bitmaps) count against the one memory
// budget of the kernel's blocks. The kernel installs how memory is reserved (making room by
// discarding blocks as for its own); without it every reservation is granted.
struct MemoryReserver {
  bool (*reserve)(std::uint64_t bytes) = nullptr;
  void (*release)(std::uint64_t bytes) = nullptr;
};
void SetMemoryReserver(const MemoryReserver& reserver);
bool ReserveMemory(std::uint64_t bytes);
void ReleaseMemory(std::uint64_t bytes);

// Memory reserved for as long as its holder lives.
class MemoryReservation {
 public:
  MemoryReservation() = default;
  MemoryReservation(const MemoryReservation&) = delete;
  MemoryReservation& operator=(const MemoryReservation&) = delete;
  MemoryReservation(MemoryReservation&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = 0; }
  MemoryReservation& operator=(MemoryReservation&& other) noexcept {
    if (this != &other) {
      Clear();
      bytes_ = other.bytes_;
      other.bytes_ = 0;
    }
    return *this;
  }
  ~MemoryReservation() { Clear(); }
  // Reserves `bytes` in place of what was held; false (holding nothing) when refused.
  bool Reserve(std::uint64_t bytes) {
    Clear();
    if (bytes == 0 || !ReserveMemory(bytes)) return bytes == 0;
    bytes_ = bytes;
    return true;
  }
  void Clear() {
    if (bytes_) ReleaseMemory(bytes_);
    bytes_ = 0;
  }

 private:
  std::uint64_t bytes_ = 0;
};

// Sets `count` bytes to zero; the pages of a large new block are made by several threads at
// once, which is several times faster than one thread making them all.
void ZeroPixels(std::uint8_t* pixels, std::size_t count);

// Storage whose new elements are left for ZeroPixels to fill.
template <class T>
struct PixelAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = PixelAllocator<U>;
  };
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
};

constexpr int BytesPerPixel(PixelFormat f) { return f == PixelFormat::Rgb32 ? 4 : 1; }

// A rectangle in pixels, right and bottom exclusive.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

inline PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  PixelRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
  if (r.Empty()) return PixelRect{};
  return r;
}

inline PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return PixelRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height, PixelFormat format) { Reset(width, height, format); }

  void Reset(int width, int height, PixelFormat format) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    format_ = format;
    stride_ = (width_ * BytesPerPixel(format) + 3) & ~3;  // rows start on 4-byte boundaries
    const std::size_t bytes = static_cast<std::size_t>(stride_) * height_;
    pixels_ = Storage(bytes);
    ZeroPixels(pixels_.data(), bytes);
    damage_ = PixelRect{};
  }

  // Reset that reports a refused allocation instead of throwing: the surface is then empty.
  bool TryReset(int width, int height, PixelFormat format) noexcept {
    try {
      Reset(width, height, format);
      return true;
    } catch (const std::bad_alloc&) {
      pixels_ = Storage();
      width_ = height_ = stride_ = 0;
      return false;
    }
  }
  // The bytes the pixels of a surface of that size take.
  static std::uint64_t BytesFor(int width, int height, PixelFormat format) {
    const std::uint64_t stride =
        (static_cast<std::uint64_t>(std::max(0, width)) * BytesPerPixel(format) + 3) &
        ~std::uint64_t{3};
    return stride * static_cast<std::uint64_t>(std::max(0, height));
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelFormat Format() const { return format_; }
  int Stride() const { return stride_; }
  PixelRect Bounds() const { return PixelRect{0, 0, width_, height_}; }

  std::uint8_t* Row(int y) {
    assert(y >= 0 && y < height_);
    return pixels_.data() + static_cast<std::size_t>(y) * stride_;
  }
  const std::uint8_t* Row(int y) const {
    assert(y >= 0 && y < height_);
    return pixels_.data() + static_cast<std::size_t>(y) * stride_;
  }
  std::uint32_t* Row32(int y) { return reinterpret_cast<std::uint32_t*>(Row(y)); }
  const std::uint32_t* Row32(int y) const { return reinterpret_cast<const std::uint32_t*>(Row(y)); }
  std::uint8_t* Data() { return pixels_.data(); }
  const std::uint8_t* Data() const { return pixels_.data(); }

  // Drawing calls report what they changed; the host presents only the damaged area.
  void Touch(const PixelRect& r) { damage_ = Union(damage_, Intersect(r, Bounds())); }
  PixelRect TakeDamage() {
    PixelRect d = damage_;
    damage_ = PixelRect{};
    return d;
  }
  const PixelRect& Damage() const { return damage_; }

 private:
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::Mono;
  int stride_ = 0;
  using Storage = std::vector<std::uint8_t, PixelAllocator<std::uint8_t>>;
  Storage pixels_;
  PixelRect damage_;
};

}  // namespace platform
