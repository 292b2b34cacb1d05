// Header parsing: which header forms are accepted, what they describe, and the colour
// tables behind them; and the unpacking of their rows.
#include "platform/gdi/dib/dib_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/dib/dib_pixels.h"

using namespace platform::gdi::dib;

namespace {

// Stores the low 16 bits with the low byte first, as DIB headers lay them out, whatever the host's
// byte order. The vector must already reach past at + 1, because indexing does not grow it.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// The low word goes first, so 40 is stored as the bytes 28 00 00 00 in hexadecimal.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// The defaults describe an accepted 10 by 5 picture of 8 bits, so a case names just the fields it
// changes. Designated initializers must follow the order of declaration here.
struct Info {
  std::uint32_t size = 40;
  std::int32_t width = 10, height = 5;
  std::uint16_t planes = 1, bits = 8;
  std::uint32_t compression = 0, clr_used = 0;
};

// The buffer is as long as the claimed size but at least 40 bytes, so the writes below stay inside
// it even for a small claim. Fields not set stay zero, and no colour table follows the header.
std::vector<std::uint8_t> InfoHeader(const Info& i) {
  std::vector<std::uint8_t> b(i.size >= 40 ? i.size : 40, 0);
  Put32(b, 0, i.size);
  Put32(b, 4, static_cast<std::uint32_t>(i.width));
  // A negative height keeps its two's complement bits: -5 is stored as 0xFFFFFFFB.
  Put32(b, 8, static_cast<std::uint32_t>(i.height));
  Put16(b, 12, i.planes);
  Put16(b, 14, i.bits);
  Put32(b, 16, i.compression);
  Put32(b, 32, i.clr_used);
  return b;
}

// In this form width and height are 16-bit words at offsets 4 and 6, so a negative size cannot be
// expressed.
std::vector<std::uint8_t> CoreHeader(std::uint16_t w, std::uint16_t h, std::uint16_t bits) {
  std::vector<std::uint8_t> b(12, 0);
  Put32(b, 0, 12);
  Put16(b, 4, w);
  Put16(b, 6, h);
  Put16(b, 8, 1);
  Put16(b, 10, bits);
  return b;
}

using platform::core::Refusal;

std::optional<DibFormat> Parse(const std::vector<std::uint8_t>& b) {
  ByteReader r(b.data(), b.size());
  return ParseHeader(r);
}

// Keeps the reason for a refusal, which the empty optional from Parse cannot tell, and drops the
// format.
Refusal Check(const std::vector<std::uint8_t>& b) {
  ByteReader r(b.data(), b.size());
  DibFormat f;
  return CheckHeader(r, f);
}

// The last two fields are compared for accepted headers alone, so refused cases carry zeros there.
struct HeaderCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  Refusal refusal;  // None when accepted
  int table_entries;
  std::uint32_t stride;
};

class HeaderTable : public ::testing::TestWithParam<HeaderCase> {};

// Both entry points read the same bytes through their own readers and must agree: a format comes
// back exactly when the refusal is None.
TEST_P(HeaderTable, AcceptsOnlyKnownForms) {
  const HeaderCase& c = GetParam();
  EXPECT_EQ(Check(c.bytes), c.refusal);
  auto f = Parse(c.bytes);
  ASSERT_EQ(f.has_value(), c.refusal == Refusal::None);
  if (!f) return;
  EXPECT_EQ(f->table_entries, c.table_entries);
  EXPECT_EQ(f->stride, c.stride);
}

// Strides are rounded up to 4 bytes: 10 pixels of 8 bits need 80 bits, hence 12 bytes, and 10 of
// 24 bits need 240 bits, hence 32. The case name becomes part of the test name, so it must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Dib, HeaderTable,
    ::testing::Values(
        HeaderCase{"Info8Bit", InfoHeader({}), Refusal::None, 256, 12},
        HeaderCase{"Info1BitOddWidth", InfoHeader({.width = 33, .bits = 1}), Refusal::None, 2, 8},
        HeaderCase{"Info24BitHasNoTable", InfoHeader({.bits = 24}), Refusal::None, 0, 32},
        HeaderCase{"Info24BitCarriesItsSuggestedTable", InfoHeader({.bits = 24, .clr_used = 7}),
                   Refusal::None, 7, 32},
        HeaderCase{"ClrUsedShortensTheTable", InfoHeader({.clr_used = 100}), Refusal::None, 100,
                   12},
        HeaderCase{"ClrUsedBeyondTheDepthIsCapped", InfoHeader({.bits = 4, .clr_used = 300}),
                   Refusal::None, 16, 8},
        HeaderCase{"Core4Bit", CoreHeader(3, 2, 4), Refusal::None, 16, 4},
        HeaderCase{"Longer108ByteHeader", InfoHeader({.size = 108}), Refusal::None, 256, 12},
        HeaderCase{"Longer124ByteHeader", InfoHeader({.size = 124}), Refusal::None, 256, 12},
        HeaderCase{"Rle8", InfoHeader({.compression = 1}), Refusal::None, 256, 12},
        HeaderCase{"Rle4", InfoHeader({.bits = 4, .compression = 2}), Refusal::None, 16, 8},
        HeaderCase{"UnknownHeaderSize", InfoHeader({.size = 41}), Refusal::UnknownForm, 0, 0},
        HeaderCase{"TwoPlanes", InfoHeader({.planes = 2}), Refusal::Planes, 0, 0},
        HeaderCase{"SixteenBits", InfoHeader({.bits = 16}), Refusal::Depth, 0, 0},
        HeaderCase{"ThirtyTwoBits", InfoHeader({.bits = 32}), Refusal::Depth, 0, 0},
        HeaderCase{"TwoBits", InfoHeader({.bits = 2}), Refusal::Depth, 0, 0},
        HeaderCase{"CoreWithSixteenBits", CoreHeader(3, 2, 16), Refusal::Depth, 0, 0},
        HeaderCase{"BitFields", InfoHeader({.compression = 3}), Refusal::Compression, 0, 0},
        HeaderCase{"Rle8At4Bits", InfoHeader({.bits = 4, .compression = 1}), Refusal::Compression,
                   0, 0},
        HeaderCase{"Rle4At8Bits", InfoHeader({.compression = 2}), Refusal::Compression, 0, 0},
        HeaderCase{"TopDownRows", InfoHeader({.height = -5}), Refusal::Dimensions, 0, 0},
        HeaderCase{"ZeroWidth", InfoHeader({.width = 0}), Refusal::Dimensions, 0, 0},
        HeaderCase{"WiderThan16BitCoordinates", InfoHeader({.width = 40000}), Refusal::Dimensions,
                   0, 0},
        // As large as 16-bit coordinates go: the memory budget, not the header, decides.
        HeaderCase{"LargestPicture", InfoHeader({.width = 32767, .height = 32767}), Refusal::None,
                   256, 32768},
        HeaderCase{"CoreZeroHeight", CoreHeader(3, 0, 8), Refusal::Dimensions, 0, 0}),
    [](const ::testing::TestParamInfo<HeaderCase>& p) { return std::string(p.param.name); });

TEST(DibHeader, CutShortIsRefused) {
  auto b = InfoHeader({});
  // 0 and 3 bytes cannot hold the size field, 4 hold nothing else, and 20 and 39 end inside the
  // 40-byte header.
  for (std::size_t n : {0u, 3u, 4u, 20u, 39u}) {
    ByteReader r(b.data(), n);
    DibFormat f;
    EXPECT_EQ(CheckHeader(r, f), Refusal::Truncated) << n << " bytes";
  }
  auto longer = InfoHeader({.size = 108});
  ByteReader r(longer.data(), 60);  // the 40 bytes read, but not the rest it claims
  EXPECT_FALSE(ParseHeader(r).has_value());
  // A new reader starts at byte 0 again, however far the failed parse had read.
  ByteReader again(longer.data(), 60);
  DibFormat f;
  EXPECT_EQ(CheckHeader(again, f), Refusal::Truncated);
}

// ReadColorTable starts where the reader stands, so each read below relies on ParseHeader having
// just moved it past the header, or on a Seek.
TEST(DibColorTable, ReadsEachEntryForm) {
  // Core headers carry blue-green-red triples, information headers quads, and palette
  // indices are 16-bit words.
  auto core = CoreHeader(2, 2, 1);
  core.insert(core.end(), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
  ByteReader rc(core.data(), core.size());
  auto fc = ParseHeader(rc);
  ASSERT_TRUE(fc);
  ColorTable t{};
  ASSERT_TRUE(ReadColorTable(rc, *fc, ColorUse::Rgb, t));
  EXPECT_EQ(t[0], 0x102030u);  // COLORREF: red in the low byte
  EXPECT_EQ(t[1], 0x405060u);

  auto info = InfoHeader({.bits = 1});
  // The fourth byte of a quad, 0x99 here, must not show up in the colour.
  info.insert(info.end(), {0x10, 0x20, 0x30, 0x99, 0x40, 0x50, 0x60, 0x99});
  ByteReader ri(info.data(), info.size());
  auto fi = ParseHeader(ri);
  ASSERT_TRUE(fi);
  ASSERT_TRUE(ReadColorTable(ri, *fi, ColorUse::Rgb, t));
  EXPECT_EQ(t[0], 0x102030u);
  EXPECT_EQ(t[1], 0x405060u);

  // Back to the first byte after the header, to read the same bytes as words: 10 20 gives 0x2010
  // and 30 99 gives 0x9930.
  ri.Seek(40);
  ASSERT_TRUE(ReadColorTable(ri, *fi, ColorUse::PaletteIndices, t));
  EXPECT_EQ(t[0], 0x2010u);
  EXPECT_EQ(t[1], 0x9930u);
  // One bit per pixel means two entries; reading on would have put 0x5040 here.
  EXPECT_EQ(t[2], 0u);

  auto short_table = InfoHeader({.bits = 4});
  // Sixteen quads need 64 bytes, so the table is one byte short while the header still parses.
  short_table.resize(40 + 63);
  ByteReader rs(short_table.data(), short_table.size());
  auto fs = ParseHeader(rs);
  ASSERT_TRUE(fs);
  EXPECT_FALSE(ReadColorTable(rs, *fs, ColorUse::Rgb, t));
}

}  // namespace

TEST(DibRowPacking, UnpacksAnyRunFromAnyStartAtEveryDepth) {
  // Pixel x of a packed row read bit by bit: the reference for every start and length.
  const std::uint8_t row[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0xA5};
  // The leftmost pixel sits in the highest bits. At 4 bits, pixel 1 starts at bit 4, so 0x12 is
  // shifted by 0 and masked to 2. The depths used divide 8, so no pixel spans two bytes.
  auto pixel = [&](int bits, int x) {
    const int bit = x * bits;
    return static_cast<std::uint8_t>((row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
  };
  for (int bits : {1, 4, 8}) {
    const int pixels = static_cast<int>(sizeof row) * 8 / bits;
    for (int x0 = 0; x0 < pixels; ++x0) {
      // Empty runs and runs ending exactly at the last pixel are included, and no run reads past
      // the row.
      for (int count = 0; x0 + count <= pixels; ++count) {
        // The extra byte is a guard that must keep its 0xEE; the row does not contain that value.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(count) + 1, 0xEE);
        UnpackIndices(row, bits, x0, count, out.data());
        std::vector<std::uint8_t> want;
        for (int k = 0; k < count; ++k) want.push_back(pixel(bits, x0 + k));
        want.push_back(0xEE);  // nothing written past the run
        ASSERT_EQ(out, want) << bits << " bits from " << x0 << ", " << count << " pixels";
      }
    }
  }
}
