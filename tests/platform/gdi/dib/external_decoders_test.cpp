// Our DIB decoding and encoding judged by other tools: the public BMP suite and files
// written by Pillow must give the pixels ImageMagick (or Pillow) reads from them, bad files
// must be refused or decoded without touching memory outside their buffers, and the
// run-length files we write must read back in ImageMagick as the pixels we encoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib/dib_source.h"
#include "platform/gdi/surface_dc.h"
#include "tests/platform/gdi/dib/test_host.h"

namespace fs = std::filesystem;
using platform::PixelFormat;
using platform::Surface;

namespace {

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command; its standard output, or nothing when it failed (or, when
// `output_counts`, when it failed and wrote nothing).
std::optional<std::vector<std::uint8_t>> RunCommand(const std::string& command,
                                                    bool output_counts = false) {
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  if (pclose(p) != 0 && !(output_counts && !out.empty())) return std::nullopt;
  return out;
}

bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// ImageMagick's pixels of a file: rows top-down, red, green, blue. A file cut short makes
// it complain but still give the pixels it read.
std::optional<std::vector<std::uint8_t>> MagickPixels(const fs::path& file) {
  return RunCommand("convert " + Quote(file) + " -depth 8 rgb:-", true);
}

// A DIB file split the way the viewer's loader splits it: header and colour table, and the
// bits from bfOffBits in a buffer as long as the header says the bits are (zero-filled
// past the end of the file).
struct FileDib {
  std::vector<std::uint8_t> info;
  std::vector<std::uint8_t> bits;
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

std::optional<FileDib> SplitFile(const std::vector<std::uint8_t>& file) {
  if (file.size() < 18 || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  std::uint32_t off = 0;
  std::memcpy(&off, file.data() + 10, 4);
  FileDib d;
  // Room for the longest header and table the transfers read, zero past the file's end.
  d.info.assign(124 + 256 * 4, 0);
  std::copy(file.begin() + 14,
            file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), 14 + d.info.size())),
            d.info.begin());
  auto format =
      platform::gdi::dib::ReadDibInfo(d.info.data(), platform::gdi::dib::ColorUse::Rgb, nullptr);
  std::uint64_t claim = 0;
  if (format) {
    claim = format->RowsBytes(static_cast<std::uint32_t>(format->height));
    if (format->Compressed() && format->size_image) claim = format->size_image;
  }
  if (claim > (std::uint64_t{256} << 20)) return std::nullopt;  // a block the loader cannot get
  if (off < file.size()) d.bits.assign(file.begin() + off, file.end());
  if (d.bits.size() < claim) d.bits.resize(static_cast<std::size_t>(claim), 0);
  if (d.bits.empty()) d.bits.resize(1, 0);
  return d;
}

// Our pixels of a DIB (top-down RGB), through CreateDIBitmap on the 24-bit screen.
struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

std::optional<Decoded> OurPixels(const FileDib& d) {
  HBITMAP b =
      CreateDIBitmap(0, &d.Info()->bmiHeader, CBM_INIT, d.bits.data(), d.Info(), DIB_RGB_COLORS);
  if (!b) return std::nullopt;
  Surface* s = platform::gdi::SurfaceOfBitmap(b);
  Decoded out{s->Width(), s->Height(), {}};
  for (int y = 0; y < s->Height(); ++y) {
    for (int x = 0; x < s->Width(); ++x) {
      std::uint32_t v = s->Row32(y)[x];
      out.rgb.push_back(static_cast<std::uint8_t>(v >> 16));
      out.rgb.push_back(static_cast<std::uint8_t>(v >> 8));
      out.rgb.push_back(static_cast<std::uint8_t>(v));
    }
  }
  DeleteObject(b);
  return out;
}

std::size_t CountDifferences(const std::vector<std::uint8_t>& a,
                             const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); i += 3)
    n += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]);
  return n;
}

class ExternalDecoders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveCommand("convert"))
      GTEST_SKIP() << "ImageMagick is not installed (tools/ensure-deps test)";
    dir_ = fs::temp_directory_path() / ("dib_external_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  dib_test::ScopedScreen screen_{PixelFormat::Rgb32};
  fs::path dir_;
};

const fs::path kSuite = fs::path(TEST_DATA_DIR) / "bmpsuite";

TEST_F(ExternalDecoders, SuiteFilesInKnownFormsGiveImageMagicksPixels) {
  const char* files[] = {
      "g/pal1.bmp",          "g/pal1bg.bmp",        "g/pal1wb.bmp",   "g/pal4.bmp",
      "g/pal4gs.bmp",        "g/pal4rle.bmp",       "g/pal8-0.bmp",   "g/pal8.bmp",
      "g/pal8gs.bmp",        "g/pal8nonsquare.bmp", "g/pal8os2.bmp",  "g/pal8rle.bmp",
      "g/pal8v4.bmp",        "g/pal8v5.bmp",        "g/pal8w124.bmp", "g/pal8w125.bmp",
      "g/pal8w126.bmp",      "g/rgb24.bmp",         "g/rgb24pal.bmp", "q/pal8offs.bmp",
      "q/rgb24largepal.bmp", "q/pal8os2-sz.bmp",    "q/pal1p1.bmp"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    auto split = SplitFile(ReadFile(kSuite / name));
    ASSERT_TRUE(split);
    auto ours = OurPixels(*split);
    ASSERT_TRUE(ours) << "refused";
    auto theirs = MagickPixels(kSuite / name);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(CountDifferences(ours->rgb, *theirs), 0u);
  }
}

// Two forms ImageMagick does not read as their ordinary twin: a table that claims more
// than 256 colours (it gives up; we read the 256 an 8-bit image can use) and the 64-byte
// header of another system (it reads the table wrongly). Both are the picture of pal8.
TEST_F(ExternalDecoders, OddFormsGiveThePictureOfTheirOrdinaryTwin) {
  auto twin = MagickPixels(kSuite / "g/pal8.bmp");
  ASSERT_TRUE(twin);
  for (const char* name : {"q/pal8oversizepal.bmp", "q/pal8os2v2.bmp"}) {
    auto split = SplitFile(ReadFile(kSuite / name));
    ASSERT_TRUE(split) << name;
    auto ours = OurPixels(*split);
    ASSERT_TRUE(ours) << name;
    EXPECT_EQ(CountDifferences(ours->rgb, *twin), 0u) << name;
  }
}

TEST_F(ExternalDecoders, SuiteFilesInOtherFormsAreRefused) {
  for (const char* name : {"g/pal8topdown.bmp", "g/rgb16.bmp", "g/rgb32.bmp", "g/rgb32bf.bmp",
                           "q/pal2.bmp", "q/rgb24rle24.bmp"}) {
    auto split = SplitFile(ReadFile(kSuite / name));
    ASSERT_TRUE(split) << name;
    EXPECT_FALSE(OurPixels(*split)) << name;
  }
}

// Cut-short and sparse run-length files: every pixel the stream sets is ImageMagick's;
// those it never reaches are colour index 0 in a new bitmap.
TEST_F(ExternalDecoders, SparseAndCutRunLengthFilesMatchWhereTheStreamReaches) {
  for (const char* name :
       {"q/pal4rlecut.bmp", "q/pal4rletrns.bmp", "q/pal8rlecut.bmp", "q/pal8rletrns.bmp"}) {
    SCOPED_TRACE(name);
    auto split = SplitFile(ReadFile(kSuite / name));
    ASSERT_TRUE(split);
    auto ours = OurPixels(*split);
    ASSERT_TRUE(ours);
    auto theirs = MagickPixels(kSuite / name);
    ASSERT_TRUE(theirs);
    auto src = platform::gdi::dib::OpenDibSource(split->info.data(), split->bits.data(), 0, 0x7FFF,
                                                 platform::gdi::dib::ColorUse::Rgb);
    ASSERT_TRUE(src);
    std::size_t reached = 0, differ = 0;
    for (int y = 0; y < ours->height; ++y) {
      for (int x = 0; x < ours->width; ++x) {
        if (!src->WrittenRow(ours->height - 1 - y)[x]) continue;
        ++reached;
        std::size_t i = 3 * (static_cast<std::size_t>(y) * ours->width + x);
        differ += !std::equal(ours->rgb.begin() + static_cast<std::ptrdiff_t>(i),
                              ours->rgb.begin() + static_cast<std::ptrdiff_t>(i + 3),
                              theirs->begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    EXPECT_GT(reached, 0u);
    EXPECT_EQ(differ, 0u);
  }
}

TEST_F(ExternalDecoders, BadSuiteFilesAreRefusedOrDecodedWithinBounds) {
  // Run under the sanitizer build, this is where reads or writes outside the buffers show.
  int decoded = 0, refused = 0;
  for (const auto& entry : fs::directory_iterator(kSuite / "b")) {
    auto split = SplitFile(ReadFile(entry.path()));
    if (split && OurPixels(*split)) {
      ++decoded;
    } else {
      ++refused;
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_EQ(decoded + refused, 20);
}

TEST_F(ExternalDecoders, PillowFilesGivePillowsPixels) {
  if (!HaveCommand("/usr/bin/python3") ||
      std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) {
    GTEST_SKIP() << "Pillow is not installed";
  }
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "d = sys.argv[1]\n"
      "w, h = 45, 23\n"
      "rgb = Image.new('RGB', (w, h))\n"
      "rgb.putdata([((x * 37) % 256, (y * 71) % 256, (x * y) % 256) for y in range(h) for x in "
      "range(w)])\n"
      "rgb.save(d + '/rgb.bmp')\n"
      "rgb.quantize(200).save(d + '/p8.bmp')\n"
      "rgb.convert('L').save(d + '/l8.bmp')\n"
      "rgb.convert('1').save(d + '/one.bmp')\n"
      "for n in ['rgb', 'p8', 'l8', 'one']:\n"
      "    open(d + '/' + n + '.rgb', 'wb').write(Image.open(d + '/' + n + "
      "'.bmp').convert('RGB').tobytes())\n";
  WriteFile(dir_ / "make.py", std::vector<std::uint8_t>(script.begin(), script.end()));
  ASSERT_TRUE(RunCommand("/usr/bin/python3 " + Quote(dir_ / "make.py") + " " + Quote(dir_)));
  for (const char* n : {"rgb", "p8", "l8", "one"}) {
    SCOPED_TRACE(n);
    auto split = SplitFile(ReadFile(dir_ / (std::string(n) + ".bmp")));
    ASSERT_TRUE(split);
    auto ours = OurPixels(*split);
    ASSERT_TRUE(ours);
    EXPECT_EQ(CountDifferences(ours->rgb, ReadFile(dir_ / (std::string(n) + ".rgb"))), 0u);
  }
}

// A DIB file around the header, table and bits GetDIBits gave.
std::vector<std::uint8_t> BmpFile(const std::vector<std::uint8_t>& info,
                                  const std::vector<std::uint8_t>& bits) {
  std::vector<std::uint8_t> f(14, 0);
  const std::uint32_t off = static_cast<std::uint32_t>(14 + info.size());
  const std::uint32_t size = static_cast<std::uint32_t>(off + bits.size());
  f[0] = 'B';
  f[1] = 'M';
  std::memcpy(f.data() + 2, &size, 4);
  std::memcpy(f.data() + 10, &off, 4);
  f.insert(f.end(), info.begin(), info.end());
  f.insert(f.end(), bits.begin(), bits.end());
  return f;
}

// Reads a picture into a bitmap, then GetDIBits writes it as RLE8 or RLE4 with the
// picture's own colours (a palette of them selected in the context).
struct Encoded {
  std::vector<std::uint8_t> file;
  DWORD size_image = 0;
};

std::optional<Encoded> EncodeAs(const FileDib& d, int bits, DWORD compression) {
  auto format =
      platform::gdi::dib::ReadDibInfo(d.info.data(), platform::gdi::dib::ColorUse::Rgb, nullptr);
  if (!format) return std::nullopt;
  const int n = format->table_entries;
  // The header with room for every entry a palette can have, laid out as LOGPALETTE.
  struct {
    WORD version = 0x300, count = 0;
    PALETTEENTRY entries[256];
  } lp;
  lp.count = static_cast<WORD>(std::min(n, 256));
  const std::uint8_t* table = d.info.data() + format->header_size;
  for (int i = 0; i < lp.count; ++i)
    lp.entries[i] = PALETTEENTRY{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
  HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
  HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HPALETTE old = SelectPalette(dc, palette, FALSE);
  RealizePalette(dc);
  HBITMAP b =
      CreateDIBitmap(dc, &d.Info()->bmiHeader, CBM_INIT, d.bits.data(), d.Info(), DIB_RGB_COLORS);
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = format->width;
  header.biHeight = format->height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bits);
  header.biCompression = compression;
  header.biClrUsed = static_cast<DWORD>(n);
  const auto* header_bytes = reinterpret_cast<const std::uint8_t*>(&header);
  std::vector<std::uint8_t> info(header_bytes, header_bytes + sizeof header);
  info.resize(info.size() + 4 * static_cast<std::size_t>(n), 0);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  Encoded e;
  if (b && GetDIBits(dc, b, 0, static_cast<UINT>(format->height), nullptr,
                     reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS)) {
    std::vector<std::uint8_t> stream(h->biSizeImage);
    if (GetDIBits(dc, b, 0, static_cast<UINT>(format->height), stream.data(),
                  reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS) == format->height) {
      e.size_image = h->biSizeImage;
      e.file = BmpFile(info, stream);
    }
  }
  SelectPalette(dc, old, FALSE);
  DeleteDC(dc);
  DeleteObject(b);
  DeleteObject(palette);
  if (e.file.empty()) return std::nullopt;
  return e;
}

DWORD SizeImageOf(const std::vector<std::uint8_t>& file) {
  DWORD v = 0;
  if (file.size() >= 38) std::memcpy(&v, file.data() + 34, 4);
  return v;
}

// ImageMagick's built-in pictures: a photograph, flat artwork, shaded artwork, a texture.
TEST_F(ExternalDecoders, OurRunLengthFilesReadBackInImageMagickAndAreNoLarger) {
  struct Picture {
    const char* name;
    int colors;
  };
  for (Picture p : {Picture{"rose:", 256}, Picture{"logo:", 256}, Picture{"wizard:", 256},
                    Picture{"netscape:", 256}, Picture{"granite:", 256}, Picture{"rose:", 16},
                    Picture{"logo:", 16}, Picture{"wizard:", 16}}) {
    const std::string stem =
        std::string(p.name, std::strlen(p.name) - 1) + std::to_string(p.colors);
    SCOPED_TRACE(stem);
    const fs::path plain = dir_ / (stem + ".bmp"), theirs = dir_ / (stem + "_im_rle.bmp"),
                   ours = dir_ / (stem + "_rle.bmp");
    ASSERT_TRUE(RunCommand("convert " + std::string(p.name) + " -colors " +
                           std::to_string(p.colors) + " -compress None BMP3:" + Quote(plain)));
    auto split = SplitFile(ReadFile(plain));
    ASSERT_TRUE(split);
    const bool eight = p.colors > 16;
    auto encoded = EncodeAs(*split, eight ? 8 : 4, eight ? BI_RLE8 : BI_RLE4);
    ASSERT_TRUE(encoded);
    WriteFile(ours, encoded->file);
    auto back = MagickPixels(ours);
    auto original = MagickPixels(plain);
    ASSERT_TRUE(back && original);
    EXPECT_EQ(CountDifferences(*back, *original), 0u);
    if (eight) {
      ASSERT_TRUE(RunCommand("convert " + Quote(plain) + " -compress RLE BMP3:" + Quote(theirs)));
      // Its run-length file read by us gives its pixels too.
      auto their_split = SplitFile(ReadFile(theirs));
      ASSERT_TRUE(their_split);
      auto their_decoded = OurPixels(*their_split);
      ASSERT_TRUE(their_decoded);
      EXPECT_EQ(CountDifferences(their_decoded->rgb, *original), 0u);
      const DWORD their_size = SizeImageOf(ReadFile(theirs));
      EXPECT_LE(encoded->size_image, their_size);
      std::printf("RLE8 %s: ours %u bytes, ImageMagick %u bytes\n", stem.c_str(),
                  static_cast<unsigned>(encoded->size_image), static_cast<unsigned>(their_size));
    }
  }
}

}  // namespace
