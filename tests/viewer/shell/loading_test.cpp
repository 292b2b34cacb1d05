// Loading: every file form shown pixel for pixel as Pillow decodes it, by each of the three
// drawing paths; GIF told by its signature; the failure messages; the image cache.
#include <sys/stat.h>
#include <utime.h>

#include "platform/kernel/memory.h"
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
  const Path paths[] = {{"device bitmap", 1, 0},
                        {"DIB in memory", 1, 1},
                        {"file in bands", 0, 0},
                        {"file to screen", 0, 1}};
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
  for (const char* fixture : {"bmpsuite/g/pal4.bmp", "bmpsuite/g/pal4rle.bmp",
                              "viewer/pillow_16.gif", "viewer/pillow_64.gif"}) {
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

// A compressed image can only be drawn from memory: when its pixels cannot be had, the
// load fails and frees what it made.
TEST_F(ViewerTest, CompressedImageWithoutMemoryForItsPixels) {
  Start();
  Put("bmpsuite/g/pal8rle.bmp", "PIC.RLE");
  AnswerBox();
  platform::kernel::SetMemoryBudget(platform::kernel::MemoryInUse() + 4000);
  const int loaded = Load("PIC.RLE");
  platform::kernel::SetMemoryBudget(0);
  EXPECT_EQ(loaded, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Could not load RLE!");
  EXPECT_EQ(ViewerState.ImageLoaded, 0);
  EXPECT_EQ(ViewerState.InfoDib, 0);
  EXPECT_EQ(ViewerState.Palette, 0);
  EXPECT_EQ(Load("PIC.RLE"), 1);  // with memory again it loads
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
    if (lstrcmp(entry->FileName, "PIC.RLE") == 0 && entry->ImageCopy &&
        GlobalDiscard(entry->ImageCopy))
      ++discarded;
    GlobalUnlock(node);
    node = next;
  }
  ASSERT_EQ(discarded, 1);
  ASSERT_EQ(Load("PIC.RLE"), 1);
  EXPECT_EQ(Title(), "Ombrel (PIC.RLE 127x64x8 RGB)");
}

// The cache's copy of a new image may be made after its first frame; a command that comes
// before that (here a half turn) must not change what the cache keeps.
TEST_F(TrueColorViewerTest, CacheKeepsTheImageAsLoadedWhenACommandComesFirst) {
  Start();
  Put("bmpsuite/g/rgb24.bmp", "PIC.BMP");
  const Rgb loaded = DecodedPixels(folder / "PIC.BMP");
  lstrcpy(ViewerState.FileName, "PIC.BMP");
  ASSERT_EQ(LoadImageFile(window), 1);  // no message handled yet: nothing shown
  InDialog([](HWND dialog) { PostMessage(dialog, WM_COMMAND, IDOK, 0); });
  AnswerBox();
  Command(987);
  UpdateWindow(window);
  HDC dc = GetDC(window);
  const COLORREF corner = GetPixel(dc, 0, 0);
  ReleaseDC(window, dc);
  const std::uint32_t last = loaded.At(loaded.width - 1, loaded.height - 1);
  ASSERT_NE(loaded.At(0, 0), last);
  ASSERT_EQ(corner, RGB(last >> 16, (last >> 8) & 0xFF, last & 0xFF));  // the turn was made
  ASSERT_EQ(Load("PIC.BMP"), 1);
  UpdateWindow(window);
  ExpectShows(loaded);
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

// A GIF whose device bitmap the memory budget refuses is still shown, from its decoded
// pixels: the bitmap only makes painting quicker.
TEST_F(TrueColorViewerTest, GifTooLargeForADeviceBitmapIsShownFromItsPixels) {
  Start();
  const fs::path gif = folder / "WIDE.GIF";
  ASSERT_EQ(std::system(("convert -size 400x300 gradient:red-blue -colors 64 'GIF:" + gif.string() +
                         "' 2>/dev/null")
                            .c_str()),
            0);
  const Rgb expected = DecodedPixels(gif);
  // Room for the decoded pixels (120 kB), the cache's copy and the reader's buffers, not
  // for a bitmap of 4 bytes a pixel (480 kB).
  platform::kernel::SetMemoryBudget(platform::kernel::MemoryInUse() + 400000);
  const int loaded = Load("WIDE.GIF");
  const HBITMAP bitmap = ViewerState.DeviceBitmap;
  platform::kernel::SetMemoryBudget(0);
  ASSERT_EQ(loaded, 1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(bitmap, 0);
  ASSERT_NE(ViewerState.MemoryDib, 0);
  ExpectShows(expected, 0, 0, 300, 200);
}

// A 24-bit BMP of w by h pixels whose every row has its own colours.
void WriteTallBmp(const fs::path& file, int w, int h) {
  const int stride = (w * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> b(54 + static_cast<std::size_t>(stride) * h);
  auto put32 = [&](std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<DWORD>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<DWORD>(w));
  put32(22, static_cast<DWORD>(h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &b[54 + static_cast<std::size_t>(h - 1 - y) * stride + 3 * x];
      p[0] = static_cast<std::uint8_t>(y);
      p[1] = static_cast<std::uint8_t>(y >> 8);
      p[2] = static_cast<std::uint8_t>(x * 9);
    }
  WriteBytes(file, b);
}

// Drawing from the file takes the biggest band memory allows, 20 rows less after each
// failure and never below 50 rows; with no band at all it says so once, or beeps.
TEST_F(TrueColorViewerTest, DrawingFromTheFileInBandsUnderMemoryPressure) {
  Start();
  ViewerState.MemoryDibs = 0;
  WriteTallBmp(folder / "TALL.BMP", 40, 700);
  ASSERT_EQ(Load("TALL.BMP"), 1);
  ASSERT_EQ(ViewerState.MemoryDib, 0);
  const Rgb image = DecodedPixels(folder / "TALL.BMP");
  SizeClient(100, 700);
  const std::uint64_t row = 120;
  for (WORD to_screen : {0, 1}) {
    SCOPED_TRACE(to_screen);
    ViewerState.DibToScreen = to_screen;
    // Room for bands of about 300 rows: the image is still drawn whole.
    platform::kernel::SetMemoryBudget(platform::kernel::MemoryInUse() + 300 * row + 60);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    platform::kernel::SetMemoryBudget(0);
    // What the screen shows of the window: a window taller than the screen keeps no more.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    ExpectShows(image, 0, 0, 40,
                std::min<int>(Client().bottom, GetSystemMetrics(SM_CYSCREEN) - origin.y));
  }
  // Not even 50 rows: with the focus a message (and the paint is not asked for again),
  // without it a beep.
  SetFocus(window);
  ViewerState.DibToScreen = 1;
  AnswerBox();
  platform::kernel::SetMemoryBudget(platform::kernel::MemoryInUse() + 40 * row);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  platform::kernel::SetMemoryBudget(0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No memory available!");
  RECT update;
  EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
  SetFocus(0);
  const int beeps = session.Host().Beeps();
  platform::kernel::SetMemoryBudget(platform::kernel::MemoryInUse() + 40 * row);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  platform::kernel::SetMemoryBudget(0);
  EXPECT_EQ(session.Host().Beeps(), beeps + 1);
  EXPECT_EQ(boxes.size(), 1u);

  // An image under 50 rows is tried once, whole.
  WriteTallBmp(folder / "SHORT.BMP", 40, 30);
  ASSERT_EQ(Load("SHORT.BMP"), 1);
  SetFocus(window);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  ExpectShows(DecodedPixels(folder / "SHORT.BMP"));
}

}  // namespace
}  // namespace viewer_shell_test
