// The run-length codecs on their own: every escape, malformed streams that must stay
// inside their buffers, and the encoder's choices between absolute and encoded runs.
#include "platform/gdi/dib/rle_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using platform::gdi::dib::DecodeRle;
using platform::gdi::dib::EncodeRle;
using platform::gdi::dib::IndexImage;
using platform::gdi::dib::RleKind;

namespace {

// Lies outside the 0 to 255 a pixel byte can hold, so it cannot be mistaken for a colour index.
// This is why the expected rows hold int rather than bytes.
constexpr int kUntouched = -1;
// Put in every pixel byte before decoding, so a byte that still holds it counts as not written. No
// table case expects this value as a pixel, and a new case should not either.
constexpr std::uint8_t kFill = 0xEE;

// One stream and the picture it must give. The test indexes the rows without checking their size,
// so each case needs three rows of four entries, even where nothing is drawn.
struct DecodeCase {
  const char* name;
  RleKind kind;
  std::vector<std::uint8_t> stream;
  // 4 by 3 image, rows in stream order (row 0 first); kUntouched where no pixel is set.
  std::vector<std::vector<int>> rows;
  // True after an end-of-bitmap code, and also when a line end or a delta moves below the last
  // row. False when the stream runs out first, even if the pixels already drawn are right.
  bool reached_end;
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, SetsExactlyTheDescribedPixels) {
  const DecodeCase& c = GetParam();
  constexpr int kW = 4, kH = 3, kStride = 8;  // a wider stride: the gap must stay untouched
  // The 16 extra bytes lie past the last row. A run that overshoots the image lands there, inside
  // the allocation, and the loop at the end of the test finds it.
  std::vector<std::uint8_t> pixels(kStride * kH + 16, kFill), written(kStride * kH + 16, 0);
  // The stream lives in a buffer of exactly its size, so reading past it is caught by
  // the sanitizer builds.
  std::vector<std::uint8_t> stream(c.stream);
  // The image only points at the two vectors, so they must outlive the decode and must not be
  // resized before it.
  IndexImage image{pixels.data(), written.data(), kW, kH, kStride};
  auto result = DecodeRle(c.kind, stream.data(), stream.size(), image);
  EXPECT_EQ(result.reached_end, c.reached_end);
  // Only an upper bound, because decoding may stop early: a delta below the image leaves later
  // codes unread. The round-trip test demands the exact count for well-formed streams.
  EXPECT_LE(result.consumed, stream.size());
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kStride; ++x) {
      // The width is tested first because the expected rows have only four entries, while x runs
      // over all eight bytes of the stride. Columns 4 to 7 are the gap and must stay as filled.
      int want = x < kW ? c.rows[y][x] : kUntouched;
      SCOPED_TRACE("row " + std::to_string(y) + " column " + std::to_string(x));
      if (want == kUntouched) {
        EXPECT_EQ(pixels[y * kStride + x], kFill);
        EXPECT_EQ(written[y * kStride + x], 0);
      } else {
        // Pixels come out one index to a byte for both kinds, so the RLE4 byte 0x5A is checked as
        // 5 and then 10.
        EXPECT_EQ(pixels[y * kStride + x], want);
        EXPECT_EQ(written[y * kStride + x], 1);
      }
    }
  }
  for (std::size_t i = kStride * kH; i < pixels.size(); ++i) EXPECT_EQ(pixels[i], kFill);
}

constexpr int U = kUntouched;

// Deltas count from the current position: in 1 9, 0 2 2 1, 1 8 the first run ends at column 1, the
// delta adds two columns and one row, and the 8 lands in column 3 of row 1. A delta of 200 columns
// only leaves the row: the run 2 5 after it is dropped, and the line end brings drawing back to
// column 0 of the next row. Absolute data is padded to an even number of bytes, so six RLE4 pixels
// take three bytes and one pad byte before the next code.
INSTANTIATE_TEST_SUITE_P(
    Rle, DecodeTable,
    ::testing::Values(DecodeCase{"Rle8RunsAndLineEnds",
                                 RleKind::Rle8,
                                 {4, 7, 0, 0, 2, 1, 2, 2, 0, 0, 1, 3, 3, 4, 0, 1},
                                 {{7, 7, 7, 7}, {1, 1, 2, 2}, {3, 4, 4, 4}},
                                 true},
                      DecodeCase{"Rle8AbsoluteRunSkipsItsPadByte",
                                 RleKind::Rle8,
                                 {0, 3, 5, 6, 7, 0xAA, 1, 8, 0, 1},
                                 {{5, 6, 7, 8}, {U, U, U, U}, {U, U, U, U}},
                                 true},
                      DecodeCase{"Rle8DeltaLeavesPixelsAlone",
                                 RleKind::Rle8,
                                 {1, 9, 0, 2, 2, 1, 1, 8, 0, 1},
                                 {{9, U, U, U}, {U, U, U, 8}, {U, U, U, U}},
                                 true},
                      DecodeCase{"Rle8RunPastRowEndIsDroppedNotWrapped",
                                 RleKind::Rle8,
                                 {9, 5, 2, 6, 0, 0, 1, 3, 0, 1},
                                 {{5, 5, 5, 5}, {3, U, U, U}, {U, U, U, U}},
                                 true},
                      DecodeCase{"Rle8AbsoluteRunPastRowEndIsClipped",
                                 RleKind::Rle8,
                                 {1, 1, 0, 5, 2, 3, 4, 5, 6, 0, 0, 0, 1, 7, 0, 1},
                                 {{1, 2, 3, 4}, {7, U, U, U}, {U, U, U, U}},
                                 true},
                      DecodeCase{"Rle8DeltaPastTheImageStops",
                                 RleKind::Rle8,
                                 {2, 4, 0, 2, 0, 9, 1, 5},
                                 {{4, 4, U, U}, {U, U, U, U}, {U, U, U, U}},
                                 true},
                      DecodeCase{"Rle8DeltaPastRowEndDropsTheRestOfTheRow",
                                 RleKind::Rle8,
                                 {1, 4, 0, 2, 200, 0, 2, 5, 0, 0, 1, 6, 0, 1},
                                 {{4, U, U, U}, {6, U, U, U}, {U, U, U, U}},
                                 true},
                      DecodeCase{"Rle8StreamCutInsideAbsoluteRun",
                                 RleKind::Rle8,
                                 {0, 4, 1, 2},
                                 {{1, 2, U, U}, {U, U, U, U}, {U, U, U, U}},
                                 false},
                      DecodeCase{"Rle8StreamCutInsideCode",
                                 RleKind::Rle8,
                                 {2, 3, 0},
                                 {{3, 3, U, U}, {U, U, U, U}, {U, U, U, U}},
                                 false},
                      DecodeCase{"Rle8StreamCutInsideDelta",
                                 RleKind::Rle8,
                                 {1, 3, 0, 2, 1},
                                 {{3, U, U, U}, {U, U, U, U}, {U, U, U, U}},
                                 false},
                      DecodeCase{"Rle8LineEndsPastTheLastRowStop",
                                 RleKind::Rle8,
                                 {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1, 4, 0, 0, 1, 5},
                                 {{1, U, U, U}, {2, U, U, U}, {3, U, U, U}},
                                 true},
                      DecodeCase{"Rle8NoEndOfBitmap",
                                 RleKind::Rle8,
                                 {4, 1},
                                 {{1, 1, 1, 1}, {U, U, U, U}, {U, U, U, U}},
                                 false},
                      DecodeCase{"Rle4RunAlternatesNibbles",
                                 RleKind::Rle4,
                                 {3, 0x5A, 0, 0, 4, 0x77, 0, 1},
                                 {{5, 10, 5, U}, {7, 7, 7, 7}, {U, U, U, U}},
                                 true},
                      DecodeCase{"Rle4OddAbsoluteRunUsesHalfAByteAndPads",
                                 RleKind::Rle4,
                                 {0, 3, 0x12, 0x30, 1, 0xF0, 0, 1},
                                 {{1, 2, 3, 15}, {U, U, U, U}, {U, U, U, U}},
                                 true},
                      DecodeCase{"Rle4AbsoluteRunOfSixPadsItsThreeBytes",
                                 RleKind::Rle4,
                                 {0, 6, 0x12, 0x34, 0x56, 0, 0, 1},
                                 {{1, 2, 3, 4}, {U, U, U, U}, {U, U, U, U}},
                                 true},
                      DecodeCase{"Rle4StreamCutInsideAbsoluteRun",
                                 RleKind::Rle4,
                                 {0, 4, 0x9A},
                                 {{9, 10, U, U}, {U, U, U, U}, {U, U, U, U}},
                                 false}),
    [](const ::testing::TestParamInfo<DecodeCase>& p) { return std::string(p.param.name); });

// The length claims 100 bytes behind a null pointer, so the decoder has to look at the pointer
// before it reads. The image also has no written map, which callers may leave null.
TEST(RleDecode, EmptyOrNullInputWritesNothing) {
  std::vector<std::uint8_t> pixels(4, kFill);
  IndexImage image{pixels.data(), nullptr, 2, 2, 2};
  EXPECT_FALSE(DecodeRle(RleKind::Rle8, nullptr, 100, image).reached_end);
  EXPECT_EQ(pixels, std::vector<std::uint8_t>(4, kFill));
}

// Encodes the pixels as an image one row high. Its last row is also its first, so the result has
// no end-of-line code and closes with 0 1 alone.
std::vector<std::uint8_t> Encode(RleKind kind, const std::vector<std::uint8_t>& row) {
  std::vector<std::uint8_t> out;
  EncodeRle(kind, row.data(), static_cast<int>(row.size()), 1,
            static_cast<std::ptrdiff_t>(row.size()), out);
  return out;
}

// The row holds one index per byte for both kinds; packing two to a byte is the encoder's work.
// The stream is the whole expected output, closing code included.
struct EncodeCase {
  const char* name;
  RleKind kind;
  std::vector<std::uint8_t> row;
  std::vector<std::uint8_t> stream;
};

class EncodeTable : public ::testing::TestWithParam<EncodeCase> {};

// Compares exact bytes, so it also fixes how ties are broken. Pixels 1 2 3 take six bytes as three
// runs, and six as an absolute run with its pad; the runs are expected. Another choice would still
// decode correctly but fail here.
TEST_P(EncodeTable, ChoosesTheShorterForm) {
  EXPECT_EQ(Encode(GetParam().kind, GetParam().row), GetParam().stream);
}

// The costs behind the choices: a run takes two bytes, an absolute run two plus its data, rounded
// up to even. For 1 2 3 3 4 5 one absolute run takes 8 bytes, while five separate runs take 10, so
// the pair stays inside. Nine 7s between two groups of four are worth a break: 6 + 2 + 6 = 14
// bytes, against 20 for all 17 pixels in one absolute run. Three pairs alone take 6 bytes as runs
// and 8 as absolute.
INSTANTIATE_TEST_SUITE_P(
    Rle, EncodeTable,
    ::testing::Values(
        EncodeCase{"Rle8EqualPixelsAreOneRun", RleKind::Rle8, {5, 5, 5, 5, 5}, {5, 5, 0, 1}},
        EncodeCase{"Rle8DifferentPixelsAreAbsolute",
                   RleKind::Rle8,
                   {1, 2, 3, 4},
                   {0, 4, 1, 2, 3, 4, 0, 1}},
        EncodeCase{"Rle8OddAbsoluteRunIsPadded",
                   RleKind::Rle8,
                   {1, 2, 3, 4, 5},
                   {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}},
        EncodeCase{"Rle8ThreePixelsCostTheSameEitherWay",
                   RleKind::Rle8,
                   {1, 2, 3},
                   {1, 1, 1, 2, 1, 3, 0, 1}},
        EncodeCase{"Rle8TwoPixelsCannotBeAbsolute", RleKind::Rle8, {1, 2}, {1, 1, 1, 2, 0, 1}},
        EncodeCase{"Rle8PairStaysInsideAbsoluteRun",
                   RleKind::Rle8,
                   {1, 2, 3, 3, 4, 5},
                   {0, 6, 1, 2, 3, 3, 4, 5, 0, 1}},
        EncodeCase{"Rle8LongRunBreaksAbsoluteRun",
                   RleKind::Rle8,
                   {1, 2, 3, 4, 7, 7, 7, 7, 7, 7, 7, 7, 7, 4, 5, 6, 8},
                   {0, 4, 1, 2, 3, 4, 9, 7, 0, 4, 4, 5, 6, 8, 0, 1}},
        EncodeCase{"Rle8PairsAloneStayEncoded",
                   RleKind::Rle8,
                   {1, 1, 2, 2, 3, 3},
                   {2, 1, 2, 2, 2, 3, 0, 1}},
        EncodeCase{"Rle8RunsLongerThan255Split",
                   RleKind::Rle8,
                   std::vector<std::uint8_t>(300, 4),
                   {255, 4, 45, 4, 0, 1}},
        EncodeCase{
            "Rle4AlternatingPairIsOneRun", RleKind::Rle4, {1, 2, 1, 2, 1, 2}, {6, 0x12, 0, 1}},
        EncodeCase{"Rle4OddAbsoluteRun",
                   RleKind::Rle4,
                   {1, 2, 3, 4, 5, 6, 7},
                   {0, 7, 0x12, 0x34, 0x56, 0x70, 0, 1}},
        EncodeCase{"Rle4SinglePixel", RleKind::Rle4, {9}, {1, 0x99, 0, 1}}),
    [](const ::testing::TestParamInfo<EncodeCase>& p) { return std::string(p.param.name); });

// Images with every kind of structure: noise, long runs, alternating pairs, short runs.
std::vector<std::uint8_t> MixedImage(int w, int h, int colors, unsigned seed) {
  // The standard fixes this generator's output, and the code takes remainders instead of using a
  // library distribution, so a seed gives the same image on every platform.
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> img(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    int x = 0;
    while (x < w) {
      int kind = static_cast<int>(rng() % 4);
      // Long runs reach 400 pixels, beyond the 255 one code can count, so the encoder has to split
      // them. The other kinds are 1 to 9 pixels long.
      int len = 1 + static_cast<int>(rng() % (kind == 1 ? 400 : 9));
      std::uint8_t a = static_cast<std::uint8_t>(rng() % colors),
                   b = static_cast<std::uint8_t>(rng() % colors);
      // A piece is cut at the row's end and does not carry on into the next row, so the last piece
      // may be shorter than its drawn length.
      for (int k = 0; k < len && x < w; ++k, ++x) {
        std::uint8_t v = kind == 0   ? static_cast<std::uint8_t>(rng() % colors)
                         : kind == 2 ? ((k & 1) ? b : a)
                                     : a;
        img[static_cast<std::size_t>(y) * w + x] = v;
      }
    }
  }
  return img;
}

TEST(RleEncode, RoundTripsThroughTheDecoderWithWellFormedLineEnds) {
  for (RleKind kind : {RleKind::Rle8, RleKind::Rle4}) {
    // Widths 1 and 2 are too short for an absolute run, 255 and 256 lie on either side of the
    // largest count, and 511 is one more than two full counts.
    for (int w : {1, 2, 3, 7, 64, 255, 256, 511, 1000}) {
      const int h = 5;
      // RLE4 has four bits per pixel, so its images keep to indices 0 to 15. The width doubles as
      // the seed, so the width in a failure message is enough to rebuild the image.
      auto img = MixedImage(w, h, kind == RleKind::Rle8 ? 256 : 16, static_cast<unsigned>(w));
      std::vector<std::uint8_t> stream;
      std::size_t n = EncodeRle(kind, img.data(), w, h, w, stream);
      ASSERT_EQ(n, stream.size());
      std::vector<std::uint8_t> back(img.size(), 0xEE);
      IndexImage image{back.data(), nullptr, w, h, w};
      auto r = DecodeRle(kind, stream.data(), stream.size(), image);
      EXPECT_TRUE(r.reached_end);
      EXPECT_EQ(r.consumed, stream.size()) << "the end-of-bitmap code is the last";
      EXPECT_EQ(back, img) << "width " << w;
      // Walk the codes: every row ends with an end of line, the last with end of bitmap,
      // and every absolute run has at least three pixels.
      int rows_ended = 0;
      // Codes are at least two bytes long, and the condition makes sure both can be read. Each
      // branch must advance by the full length of its code, or data bytes would be taken for
      // codes.
      for (std::size_t i = 0; i + 1 < stream.size();) {
        if (stream[i] != 0) {
          i += 2;
          continue;
        }
        std::uint8_t c = stream[i + 1];
        if (c == 0) {
          ++rows_ended;
          i += 2;
          continue;
        }
        if (c == 1) {
          // The last row closes with the end-of-bitmap code in place of a line end, so five rows
          // give four line ends.
          EXPECT_EQ(rows_ended, h - 1);
          EXPECT_EQ(i + 2, stream.size());
          break;
        }
        ASSERT_NE(c, 2) << "the encoder never moves";
        EXPECT_GE(c, 3);
        // RLE4 packs two pixels to a byte and rounds up: 7 pixels take 4 bytes and need no pad. In
        // RLE8, 5 pixels take 5 bytes and one pad, so the walk moves on by 8.
        std::size_t bytes = kind == RleKind::Rle8 ? c : (c + 1u) / 2;
        i += 2 + bytes + (bytes & 1);
      }
    }
  }
}

// The simplest standard encoder: encoded runs only (what several tools write).
std::size_t RunsOnlySize(const std::vector<std::uint8_t>& img, int w, int h) {
  std::size_t n = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w;) {
      int e = x + 1;
      // The row limit is tested before the pixel is read, which keeps e inside the row. The cap of
      // 255 splits 300 equal pixels into 255 and 45, counted as four bytes.
      while (e < w && e - x < 255 &&
             img[static_cast<std::size_t>(y) * w + e] == img[static_cast<std::size_t>(y) * w + x])
        ++e;
      n += 2;
      x = e;
    }
    // Covers the code that closes each row. End of line and end of bitmap are both two bytes, so
    // the last row needs no special case.
    n += 2;
  }
  return n;
}

// Runs alone are always a possible encoding, so they give an upper limit, and equal length is
// allowed. Only RLE8 is compared, because the count joins equal pixels only and knows nothing of
// RLE4's alternating pairs.
TEST(RleEncode, NeverLongerThanEncodedRunsAlone) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const int w = 97, h = 9;
    auto img = MixedImage(w, h, 256, seed);
    std::vector<std::uint8_t> stream;
    EncodeRle(RleKind::Rle8, img.data(), w, h, w, stream);
    EXPECT_LE(stream.size(), RunsOnlySize(img, w, h)) << "seed " << seed;
  }
}

}  // namespace
