// DIB files in and out of PackedDibs: the header forms read, what gets completed, where the
// bits are taken from, refusals of forms the viewer cannot draw, and safe saving.
#include "viewer/dib/dib_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/viewer/support/viewer_test_support.h"

namespace {

using viewer_test::HeaderOf;
using viewer_test::ReadFileBytes;
using viewer_test::ScratchDir;
using viewer_test::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;

// Files are built here byte by byte rather than by writing structs, so a test can give a header
// field a value the loader must refuse, cut the result anywhere or join parts with Cat. Put16
// appends the low byte first and Put32 the low half first, so 0x10028 becomes 28 00 01 00. Most
// loading tests pass such bytes through DibFileTest::Write and then look into the global block
// that comes back: a 40-byte header, the colour table, then the bits. The test that gets a block
// locks it to read it and frees it.
void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// The defaults make a 2 by 2 uncompressed image of 8 bits, a form the loader takes, so a test sets
// just the fields it is about. With clr_used at 0 such an image has a full table of 256 entries,
// 1024 bytes; tests set a small clr_used to keep the table short.
struct InfoFields {
  std::int32_t width = 2, height = 2;
  unsigned planes = 1, bits = 8;
  std::uint32_t compression = 0, size_image = 0, clr_used = 0;
  // Just the value written in the size field: InfoHeader puts out 40 bytes whatever stands here.
  std::uint32_t header_size = 40;
};

// The fields must stay in BITMAPINFOHEADER order, as nothing but their position names them. The
// two zeros are the resolution, and clr_used goes out twice, as biClrUsed and again as
// biClrImportant.
Bytes InfoHeader(const InfoFields& f) {
  Bytes b;
  Put32(b, f.header_size);
  Put32(b, static_cast<std::uint32_t>(f.width));
  Put32(b, static_cast<std::uint32_t>(f.height));
  Put16(b, f.planes);
  Put16(b, f.bits);
  Put32(b, f.compression);
  Put32(b, f.size_image);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, f.clr_used);
  Put32(b, f.clr_used);
  return b;
}

// Gives the 14 bytes that come before the info header, so offsets in the tests start from 14. The
// size field stays 0 in the files built here, and they must load all the same. An off_bits of 0
// means that the bits come right after the colour table.
Bytes FileHeader(std::uint32_t off_bits, std::uint32_t size = 0) {
  Bytes b = {'B', 'M'};
  Put32(b, size);
  Put32(b, 0);
  Put32(b, off_bits);
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class DibFileTest : public ::testing::Test {
 protected:
  // The path comes back by value, so c_str() on the result holds until the end of the full
  // expression, long enough for a LoadDibFile call in the same statement.
  std::string Write(const Bytes& bytes, const std::string& name = "image.bmp") {
    const std::string path = dir_.Path(name);
    WriteFileBytes(path, bytes);
    return path;
  }
  ScratchDir dir_;
};

TEST(DibInfo, ColorCountsAndTableSizes) {
  // A count of 0 stands for the full table of 1, 4 or 8 bits (2, 16 or 256 entries) and for no
  // table at 16 or 24 bits. A count that is given is taken as it is, even at 24 bits.
  struct Case {
    unsigned bits;
    std::uint32_t clr_used;
    WORD count;
  } cases[] = {{1, 0, 2},  {4, 0, 16}, {8, 0, 256}, {8, 100, 100},
               {24, 0, 0}, {24, 7, 7}, {16, 0, 0}};
  for (const Case& c : cases) {
    InfoFields f;
    f.bits = c.bits;
    f.clr_used = c.clr_used;
    const Bytes h = InfoHeader(f);
    EXPECT_EQ(DibColorCount(h.data()), c.count) << c.bits << " bits, biClrUsed " << c.clr_used;
    EXPECT_EQ(DibColorTableSize(h.data()), c.count * 4u);
  }
  // A 12-byte header has no colour count, so 4 bits always mean 16 entries, and these are 3 bytes
  // wide: 16 * 3 = 48.
  BITMAPCOREHEADER core{12, 3, 3, 1, 4};
  EXPECT_EQ(DibColorCount(&core), 16);
  EXPECT_EQ(DibColorTableSize(&core), 48u);
}

TEST(DibInfo, GetDibHeaderCompletesSizeAndColorsWithoutChangingTheBlock) {
  InfoFields f;
  f.width = 33;
  f.height = 10;
  f.bits = 1;
  const Bytes h = InfoHeader(f);
  // GHND zeroes the memory, so the 8 bytes after the header are a table of two black entries,
  // which is what 1 bit needs.
  HGLOBAL dib = GlobalAlloc(GHND, static_cast<DWORD>(h.size() + 8));
  std::memcpy(GlobalLock(dib), h.data(), h.size());
  GlobalUnlock(dib);
  BITMAPINFOHEADER got;
  ASSERT_TRUE(GetDibHeader(dib, &got));
  // 33 pixels of 1 bit are one more than a 4-byte row holds, so a row takes 8 bytes, and 10 rows
  // take 80.
  EXPECT_EQ(got.biSizeImage, 80u);  // 8-byte rows
  EXPECT_EQ(got.biClrUsed, 2u);
  // The completed size is in the caller's copy alone; the block still has the 0 it was made with.
  EXPECT_EQ(HeaderOf(dib).biSizeImage, 0u);
  EXPECT_FALSE(GetDibHeader(0, &got));
  GlobalFree(dib);
}

// The form and size a block's own header gives, after a 40-byte or a 12-byte header; a
// block too short for its header, or none, gives nothing and leaves the outputs alone.
TEST(DibInfo, FormAndExtentOfEitherHeader) {
  InfoFields rle;
  rle.width = 300;
  // Cut to 16 bits this would come out as 4464.
  rle.height = 70000;  // more than 16 bits hold
  rle.bits = 4;
  rle.compression = BI_RLE4;
  Bytes core;
  Put32(core, 12);
  Put16(core, 65535);  // the widest a 12-byte header holds, unsigned
  Put16(core, 9);
  Put16(core, 1);
  Put16(core, 8);
  const Bytes info = InfoHeader(rle);
  struct Case {
    const char* name;
    Bytes block;
    BOOL ok;
    WORD bits;
    DWORD compression;
    LONG width, height;
  } cases[] = {
      {"40 bytes", info, TRUE, 4, BI_RLE4, 300, 70000},
      {"12 bytes", core, TRUE, 8, BI_RGB, 65535, 9},
      {"40 bytes cut short", Bytes(info.begin(), info.begin() + 39), FALSE, 77, 77, 77, 77},
      {"12 bytes cut short", Bytes(core.begin(), core.begin() + 11), FALSE, 77, 77, 77, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The block is exactly as long as the case's bytes. In the short cases the size field still
    // says 40 or 12, so only the length of the block shows that the header is incomplete.
    HGLOBAL dib = GlobalAlloc(GHND, static_cast<DWORD>(c.block.size()));
    std::memcpy(GlobalLock(dib), c.block.data(), c.block.size());
    GlobalUnlock(dib);
    // No valid case gives 77, so finding it afterwards shows that a refused block wrote nothing to
    // the outputs.
    WORD bits = 77;
    DWORD compression = 77;
    LONG width = 77, height = 77;
    EXPECT_EQ(GetDibForm(dib, &bits, &compression), c.ok);
    EXPECT_EQ(GetDibExtent(dib, &width, &height), c.ok);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(compression, c.compression);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    GlobalFree(dib);
  }
  WORD bits;
  DWORD compression;
  LONG width, height;
  EXPECT_FALSE(GetDibForm(0, &bits, &compression));
  EXPECT_FALSE(GetDibExtent(0, &width, &height));
}

TEST_F(DibFileTest, HeaderlessFileReadsAsIfTheBitsFollowTheTable) {
  InfoFields f;
  f.bits = 8;
  f.clr_used = 2;
  const Bytes table = {1, 2, 3, 0, 4, 5, 6, 0};
  // Two pixels of 8 bits are padded to a 4-byte row, so the two rows take 8 bytes.
  const Bytes bits = {1, 0, 0, 0, 0, 1, 0, 0};
  HGLOBAL dib = LoadDibFile(Write(Cat({InfoHeader(f), table, bits})).c_str());
  ASSERT_NE(dib, 0);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  EXPECT_EQ(Bytes(p + 40, p + 48), table);
  EXPECT_EQ(Bytes(p + 48, p + 56), bits);
  GlobalUnlock(dib);
  GlobalFree(dib);
}

TEST_F(DibFileTest, CoreHeaderBecomesAnInfoHeaderWithWideEntries) {
  Bytes core;
  Put32(core, 12);
  Put16(core, 3);
  Put16(core, 2);
  Put16(core, 1);
  Put16(core, 1);
  const Bytes triples = {10, 20, 30, 40, 50, 60};
  const Bytes bits = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};
  // The offset is 32: 14 for the file header, 12 for the core header and 6 for two 3-byte entries.
  // The bits thus begin inside the 40 bytes the reader takes at the header, and it has to go back
  // for them.
  Bytes file = Cat({FileHeader(14 + 12 + 6), core, triples, bits});
  file.resize(14 + 40 + 8, 0);  // the reader takes 40 bytes at the header whatever its form
  HGLOBAL dib = LoadDibFile(Write(file).c_str());
  ASSERT_NE(dib, 0);
  const BITMAPINFOHEADER h = HeaderOf(dib);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 3);
  EXPECT_EQ(h.biHeight, 2);
  EXPECT_EQ(h.biClrUsed, 2u);
  EXPECT_EQ(h.biClrImportant, 2u);
  EXPECT_EQ(h.biSizeImage, 8u);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  // Each 3-byte entry gets a zero fourth byte, which moves the bits from 18 bytes after the start
  // of the header to 48.
  EXPECT_EQ(Bytes(p + 40, p + 48), (Bytes{10, 20, 30, 0, 40, 50, 60, 0}));
  // Bits read from where the 40 header bytes end would be the zeros added by resize, and this
  // would fail.
  EXPECT_EQ(Bytes(p + 48, p + 56), bits);
  GlobalUnlock(dib);
  GlobalFree(dib);
}

TEST_F(DibFileTest, TwentyFourBitsHaveNoTableAndBitsComeFromOffBits) {
  InfoFields f;
  f.width = 1;
  f.height = 1;
  f.bits = 24;
  const Bytes gap = {0xEE, 0xEE, 0xEE, 0xEE};
  const Bytes bits = {7, 8, 9, 0};
  HGLOBAL dib =
      LoadDibFile(Write(Cat({FileHeader(14 + 40 + 4), InfoHeader(f), gap, bits})).c_str());
  ASSERT_NE(dib, 0);
  // One pixel of 3 bytes is padded to a row of 4, and 40 + 4 = 44: neither a table nor the gap has
  // a place in the block.
  EXPECT_EQ(GlobalSize(dib), 44u);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  EXPECT_EQ(Bytes(p + 40, p + 44), bits);
  GlobalUnlock(dib);
  GlobalFree(dib);
}

TEST_F(DibFileTest, BitsPlacedAtTheLastFilePositionReadAsZeroInEveryShare) {
  // 16 MB of bits are read in several shares side by side; each share's place lies past
  // the largest file position, so none of them is there to read.
  InfoFields f;
  f.width = 4096;
  f.height = 4096;
  f.clr_used = 1;
  HGLOBAL dib = LoadDibFile(
      Write(Cat({FileHeader(0x7FFFFFFF), InfoHeader(f), Bytes(4, 9), Bytes(64, 5)})).c_str());
  ASSERT_NE(dib, 0);
  ASSERT_EQ(GlobalSize(dib), 40u + 4u + 4096u * 4096u);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  EXPECT_EQ(Bytes(p + 40, p + 44), Bytes(4, 9));
  // The 64 fives right after the table must not turn up here. They would if the reader fell back
  // to the end of the table when the offset cannot be reached.
  EXPECT_TRUE(std::all_of(p + 44, p + 44 + 4096 * 4096, [](BYTE b) { return b == 0; }));
  GlobalUnlock(dib);
  GlobalFree(dib);
}

TEST_F(DibFileTest, ReadDibHeaderLeavesTheFileAtTheBits) {
  InfoFields f;
  f.bits = 4;
  const Bytes table(64, 0x11);
  const Bytes gap(10, 0xEE);
  const Bytes bits(8, 0x22);
  // Where the header starts in the file, what its offset of the bits says, and where the
  // file is left: at the bits, or at the end when they lie past the largest file position.
  constexpr long kEnd = -1;
  // The offset counts from where the header starts, not from the start of the file: with 6 bytes
  // in front, 128 leads to 134. The sum can pass 32 bits, and 6 + 0xFFFFFFFF would wrap to 5, near
  // the start of the file, where the end is expected.
  const struct {
    const char* what;
    std::size_t start;
    std::uint32_t off_bits;
    long position;
  } cases[] = {
      {"no offset: right after the table", 0, 0, 14 + 40 + 64},
      {"after a gap", 0, 14 + 40 + 64 + 10, 14 + 40 + 64 + 10},
      {"counted from where the header starts", 6, 14 + 40 + 64 + 10, 6 + 14 + 40 + 64 + 10},
      {"the last file position, from a later start", 6, 0x7FFFFFFF, kEnd},
      {"past the largest file position", 0, 0x80000000u, kEnd},
      {"the largest offset", 6, 0xFFFFFFFFu, kEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file =
        Cat({Bytes(c.start, 0x33), FileHeader(c.off_bits), InfoHeader(f), table, gap, bits});
    OFSTRUCT of;
    const HFILE file_handle = OpenFile(Write(file).c_str(), &of, OF_READ);
    // ReadDibHeader begins at the current position, so the handle has to stand at the file header
    // before the call.
    ASSERT_EQ(_llseek(file_handle, static_cast<LONG>(c.start), 0), static_cast<LONG>(c.start));
    HGLOBAL dib = ReadDibHeader(file_handle);
    ASSERT_NE(dib, 0);
    // Moving by 0 from the current position (origin 1) changes nothing and returns where the file
    // stands.
    EXPECT_EQ(_llseek(file_handle, 0, 1),
              c.position == kEnd ? static_cast<LONG>(file.size()) : c.position);
    // At this stage the block holds the header and the 16 table entries, with no room for the
    // bits.
    EXPECT_EQ(GlobalSize(dib), 40u + 64u);
    _lclose(file_handle);
    GlobalFree(dib);
  }
  EXPECT_EQ(ReadDibHeader(HFILE_ERROR), 0);
}

TEST_F(DibFileTest, RleWithoutSizeReadsAsMuchAsThePlainImageAndZeroFillsTheTail) {
  InfoFields f;
  f.width = 8;
  f.height = 4;
  f.compression = BI_RLE8;
  f.clr_used = 2;
  const Bytes table(8, 0);
  const Bytes rle = {0, 1};  // end of bitmap; the rest of the file is missing
  HGLOBAL dib = LoadDibFile(Write(Cat({InfoHeader(f), table, rle})).c_str());
  ASSERT_NE(dib, 0);
  const BITMAPINFOHEADER h = HeaderOf(dib);
  // Eight pixels in each of four rows at one byte each give 32, the size the image would have
  // uncompressed.
  EXPECT_EQ(h.biSizeImage, 32u);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  // Only two bytes of the run-length data are in the file, 0 and 1; the other 30 must be zero.
  Bytes expect(32, 0);
  expect[1] = 1;
  EXPECT_EQ(Bytes(p + 48, p + 80), expect);
  GlobalUnlock(dib);
  GlobalFree(dib);
}

TEST_F(DibFileTest, UncompressedBitsAlwaysCoverEveryRow) {
  // A size field smaller than the rows would let drawing read past the block.
  InfoFields f;
  f.width = 4;
  f.height = 4;
  // Four rows of 4 bytes need 16, so the 3 given here has to be replaced both in the header and in
  // the size of the block.
  f.size_image = 3;
  f.clr_used = 1;
  HGLOBAL dib = LoadDibFile(Write(Cat({InfoHeader(f), Bytes(4, 0), Bytes(16, 5)})).c_str());
  ASSERT_NE(dib, 0);
  EXPECT_EQ(HeaderOf(dib).biSizeImage, 16u);
  EXPECT_EQ(GlobalSize(dib), 40u + 4u + 16u);
  GlobalFree(dib);
}

TEST_F(DibFileTest, FormsTheViewerCannotDrawAreRefused) {
  struct Case {
    const char* what;
    InfoFields fields;
  };
  // Starts from the default fields, which load, so the change made in a case is the reason it is
  // refused. Some values would pass if cut to 16 bits: 0x10028 would become 40, and a colour count
  // of 0x10000 would become 0.
  auto with = [](auto change) {
    InfoFields f;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"108-byte header", with([](InfoFields& f) { f.header_size = 108; })},
      {"size field with junk in its high word",
       with([](InfoFields& f) { f.header_size = 0x10028; })},
      {"16 bits", with([](InfoFields& f) { f.bits = 16; })},
      {"32 bits", with([](InfoFields& f) { f.bits = 32; })},
      {"2 bits", with([](InfoFields& f) { f.bits = 2; })},
      {"two planes", with([](InfoFields& f) { f.planes = 2; })},
      {"RLE8 at 4 bits", with([](InfoFields& f) { f.bits = 4, f.compression = BI_RLE8; })},
      {"RLE4 at 8 bits", with([](InfoFields& f) { f.compression = BI_RLE4; })},
      {"bit fields", with([](InfoFields& f) { f.compression = 3; })},
      {"top-down rows", with([](InfoFields& f) { f.height = -2; })},
      {"zero width", with([](InfoFields& f) { f.width = 0; })},
      {"huge width", with([](InfoFields& f) { f.width = 0x7FFFFFFF; })},
      {"width past 16 bits", with([](InfoFields& f) { f.width = 40000; })},
      {"colour count past 16 bits", with([](InfoFields& f) { f.clr_used = 0x10000; })},
  };
  for (const Case& c : cases) {
    // The 1024 zeros fill the 256-entry table of the 8-bit cases. Missing bits are no ground for
    // refusal, as ShortTableAndBitsAreZero shows, so the header must be what is refused.
    const Bytes file = Cat({FileHeader(0), InfoHeader(c.fields), Bytes(1024, 0)});
    EXPECT_EQ(LoadDibFile(Write(file).c_str()), 0) << c.what;
  }
}

TEST_F(DibFileTest, TruncatedAndForeignFilesAreRefused) {
  InfoFields f;
  const Bytes full = Cat({FileHeader(0), InfoHeader(f)});
  // A whole header pair takes 54 bytes. The cut at 14 leaves the file header alone, and the cut at
  // 50 leaves 36 of the 40 info header bytes.
  const Bytes cases[] = {
      {},
      {'B', 'M'},
      Bytes(full.begin(), full.begin() + 14),
      Bytes(full.begin(), full.begin() + 50),  // header cut short
      {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Bytes& bytes : cases) {
    EXPECT_EQ(LoadDibFile(Write(bytes).c_str()), 0) << bytes.size() << " bytes";
  }
  EXPECT_EQ(LoadDibFile(dir_.Path("missing.bmp").c_str()), 0);
}

TEST_F(DibFileTest, ShortTableAndBitsAreZero) {
  InfoFields f;
  f.width = 4;
  f.height = 2;
  const Bytes file = Cat({FileHeader(0), InfoHeader(f), Bytes(10, 0xFF)});
  HGLOBAL dib = LoadDibFile(Write(file).c_str());
  ASSERT_NE(dib, 0);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  // The file holds 10 of the 1024 table bytes. Byte 9 is the last one read, byte 10 the first one
  // filled in, and byte 1024 the first of the bits.
  EXPECT_EQ(p[40 + 9], 0xFF);
  EXPECT_EQ(p[40 + 10], 0);
  EXPECT_EQ(p[40 + 1024], 0);
  GlobalUnlock(dib);
  GlobalFree(dib);
}

// A large image is read in shares side by side: every byte lands in its place, and a file
// that ends partway leaves the rest zero, whichever share it ends in.
TEST_F(DibFileTest, LargeImageReadsWholeAndShortOneEndsInZeros) {
  InfoFields f;
  f.width = 3000;
  f.height = 3000;
  f.bits = 24;
  // 3000 pixels of 3 bytes make 9000, already a multiple of 4, so the rows have no padding.
  const std::size_t size = 9000u * 3000u;  // 27 MB of rows
  Bytes bits(size);
  // i * 13 alone repeats every 256 bytes, so a share put down a multiple of 256 away from its
  // place would go unseen. Adding i >> 16 shifts the pattern by one every 65536 bytes.
  for (std::size_t i = 0; i < size; ++i) bits[i] = static_cast<std::uint8_t>(i * 13 + (i >> 16));
  const Bytes whole = Cat({FileHeader(14 + 40), InfoHeader(f), bits});
  for (std::size_t kept : {size, size - 1, size / 2 + 4097, std::size_t{100}}) {
    SCOPED_TRACE(kept);
    // The cut comes off the end, so both headers stay whole and exactly `kept` bytes of the rows
    // remain.
    const Bytes file(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(size - kept));
    HGLOBAL dib = LoadDibFile(Write(file).c_str());
    ASSERT_NE(dib, 0);
    ASSERT_EQ(GlobalSize(dib), 40 + size);
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib)) + 40;
    EXPECT_EQ(std::memcmp(p, bits.data(), kept), 0);
    // As many zeros as there are bytes means that the whole tail is zero; with nothing cut off,
    // both sides are 0.
    EXPECT_EQ(std::count(p + kept, p + size, 0), static_cast<std::ptrdiff_t>(size - kept));
    GlobalUnlock(dib);
    GlobalFree(dib);
  }
}

TEST(DibFileFixtures, FilesOfOtherToolsReadToTheirPixels) {
  // Uncompressed files in both header forms, as Pillow and ImageMagick write them.
  const char* files[] = {"pillow_1.bmp", "pillow_8.bmp",      "pillow_24.bmp",     "magick_1.bmp",
                         "magick_4.bmp", "magick_core_4.bmp", "magick_core_24.bmp"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const std::string path = std::string(TEST_DATA_DIR) + "/viewer/" + name;
    HGLOBAL dib = LoadDibFile(path.c_str());
    ASSERT_NE(dib, 0);
    int w = 0, h = 0;
    std::vector<std::uint32_t> pillow;
    ASSERT_TRUE(viewer_test::DecodeWithPillow(path, &w, &h, &pillow));
    const viewer_test::IndexImage ours = viewer_test::ReadPackedDib(dib);
    EXPECT_EQ(ours.width, w);
    EXPECT_EQ(ours.height, h);
    // Colours are compared, not indices, so the result does not depend on how either reader
    // numbers its table.
    EXPECT_EQ(viewer_test::RgbOf(ours), pillow);
    GlobalFree(dib);
  }
}

TEST_F(DibFileTest, SaveThenLoadGivesTheSameBlockAndATrueFileSize) {
  viewer_test::IndexImage image;
  image.width = 5;
  image.height = 3;
  image.bits = 4;
  // Three entries and not 16, so the saved table takes 12 bytes and a reader has to go by the
  // count in the header.
  image.colors = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}};
  for (int i = 0; i < 15; ++i) image.pixels.push_back(static_cast<std::uint32_t>(i % 3));
  HGLOBAL dib = viewer_test::MakePackedDib(image);
  const std::string path = dir_.Path("saved.bmp");
  ASSERT_TRUE(SaveDibFile(path.c_str(), dib));
  const Bytes file = ReadFileBytes(path);
  ASSERT_EQ(file.size(), 14u + GlobalSize(dib));
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  // Three of the four size bytes are enough for a file this small.
  EXPECT_EQ(file[2] | (file[3] << 8) | (file[4] << 16), static_cast<int>(file.size()));
  // The offset, 66, fits in the low byte of its field.
  EXPECT_EQ(file[10], 14 + 40 + 12);
  HGLOBAL back = LoadDibFile(path.c_str());
  ASSERT_NE(back, 0);
  ASSERT_EQ(GlobalSize(back), GlobalSize(dib));
  EXPECT_EQ(std::memcmp(GlobalLock(back), GlobalLock(dib), GlobalSize(dib)), 0);
  GlobalUnlock(back);
  GlobalUnlock(dib);
  GlobalFree(back);
  GlobalFree(dib);
}

TEST_F(DibFileTest, FailedSavesReportFailureAndKeepThePreviousFile) {
  viewer_test::IndexImage image{2, 2, 8, {0, 1, 1, 0}, {{0, 0, 0, 0}, {9, 9, 9, 0}}};
  HGLOBAL dib = viewer_test::MakePackedDib(image);
  EXPECT_FALSE(SaveDibFile(dir_.Path("no/such/folder/x.bmp").c_str(), dib));
  EXPECT_FALSE(SaveDibFile(dir_.Path("x.bmp").c_str(), 0));
  // The save without a block must fail before it leaves a file behind.
  EXPECT_FALSE(viewer_test::FileExists(dir_.Path("x.bmp")));
  // A write that fails part way (the file size limit stops it) leaves what was there.
  const std::string path = dir_.Path("keep.bmp");
  WriteFileBytes(path, {1, 2, 3});
  // The block has the header of the 2 by 2 image but is 1 MB long. The save is expected to go by
  // the length of the block, which takes it past the 64 KB limit set below.
  const HGLOBAL huge = GlobalAlloc(GHND, 1u << 20);
  std::memcpy(GlobalLock(huge), GlobalLock(dib), 40);
  GlobalUnlock(huge);
  GlobalUnlock(dib);
  {
    // The limit object lives only in this inner block, around the one save that has to fail.
    viewer_test::FileSizeLimit limit(64 * 1024);
    EXPECT_FALSE(SaveDibFile(path.c_str(), huge));
  }
  EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3}));
  GlobalFree(huge);
  GlobalFree(dib);
}

}  // namespace
