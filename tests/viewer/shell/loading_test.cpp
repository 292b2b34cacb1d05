// Loading: every file form shown pixel for pixel as Pillow decodes it, by each of the three
// drawing paths; GIF told by its signature; the failure messages; the image cache.
#include <sys/stat.h>
#include <utime.h>

#include "tests/viewer/shell/viewer_fixture.h"
#include "viewer/shell/image_cache.h"

namespace viewer_shell_test {
namespace {

struct Form {
  const char* fixture;
  const char* title;  // after "Ombrel ("
};
const Form kForms[] = {
    {"bmpsuite/g/pal1.bmp", "PAL1.BMP 127x64x1 RGB)"},
    {"bmpsuite/g/pal4.bmp", "PAL4.BMP 127x64x4 RGB)"},
    {"bmpsuite/g/pal4rle.bmp", "PAL4RLE.BMP 127x64x4 RLE4)"},
    {"bmpsuite/g/pal8.bmp", "PAL8.BMP 127x64x8 RGB)"},
    {"bmpsuite/g/pal8rle.bmp", "PAL8RLE.BMP 127x64x8 RLE8)"},
    {"bmpsuite/g/pal8os2.bmp", "PAL8OS2.BMP 127x64x8 RGB)"},
    {"bmpsuite/g/rgb24.bmp", "RGB24.BMP 127x64x24 RGB)"},
    {"viewer/magick_rle8.bmp", "MAGICK_RLE8.BMP 41x29x8 RLE8)"},
    {"viewer/pillow_16.gif", "PILLOW_16.GIF 37x23x4 RGB)"},
    {"viewer/pillow_256.gif", "PILLOW_256.GIF 37x23x8 RGB)"},
    {"viewer/pillow_2.gif", "PILLOW_2.GIF 37x23x4 RGB)"},
    {"viewer/magick_interlaced.gif", "MAGICK_INTERLACED.GIF 41x29x8 RGB)"},
    {"viewer/magick_gif89a.gif", "MAGICK_GIF89A.GIF 41x29x8 RGB)"},
};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// On the true-colour screen every drawing path must show the decoder's exact colours.
TEST_F(TrueColorViewerTest, EveryFormIsShownAsImageMagickDecodesIt) {
  Start();
  struct Path {
    const char* name;
    WORD memory_dibs;
    WORD dib_to_screen;
  };
  const Path paths[] = {{"device bitmap", 1, 0}, {"DIB in memory", 1, 1}, {"file in bands", 0, 0}, {"file to screen", 0, 1}};
  for (const Form& form : kForms) {
    const std::string name = Upper(fs::path(form.fixture).filename().string());
    Put(form.fixture, name);
    Rgb expected = DecodedPixels(folder / name);
    ASSERT_GT(expected.width, 0) << form.fixture;
    for (const Path& path : paths) {
      SCOPED_TRACE(std::string(form.fixture) + " by " + path.name);
      ViewerState.MemoryDibs = path.memory_dibs;
      ViewerState.DibToScreen = path.dib_to_screen;
      FreeImageCache();
      InitImageCache();
      ASSERT_EQ(Load("C:\\" + name), 1);
      EXPECT_EQ(Title(), std::string("Ombrel (") + form.title);
      EXPECT_EQ(ViewerState.ImageWidth, expected.width);
      EXPECT_EQ(ViewerState.ImageHeight, expected.height);
      UpdateWindow(window);
      ExpectShows(expected);
    }
  }
}

// On the palette screen, images of few colours are shown exactly through their palette.
TEST_F(ViewerTest, PaletteScreenShowsImagesThroughTheirPalette) {
  Start();
  for (const char* fixture : {"bmpsuite/g/pal4.bmp", "bmpsuite/g/pal4rle.bmp", "viewer/pillow_16.gif", "viewer/pillow_64.gif"}) {
    SCOPED_TRACE(fixture);
    const std::string name = Put(fixture);
    ASSERT_EQ(Load(name), 1);
    UpdateWindow(window);
    ExpectShows(DecodedPixels(folder / name));
    EXPECT_EQ(ViewerState.PaletteIndexTable, 1);
  }
}

TEST_F(TrueColorViewerTest, FileWithoutFileHeaderAndSignatureOverExtension) {
  Start();
  // A DIB without its 14-byte file header: the bits follow the colour table.
  std::vector<std::uint8_t> bytes = FileBytes(DataFile("bmpsuite/g/pal8.bmp"));
  const DWORD offset = Le32(bytes, 10);
  std::vector<std::uint8_t> bare(bytes.begin() + 14, bytes.end());
  ASSERT_EQ(offset, 14u + 40u + 4u * 252u);  // the table is followed at once by the bits
  WriteBytes(folder / "BARE.DIB", bare);
  ASSERT_EQ(Load("BARE.DIB"), 1);
  UpdateWindow(window);
  ExpectShows(DecodedPixels(DataFile("bmpsuite/g/pal8.bmp")));

  // A GIF named .BMP is read as a GIF; a 24-bit DIB keeps its RGB table use.
  Put("viewer/pillow_8.gif", "REALLYGIF.BMP");
  ASSERT_EQ(Load("REALLYGIF.BMP"), 1);
  EXPECT_EQ(Title(), "Ombrel (REALLYGIF.BMP 37x23x4 RGB)");
  EXPECT_NE(ViewerState.DeviceBitmap, 0);
  Put("bmpsuite/g/rgb24.bmp", "RGB.BMP");
  ASSERT_EQ(Load("RGB.BMP"), 1);
  EXPECT_EQ(ViewerState.PaletteIndexTable, 0);
}

TEST_F(ViewerTest, FailuresAreReportedInTheViewersWords) {
  Start();
  Put("bmpsuite/g/pal8.bmp", "GOOD.BMP");
  WriteBytes(folder / "TEXT.GIF", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  WriteBytes(folder / "SHORTGIF.GIF", {'G', 'I', 'F', '8', '9', 'a', 1});
  Put("bmpsuite/b/badbitcount.bmp", "BADBITS.BMP");
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"C:\\MISSING.BMP", "Can't open file 'C:\\MISSING.BMP'"},
      {"TEXT.GIF", "TEXT.GIF is not a Legitimate Image File!"},
      {"SHORTGIF.GIF", "SHORTGIF.GIF is not a Legitimate Image File!"},
      {"BADBITS.BMP", "BADBITS.BMP is not a Legitimate Image File!"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Load("GOOD.BMP"), 1);
    const std::string title = Title();
    boxes.clear();
    AnswerBox();
    EXPECT_EQ(Load(c.name), 0) << c.name;
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].text, c.message);
    // No image is left, but the title still names the earlier one, and the window paints black.
    EXPECT_EQ(ViewerState.ImageLoaded, 0);
    EXPECT_EQ(Title(), title);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_EQ(Pixel(3, 3), 0u);
  }
}

// The cache is observed through a file rewritten behind the viewer's back: while the
// stamp is unchanged the cached image is shown; a new stamp or a discarded copy is not.
TEST_F(TrueColorViewerTest, CacheServesUnchangedFilesOnly) {
  Start();
  const fs::path file = folder / "PIC.RLE";
  fs::copy_file(DataFile("bmpsuite/g/pal8rle.bmp"), file);
  const Rgb first = DecodedPixels(file);
  ASSERT_EQ(Load("PIC.RLE"), 1);

  // Same stamp, other pixels: served from the cache.
  const auto stamp = fs::last_write_time(file);
  fs::copy_file(DataFile("bmpsuite/g/pal8.bmp"), file, fs::copy_options::overwrite_existing);
  fs::last_write_time(file, stamp);
  ASSERT_EQ(Load("PIC.RLE"), 1);
  EXPECT_EQ(Title(), "Ombrel (PIC.RLE 127x64x8 RLE8)");
  EXPECT_EQ(ViewerState.DeviceBitmap, 0);  // a cache hit draws from its DIB in memory
  UpdateWindow(window);
  ExpectShows(first);

  // Another key (the same file under another name) is read from the file.
  ASSERT_EQ(Load("pic.rle"), 1);
  EXPECT_EQ(Title(), "Ombrel (pic.rle 127x64x8 RGB)");

  // A new stamp makes the entry stale.
  fs::last_write_time(file, stamp + std::chrono::seconds(10));
  ASSERT_EQ(Load("PIC.RLE"), 1);
  EXPECT_EQ(Title(), "Ombrel (PIC.RLE 127x64x8 RGB)");

  // A discarded copy makes it stale too.
  fs::copy_file(DataFile("bmpsuite/g/pal4rle.bmp"), file, fs::copy_options::overwrite_existing);
  fs::last_write_time(file, stamp + std::chrono::seconds(20));
  ASSERT_EQ(Load("PIC.RLE"), 1);
  fs::copy_file(DataFile("bmpsuite/g/pal8.bmp"), file, fs::copy_options::overwrite_existing);
  fs::last_write_time(file, stamp + std::chrono::seconds(20));
  HGLOBAL node = ViewerState.ImageCache;
  int discarded = 0;
  while (node) {
    auto* entry = static_cast<CacheEntry*>(GlobalLock(node));
    HGLOBAL next = entry->Next;
    if (lstrcmp(entry->FileName, "PIC.RLE") == 0 && entry->ImageCopy && GlobalDiscard(entry->ImageCopy)) ++discarded;
    GlobalUnlock(node);
    node = next;
  }
  ASSERT_EQ(discarded, 1);
  ASSERT_EQ(Load("PIC.RLE"), 1);
  EXPECT_EQ(Title(), "Ombrel (PIC.RLE 127x64x8 RGB)");
}

TEST_F(ViewerTest, UncompressedFileWithoutMemoryDibsIsReadAgainEveryTime) {
  Start();
  ViewerState.MemoryDibs = 0;
  const fs::path file = folder / "PIC.BMP";
  fs::copy_file(DataFile("bmpsuite/g/pal4.bmp"), file);
  ASSERT_EQ(Load("PIC.BMP"), 1);
  EXPECT_EQ(ViewerState.MemoryDib, 0);
  const auto stamp = fs::last_write_time(file);
  fs::copy_file(DataFile("bmpsuite/g/pal8.bmp"), file, fs::copy_options::overwrite_existing);
  fs::last_write_time(file, stamp);
  ASSERT_EQ(Load("PIC.BMP"), 1);
  EXPECT_EQ(Title(), "Ombrel (PIC.BMP 127x64x8 RGB)");
}

TEST_F(ViewerTest, GifFromTheCacheHasNoDeviceBitmap) {
  Start();
  Put("viewer/pillow_16.gif", "A.GIF");
  ASSERT_EQ(Load("A.GIF"), 1);
  EXPECT_NE(ViewerState.DeviceBitmap, 0);
  ASSERT_EQ(Load("A.GIF"), 1);
  EXPECT_EQ(ViewerState.DeviceBitmap, 0);
  EXPECT_NE(ViewerState.MemoryDib, 0);
  UpdateWindow(window);
  ExpectShows(DecodedPixels(folder / "A.GIF"));
}

}  // namespace
}  // namespace viewer_shell_test
