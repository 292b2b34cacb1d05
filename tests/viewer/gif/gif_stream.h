// Building GIF files code by code for the reader's tests, and a plain decoder that follows
// the reader's rules one pixel at a time, to judge the reader's fast paths.
#pragma once

#include <cstdint>
#include <vector>

namespace gif_test {

using Bytes = std::vector<std::uint8_t>;

// Codes packed least significant bit first, each with its own width.
class CodePacker {
 public:
  void Add(int code, int width);
  Bytes Take();  // the packed bytes, the last one filled up with zeros

 private:
  Bytes bytes_;
  std::uint32_t acc_ = 0;
  int bits_ = 0;
};

// Splits data into sub-blocks of the given sizes in turn (a size 0 puts an empty
// sub-block there without using data), ends the chain with 0.
Bytes SubBlocks(const Bytes& data, const std::vector<int>& sizes = {255});

struct GifParts {
  int width = 4, height = 4;
  int color_bits = 1;  // table of 2^color_bits entries
  bool global_table = true;
  std::vector<Bytes> before_image;  // extensions and such, as raw bytes
  bool interlaced = false;
  int min_code_size = 2;
  Bytes data;  // sub-blocks of image data, the terminator included
  bool trailer = true;
};
Bytes MakeGif(const GifParts& parts);
// The colour entry i of the tables MakeGif writes.
std::uint32_t TableColor(int i);

// The decoder of the reader's rules, pixel by pixel, over a file image: the bits of a DIB of
// the logical screen at the depth the reader picks (rows bottom-up), or an empty result for a
// file whose header the reader refuses.
Bytes ReferenceDecode(const Bytes& file, int* width, int* height, int* depth);

// A stream of codes that keeps in step with the decoder's widths: random strings, clear
// codes, now and then a code that is not yet defined; pixels for a screen of w x h.
struct RandomStream {
  Bytes data;  // sub-blocked, terminator included
  int min_code_size = 8;
};
RandomStream MakeRandomStream(std::uint32_t seed, int pixels, int min_code_size, bool with_faults);

}  // namespace gif_test
