/*
 * Builds GIF files out of single LZW codes and decodes such files slowly, so that a test can
 * compare the result with the reader's. Codes become bytes in CodePacker, the bytes become counted
 * chunks in SubBlocks, and MakeGif puts the headers around them. ReferenceDecode walks the headers
 * by offset, then gives its position to Reference, which hands out codes of the width asked for.
 * MakeRandomStream and ReferenceDecode each keep their own code width, limit and next free slot,
 * and both must widen after the same code, or everything behind that code is read at the wrong
 * width.
 */
#include "tests/viewer/gif/gif_stream.h"

#include <cstring>

#include "tests/viewer/support/viewer_test_support.h"

namespace gif_test {

// New bits go in above those still waiting. At most 7 bits wait between calls, so a 12-bit code
// needs 19 bits of the accumulator. Add(4, 3) and then Add(5, 3) leave 4 | 5 << 3 = 44 in 6 bits,
// which Take writes as one byte.
void CodePacker::Add(int code, int width) {
  acc_ |= static_cast<std::uint32_t>(code & ((1 << width) - 1)) << bits_;
  bits_ += width;
  while (bits_ >= 8) {
    bytes_.push_back(static_cast<std::uint8_t>(acc_));
    acc_ >>= 8;
    bits_ -= 8;
  }
}

Bytes CodePacker::Take() {
  if (bits_ > 0) bytes_.push_back(static_cast<std::uint8_t>(acc_));
  acc_ = 0;
  bits_ = 0;
  Bytes out;
  out.swap(bytes_);
  return out;
}

// At least one size must be above 0 for the loop to advance, and none may exceed 255, since the
// count is a single byte. Five bytes a to e with sizes {2, 0} give 2 a b, 0, 2 c d, 0, 1 e and the
// final 0.
Bytes SubBlocks(const Bytes& data, const std::vector<int>& sizes) {
  Bytes out;
  std::size_t pos = 0;
  std::size_t turn = 0;
  while (pos < data.size()) {
    int size = sizes[turn++ % sizes.size()];
    if (size == 0) {
      out.push_back(0);  // an empty sub-block inside the data
      continue;
    }
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), data.size() - pos);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<long>(pos),
               data.begin() + static_cast<long>(pos + n));
    pos += n;
  }
  out.push_back(0);
  return out;
}

// Packed as 0xRRGGBB; entry 1 is 0x2560FE. Blue alone differs for each i from 0 to 255, so a wrong
// index always shows as a wrong colour.
std::uint32_t TableColor(int i) {
  return (static_cast<std::uint32_t>((i * 37) & 255) << 16) | (((i * 91 + 5) & 255) << 8) |
         ((255 - i) & 255);
}

Bytes MakeGif(const GifParts& p) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  auto put16 = [&](int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put16(p.width);
  put16(p.height);
  // The low three bits hold color_bits - 1, so color_bits must be 1 to 8. The size is written even
  // when the table itself is left out.
  b.push_back(static_cast<std::uint8_t>((p.global_table ? 0x80 : 0) | 0x70 | (p.color_bits - 1)));
  b.push_back(0);
  b.push_back(0);
  if (p.global_table) {
    for (int i = 0; i < (1 << p.color_bits); ++i) {
      const std::uint32_t c = TableColor(i);
      b.push_back(static_cast<std::uint8_t>(c >> 16));
      b.push_back(static_cast<std::uint8_t>(c >> 8));
      b.push_back(static_cast<std::uint8_t>(c));
    }
  }
  for (const Bytes& part : p.before_image) b.insert(b.end(), part.begin(), part.end());
  b.push_back(',');
  put16(0);
  put16(0);
  put16(p.width);
  put16(p.height);
  b.push_back(p.interlaced ? 0x40 : 0);
  b.push_back(static_cast<std::uint8_t>(p.min_code_size));
  // The data goes in as it is, unchecked, so a test can pass broken chains; a sound one must bring
  // its own terminator.
  b.insert(b.end(), p.data.begin(), p.data.end());
  if (p.trailer) b.push_back(';');
  return b;
}

namespace {

// The reader's rules, written out plainly.
struct Reference {
  const Bytes& file;
  std::size_t pos = 0;
  bool dead = false;
  std::uint8_t sub[256] = {};
  int navail = 0;
  int subpos = 0;
  int nbits_left = 0;
  int current = 0;

  explicit Reference(const Bytes& f) : file(f) {}

  int ReadByte() {
    if (dead || pos >= file.size()) {
      dead = true;
      return -1;
    }
    return file[pos++];
  }
  // Once the data has run out, it stays out: a sub-block cut short gives nothing.
  int NextDataByte() {
    if (dead) return -1;
    if (navail <= 0) {
      const int n = ReadByte();
      if (n < 0) return n;
      navail = n;
      subpos = 0;
      for (int i = 0; i < n; ++i) {
        const int x = ReadByte();
        if (x < 0) return x;
        sub[i] = static_cast<std::uint8_t>(x);
      }
    }
    --navail;
    return sub[subpos++];
  }
  // nbits_left counts the unread high bits of current. For a 9-bit code with 3 bits left, those 3
  // come first, the next byte is placed above them, and 2 of its bits stay for the next call.
  int ReadCode(int width) {
    if (nbits_left == 0) {
      current = NextDataByte();
      if (current < 0) return current;
      nbits_left = 8;
    }
    int ret = current >> (8 - nbits_left);
    while (nbits_left < width) {
      current = NextDataByte();
      if (current < 0) return current;
      ret |= current << nbits_left;
      nbits_left += 8;
    }
    nbits_left -= width;
    return ret & ((1 << width) - 1);
  }
};

// Maps the r-th row in file order to its place in the picture. With h = 10 the interlaced order is
// 0, 8, 4, 2, 6, 1, 3, 5, 7, 9, so r = 2 gives 4.
int ImageRow(int r, int h, bool interlaced) {
  if (!interlaced) return r;
  // The four passes, listed.
  int k = 0;
  const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = starts[pass]; y < h; y += steps[pass]) {
      if (k++ == r) return y;
    }
  }
  return h + r;  // past the image
}

}  // namespace

Bytes ReferenceDecode(const Bytes& file, int* width, int* height, int* depth) {
  Reference ref(file);
  auto byte_at = [&](std::size_t i) -> int { return i < file.size() ? file[i] : -1; };
  if (file.size() < 13 ||
      (std::memcmp(file.data(), "GIF87a", 6) != 0 && std::memcmp(file.data(), "GIF89a", 6) != 0)) {
    return {};
  }
  const int w = file[6] | (file[7] << 8);
  const int h = file[8] | (file[9] << 8);
  const int packed = file[10];
  const int colors = 1 << ((packed & 7) + 1);
  std::size_t p = 13 + ((packed & 0x80) ? 3u * colors : 0u);
  bool interlaced = false;
  bool found_image = false;
  for (;;) {
    const int b = byte_at(p++);
    if (b < 0) return {};
    if (b == ';') break;
    if (b == '!') {
      if (byte_at(p++) < 0) return {};
      for (;;) {
        const int n = byte_at(p++);
        if (n < 0) return {};
        if (n == 0) break;
        // Only the end of the skipped bytes is checked, so a chain that runs past the file refuses
        // it.
        p += static_cast<std::size_t>(n);
        if (p > file.size()) return {};
      }
    } else if (b == ',') {
      if (p + 9 > file.size()) return {};
      const int ipacked = file[p + 8];
      p += 9;
      // A local colour table is stepped over, not used; the result has indices only. The
      // descriptor's own position and size are not read either: rows are as wide as the logical
      // screen.
      if (ipacked & 0x80) p += 3u * (1u << ((ipacked & 7) + 1));
      if (p > file.size()) return {};
      interlaced = (ipacked & 0x40) != 0;
      found_image = true;
      break;
    }
  }
  if (w == 0 || h == 0) return {};
  const int d = colors <= 2 ? 1 : colors <= 16 ? 4 : 8;
  *width = w;
  *height = h;
  *depth = d;
  // Rows are padded to 4 bytes: 33 pixels at 1 bit take (33 + 31) / 32 * 4 = 8 bytes.
  const std::size_t stride = static_cast<std::size_t>((w * d + 31) / 32 * 4);
  Bytes bits(stride * static_cast<std::size_t>(h), 0);
  if (!found_image) return bits;
  ref.pos = p;

  int rows = 0;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) + 1);
  // rows goes up even for a row outside the picture, which is then dropped. The OR at 4 and 1 bits
  // relies on the buffer starting as zeros.
  auto store = [&](int count) {
    const int y = ImageRow(rows++, h, interlaced);
    if (y < 0 || y >= h) return;
    std::uint8_t* out = bits.data() + stride * static_cast<std::size_t>(h - 1 - y);
    for (int x = 0; x < count; ++x) {
      if (d == 8) out[x] = row[x];
      if (d == 4) out[x / 2] |= static_cast<std::uint8_t>((row[x] & 15) << (x % 2 ? 0 : 4));
      if (d == 1) out[x / 8] |= static_cast<std::uint8_t>((row[x] & 1) << (7 - x % 8));
    }
  };
  const int size = ref.ReadByte();
  if (size < 2 || size > 9) return bits;
  const int clear = 1 << size, end = clear + 1, first_free = clear + 2;
  // With size 2, clear is 4, end is 5, the first string gets 6, and codes start 3 bits wide.
  int cw = size + 1, limit = 1 << cw, slot = first_free;
  std::vector<int> prefix(4096, 0), suffix(4096, 0);
  std::vector<std::uint8_t> stack;
  int old = 0, fc = 0, col = 0;
  auto put = [&](int pixel) {
    row[static_cast<std::size_t>(col++)] = static_cast<std::uint8_t>(pixel);
    if (col == w) {
      store(w);
      col = 0;
    }
  };
  for (;;) {
    int c = ref.ReadCode(cw);
    if (c == end) break;
    // When the data runs out, the row in progress is lost; after an end code it is stored below.
    if (c < 0) return bits;
    if (c == clear) {
      cw = size + 1;
      limit = 1 << cw;
      slot = first_free;
      do c = ref.ReadCode(cw);
      while (c == clear);
      if (c == end) break;
      if (c >= slot) c = 0;
      old = fc = c;
      put(c);
      continue;
    }
    int code = c;
    stack.clear();
    // A code not yet in the table stands for the previous string plus its own first pixel. With
    // size 2, the codes 4, 1, 6 give 1 and then 1 1.
    if (code >= slot) {
      code = old;
      stack.push_back(static_cast<std::uint8_t>(fc));
    }
    while (code >= first_free) {
      // An undefined code kept in old can make the prefix chain run in a circle; this bound ends
      // it.
      if (stack.size() >= 4096) return bits;
      stack.push_back(static_cast<std::uint8_t>(suffix[code]));
      code = prefix[code];
    }
    stack.push_back(static_cast<std::uint8_t>(code));
    // False only once all 4096 slots are taken; the table then stays as it is until a clear code.
    if (slot < limit) {
      fc = code;
      suffix[slot] = code;
      prefix[slot] = old;
      ++slot;
      old = c;
    }
    if (slot >= limit && cw < 12) {
      limit <<= 1;
      ++cw;
    }
    while (!stack.empty()) {
      put(stack.back());
      stack.pop_back();
    }
    if (rows >= h) return bits;
  }
  if (col > 0) store(col);
  return bits;
}

// Tracks only the length of each string, not its pixels, which is enough to know when the screen
// is full.
RandomStream MakeRandomStream(std::uint32_t seed, int pixels, int min_code_size, bool with_faults) {
  viewer_test::Random rnd(seed);
  RandomStream s;
  s.min_code_size = min_code_size;
  CodePacker packer;
  const int clear = 1 << min_code_size, end = clear + 1, first_free = clear + 2;
  int cw = min_code_size + 1, limit = 1 << cw, slot = first_free;
  std::vector<int> length(4096, 1);
  int old = -1;
  int produced = 0;
  const int roots = clear;
  const bool start_with_clear = !with_faults || rnd.Below(4) != 0;
  if (start_with_clear) packer.Add(clear, cw);
  bool after_clear = start_with_clear;
  while (produced < pixels) {
    int c;
    const int pick = rnd.Below(1000);
    if (with_faults && pick < 3) {
      c = slot + 1 + rnd.Below(limit - slot > 1 ? limit - slot - 1 : 1);  // not yet defined
      if (c >= limit) c = slot;
    } else if (pick < 6 && !after_clear) {
      packer.Add(clear, cw);
      cw = min_code_size + 1;
      limit = 1 << cw;
      slot = first_free;
      after_clear = true;
      continue;
    } else if (slot > first_free && pick < 700) {
      c = first_free + rnd.Below(slot - first_free + (after_clear ? 0 : 1));  // a string
    } else {
      c = rnd.Below(roots);
    }
    // The decoder adds no table entry for the first code after a clear, so none is counted here,
    // and that code must be a root.
    if (after_clear) {
      if (c >= slot) c = rnd.Below(roots);
      packer.Add(c, cw);
      old = c;
      after_clear = false;
      produced += 1;
      continue;
    }
    packer.Add(c, cw);
    // Without a leading clear old is still -1, and an undefined code then counts as 2 pixels, as
    // the decoder starts with old and fc at 0.
    const int len = c < slot ? (c < first_free ? 1 : length[c])
                             : (old >= 0 && old < 4096 ? length[old] + 1 : 2);
    produced += len;
    if (slot < limit) {
      length[slot] = (old >= first_free && old < 4096 ? length[old] : 1) + 1;
      ++slot;
      old = c;
    }
    if (slot >= limit && cw < 12) {
      limit <<= 1;
      ++cw;
    }
  }
  // Some faulty streams have no end code, so the decoder must stop by its row count or by running
  // out of data.
  if (!with_faults || rnd.Below(3) != 0) packer.Add(end, cw);
  std::vector<int> sizes;
  for (int i = 0; i < 8; ++i) {
    sizes.push_back(with_faults && rnd.Below(10) == 0 ? 0 : 1 + rnd.Below(255));
  }
  s.data = SubBlocks(packer.Take(), sizes);
  return s;
}

}  // namespace gif_test
