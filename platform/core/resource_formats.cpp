/*
 * Decodes menu templates, dialog templates, icon and cursor files and packed DIBs from raw bytes.
 * Each format has a Check function, which reads through a ByteReader and returns the first Refusal
 * it meets, and a Parse function that reduces the outcome to an optional. A Check function builds
 * its result in a local and moves it to `out` only on success, so refused input leaves `out` as it
 * was. Icons and DIBs share the helpers for header, colour table and rows; these must run in that
 * order, because each starts where the reader was left by the one before.
 */
#include "platform/core/resource_formats.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform::core {

// ---- Menu templates -------------------------------------------------------------------

namespace {

// Reads the items of one level up to and including the one marked MF_END.
Refusal ReadMenuLevel(ByteReader& r, int depth, std::vector<MenuItemTemplate>* out) {
  // The top level is depth 0, so kMaxMenuDepth further levels may nest below it. The limit bounds
  // the recursion: without it a long chain of popups could use up the stack.
  if (depth > kMaxMenuDepth) return Refusal::TooDeep;
  for (;;) {
    MenuItemTemplate item;
    WORD flags;
    if (!r.ReadU16(&flags)) return Refusal::Truncated;
    // The end mark belongs to the level and not to the item, so it is kept aside and cleared from
    // the stored flags. When the last item is a popup, its children still follow and are read
    // before this level ends.
    const bool last = (flags & MF_END) != 0;
    item.flags = static_cast<WORD>(flags & ~MF_END);
    // A popup has no id in the bytes, so reading one would swallow the start of its text.
    if (!(flags & MF_POPUP) && !r.ReadU16(&item.id)) return Refusal::Truncated;
    if (!r.ReadCString(&item.text)) return Refusal::Truncated;
    if (flags & MF_POPUP) {
      const Refusal children = ReadMenuLevel(r, depth + 1, &item.children);
      if (children != Refusal::None) return children;
    }
    out->push_back(std::move(item));
    if (last) return Refusal::None;
  }
}

}  // namespace

Refusal CheckMenuTemplate(const BYTE* bytes, std::size_t size, MenuTemplate& out) {
  ByteReader r(bytes, size);
  WORD version, header_size;
  if (!r.ReadU16(&version) || !r.ReadU16(&header_size)) return Refusal::Truncated;
  if (version != 0) return Refusal::UnknownForm;
  // header_size counts only the bytes after the two words already read, so the items start at
  // offset 4 + header_size.
  if (!r.Skip(header_size)) return Refusal::Truncated;
  MenuTemplate menu;
  const Refusal refusal = ReadMenuLevel(r, 0, &menu.items);
  if (refusal == Refusal::None) out = std::move(menu);
  return refusal;
}

std::optional<MenuTemplate> ParseMenuTemplate(const BYTE* bytes, std::size_t size) {
  MenuTemplate menu;
  if (CheckMenuTemplate(bytes, size, menu) != Refusal::None) return std::nullopt;
  return menu;
}

// ---- Dialog templates -----------------------------------------------------------------

const char* DialogClassName(DialogClass cls) {
  switch (cls) {
    case DialogClass::Button:
      return "Button";
    case DialogClass::Edit:
      return "Edit";
    case DialogClass::Static:
      return "Static";
    case DialogClass::ListBox:
      return "ListBox";
    case DialogClass::ScrollBar:
      return "ScrollBar";
    case DialogClass::ComboBox:
      return "ComboBox";
    case DialogClass::Named:
      break;
  }
  return "";
}

namespace {

// A name field: 0xFF + WORD number, or a zero-terminated string.
bool ReadNameOrId(ByteReader& r, bool* is_id, WORD* id, std::string* name) {
  // Only peeks, because in the string case this byte is already the first character of the name,
  // or its terminator when the name is empty.
  BYTE first;
  if (!r.PeekU8(&first)) return false;
  if (first == 0xFF) {
    r.Skip(1);
    *is_id = true;
    return r.ReadU16(id);
  }
  *is_id = false;
  return r.ReadCString(name);
}

// Reads all four words before setting any output, so short input leaves the targets alone. The
// casts restore the sign: 0xFFF6 becomes -10.
bool ReadWords(ByteReader& r, int* a, int* b, int* c, int* d) {
  WORD w[4];
  for (WORD& v : w) {
    if (!r.ReadU16(&v)) return false;
  }
  // Positions and sizes are signed dialog units.
  *a = static_cast<std::int16_t>(w[0]);
  *b = static_cast<std::int16_t>(w[1]);
  *c = static_cast<std::int16_t>(w[2]);
  *d = static_cast<std::int16_t>(w[3]);
  return true;
}

}  // namespace

Refusal CheckDialogTemplate(const BYTE* bytes, std::size_t size, DialogTemplate& out) {
  constexpr Refusal kShort = Refusal::Truncated;
  ByteReader r(bytes, size);
  DialogTemplate dlg;
  BYTE count;
  if (!r.ReadU32(&dlg.style) || !r.ReadU8(&count)) return kShort;
  if (!ReadWords(r, &dlg.x, &dlg.y, &dlg.cx, &dlg.cy)) return kShort;
  if (!ReadNameOrId(r, &dlg.menu_is_id, &dlg.menu_id, &dlg.menu_name)) return kShort;
  if (!r.ReadCString(&dlg.class_name) || !r.ReadCString(&dlg.caption)) return kShort;
  // The font fields are present only with this style bit. Reading them without it would consume
  // the start of the first item.
  if (dlg.style & DS_SETFONT) {
    dlg.has_font = true;
    if (!r.ReadU16(&dlg.point_size) || !r.ReadCString(&dlg.face_name)) return kShort;
  }
  dlg.items.reserve(count);
  for (int i = 0; i < count; ++i) {
    DialogItemTemplate item;
    if (!ReadWords(r, &item.x, &item.y, &item.cx, &item.cy)) return kShort;
    if (!r.ReadU16(&item.id) || !r.ReadU32(&item.style)) return kShort;
    BYTE cls;
    if (!r.PeekU8(&cls)) return kShort;
    // A set high bit means a one-byte class code instead of a name. The codes 0x80 to 0x85 are
    // cast directly, so the DialogClass enumerators must keep those values.
    if (cls & 0x80) {
      if (cls > 0x85) return Refusal::BadValue;  // no such predefined class
      r.Skip(1);
      item.cls = static_cast<DialogClass>(cls);
      item.class_name = DialogClassName(item.cls);
    } else {
      if (!r.ReadCString(&item.class_name)) return kShort;
      if (item.class_name.empty()) return Refusal::BadValue;
    }
    if (!ReadNameOrId(r, &item.text_is_id, &item.text_id, &item.text)) return kShort;
    BYTE extra;
    const BYTE* extra_bytes;
    // The length byte is present even when it is 0, and the next item begins right after the data
    // with no padding. The bytes are copied into the item, so it does not depend on the input
    // buffer.
    if (!r.ReadU8(&extra) || !r.ReadSpan(extra, &extra_bytes)) return kShort;
    item.extra.assign(extra_bytes, extra_bytes + extra);
    dlg.items.push_back(std::move(item));
  }
  out = std::move(dlg);
  return Refusal::None;
}

std::optional<DialogTemplate> ParseDialogTemplate(const BYTE* bytes, std::size_t size) {
  DialogTemplate dlg;
  if (CheckDialogTemplate(bytes, size, dlg) != Refusal::None) return std::nullopt;
  return dlg;
}

// ---- Bitmap headers shared by icons and DIBs ------------------------------------------

namespace {

// Holds the fields of both header forms; a size of 12 marks the core form. That form has neither
// compression nor a colour count, so both stay 0, which later reads as uncompressed with a full
// colour table.
struct InfoHeader {
  DWORD size = 0;
  LONG width = 0;
  LONG height = 0;
  WORD planes = 0;
  WORD bit_count = 0;
  DWORD compression = 0;
  DWORD colors_used = 0;
};

Refusal ReadInfoHeader(ByteReader& r, InfoHeader* h) {
  const std::size_t start = r.Position();
  if (!r.ReadU32(&h->size)) return Refusal::Truncated;
  if (h->size == 12) {  // core header: 16-bit sizes, 3-byte colour entries
    WORD w, ht;
    if (!r.ReadU16(&w) || !r.ReadU16(&ht) || !r.ReadU16(&h->planes) || !r.ReadU16(&h->bit_count))
      return Refusal::Truncated;
    h->width = w;
    // The height is signed while the width is not: 0xFFF0 gives a height of -16, which a DIB takes
    // as top-down rows and an icon refuses.
    h->height = static_cast<std::int16_t>(ht);
    return Refusal::None;
  }
  if (h->size < 40) return Refusal::UnknownForm;
  // Receives three fields that are read only to reach the colour count. The final seek goes by the
  // declared size, so the reader ends just past the header however much of it was read.
  DWORD skip;
  if (!r.ReadI32(&h->width) || !r.ReadI32(&h->height) || !r.ReadU16(&h->planes) ||
      !r.ReadU16(&h->bit_count) || !r.ReadU32(&h->compression) || !r.ReadU32(&skip) ||
      !r.ReadU32(&skip) || !r.ReadU32(&skip) || !r.ReadU32(&h->colors_used))
    return Refusal::Truncated;
  // Later header forms carry more fields.
  return r.Seek(start) && r.Skip(h->size) ? Refusal::None : Refusal::Truncated;
}

// The rules every bitmap of a resource keeps: one plane, uncompressed, a depth that is read.
Refusal CheckPlainBitmap(const InfoHeader& h) {
  if (h.planes != 1) return Refusal::Planes;
  if (h.bit_count != 1 && h.bit_count != 4 && h.bit_count != 8 && h.bit_count != 24)
    return Refusal::Depth;
  if (h.compression != 0) return Refusal::Compression;
  return Refusal::None;
}

// Reads the colour table that follows a header: `count` entries of 4 bytes (3 for core).
bool ReadColorTable(ByteReader& r, std::size_t count, bool core, std::vector<DWORD>* out) {
  // Both callers' counts are at most 256, so sizing the table before its bytes are read stays
  // cheap.
  out->resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Entries are stored blue first and packed as 0x00RRGGBB: the bytes 10 20 30 (hex) become
    // 0x302010. The fourth byte is consumed to stay aligned with the entries, then dropped.
    BYTE b, g, red, pad = 0;
    if (!r.ReadU8(&b) || !r.ReadU8(&g) || !r.ReadU8(&red)) return false;
    if (!core && !r.ReadU8(&pad)) return false;
    (*out)[i] = (static_cast<DWORD>(red) << 16) | (static_cast<DWORD>(g) << 8) | b;
  }
  return true;
}

// The colour table that follows a header: 2^bits entries, or the header's count when it
// gives a smaller one. A 24-bit image may still carry a table (a suggested palette); it is
// stepped over so the rows are found where they are. A count larger than the depth allows
// is refused rather than guessed at.
Refusal ReadHeaderColors(ByteReader& r, const InfoHeader& h, std::vector<DWORD>* out) {
  const bool core = h.size == 12;
  if (h.bit_count > 8) {
    if (h.colors_used > 256) return Refusal::TooManyColors;
    std::vector<DWORD> skipped;
    if (!ReadColorTable(r, core ? 0 : h.colors_used, core, &skipped)) return Refusal::Truncated;
    out->clear();
    return Refusal::None;
  }
  // At 4 bits the full table has 16 entries. A count of 10 reads 10, a count of 0 reads all 16,
  // and 17 is refused. The core form has no count, so its table is always full.
  std::size_t count = std::size_t{1} << h.bit_count;
  if (!core && h.colors_used != 0) {
    if (h.colors_used > count) return Refusal::TooManyColors;
    count = h.colors_used;
  }
  return ReadColorTable(r, count, core, out) ? Refusal::None : Refusal::Truncated;
}

// Rows are padded to whole 32-bit units. Five pixels at 24 bits are 120 bits, which round up to 4
// units, or 16 bytes.
std::size_t RowStride(std::size_t width, int bits) {
  return ((width * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

// Sample of a pixel in a packed row.
unsigned SampleAt(const BYTE* row, int x, int bits) {
  // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is bit 5 of row[1]; at 4 bits, x
  // = 3 is the low half of row[1].
  switch (bits) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8:
      return row[x];
    default:
      return 0;
  }
}

DWORD Rgb24At(const BYTE* row, int x) {
  const BYTE* p = row + 3 * x;
  return (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[1]) << 8) | p[0];
}

}  // namespace

// ---- Icon and cursor files ------------------------------------------------------------

namespace {

// Newer icon files may store large images as PNG streams; they are recognised by their
// signature and left out, so the bitmap images of the same file stay usable.
bool IsPngImage(const BYTE* bytes, std::size_t size, DWORD offset) {
  static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The offset is compared first so that the subtraction cannot wrap below zero.
  return offset <= size && size - offset >= 8 && std::memcmp(bytes + offset, kSignature, 8) == 0;
}

Refusal ReadIconImage(const BYTE* bytes, std::size_t size, DWORD offset, DWORD length,
                      IconImage* img) {
  // Compares by subtraction because offset + length could wrap in 32 bits. The reader then covers
  // this image's bytes alone, so its reads cannot run on into a neighbouring image.
  if (offset > size || length > size - offset) return Refusal::Truncated;
  ByteReader r(bytes + offset, length);
  InfoHeader h;
  if (const Refusal header = ReadInfoHeader(r, &h); header != Refusal::None) return header;
  if (const Refusal plain = CheckPlainBitmap(h); plain != Refusal::None) return plain;
  // The height counts the picture's rows and the mask's.
  if (h.width <= 0 || h.width > kMaxIconSide || h.height <= 0 || h.height > 2 * kMaxIconSide ||
      (h.height & 1))
    return Refusal::Dimensions;
  img->width = h.width;
  img->height = h.height / 2;
  img->bit_count = h.bit_count;
  if (const Refusal colors = ReadHeaderColors(r, h, &img->colors); colors != Refusal::None)
    return colors;

  const std::size_t w = static_cast<std::size_t>(img->width);
  const std::size_t ht = static_cast<std::size_t>(img->height);
  // The picture's rows come first and the mask's after them, each padded on its own. A 32x32 image
  // at 4 bits has strides of 16 and 4, so it needs 512 bytes and then 128.
  const std::size_t xor_stride = RowStride(w, h.bit_count);
  const std::size_t and_stride = RowStride(w, 1);
  const BYTE* xor_bits;
  const BYTE* and_bits;
  if (!r.ReadSpan(xor_stride * ht, &xor_bits) || !r.ReadSpan(and_stride * ht, &and_bits))
    return Refusal::Truncated;

  img->index.assign(w * ht, 0);
  img->xor_rgb.assign(w * ht, 0);
  img->and_mask.assign(w * ht, 0);
  for (std::size_t y = 0; y < ht; ++y) {
    // Rows are stored bottom-up; the decoded form is top row first.
    const BYTE* xrow = xor_bits + (ht - 1 - y) * xor_stride;
    const BYTE* arow = and_bits + (ht - 1 - y) * and_stride;
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t at = y * w + x;
      if (h.bit_count == 24) {
        img->xor_rgb[at] = Rgb24At(xrow, static_cast<int>(x));
      } else {
        // A short colour table may not cover each sample. Such a pixel gets colour 0, while
        // `index` still keeps the raw sample.
        const unsigned s = SampleAt(xrow, static_cast<int>(x), h.bit_count);
        img->index[at] = static_cast<BYTE>(s);
        img->xor_rgb[at] = s < img->colors.size() ? img->colors[s] : 0;
      }
      img->and_mask[at] = static_cast<BYTE>(SampleAt(arow, static_cast<int>(x), 1));
    }
  }
  return Refusal::None;
}

}  // namespace

Refusal CheckIconFile(const BYTE* bytes, std::size_t size, IconFile& out) {
  ByteReader r(bytes, size);
  WORD reserved, type, count;
  if (!r.ReadU16(&reserved) || !r.ReadU16(&type) || !r.ReadU16(&count)) return Refusal::Truncated;
  if (reserved != 0 || (type != 1 && type != 2)) return Refusal::UnknownForm;
  if (count == 0) return Refusal::NoImage;
  // Each directory entry takes 16 bytes, so a count the input cannot hold is refused before any
  // image is decoded.
  if (static_cast<std::size_t>(count) * 16 > r.Remaining()) return Refusal::Truncated;
  IconFile file;
  file.is_cursor = type == 2;
  for (int i = 0; i < count; ++i) {
    BYTE w, h, colors, res;
    WORD planes_or_x, bits_or_y;
    DWORD length, offset;
    if (!r.ReadU8(&w) || !r.ReadU8(&h) || !r.ReadU8(&colors) || !r.ReadU8(&res) ||
        !r.ReadU16(&planes_or_x) || !r.ReadU16(&bits_or_y) || !r.ReadU32(&length) ||
        !r.ReadU32(&offset))
      return Refusal::Truncated;
    if (IsPngImage(bytes, size, offset)) continue;  // a form we do not decode; others may do
    IconImage img;
    if (const Refusal image = ReadIconImage(bytes, size, offset, length, &img);
        image != Refusal::None)
      return image;
    // These two directory words are the hot spot in a cursor file. For an icon they go unused, as
    // depth and planes come from the image's own header. The hot spot must lie on the picture: for
    // a width of 32, x runs from 0 to 31.
    if (file.is_cursor) {
      img.hot_x = planes_or_x;
      img.hot_y = bits_or_y;
      if (img.hot_x >= img.width || img.hot_y >= img.height) return Refusal::BadValue;
    }
    file.images.push_back(std::move(img));
  }
  // Reached with no images when every entry was a PNG stream. A file that passes therefore has at
  // least one image for ChooseIconImage.
  if (file.images.empty()) return Refusal::NoImage;
  out = std::move(file);
  return Refusal::None;
}

std::optional<IconFile> ParseIconFile(const BYTE* bytes, std::size_t size) {
  IconFile file;
  if (CheckIconFile(bytes, size, file) != Refusal::None) return std::nullopt;
  return file;
}

// Size decides first and depth only breaks ties; on a full tie the earlier image stays. The result
// points into file.images, so it is valid only while that vector is unchanged, and it is nullptr
// when there are no images.
const IconImage* ChooseIconImage(const IconFile& file, int width, int height, int max_bits) {
  const IconImage* best = nullptr;
  long best_distance = std::numeric_limits<long>::max();
  int best_bits = -1;
  for (const IconImage& img : file.images) {
    const long distance = std::labs(static_cast<long>(img.width) - width) +
                          std::labs(static_cast<long>(img.height) - height);
    // Too deep a colour counts as worse than any depth that fits.
    const int bits = img.bit_count <= max_bits ? img.bit_count : -img.bit_count;
    if (distance < best_distance || (distance == best_distance && bits > best_bits)) {
      best = &img;
      best_distance = distance;
      best_bits = bits;
    }
  }
  return best;
}

// ---- Packed DIBs ----------------------------------------------------------------------

DWORD DibResource::RgbAt(int x, int y) const {
  // x and y must lie within width and height, as nothing here checks them. y counts from the top
  // of the picture in both row orders: in a bottom-up image of height 10, y = 0 reads stored row
  // 9.
  const std::size_t row_index =
      top_down ? static_cast<std::size_t>(y) : static_cast<std::size_t>(height - 1 - y);
  const BYTE* row = bits + row_index * stride;
  if (bit_count == 24) return Rgb24At(row, x);
  const unsigned s = SampleAt(row, x, bit_count);
  return s < colors.size() ? colors[s] : 0;
}

Refusal CheckDibResource(const BYTE* bytes, std::size_t size, DibResource& out) {
  ByteReader r(bytes, size);
  InfoHeader h;
  if (const Refusal header = ReadInfoHeader(r, &h); header != Refusal::None) return header;
  if (const Refusal plain = CheckPlainBitmap(h); plain != Refusal::None) return plain;
  // A negative height marks top-down rows, so only 0 is refused outright. The lower bound also
  // keeps the negation below valid, since the smallest LONG has no positive counterpart.
  if (h.width <= 0 || h.width > kMaxImageSide || h.height == 0 || h.height > kMaxImageSide ||
      h.height < -kMaxImageSide)
    return Refusal::Dimensions;
  DibResource dib;
  dib.width = h.width;
  dib.top_down = h.height < 0;
  dib.height = dib.top_down ? -h.height : h.height;
  dib.bit_count = h.bit_count;
  dib.header_size = h.size;
  if (const Refusal colors = ReadHeaderColors(r, h, &dib.colors); colors != Refusal::None)
    return colors;
  dib.stride = RowStride(static_cast<std::size_t>(dib.width), dib.bit_count);
  // Taken after the colour table, so it is where the rows begin. `bits` is a pointer and not a
  // copy, unlike an icon's decoded pixels, so the memory behind it must outlive the DibResource.
  dib.bits_offset = r.Position();
  // Both sides are at most kMaxImageSide, so the product cannot overflow a 64-bit size.
  if (!r.ReadSpan(dib.stride * static_cast<std::size_t>(dib.height), &dib.bits))
    return Refusal::Truncated;
  out = std::move(dib);
  return Refusal::None;
}

std::optional<DibResource> ParseDibResource(const BYTE* bytes, std::size_t size) {
  DibResource dib;
  if (CheckDibResource(bytes, size, dib) != Refusal::None) return std::nullopt;
  return dib;
}

}  // namespace platform::core
