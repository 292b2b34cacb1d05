// ombrel-convert end to end: every format it writes is read back by ImageMagick (and Pillow
// and giflib where they are fair judges) to the pixels of the source; the viewer's title and
// its failure texts; the half turn; and every file of the BMP suite ends cleanly, the forms
// the viewer reads converted to ImageMagick's pixels, the others refused with its message.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/viewer/support/viewer_test_support.h"
#include "viewer/dib/dib_file.h"

namespace {

using viewer_test::ReadFileBytes;
using viewer_test::ScratchDir;
using Pixels = std::vector<std::uint32_t>;

std::string Fixture(const std::string& name) { return std::string(TEST_DATA_DIR) + "/" + name; }

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs ombrel-convert, `before` its command (settings and wrappers) when given.
Outcome Convert(const std::string& args, const ScratchDir& dir, const std::string& before = "") {
  const std::string err_file = dir.Path("stderr.txt");
  bool ok = false;
  Outcome r;
  r.out = viewer_test::RunCommand(before + "timeout 60 '" + OMBREL_CONVERT + "' " + args + " 2>'" +
                                      err_file + "'; echo \"#$?\"",
                                  &ok);
  const std::size_t mark = r.out.rfind('#');
  r.status = std::atoi(r.out.c_str() + mark + 1);
  r.out.erase(mark);
  const auto err = ReadFileBytes(err_file);
  r.err.assign(err.begin(), err.end());
  return r;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

Pixels Magick(const std::string& path, int* w = nullptr, int* h = nullptr) {
  int width = 0, height = 0;
  Pixels rgb;
  EXPECT_TRUE(viewer_test::DecodeWithMagick(path, &width, &height, &rgb)) << path;
  if (w) *w = width;
  if (h) *h = height;
  return rgb;
}

struct DibFacts {
  int bits = 0;
  unsigned compression = 0;
};
DibFacts FactsOf(const std::string& path) {
  const auto f = ReadFileBytes(path);
  DibFacts facts;
  if (f.size() >= 34) {
    facts.bits = f[28] | (f[29] << 8);
    facts.compression = f[30] | (f[31] << 8);
  }
  return facts;
}

struct Target {
  const char* args;
  int bits;  // 0 for GIF
};
const Target kTargets[] = {
    {"--bits 1", 1},           {"--bits 4", 4}, {"--bits 4 --compression rle4", 4},
    {"--compression rle4", 4}, {"--bits 8", 8}, {"--bits 8 --compression rle8", 8},
    {"--bits 24", 24},         {"--gif", 0},
};

struct Source {
  std::string file;  // a fixture's name, or a path
  int bits;
  unsigned compression;
};
std::string PathOf(const Source& src) { return src.file[0] == '/' ? src.file : Fixture(src.file); }

// Writes an image as an uncompressed DIB file.
void WriteDib(const std::string& path, const viewer_test::IndexImage& image) {
  HGLOBAL dib = viewer_test::MakePackedDib(image);
  ASSERT_TRUE(SaveDibFile(path.c_str(), dib));
  GlobalFree(dib);
}

// 37 x 23 in black and white, both colours in every row (the black and white fixtures of
// the library are all black).
viewer_test::IndexImage BlackAndWhite() {
  viewer_test::IndexImage m;
  m.width = 37;
  m.height = 23;
  m.bits = 1;
  m.colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) m.pixels.push_back((3 * x + 5 * y) % 7 < 3 ? 1 : 0);
  return m;
}

// 24 x 16 pixels, every one a colour of its own (384 in all).
viewer_test::IndexImage ManyColours() {
  viewer_test::IndexImage m;
  m.width = 24;
  m.height = 16;
  m.bits = 24;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      m.pixels.push_back((static_cast<std::uint32_t>(10 * x + 5) << 16) |
                         (static_cast<std::uint32_t>(15 * y + 7) << 8) | ((7 * x + 13 * y) & 0xFF));
  return m;
}
const Source kSources[] = {
    {"viewer/magick_2.gif", 1, 0},          {"viewer/pillow_16.gif", 4, 0},
    {"viewer/magick_interlaced.gif", 8, 0}, {"viewer/magick_rle8.bmp", 8, 1},
    {"bmpsuite/g/pal4rle.bmp", 4, 2},       {"viewer/pillow_24.bmp", 24, 0},
    {"viewer/magick_core_4.bmp", 4, 0},     {"viewer/pillow_1.bmp", 1, 0},
    {"viewer/magick_4.bmp", 4, 0},
};

// The compression written: the one asked for, else the image's own where the depth has it.
unsigned CompressionWritten(const Source& src, const char* args, int bits) {
  if (std::string(args).find("--compression") != std::string::npos) {
    return std::string(args).find("rle4") != std::string::npos ? 2u : 1u;
  }
  if (src.compression == 1 && bits == 8) return 1;
  if (src.compression == 2 && bits == 4) return 2;
  return 0;
}

TEST(OmbrelConvert, EveryFormatWrittenDecodesToTheSourcePixels) {
  ScratchDir dir;
  std::vector<Source> sources(std::begin(kSources), std::end(kSources));
  sources.push_back(Source{dir.Path("black_and_white.bmp"), 1, 0});
  WriteDib(sources.back().file, BlackAndWhite());
  for (const Source& src : sources) {
    const Pixels source = Magick(PathOf(src));
    const std::set<std::uint32_t> source_colors(source.begin(), source.end());
    for (const Target& t : kTargets) {
      SCOPED_TRACE(src.file + " " + t.args);
      const std::string out = dir.Path(t.bits == 0 ? "out.gif" : "out.bmp");
      std::filesystem::remove(out);
      const Outcome r =
          Convert(std::string(t.args) + " " + Quote(PathOf(src)) + " " + Quote(out), dir);
      if (t.bits == 0 && src.bits == 24) {
        // A GIF holds 256 colours at most: refused, nothing written.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot be saved as GIF"), std::string::npos) << r.err;
        EXPECT_FALSE(viewer_test::FileExists(out));
        continue;
      }
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      const unsigned compression = t.bits != 0 ? CompressionWritten(src, t.args, t.bits) : 0;
      if (t.bits != 0) {
        const DibFacts facts = FactsOf(out);
        EXPECT_EQ(facts.bits, t.bits);
        EXPECT_EQ(facts.compression, compression);
      }
      const Pixels magick = Magick(out);
      // Pillow misreads some run-length 4-bit streams; it judges the other forms.
      if (compression != 2) {
        int w = 0, h = 0;
        Pixels pillow;
        ASSERT_TRUE(viewer_test::DecodeWithPillow(out, &w, &h, &pillow));
        EXPECT_EQ(pillow, magick);
      }
      if (t.bits == 0) {
        int error = 0;
        GifFileType* gif = DGifOpenFileName(out.c_str(), &error);
        ASSERT_NE(gif, nullptr);
        EXPECT_EQ(DGifSlurp(gif), GIF_OK);
        const ColorMapObject* map = gif->SColorMap;
        Pixels giflib;
        const SavedImage& frame = gif->SavedImages[0];
        for (int i = 0; i < frame.ImageDesc.Width * frame.ImageDesc.Height; ++i) {
          const GifColorType c = map->Colors[frame.RasterBits[i]];
          giflib.push_back((static_cast<std::uint32_t>(c.Red) << 16) | (c.Green << 8) | c.Blue);
        }
        DGifCloseFile(gif, &error);
        EXPECT_EQ(giflib, magick);
      }
      const int kept_bits = t.bits == 0 ? src.bits : t.bits;
      // A 24-bit image has no colour table: at fewer bits it takes the viewer's fixed spread
      // of colours.
      // At 1 and 4 bits a picture's colours that fit are kept whatever its depth; more
      // colours take the standard table of the depth.
      const bool fit = source_colors.size() <= (1u << std::min(kept_bits, 8)) &&
                       (src.bits < 24 || kept_bits < 8);
      if (kept_bits >= 24 || fit) {
        EXPECT_EQ(magick, source);  // nothing the target can hold is lost
      } else if (kept_bits < 8) {
        const std::set<std::uint32_t> standard =
            kept_bits == 1 ? std::set<std::uint32_t>{0x000000, 0xFFFFFF}
                           : std::set<std::uint32_t>{0x000000, 0x800000, 0x008000, 0x808000,
                                                     0x000080, 0x800080, 0x008080, 0x808080,
                                                     0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        for (std::uint32_t c : magick) ASSERT_TRUE(standard.count(c)) << std::hex << c;
      } else {
        // Fewer colours: each pixel takes one of the colours of the image's own palette.
        const Outcome again =
            Convert("--bits 8 " + Quote(PathOf(src)) + " " + Quote(dir.Path("p.bmp")), dir);
        ASSERT_EQ(again.status, 0);
        const Pixels palette_image = Magick(dir.Path("p.bmp"));
        std::set<std::uint32_t> allowed(palette_image.begin(), palette_image.end());
        const auto f = ReadFileBytes(dir.Path("p.bmp"));
        for (std::size_t i = 54; i + 3 < 54 + 1024 && i + 3 < f.size(); i += 4) {
          allowed.insert((static_cast<std::uint32_t>(f[i + 2]) << 16) | (f[i + 1] << 8) | f[i]);
        }
        for (std::uint32_t c : magick) ASSERT_TRUE(allowed.count(c)) << std::hex << c;
      }
    }
  }
}

TEST(OmbrelConvert, InfoPrintsTheViewersTitle) {
  ScratchDir dir;
  struct Case {
    const char* file;
    const char* title;
  } cases[] = {
      {"viewer/magick_rle8.bmp", "Ombrel (magick_rle8.bmp 41x29x8 RLE8)\n"},
      {"bmpsuite/g/pal4rle.bmp", "Ombrel (pal4rle.bmp 127x64x4 RLE4)\n"},
      {"viewer/pillow_24.bmp", "Ombrel (pillow_24.bmp 37x23x24 RGB)\n"},
      {"viewer/magick_2.gif", "Ombrel (magick_2.gif 41x29x1 RGB)\n"},
      {"viewer/magick_core_4.bmp", "Ombrel (magick_core_4.bmp 41x29x4 RGB)\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = Convert("--info " + Quote(Fixture(c.file)), dir);
    EXPECT_EQ(r.status, 0) << c.file;
    EXPECT_EQ(r.out, c.title);
  }
}

TEST(OmbrelConvert, HalfTurnTurnsEveryForm) {
  ScratchDir dir;
  const char* files[] = {"viewer/magick_interlaced.gif", "viewer/magick_rle8.bmp",
                         "bmpsuite/g/pal4rle.bmp", "viewer/pillow_24.bmp", "viewer/pillow_1.bmp"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string out = dir.Path("turned.bmp");
    const Outcome r =
        Convert("--half-turn --bits 24 " + Quote(Fixture(file)) + " " + Quote(out), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // the rotate command's notice is not printed
    Pixels source = Magick(Fixture(file));
    std::reverse(source.begin(), source.end());
    EXPECT_EQ(Magick(out), source);
  }
  // In its own format, too.
  const std::string out = dir.Path("turned_rle.bmp");
  ASSERT_EQ(
      Convert("--half-turn " + Quote(Fixture("viewer/magick_rle8.bmp")) + " " + Quote(out), dir)
          .status,
      0);
  EXPECT_EQ(FactsOf(out).compression, 1u);
  Pixels source = Magick(Fixture("viewer/magick_rle8.bmp"));
  std::reverse(source.begin(), source.end());
  EXPECT_EQ(Magick(out), source);
}

// The colour table of a DIB file, each entry 0x00RRGGBB.
Pixels TableOf(const std::string& path) {
  const auto f = ReadFileBytes(path);
  Pixels table;
  if (f.size() < 54) return table;
  const std::size_t header = f[14] | (f[15] << 8);
  const std::size_t start = 14 + header;
  const std::size_t end = f[10] | (f[11] << 8) | (f[12] << 16);
  for (std::size_t i = start; i + 4 <= end && i + 4 <= f.size(); i += 4)
    table.push_back((static_cast<std::uint32_t>(f[i + 2]) << 16) | (f[i + 1] << 8) | f[i]);
  return table;
}

// Pillow's palette indices of an image, top row first.
Pixels PillowIndices(const std::string& path) {
  bool ok = false;
  const std::string out = viewer_test::RunCommand(
      "/usr/bin/python3 -c \"import sys; from PIL import Image; "
      "sys.stdout.write(' '.join(map(str, Image.open(sys.argv[1]).getdata())))\" " +
          Quote(path),
      &ok);
  EXPECT_TRUE(ok) << path;
  Pixels indices;
  std::size_t at = 0;
  while (at < out.size()) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(out.c_str() + at, &end, 10);
    if (end == out.c_str() + at) break;
    indices.push_back(static_cast<std::uint32_t>(v));
    at = static_cast<std::size_t>(end - out.c_str());
  }
  return indices;
}

int Distance(std::uint32_t a, std::uint32_t b) {
  const int dr = static_cast<int>(a >> 16 & 0xFF) - static_cast<int>(b >> 16 & 0xFF);
  const int dg = static_cast<int>(a >> 8 & 0xFF) - static_cast<int>(b >> 8 & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// Turned and then reduced or kept: a true-colour image of more than 256 colours and a
// run-length palette image, turned by half a turn and written at 24 and at 8 bits, against
// the source pixels turned here.
TEST(OmbrelConvert, HalfTurnThenFewerOrAsManyBitsKeepsTheColours) {
  ScratchDir dir;
  const std::string colour = dir.Path("many.bmp");
  WriteDib(colour, ManyColours());
  Pixels turned = Magick(colour);
  ASSERT_EQ(std::set<std::uint32_t>(turned.begin(), turned.end()).size(), 384u);
  std::reverse(turned.begin(), turned.end());
  const std::string out = dir.Path("out.bmp");
  ASSERT_EQ(Convert("--half-turn --bits 24 " + Quote(colour) + " " + Quote(out), dir).status, 0);
  EXPECT_EQ(Magick(out), turned);
  // At 8 bits: the image's palette, each pixel an entry nearest to its own colour.
  ASSERT_EQ(Convert("--half-turn --bits 8 " + Quote(colour) + " " + Quote(out), dir).status, 0);
  const Pixels table = TableOf(out);
  ASSERT_EQ(table.size(), 256u);
  const Pixels eight = Magick(out);
  ASSERT_EQ(eight.size(), turned.size());
  for (std::size_t i = 0; i < turned.size(); ++i) {
    int best = INT32_MAX;
    for (std::uint32_t entry : table) best = std::min(best, Distance(turned[i], entry));
    ASSERT_EQ(Distance(turned[i], eight[i]), best) << i;
  }

  // The palette image keeps its table and its indices, uncompressed and run-length encoded.
  const std::string rle = Fixture("viewer/magick_rle8.bmp");
  Pixels indices = PillowIndices(rle);
  std::reverse(indices.begin(), indices.end());
  Pixels colours = Magick(rle);
  std::reverse(colours.begin(), colours.end());
  for (const char* args : {"--bits 8 --compression rgb", "--bits 8", "--bits 24"}) {
    SCOPED_TRACE(args);
    ASSERT_EQ(Convert(std::string("--half-turn ") + args + " " + Quote(rle) + " " + Quote(out), dir)
                  .status,
              0);
    EXPECT_EQ(Magick(out), colours);
    if (FactsOf(out).bits == 8) {
      EXPECT_EQ(TableOf(out), TableOf(rle));
      EXPECT_EQ(PillowIndices(out), indices);
    }
  }
}

TEST(OmbrelConvert, FailuresShowTheViewersTextsAndKeepFiles) {
  ScratchDir dir;
  viewer_test::WriteFileBytes(dir.Path("text.gif"), {'h', 'e', 'l', 'l', 'o'});
  viewer_test::WriteFileBytes(dir.Path("old.bmp"), {1, 2, 3});
  struct Case {
    std::string args;
    int status;
    std::string err;
  } cases[] = {
      {Quote(dir.Path("none.bmp")) + " x.bmp", 3,
       "Can't open file '" + dir.Path("none.bmp") + "'\n"},
      {Quote(dir.Path("text.gif")) + " x.bmp", 3,
       dir.Path("text.gif") + " is not a Legitimate Image File!\n"},
      {Quote(Fixture("viewer/pillow_8.bmp")) + " " + Quote(dir.Path("no/such/dir/x.bmp")), 1,
       "Unable to save the specified file\n"},
      {"--gif " + Quote(Fixture("viewer/pillow_8.bmp")) + " " +
           Quote(dir.Path("no/such/dir/x.gif")),
       1, "Unable to save the specified file\n"},
      {"--gif --bits 24 " + Quote(Fixture("viewer/pillow_8.bmp")) + " " +
           Quote(dir.Path("deeper.gif")),
       1, "A GIF keeps the image's own depth (8-bit), not the 24 bits asked for\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = Convert(c.args, dir);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, c.err);
  }
  // A save that fails part way leaves the old file.
  const Outcome r =
      Convert("--bits 24 " + Quote(Fixture("viewer/pillow_8.bmp")) + " /dev/full", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Unable to save the specified file\n");
  const Outcome usage[] = {Convert("", dir), Convert("--bits 3 a b", dir),
                           Convert("--bits 4 --compression rle8 a b", dir),
                           Convert("--gif --compression rgb a b", dir), Convert("a", dir)};
  for (const Outcome& u : usage) EXPECT_EQ(u.status, 2) << u.err;
  EXPECT_EQ(ReadFileBytes(dir.Path("old.bmp")), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("deeper.gif"))) << "a refused GIF was written";
}

// Host names are UTF-8 on the way in and out; a DOS name with characters DOS forbids is
// refused with the save's message and never made on the host.
TEST(OmbrelConvert, NamesInAnyLanguageAndNamesDosForbids) {
  ScratchDir dir;
  const std::string accented = dir.Path("\xC3\xA9t\xC3\xA9 caf\xC3\xA9.bmp");  // "été café.bmp"
  const Outcome made = Convert(Quote(Fixture("viewer/pillow_8.bmp")) + " " + Quote(accented), dir);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(std::filesystem::exists(accented));
  const Outcome info = Convert("--info " + Quote(accented), dir);
  EXPECT_EQ(info.out, "Ombrel (\xC3\xA9t\xC3\xA9 caf\xC3\xA9.bmp 37x23x8 RGB)\n");
  const Outcome missing = Convert(Quote(dir.Path("\xC3\xA9t\xC3\xA9.bmp")) + " x.bmp", dir);
  EXPECT_EQ(missing.err, "Can't open file '" + dir.Path("\xC3\xA9t\xC3\xA9.bmp") + "'\n");

  const std::size_t before = std::distance(std::filesystem::directory_iterator(dir.Path("")),
                                           std::filesystem::directory_iterator());
  for (const char* bad :
       {"a*b.bmp", "a?b.bmp", "a:b.bmp", "a\"b.bmp", "a<b.bmp", "a>b.bmp", "a|b.bmp", "a\tb.bmp"}) {
    const Outcome r =
        Convert(Quote(Fixture("viewer/pillow_8.bmp")) + " " + Quote(dir.Path(bad)), dir);
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_EQ(r.err, "Unable to save the specified file\n") << bad;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")),
                          std::filesystem::directory_iterator()),
            static_cast<long>(before))
      << "a file with a forbidden name was made";
}

// A run-length file of a few hundred bytes that claims 30000 x 30000 pixels: a few runs,
// then moves up 255 rows at a time to the top. Decompressed, it is 900 MB at 8 bits.
std::vector<std::uint8_t> HugeRle8File() {
  std::vector<std::uint8_t> stream = {200, 1, 0, 3, 2, 3, 4, 0, 0, 0, 250, 2};
  for (int row = 1; row < 30000; row += 255) {
    stream.insert(stream.end(), {0, 2, 0, 255});
  }
  stream.insert(stream.end(), {0, 1});
  std::vector<std::uint8_t> f(14 + 40 + 4 * 3);
  const auto put32 = [&f](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<std::uint32_t>(f.size() + stream.size()));
  put32(10, static_cast<std::uint32_t>(f.size()));
  put32(14, 40);
  put32(18, 30000);
  put32(22, 30000);
  f[26] = 1;
  f[28] = 8;
  put32(30, 1);  // BI_RLE8
  put32(34, static_cast<std::uint32_t>(stream.size()));
  put32(46, 3);
  const std::uint8_t table[] = {0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
  std::copy(std::begin(table), std::end(table), f.begin() + 54);
  const std::size_t head = f.size();
  f.resize(head + stream.size());
  std::copy(stream.begin(), stream.end(), f.begin() + static_cast<std::ptrdiff_t>(head));
  return f;
}

// Conversions of that file with a memory budget of 100 MB: each one is refused with the
// viewer's message, writes nothing, and stays near the budget even under a limit of the
// address space (a buffer outside the budget once made it abort there, or grow to 1.8 GB).
TEST(OmbrelConvert, ADecompressedPictureBeyondTheBudgetIsRefused) {
  ScratchDir dir;
  const std::string in = dir.Path("huge.rle");
  viewer_test::WriteFileBytes(in, HugeRle8File());
  const Outcome info = Convert("--info " + Quote(in), dir);
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out, "Ombrel (huge.rle 30000x30000x8 RLE8)\n");
  // A save shows the viewer's failed save, the half turn its want of memory.
  const std::string unsaved = "Unable to save the specified file\n";
  const std::pair<const char*, std::string> cases[] = {{"--bits 8 --compression rgb", unsaved},
                                                       {"--bits 24", unsaved},
                                                       {"--bits 4", unsaved},
                                                       {"--bits 1", unsaved},
                                                       {"--gif", unsaved},
                                                       {"--half-turn", "No Memory Available!\n"}};
  // AddressSanitizer reserves terabytes of address space for itself, so a build under it is
  // measured without the limit.
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit;
#else
  const std::string limit = "prlimit --as=1500000000 ";
#endif
  for (const auto& [args, text] : cases) {
    SCOPED_TRACE(args);
    const std::string out = dir.Path("out.bmp");
    const Outcome r = Convert(
        std::string(args) + " " + Quote(in) + " " + Quote(out), dir,
        "GLINTMARK_OMBREL_MEMORY_BUDGET=100000000 " + limit + "/usr/bin/time -f '#peak %M' ");
    EXPECT_TRUE(r.status == 1 || r.status == 3) << r.status << " " << r.err;
    const std::size_t peak = r.err.find("#peak ");
    ASSERT_NE(peak, std::string::npos) << r.err;
    EXPECT_LE(std::atol(r.err.c_str() + peak + 6), (100 + 64) * 1000) << "kB at the peak";
    EXPECT_EQ(r.err.substr(0, text.size()), text);
    EXPECT_FALSE(viewer_test::FileExists(out));
  }
}

// The BMP suite: the files the viewer reads, by name; every other file must be refused with
// the viewer's message. Bad files must end cleanly either way.
const std::set<std::string> kReadable = {
    "g/pal1.bmp",           "g/pal1bg.bmp",          "g/pal1wb.bmp",     "g/pal4.bmp",
    "g/pal4gs.bmp",         "g/pal4rle.bmp",         "g/pal8-0.bmp",     "g/pal8.bmp",
    "g/pal8gs.bmp",         "g/pal8nonsquare.bmp",   "g/pal8os2.bmp",    "g/pal8rle.bmp",
    "g/pal8w124.bmp",       "g/pal8w125.bmp",        "g/pal8w126.bmp",   "g/rgb24.bmp",
    "g/rgb24pal.bmp",       "q/pal1p1.bmp",          "q/pal4rlecut.bmp", "q/pal4rletrns.bmp",
    "q/pal8offs.bmp",       "q/pal8os2-hs.bmp",      "q/pal8os2-sz.bmp", "q/pal8os2sp.bmp",
    "q/pal8os2v2-40sz.bmp", "q/pal8oversizepal.bmp", "q/pal8rlecut.bmp", "q/pal8rletrns.bmp",
    "q/rgb24largepal.bmp",
};

TEST(OmbrelConvert, BmpSuiteEndsCleanly) {
  ScratchDir dir;
  // The suite's copy in the repository; BMPSUITE_DIR may point at a full copy.
  std::string suite = std::string(TEST_DATA_DIR) + "/bmpsuite";
  if (const char* other = std::getenv("BMPSUITE_DIR")) suite = other;
  int files = 0;
  for (const char* group : {"g", "q", "b"}) {
    if (!std::filesystem::is_directory(suite + "/" + group)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(suite + "/" + group)) {
      const std::string name = std::string(group) + "/" + entry.path().filename().string();
      const std::string path = entry.path().string();
      SCOPED_TRACE(name);
      ++files;
      const std::string out = dir.Path("suite.bmp");
      std::filesystem::remove(out);
      const Outcome r = Convert("--bits 24 " + Quote(path) + " " + Quote(out), dir);
      const bool bad = group[0] == 'b';
      if (r.status == 3) {
        EXPECT_FALSE(kReadable.count(name)) << r.err;
        EXPECT_EQ(r.err, path + " is not a Legitimate Image File!\n");
        continue;
      }
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(bad || kReadable.count(name));
      int w = 0, h = 0;
      Pixels theirs;
      if (!bad && viewer_test::DecodeWithMagick(path, &w, &h, &theirs)) {
        EXPECT_EQ(Magick(out), theirs);
      } else {
        int ow = 0, oh = 0;
        Pixels ours;
        EXPECT_TRUE(viewer_test::DecodeWithMagick(out, &ow, &oh, &ours));  // a sound file at least
      }
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
