// Clipboard images from other programs: every header form and depth they send becomes a
// DIB the platform reads, and anything malformed is refused before it is used.
#include "platform/host/x11/clipboard_images.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

namespace {

using platform::core::Refusal;
using platform::host::x11::BmpFileFromDib;
using platform::host::x11::Bytes;
using platform::host::x11::DibFromBmpFile;
using platform::host::x11::DibFromPng;
using platform::host::x11::IsPlatformDib;
using platform::host::x11::NormalizeDib;
using platform::host::x11::PngFromDib;

// Appends the low `n` bytes of `v`, lowest first, which is the order DIB and BMP fields use,
// whatever the byte order of the machine: Put(b, 2835, 4) appends 13 0B 00 00.
void Put(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An information header: size 40, 108 or 124 (the longer ones zero-filled after 40 bytes,
// with the bit-field masks at 40 when given), or 12 (the core header).
Bytes Header(std::uint32_t size, int w, int h, int bits, std::uint32_t compression = 0,
             std::uint32_t colors_used = 0, std::vector<std::uint32_t> masks = {}) {
  Bytes b;
  Put(b, size, 4);
  // The core header has 16-bit sizes and ends after the depth, so a compression, colour count or
  // masks passed along with size 12 are dropped.
  if (size == 12) {
    Put(b, static_cast<std::uint32_t>(w), 2);
    Put(b, static_cast<std::uint32_t>(h), 2);
    Put(b, 1, 2);
    Put(b, static_cast<std::uint32_t>(bits), 2);
    return b;
  }
  // A negative height becomes its two's complement bytes, -2 giving FE FF FF FF, which is how a
  // DIB says that its rows run top-down.
  Put(b, static_cast<std::uint32_t>(w), 4);
  Put(b, static_cast<std::uint32_t>(h), 4);
  Put(b, 1, 2);
  Put(b, static_cast<std::uint32_t>(bits), 2);
  Put(b, compression, 4);
  Put(b, 0, 4);
  Put(b, 2835, 4);
  Put(b, 2835, 4);
  Put(b, colors_used, 4);
  Put(b, 0, 4);
  if (size > 40) {
    // Three masks end at byte 52; the resize then fills with zeros up to the full 108 or 124
    // bytes.
    for (std::uint32_t m : masks) Put(b, m, 4);
    b.resize(size, 0);
  } else {
    for (std::uint32_t m : masks) Put(b, m, 4);  // after a 40-byte header
  }
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The pixels of a platform DIB as 0x00RRGGBB, top row first, judged through a PNG round
// trip (our PNG writer reads every depth and compression; the reader gives 24 bits back).
std::vector<std::uint32_t> Pixels(const Bytes& dib) {
  Bytes png, back;
  EXPECT_TRUE(PngFromDib(dib, png));
  EXPECT_EQ(DibFromPng(png, back), Refusal::None);
  // The two checks above record a failure but go on, so a refused image can leave `back` empty.
  // Returning no pixels here keeps the header reads below inside the buffer.
  if (back.size() < 40) return {};
  const int w = back[4] | back[5] << 8, h = back[8] | back[9] << 8;
  // Rows are padded to a multiple of four bytes: one pixel takes 3 bytes in a row of 4, two take 6
  // in a row of 8.
  const std::size_t stride = static_cast<std::size_t>((w * 24 + 31) / 32 * 4);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are stored bottom first, so with h = 2 the top row, y = 0, is stored row 1. Each
      // pixel is blue, green, red.
      const std::uint8_t* p =
          back.data() + 40 + static_cast<std::size_t>(h - 1 - y) * stride + 3 * x;
      out.push_back(static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]));
    }
  return out;
}

// An entry is stored as blue, green, red and an unused byte, so index 0 reads as FF0000 and index
// 1 as 00FF00.
const Bytes kRedGreen = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0};  // a two-entry table: red, green

struct Accepted {
  const char* what;
  Bytes dib;
  bool kept_as_is;  // already a platform DIB
  std::vector<std::uint32_t> pixels;
};

TEST(ClipboardImages, EveryFormOthersSendBecomesAPlatformDib) {
  // In the RLE8 case 3 1 paints three pixels of index 1 on the bottom row, 0 0 ends the row, 0 3
  // announces the literal 0 1 0 with one pad byte, and 0 1 ends the image: red, green, red above
  // three greens. In the 16-bit case 1F 7C is 0x7C1F, red and blue at 31 of 31 and green at 0,
  // hence FF00FF.
  const Accepted cases[] = {
      {"core header, 1 bit, table of triples",
       Cat({Header(12, 2, 1, 1), {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {0x40, 0, 0, 0}}),
       true,
       {0xFF0000, 0xFFFFFF}},
      {"8 bits, bottom-up rows",
       Cat({Header(40, 1, 2, 8, 0, 2), kRedGreen, {0, 0, 0, 0}, {1, 0, 0, 0}}),
       true,
       {0x00FF00, 0xFF0000}},
      {"RLE8: a run, an end of line, a padded literal of three, the end",
       Cat({Header(40, 3, 2, 8, 1, 2), kRedGreen, {3, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1}}),
       true,
       {0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0x00FF00, 0x00FF00}},
      {"RLE4: one run of two nibbles",
       Cat({Header(40, 2, 1, 4, 2, 2), kRedGreen, {2, 0x01, 0, 1}}),
       true,
       {0xFF0000, 0x00FF00}},
      {"24 bits with a colour table it does not need",
       Cat({Header(40, 1, 1, 24, 0, 2), kRedGreen, {0x30, 0x20, 0x10, 0}}),
       false,
       {0x102030}},
      {"16 bits, 5-5-5 by default",
       Cat({Header(40, 1, 1, 16), {0x1F, 0x7C, 0, 0}}),
       false,
       {0xFF00FF}},
      {"32 bits, bit fields after a 40-byte header",
       Cat({Header(40, 1, 1, 32, 3, 0, {0xFF00, 0xFF0000, 0xFF000000}), {0, 0x11, 0x22, 0x33}}),
       false,
       {0x112233}},
      {"v5 header, 32 bits, bit fields inside, rows top-down",
       Cat({Header(124, 1, -2, 32, 3, 0, {0xFF0000, 0xFF00, 0xFF}), {1, 2, 3, 0, 4, 5, 6, 0}}),
       false,
       {0x030201, 0x060504}},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes dib;
    ASSERT_EQ(NormalizeDib(c.dib, dib), Refusal::None);
    EXPECT_TRUE(IsPlatformDib(dib));
    if (c.kept_as_is) {
      EXPECT_EQ(dib.size(), c.dib.size());
      // A 40-byte header is left out of the comparison, so its fields may differ while the table
      // and pixels must keep every byte. A core header, whose first byte is 12, is compared from
      // byte 0.
      EXPECT_TRUE(std::equal(dib.begin() + 40 * (dib[0] == 40), dib.end(),
                             c.dib.begin() + 40 * (dib[0] == 40)));
    } else {
      EXPECT_EQ(dib[14], 24) << "not written at 24 bits";
    }
    EXPECT_EQ(Pixels(dib), c.pixels);
  }
}

TEST(ClipboardImages, BmpFilesLoseOnlyTheirFileHeader) {
  const Bytes dib = Cat({Header(40, 1, 1, 8, 0, 2), kRedGreen, {1, 0, 0, 0}});
  Bytes file, back;
  ASSERT_TRUE(BmpFileFromDib(dib, file));
  ASSERT_EQ(file.size(), 14 + dib.size());
  EXPECT_EQ(file[0], 'B');
  // The 14 bytes of file header, 40 of information header and 8 of table make 62, which fits in
  // the low byte of the offset field.
  EXPECT_EQ(file[10], 14 + 40 + 8);  // where the pixels start
  ASSERT_EQ(DibFromBmpFile(file, back), Refusal::None);
  EXPECT_EQ(back, dib);

  // Pixels placed further on than the table ends, as some writers do.
  Bytes gap = {'B', 'M'};
  // The file size and reserved fields stay zero, and the file must be read all the same.
  Put(gap, 0, 4);
  Put(gap, 0, 4);
  Put(gap, 14 + 40 + 8 + 6, 4);
  // The filler bytes are 9, an index the two-entry table does not have, so a reader that ignored
  // the offset of 68 would not come out with index 0, red.
  gap = Cat({gap, Header(40, 1, 1, 8, 0, 2), kRedGreen, {9, 9, 9, 9, 9, 9}, {0, 0, 0, 0}});
  ASSERT_EQ(DibFromBmpFile(gap, back), Refusal::None);
  EXPECT_EQ(Pixels(back), std::vector<std::uint32_t>{0xFF0000});
}

// `b` is a copy, so a case can spoil one byte of an image that other cases share. An offset past
// the end throws instead of writing there.
Bytes With(Bytes b, std::size_t at, std::uint8_t value) {
  b.at(at) = value;
  return b;
}
Bytes Cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// A PNG of one colour, `w` by `h`, written by libpng.
Bytes PngOf(int w, int h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  const std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3, 0x80);
  png_alloc_size_t size = 0;
  // The first call writes nothing and only gives the size needed; the second fills the buffer and
  // sets `size` to the bytes used. The zero before the null colour map is the row stride, meaning
  // rows packed without gaps.
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr));
  Bytes png(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr));
  png.resize(size);
  return png;
}

// A BMP file: the file header with the pixels' offset, then `rest`.
Bytes BmpFile(std::uint32_t bits_offset, const Bytes& rest) {
  // The offset counts from the start of the file, so it includes these 14 bytes.
  Bytes b = {'B', 'M'};
  Put(b, 0, 4);
  Put(b, 0, 4);
  Put(b, bits_offset, 4);
  return Cat({b, rest});
}

struct Refused {
  const char* fault;
  Bytes data;
  Refusal why;
};

// The 40000-pixel cases carry all their rows (40000 times 3 is 120000 bytes), so that missing data
// cannot be the reason for the refusal. The last case has 8192 by 8193, or 67117056, pixels: each
// side is far below 40000, so it is the total that must be refused, before the two bytes of
// run-length data are decoded into it.
TEST(ClipboardImages, MalformedDibsAreRefusedWithTheRuleTheyBreak) {
  // A 108-byte header is never kept as it is, so its pixels are decoded.
  const Refused cases[] = {
      {"shorter than any header", {40, 0, 0, 0, 1, 0}, Refusal::Truncated},
      {"header cut short", Cut(Header(40, 1, 1, 24), 30), Refusal::Truncated},
      {"unknown header size", With(Cat({Header(40, 1, 1, 24), {0, 0, 0, 0}}), 0, 64),
       Refusal::UnknownForm},
      {"no width", Cat({Header(40, 0, 1, 24), {0, 0, 0, 0}}), Refusal::Dimensions},
      {"no height", Cat({Header(40, 1, 0, 24), {0, 0, 0, 0}}), Refusal::Dimensions},
      {"wider than the platform's pictures", Cat({Header(40, 40000, 1, 24), Bytes(120000, 0)}),
       Refusal::Dimensions},
      {"taller than the platform's pictures, top-down",
       Cat({Header(40, 1, -40000, 1, 0, 2), kRedGreen, Bytes(160000, 0)}), Refusal::Dimensions},
      {"absurd size", Cat({Header(40, 65535, 65535, 24), {0, 0, 0, 0}}), Refusal::Dimensions},
      {"two planes", With(Cat({Header(40, 1, 1, 24), {0, 0, 0, 0}}), 12, 2), Refusal::Planes},
      {"7 bits a pixel", Cat({Header(40, 1, 1, 7), {0, 0, 0, 0}}), Refusal::Depth},
      {"RLE8 at 4 bits", Cat({Header(40, 1, 1, 4, 1), Bytes(64, 0), {0, 1}}), Refusal::Compression},
      {"RLE top-down", Cat({Header(40, 1, -1, 8, 1), Bytes(1024, 0), {0, 1}}),
       Refusal::Compression},
      {"unknown compression", Cat({Header(40, 1, 1, 24, 9), {0, 0, 0, 0}}), Refusal::Compression},
      {"rows missing", Cat({Header(40, 4, 4, 24), {0, 0, 0, 0}}), Refusal::Truncated},
      {"colour table missing", Cat({Header(40, 1, 1, 8, 0, 200), Bytes(100, 0), {0, 0, 0, 0}}),
       Refusal::Truncated},
      {"bit-field masks missing", Header(40, 1, 1, 32, 3), Refusal::Truncated},
      {"a run-length literal past the data", Cat({Header(108, 2, 1, 8, 1, 2), kRedGreen, {0, 3}}),
       Refusal::Truncated},
      {"more run-length pixels than a conversion may hold",
       Cat({Header(108, 8192, 8193, 8, 1, 2), kRedGreen, {0, 1}}), Refusal::OverBudget},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.fault);
    // The output starts with known bytes, so a function that writes to it before it refuses is
    // caught.
    Bytes dib{1, 2, 3}, png;
    EXPECT_EQ(NormalizeDib(c.data, dib), c.why);
    EXPECT_EQ(dib, (Bytes{1, 2, 3})) << "a refused image was given out";
    EXPECT_FALSE(IsPlatformDib(c.data));
    EXPECT_FALSE(PngFromDib(c.data, png));
  }
  // With a two-entry table the pixels can start at 62 at the earliest, and 58 falls in the second
  // entry. Without a table the earliest is 54, so 20 is refused too.
  const Refused files[] = {
      {"not BM", Cat({{'B', 'A'}, Bytes(12, 0), Header(40, 1, 1, 24), {0, 0, 0, 0}}),
       Refusal::UnknownForm},
      {"file header cut short", Cut(BmpFile(26, Header(40, 1, 1, 24)), 20), Refusal::Truncated},
      {"pixels said to start past the end",
       BmpFile(5000, Cat({Header(40, 1, 1, 24), {0, 0, 0, 0}})), Refusal::Truncated},
      {"pixels said to start inside the colour table",
       BmpFile(14 + 40 + 4, Cat({Header(40, 1, 1, 8, 0, 2), kRedGreen, {0, 0, 0, 0}})),
       Refusal::BitsOffset},
      {"pixels said to start inside the file header",
       BmpFile(20, Cat({Header(40, 1, 1, 24), {0, 0, 0, 0}})), Refusal::BitsOffset},
  };
  for (const Refused& c : files) {
    SCOPED_TRACE(c.fault);
    Bytes dib;
    EXPECT_EQ(DibFromBmpFile(c.data, dib), c.why);
    EXPECT_TRUE(dib.empty());
  }
  const Bytes png = PngOf(2, 1);
  // The signature is 8 bytes and the header chunk 25 (length 4, type 4, data 13, checksum 4), so
  // the third case ends on a chunk boundary. The end chunk is the last 12 bytes, which puts the
  // byte 14 from the end in the checksum of the pixel data.
  const Refused pngs[] = {
      {"not a PNG", With(png, 1, 'Q'), Refusal::UnknownForm},
      {"cut in the signature", Cut(png, 5), Refusal::Truncated},
      {"cut after the header chunk", Cut(png, 8 + 25), Refusal::Corrupt},
      {"pixel data that does not check", With(png, png.size() - 14, 0xEE), Refusal::Corrupt},
      {"wider than the platform's pictures", PngOf(40000, 1), Refusal::Dimensions},
  };
  for (const Refused& c : pngs) {
    SCOPED_TRACE(c.fault);
    Bytes dib;
    EXPECT_EQ(DibFromPng(c.data, dib), c.why);
    EXPECT_TRUE(dib.empty());
  }
}

TEST(ClipboardImages, PicturesAsWideAsThePlatformGoesAreRead) {
  Bytes dib;
  // A row of 32767 pixels takes 98301 bytes, padded to 98304.
  EXPECT_EQ(NormalizeDib(Cat({Header(40, 32767, 1, 24), Bytes(98304, 0)}), dib), Refusal::None);
  EXPECT_EQ(DibFromPng(PngOf(32767, 1), dib), Refusal::None);
  EXPECT_EQ(dib[4] | dib[5] << 8, 32767);
}

}  // namespace
