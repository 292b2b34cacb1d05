/*
 * Decodes an icon file into a 32 by 32 ARGB picture and encodes such pictures as PNG streams in
 * memory. LoadMenuIcon checks and reads the file, then MenuIconFrom picks one image and flattens
 * its colour and mask planes into single pixels. The result can go straight to EncodePng, or
 * through Magnify and then the EncodePng overload that takes a width and height. Failures come
 * back as nullopt, with no partial output.
 */
#include "platform/shell/icon_png.h"

#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform::shell {

MenuIcon MenuIconFrom(const core::IconFile& file, int index) {
  const core::IconImage* image = nullptr;
  if (index >= 0 && static_cast<std::size_t>(index) < file.images.size())
    image = &file.images[static_cast<std::size_t>(index)];
  else
    image = core::ChooseIconImage(file, kMenuIconSide, kMenuIconSide, 32);
  MenuIcon icon;
  icon.argb.assign(kMenuIconSide * kMenuIconSide, 0);
  // With no usable image the result is still full size, every pixel zero and so transparent.
  if (!image || image->width <= 0 || image->height <= 0) return icon;
  for (int y = 0; y < kMenuIconSide; ++y) {
    // Nearest-pixel scaling that stays inside the image: for a height of 16, row 31 reads 31 * 16
    // / 32 = 15, the last one; for 64 it reads row 62.
    const int sy = y * image->height / kMenuIconSide;
    for (int x = 0; x < kMenuIconSide; ++x) {
      const int sx = x * image->width / kMenuIconSide;
      const std::uint32_t colour = image->XorAt(sx, sy) & 0xFFFFFF;
      std::uint32_t pixel = 0;
      // Mask clear means an opaque pixel. Mask set with a colour inverts the screen, so white
      // 0xFFFFFF becomes opaque black; mask set with black leaves the pixel at 0.
      if (!image->MaskAt(sx, sy))
        pixel = 0xFF000000u | colour;
      else if (colour != 0)
        pixel = 0xFF000000u | (~colour & 0xFFFFFF);
      icon.argb[static_cast<std::size_t>(y) * kMenuIconSide + x] = pixel;
    }
  }
  return icon;
}

std::optional<MenuIcon> LoadMenuIcon(const std::string& host_path, int index) {
  // A single-image icon of 256 by 256 at 32 bits is about 260 KB; anything far larger is
  // not an icon file worth reading whole.
  constexpr std::streamoff kMaxIconFile = 4 << 20;
  // Only a plain file: a device or a pipe named as the icon could block or never end.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(host_path, ec)) return std::nullopt;
  std::ifstream in(host_path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  // The stream was opened at its end, so the position is the file size; seekg(0) must follow
  // before reading.
  const std::streamoff size = in.tellg();
  if (size <= 0 || size > kMaxIconFile) return std::nullopt;
  in.seekg(0);
  std::vector<BYTE> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  auto file = core::ParseIconFile(bytes.data(), bytes.size());
  if (!file || file->is_cursor || file->images.empty()) return std::nullopt;
  return MenuIconFrom(*file, index);
}

namespace {

// libpng hands over the stream piece by piece; the vector to append to is the pointer given to
// png_set_write_fn.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// Everything libpng may jump out of lives here, with no objects that need destructors.
bool WritePng(png_structp png, png_infop info, png_bytepp rows, int width, int height) {
  // A libpng error jumps back here and makes setjmp return non-zero, so this must come before the
  // other libpng calls. The caller still owns png and info and frees them.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodePng(const MenuIcon& icon) {
  return EncodePng(icon.argb, kMenuIconSide, kMenuIconSide);
}

std::optional<std::vector<std::uint8_t>> EncodePng(const std::vector<std::uint32_t>& argb,
                                                   int width, int height) {
  if (width <= 0 || height <= 0 ||
      argb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return std::nullopt;
  std::vector<std::uint8_t> rgba(argb.size() * 4);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint32_t p = argb[i];
    // PNG wants the bytes in R, G, B, A order: 0xFF112233 is stored as 11 22 33 FF, whatever the
    // byte order of the machine.
    rgba[i * 4 + 0] = static_cast<std::uint8_t>(p >> 16);
    rgba[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
    rgba[i * 4 + 2] = static_cast<std::uint8_t>(p);
    rgba[i * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
  }
  // The rows point into rgba, which must neither move nor be resized until WritePng returns.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = rgba.data() + static_cast<std::size_t>(y) * width * 4;

  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::nullopt;
  }
  png_set_write_fn(png, &out, AppendToVector, NoFlush);
  const bool ok = WritePng(png, info, rows.data(), width, height);
  // Runs after success and failure alike; only then is a partly filled out discarded.
  png_destroy_write_struct(&png, &info);
  if (!ok) return std::nullopt;
  return out;
}

std::vector<std::uint32_t> Magnify(const MenuIcon& icon, int factor) {
  // A factor below 1 counts as 1. With 2 the side is 64, and the pixel at x 5, y 3 comes from x 2,
  // y 1.
  if (factor < 1) factor = 1;
  const int side = kMenuIconSide * factor;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(side) * side, 0);
  if (icon.argb.size() != static_cast<std::size_t>(kMenuIconSide * kMenuIconSide)) return out;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      out[static_cast<std::size_t>(y) * side + x] =
          icon.argb[static_cast<std::size_t>(y / factor) * kMenuIconSide + x / factor];
  return out;
}

}  // namespace platform::shell
