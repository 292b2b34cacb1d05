// The GIF reader: files made by Pillow and ImageMagick read to the pixels those tools decode;
// the reader's rules on crafted streams; and random streams, well-formed and faulty, decoded
// exactly as a plain pixel-by-pixel decoder of the same rules decodes them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/viewer/gif/gif_stream.h"
#include "tests/viewer/support/viewer_test_support.h"
#include "viewer/gif/gif.h"

namespace {

using gif_test::Bytes;
using gif_test::CodePacker;
using gif_test::GifParts;
using gif_test::MakeGif;
using gif_test::SubBlocks;
using viewer_test::HeaderOf;
using viewer_test::IndexImage;
using viewer_test::ScratchDir;

// The tests give whole GIF files to LoadGifFile, or open one and call ReadGifDibHeader and
// DecodeGifImage in turn, and then compare the resulting DIB. The expected pixels come from three
// places: Pillow's decoding of the stored fixtures, bytes worked out by hand, and ReferenceDecode
// run on the same bytes. Crafted files start as a GifParts, become bytes in MakeGif and pass
// through a scratch file, because the reader works on paths and file handles. DIB rows are stored
// bottom-up and padded to four bytes, so hand-written expectations begin with the last GIF row. A
// loaded DIB belongs to the test, which frees it.
std::string Fixture(const std::string& name) {
  return std::string(TEST_DATA_DIR) + "/viewer/" + name;
}

// Copies the raw rows, padding included and in stored order. The length comes from biSizeImage, so
// the header must carry the real size, although the format allows 0 there for uncompressed images.
Bytes BitsOf(HGLOBAL dib) {
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  const BYTE* bits = p + DibBitsOffset(p);
  Bytes out(bits, bits + h.biSizeImage);
  GlobalUnlock(dib);
  return out;
}

// Where two pixel or byte sequences first differ, for readable failures.
template <class T>
std::string FirstDifference(const std::vector<T>& a, const std::vector<T>& b) {
  // Different lengths are reported at once, which also keeps the loop below within b.
  if (a.size() != b.size())
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return "at " + std::to_string(i) + ": " + std::to_string(a[i]) + " vs " +
             std::to_string(b[i]);
    }
  }
  return "none";
}

// The arguments are evaluated a second time when the comparison fails, so they must have no side
// effects, and DIBs named in them must still be allocated.
#define EXPECT_SAME(a, b) \
  EXPECT_TRUE((a) == (b)) << "first difference " << FirstDifference((a), (b))

class GifReaderTest : public ::testing::Test {
 protected:
  // Rewrites the same scratch file on each call, so one test can load several files in turn. It
  // returns the reader's handle, 0 for a refused file, and the caller frees it.
  HGLOBAL Load(const Bytes& file) {
    const std::string path = dir_.Path("t.gif");
    viewer_test::WriteFileBytes(path, file);
    return LoadGifFile(path.c_str());
  }
  ScratchDir dir_;
};

TEST(GifReaderFixtures, FilesOfOtherToolsReadToTheirPixels) {
  // The depth is the smallest of 1, 4 and 8 bits that holds the colour table: 2 entries fit 1 bit,
  // 4 to 16 entries take 4 bits, and 32 to 256 take 8.
  struct Case {
    const char* file;
    WORD bits;
    DWORD colors;
  } cases[] = {
      {"magick_2.gif", 1, 2},
      {"pillow_2.gif", 4, 4},
      {"magick_3.gif", 4, 4},
      {"pillow_8.gif", 4, 8},
      {"pillow_16.gif", 4, 16},
      {"pillow_64.gif", 8, 64},
      {"pillow_256.gif", 8, 256},
      {"magick_interlaced.gif", 8, 128},
      {"pillow_interlaced_10.gif", 4, 16},
      {"magick_gif89a.gif", 8, 32},
      {"magick_two_frames.gif", 4, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    HGLOBAL dib = LoadGifFile(Fixture(c.file).c_str());
    ASSERT_NE(dib, 0);
    const BITMAPINFOHEADER h = HeaderOf(dib);
    EXPECT_EQ(h.biBitCount, c.bits);
    EXPECT_EQ(h.biClrUsed, c.colors);
    const IndexImage ours = viewer_test::ReadPackedDib(dib);
    int w = 0, hh = 0;
    std::vector<std::uint32_t> theirs;
    ASSERT_TRUE(viewer_test::DecodeWithPillow(Fixture(c.file), &w, &hh, &theirs));
    // The sizes are asserted first, since equal pixel counts alone would not tell a 4 x 2 image
    // from a 2 x 4 one.
    ASSERT_EQ(w, ours.width);
    ASSERT_EQ(hh, ours.height);
    EXPECT_SAME(viewer_test::RgbOf(ours), theirs);
    GlobalFree(dib);
  }
}

TEST(GifReaderFixtures, LocalColorTableIsReadPastAndTheGlobalColoursShown) {
  HGLOBAL dib = LoadGifFile(Fixture("local_color_table.gif").c_str());
  ASSERT_NE(dib, 0);
  const IndexImage ours = viewer_test::ReadPackedDib(dib);
  int w = 0, h = 0;
  // Indices are compared here instead of colours, because a decoder that applies the local table
  // would give other colours for the same indices.
  std::vector<std::uint32_t> indices;
  ASSERT_TRUE(
      viewer_test::GifIndicesWithPillow(Fixture("local_color_table.gif"), &w, &h, &indices));
  EXPECT_SAME(ours.pixels, indices);
  // The same picture without the local table gives the colours.
  HGLOBAL plain = LoadGifFile(Fixture("pillow_64.gif").c_str());
  ASSERT_NE(plain, 0);
  EXPECT_SAME(viewer_test::RgbOf(ours), viewer_test::RgbOf(viewer_test::ReadPackedDib(plain)));
  GlobalFree(plain);
  GlobalFree(dib);
}

TEST(GifReaderFixtures, ImageNarrowerThanTheScreenRunsOnIntoTheNextRow) {
  HGLOBAL dib = LoadGifFile(Fixture("screen_wider_than_image.gif").c_str());
  ASSERT_NE(dib, 0);
  const IndexImage ours = viewer_test::ReadPackedDib(dib);
  ASSERT_EQ(ours.width, 40);
  int w = 0, h = 0;
  std::vector<std::uint32_t> stream;
  ASSERT_TRUE(viewer_test::GifIndicesWithPillow(Fixture("pillow_16.gif"), &w, &h, &stream));
  // The image has 37 * 23 = 851 pixels, which is 21 * 40 + 11, so row 21 gets 11 pixels. The
  // screen holds 40 * 23 = 920, leaving 69 at index 0.
  std::vector<std::uint32_t> expect(static_cast<std::size_t>(40 * h), 0);
  // 37 x 23 pixels fill 21 rows of 40 and part of the next; the rest stays colour 0.
  std::copy(stream.begin(), stream.end(), expect.begin());
  EXPECT_SAME(ours.pixels, expect);
  GlobalFree(dib);
}

TEST(GifRows, InterlacedRowsGoToTheirPasses) {
  std::vector<int> order;
  // Ten rows arrive as 0 and 8 (steps of eight from 0), 4 (steps of eight from 4), 2 and 6 (steps
  // of four from 2), then the odd rows.
  for (int r = 0; r < 10; ++r) order.push_back(GifImageRow(r, 10, 1));
  EXPECT_EQ(order, (std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
  // Small heights leave some passes without rows; at height 1 only the first pass has one.
  // Counting hits shows that rows are neither skipped nor written twice.
  for (int h = 1; h <= 70; ++h) {
    std::vector<int> seen(static_cast<std::size_t>(h), 0);
    for (int r = 0; r < h; ++r) {
      const int y = GifImageRow(r, h, 1);
      // This has to be an assertion, because y indexes the vector on the next line.
      ASSERT_TRUE(y >= 0 && y < h) << "h " << h << " r " << r;
      ++seen[static_cast<std::size_t>(y)];
    }
    for (int y = 0; y < h; ++y) EXPECT_EQ(seen[static_cast<std::size_t>(y)], 1) << "h " << h;
    // One row beyond the image must map to a position outside it, not wrap round onto a real row.
    EXPECT_GE(GifImageRow(h, h, 1), h);
  }
}

// A 4 x 2 image, 4 colours: clear, then pixels 0 1 2 3 / 3 2 1 0 as roots, then end.
Bytes SimpleData(bool with_end = true) {
  CodePacker p;
  // With a minimum code size of 2, codes 0 to 3 are the colours, 4 is clear and 5 is end. Codes
  // therefore start at 3 bits, and the first string would get number 6.
  p.Add(4, 3);
  const int pixels[] = {0, 1, 2, 3, 3, 2, 1, 0};
  // After the clear every code defines a string; the width reaches 4 bits at code 8.
  int slot = 6, width = 3;
  bool first = true;
  for (int px : pixels) {
    p.Add(px, width);
    // The first code after the clear has no predecessor to extend, so it uses up no string number.
    if (!first && slot < 4096) ++slot;
    first = false;
    // After pixels 0, 1 and 2 the next number is 8, which no longer fits 3 bits, so the fourth
    // pixel is written with 4. The widening must happen after the same code as in the decoder, or
    // the following codes are misread.
    if (slot >= (1 << width) && width < 12) ++width;
  }
  // The codes before this fill 4 * 3 + 5 * 4 = 32 bits, exactly four bytes, so the end code sits
  // alone in the fifth.
  if (with_end) p.Add(5, width);
  return p.Take();
}

TEST_F(GifReaderTest, HeaderDescribesTheScreen) {
  GifParts parts;
  parts.color_bits = 2;
  parts.data = SubBlocks(SimpleData());
  parts.height = 2;
  const std::string path = dir_.Path("h.gif");
  viewer_test::WriteFileBytes(path, MakeGif(parts));
  OFSTRUCT of;
  const HFILE file = OpenFile(path.c_str(), &of, OF_READ);
  HGLOBAL header = ReadGifDibHeader(file);
  ASSERT_NE(header, 0);
  // The file stands at the minimum code size byte.
  BYTE next = 0;
  _lread(file, &next, 1);
  EXPECT_EQ(next, 2);
  _lclose(file);
  // A 40-byte header is followed by four RGBQUADs of four bytes each.
  EXPECT_EQ(GlobalSize(header), 40u + 16u);
  const BITMAPINFOHEADER h = HeaderOf(header);
  EXPECT_EQ(h.biWidth, 4);
  EXPECT_EQ(h.biHeight, 2);
  EXPECT_EQ(h.biBitCount, 4);
  // Four pixels at 4 bits take 2 bytes, padded to 4, for two rows.
  EXPECT_EQ(h.biSizeImage, 8u);
  const RGBQUAD* colors =
      reinterpret_cast<const RGBQUAD*>(static_cast<BYTE*>(GlobalLock(header)) + 40);
  const std::uint32_t c3 = gif_test::TableColor(3);
  EXPECT_EQ(colors[3].rgbRed, c3 >> 16);
  EXPECT_EQ(colors[3].rgbGreen, (c3 >> 8) & 255);
  EXPECT_EQ(colors[3].rgbBlue, c3 & 255);
  EXPECT_EQ(colors[3].rgbReserved, 0);
  GlobalUnlock(header);
  GlobalFree(header);
}

TEST_F(GifReaderTest, ExtensionsBeforeTheImageAreSkipped) {
  GifParts parts;
  parts.color_bits = 2;
  parts.height = 2;
  parts.data = SubBlocks(SimpleData());
  HGLOBAL plain = Load(MakeGif(parts));
  // An extension is '!', a label, sub-blocks each led by their length, and a 0. The second one has
  // two sub-blocks, 5 and 3 bytes long, so stopping after the first would land in the middle of
  // it.
  parts.before_image = {{'!', 0xF9, 4, 1, 0, 0, 2, 0},
                        {'!', 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 3, 'a', 'b', 'c', 0},
                        {0x00, 0x17}};  // stray bytes between blocks are passed over
  HGLOBAL with = Load(MakeGif(parts));
  ASSERT_NE(plain, 0);
  ASSERT_NE(with, 0);
  EXPECT_EQ(BitsOf(plain), BitsOf(with));
  // The second GIF row, 3 2 1 0, comes first as 0x32 0x10 with two padding bytes, and then the
  // first row follows as 0x01 0x23.
  EXPECT_EQ(BitsOf(plain), (Bytes{0x32, 0x10, 0, 0, 0x01, 0x23, 0, 0}));
  GlobalFree(plain);
  GlobalFree(with);
}

// Comment, application and graphic control extensions with sub-blocks of every size from
// 0 to 255, more of them than one read of the file takes in, and bytes in them that look
// like the starts of blocks: they are all passed over, and the image reads as without them.
TEST_F(GifReaderTest, ManyExtensionsOfEveryKindAndSizeAreReadPast) {
  GifParts parts;
  parts.width = 301;
  parts.height = 203;
  parts.color_bits = 8;
  const gif_test::RandomStream stream = gif_test::MakeRandomStream(5, 301 * 203, 8, false);
  parts.min_code_size = stream.min_code_size;
  parts.data = stream.data;
  const Bytes plain_file = MakeGif(parts);
  // These are the bytes that introduce an image, the trailer and an extension, the terminator 0
  // and a label. A reader that searches the contents instead of stepping by sub-block length would
  // stop at one of them.
  const Bytes look_alike = {',', ';', '!', 0, 0xFF, ','};
  for (int n = 0; n <= 255; ++n) {
    Bytes block(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = look_alike[i % look_alike.size()];
    Bytes comment = {'!', 0xFE};
    // A length byte of 0 would itself be the terminator, so for n = 0 none is written here.
    if (n > 0) comment.push_back(static_cast<std::uint8_t>(n));
    comment.insert(comment.end(), block.begin(), block.end());
    if (n % 3 == 0) {  // a second sub-block, of 255 - n bytes (one at least)
      // At n = 255 the difference is 0, which would end the extension early, so one byte is used
      // instead.
      const int m = n == 255 ? 1 : 255 - n;
      comment.push_back(static_cast<std::uint8_t>(m));
      comment.resize(comment.size() + static_cast<std::size_t>(m), ';');
    }
    comment.push_back(0);
    Bytes application = {'!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    if (n > 0) application.push_back(static_cast<std::uint8_t>(n));
    application.insert(application.end(), block.begin(), block.end());
    application.push_back(0);
    const Bytes control = {
        '!', 0xF9, 4, static_cast<std::uint8_t>(n & 0x1D), ',', ';', static_cast<std::uint8_t>(n),
        0};
    parts.before_image.push_back(comment);
    parts.before_image.push_back(application);
    parts.before_image.push_back(control);
  }
  const Bytes heavy_file = MakeGif(parts);
  // Guards the setup: the extensions must add more than 65536 bytes, or the test would no longer
  // span several reads.
  ASSERT_GT(heavy_file.size(), plain_file.size() + 4 * 16384);

  HGLOBAL plain = Load(plain_file);
  HGLOBAL heavy = Load(heavy_file);
  ASSERT_NE(plain, 0);
  ASSERT_NE(heavy, 0);
  int w = 0, h = 0, d = 0;
  // The plain file is checked against the reference and the heavy one against the plain, so a
  // failure tells wrong decoding from wrong skipping.
  EXPECT_SAME(BitsOf(plain), gif_test::ReferenceDecode(plain_file, &w, &h, &d));
  EXPECT_SAME(BitsOf(heavy), BitsOf(plain));
  GlobalFree(heavy);

  // The header alone leaves the file at the image's minimum code size byte, from where the
  // image decodes the same.
  const std::string path = dir_.Path("heavy.gif");
  viewer_test::WriteFileBytes(path, heavy_file);
  OFSTRUCT of;
  const HFILE file = OpenFile(path.c_str(), &of, OF_READ);
  HGLOBAL header = ReadGifDibHeader(file);
  ASSERT_NE(header, 0);
  EXPECT_EQ(GlobalSize(header), 40u + 1024u);
  // Rows of 301 bytes are padded to 304, so the buffer has 304 * 203 = 61712 bytes.
  Bytes bits(BitsOf(plain).size(), 0);
  // Decoding starts at the file's current position, so it must follow ReadGifDibHeader on the same
  // handle with no read or seek in between. A result of 0 means success here.
  EXPECT_EQ(DecodeGifImage(file, bits.data(), 301, 203, 8, 0), 0);
  _lclose(file);
  EXPECT_SAME(bits, BitsOf(plain));
  GlobalFree(header);
  GlobalFree(plain);

  // Cut anywhere among the extensions, the file is no readable GIF.
  const std::size_t image_start = heavy_file.size() - (plain_file.size() - (6 + 7 + 768));
  // Signature, screen descriptor and 256 colour triples take 6 + 7 + 768 bytes. The first cut
  // leaves only the '!' of the first extension, the next two lie on either side of 16384, and the
  // last removes just the final extension's terminator.
  for (std::size_t cut : {std::size_t{6 + 7 + 768 + 1}, std::size_t{16384}, std::size_t{16385},
                          image_start / 2, image_start - 1}) {
    EXPECT_EQ(Load(Bytes(heavy_file.begin(), heavy_file.begin() + static_cast<long>(cut))), 0)
        << "cut at " << cut;
  }
}

TEST_F(GifReaderTest, WhatTheDataCannotGiveStaysColourZero) {
  struct Case {
    const char* what;
    int min_code_size;
    Bytes data;
    Bytes expect;
  };
  const Bytes full = SimpleData();
  // The first two bytes of the full data hold clear, 0, 1 and 2 at 3 bits and 3 at 4 bits, 16 bits
  // in all, so the cut falls exactly after the first row. Dropping the fifth byte removes only the
  // end code, so both rows are complete and appear in the result.
  const Case cases[] = {
      {"minimum code size 10", 10, SubBlocks(full), Bytes(8, 0)},
      {"minimum code size 1", 1, SubBlocks(full), Bytes(8, 0)},
      {"no data at all", 2, {}, Bytes(8, 0)},
      // Cut after the first row's codes: the first GIF row is the last DIB row.
      {"cut short", 2, {2, full[0], full[1]}, {0, 0, 0, 0, 0x01, 0x23, 0, 0}},
      {"no end code: the partial row is dropped",
       2,
       SubBlocks(Bytes(full.begin(), full.end() - 1)),
       {0x32, 0x10, 0, 0, 0x01, 0x23, 0, 0}},
  };
  for (const Case& c : cases) {
    GifParts parts;
    parts.color_bits = 2;
    parts.height = 2;
    parts.min_code_size = c.min_code_size;
    parts.data = c.data;
    // Without a trailer the file ends straight after the data, so the reader meets the end of the
    // file and not a closing ';'.
    parts.trailer = false;
    HGLOBAL dib = Load(MakeGif(parts));
    // Poor image data is no reason to refuse the file: once the header could be read, a DIB must
    // come back.
    ASSERT_NE(dib, 0) << c.what;
    EXPECT_EQ(BitsOf(dib), c.expect) << c.what;
    GlobalFree(dib);
  }
}

TEST_F(GifReaderTest, TrailerBeforeAnyImageGivesABlankScreen) {
  Bytes file = MakeGif(GifParts{});
  const std::size_t image = 6 + 7 + 6;  // signature, screen, 2-entry table
  file.resize(image);
  file.push_back(';');
  HGLOBAL dib = Load(file);
  ASSERT_NE(dib, 0);
  EXPECT_EQ(HeaderOf(dib).biWidth, 4);
  // Four pixels pad to a four-byte row, so 16 bytes are the four rows of the default screen.
  EXPECT_EQ(BitsOf(dib), Bytes(16, 0));
  GlobalFree(dib);
}

TEST_F(GifReaderTest, FilesThatAreNotReadableGifsAreRefused) {
  const Bytes good = MakeGif(GifParts{});
  GifParts zero;
  zero.width = 0;
  GifParts wide;
  wide.width = 40000;
  // In the good file the signature ends at byte 6, the screen descriptor at 13 and the two-entry
  // table at 19, so the cuts at 8, 16 and 19 fall inside the descriptor, inside the table and
  // right after it.
  const Bytes cases[] = {
      {},
      {'G', 'I', 'F', '8', '9'},
      {'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0, ';'},
      {'g', 'i', 'f', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'},
      Bytes(good.begin(), good.begin() + 8),   // screen descriptor cut
      Bytes(good.begin(), good.begin() + 16),  // colour table cut
      Bytes(good.begin(), good.begin() + 19),  // nothing after the table
      {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0, '!', 0xFE, 9, 'x'},  // cut extension
      MakeGif(zero),
      MakeGif(wide),
  };
  for (const Bytes& file : cases) {
    EXPECT_EQ(Load(file), 0) << file.size() << " bytes";
  }
  EXPECT_EQ(LoadGifFile(dir_.Path("missing.gif").c_str()), 0);
  EXPECT_EQ(ReadGifDibHeader(HFILE_ERROR), 0);
}

TEST_F(GifReaderTest, RandomStreamsDecodeAsThePlainDecoderDoes) {
  // The minimum code size is set apart from the table depth, so streams can carry codes wider than
  // the table, such as 8 bits over 16 colours, or narrower ones.
  struct Shape {
    int width, height, color_bits, min_code_size;
    bool interlaced, faults;
  };
  const Shape shapes[] = {
      {64, 48, 8, 8, false, false}, {301, 203, 8, 8, false, false}, {301, 203, 8, 8, true, false},
      {17, 9, 4, 4, false, false},  {33, 21, 1, 2, true, false},    {640, 100, 8, 8, false, false},
      {64, 48, 8, 8, false, true},  {301, 203, 8, 8, true, true},   {17, 9, 4, 4, false, true},
      {33, 21, 1, 2, false, true},  {40, 30, 8, 9, false, true},    {40, 30, 4, 8, false, true},
      {120, 80, 8, 2, false, true},
  };
  int seed = 1;
  for (const Shape& s : shapes) {
    // The seed runs on over 13 shapes of 6 rounds, 78 streams. It appears in the trace to identify
    // a failing one; inserting a shape changes the seeds of those after it.
    for (int round = 0; round < 6; ++round, ++seed) {
      SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height << " seed " << seed);
      // Rounds 0 and 3 carry half a row too many, 3072 + 32 pixels for 64 x 48, so the reader must
      // not write past the last row.
      const int pixels = s.width * s.height + (round % 3 == 0 ? s.width / 2 : 0);
      gif_test::RandomStream stream = gif_test::MakeRandomStream(static_cast<std::uint32_t>(seed),
                                                                 pixels, s.min_code_size, s.faults);
      GifParts parts;
      parts.width = s.width;
      parts.height = s.height;
      parts.color_bits = s.color_bits;
      parts.interlaced = s.interlaced;
      parts.min_code_size = stream.min_code_size;
      parts.data = stream.data;
      Bytes file = MakeGif(parts);
      // Odd rounds of faulty shapes lose the last fifth of the file. The cut has to fall beyond
      // the header and table, since a DIB is still demanded below.
      if (s.faults && round % 2 == 1) file.resize(file.size() - file.size() / 5);  // truncated
      int w = 0, h = 0, d = 0;
      // The reference gets the bytes after truncation, so both decoders face the same damage.
      const Bytes expect = gif_test::ReferenceDecode(file, &w, &h, &d);
      HGLOBAL dib = Load(file);
      ASSERT_NE(dib, 0);
      EXPECT_SAME(BitsOf(dib), expect);
      GlobalFree(dib);
    }
  }
}

}  // namespace
