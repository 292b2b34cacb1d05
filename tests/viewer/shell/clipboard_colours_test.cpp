// Copy and paste keep the image's own colours on either screen. The DIB a copy of a
// selection gives holds the image's own depth, table and pixels, whatever form the image
// came in; a DIB another program put on the clipboard with a 12-byte header shows at once,
// in its own colours, with its own size in the title.
#include <set>

#include "tests/viewer/shell/test_pictures.h"

namespace viewer_shell_test {
namespace {

// An uncompressed PackedDib after a 40-byte header as a picture (indices and table, or
// colours at 24 bits), or an empty picture for any other block.
Picture PictureOfDib(HGLOBAL dib) {
  Picture p;
  std::vector<std::uint8_t> b(dib ? GlobalSize(dib) : 0);
  if (b.size() < 40) return p;
  std::memcpy(b.data(), GlobalLock(dib), b.size());
  GlobalUnlock(dib);
  if (Le32(b, 0) != 40 || Le32(b, 16) != 0) return p;
  p.width = static_cast<int>(Le32(b, 4));
  p.height = static_cast<int>(Le32(b, 8));
  p.bits = Le16(b, 14);
  std::size_t entries = Le32(b, 32);
  if (entries == 0 && p.bits <= 8) entries = std::size_t{1} << p.bits;
  if (40 + 4 * entries > b.size()) return Picture{};
  for (std::size_t i = 0; i < entries; ++i)
    p.table.push_back(Quad{b[40 + 4 * i], b[41 + 4 * i], b[42 + 4 * i]});
  const std::size_t stride = (static_cast<std::size_t>(p.width) * p.bits + 31) / 32 * 4;
  const std::size_t at = 40 + 4 * entries;
  if (at + stride * p.height > b.size()) return Picture{};
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* row = &b[at + stride * static_cast<std::size_t>(p.height - 1 - y)];
    for (int x = 0; x < p.width; ++x)
      p.pixels.push_back(p.bits == 24 ? row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16)
                                      : row[x]);
  }
  return p;
}

// An 8-bit picture of 16 x 8 pixels that uses only the first 100 entries of the palette
// picture's table (a palette screen has room for all of them), each at least once.
Picture FewColoursPicture() {
  Picture p = PalettePicture();
  p.width = 16;
  p.height = 8;
  p.pixels.clear();
  for (int k = 0; k < 128; ++k) p.pixels.push_back(static_cast<std::uint32_t>((k * 37 + 5) % 100));
  return p;
}

bool PaletteScreen() {
  HDC dc = GetDC(0);
  const bool palette = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
  ReleaseDC(0, dc);
  return palette;
}

template <class Screen>
class ClipboardKeepsColours : public Screen {
 protected:
  // Copies with the selection `part` and reads back what the clipboard then renders: the
  // DIB, and the size of the bitmap, which holds the part too.
  Picture Copied(const RECT& part) {
    ViewerState.Selection = part;
    EXPECT_EQ(SendMessage(this->window, WM_COMMAND, 1012, 0), 1);
    this->session.Pump();
    Picture copied;
    EXPECT_TRUE(OpenClipboard(0));
    copied = PictureOfDib(GetClipboardData(CF_DIB));
    BITMAP bitmap{};
    EXPECT_TRUE(GetObject(GetClipboardData(CF_BITMAP), sizeof bitmap, &bitmap));
    EXPECT_EQ(bitmap.bmWidth, part.right - part.left);
    EXPECT_EQ(bitmap.bmHeight, part.bottom - part.top);
    EXPECT_NE(GetClipboardData(CF_PALETTE), 0);
    CloseClipboard();
    return copied;
  }
};

using Screens = ::testing::Types<ViewerTest, TrueColorViewerTest>;
TYPED_TEST_SUITE(ClipboardKeepsColours, Screens);

// A part inside the picture, and one past its right and bottom edges, of the picture as
// it was loaded in every way the viewer holds an image: in memory (plain, run-length
// encoded, or a GIF with a device bitmap besides), drawn from its file, and pasted with a
// 12-byte header.
TYPED_TEST(ClipboardKeepsColours, CopiedSelectionHoldsTheImagesOwnPixels) {
  const Picture colour = TrueColourPicture();
  const Picture palette = PalettePicture();
  WriteBytes(this->folder / "TRUE.BMP", FileOf(colour));
  WriteBytes(this->folder / "PAL.BMP", FileOf(palette));
  WriteBytes(this->folder / "PAL.RLE", FileOf(palette, 1));
  this->Start();
  // The GIF as the viewer writes it, its table and indices the picture's own.
  ASSERT_EQ(this->Load("PAL.BMP"), 1);
  this->InDialog([](HWND dialog) {
    ViewerTest::Click(dialog, 0xF080);
    SetDlgItemText(dialog, 101, "PAL.GIF");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  this->Command(1015);

  struct Case {
    const char* name;
    const Picture& picture;
    std::function<void()> show;
  };
  auto load = [this](const char* file, WORD memory_dibs) {
    return [this, file, memory_dibs] {
      ViewerState.MemoryDibs = memory_dibs;
      ASSERT_EQ(this->Load(file), 1);
    };
  };
  auto paste = [this](const Picture& picture) {
    return [this, &picture] {
      PasteDib(this->window, CoreHeaderDib(picture), [this](WORD c) { this->Command(c); });
    };
  };
  const Case cases[] = {
      {"24 bits in memory", colour, load("TRUE.BMP", 1)},
      {"24 bits drawn from the file", colour, load("TRUE.BMP", 0)},
      {"24 bits pasted", colour, paste(colour)},
      {"8 bits in memory", palette, load("PAL.BMP", 1)},
      {"8 bits drawn from the file", palette, load("PAL.BMP", 0)},
      {"8 bits run-length encoded", palette, load("PAL.RLE", 1)},
      {"a GIF", palette, load("PAL.GIF", 1)},
      {"8 bits pasted", palette, paste(palette)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.show();
    ASSERT_FALSE(this->HasFatalFailure());
    ASSERT_EQ(ViewerState.ImageLoaded, 1);
    if (std::string(c.name) == "a GIF") {
      ASSERT_NE(ViewerState.DeviceBitmap, 0);
    }
    for (const RECT& part : {RECT{3, 2, 20, 7}, RECT{15, 4, 40, 12}}) {
      SCOPED_TRACE(::testing::Message() << "part from " << part.left << "," << part.top);
      const Picture copied = this->Copied(part);
      const Picture want = PartOf(c.picture, part);
      EXPECT_EQ(copied.width, want.width);
      EXPECT_EQ(copied.height, want.height);
      EXPECT_EQ(copied.bits, want.bits);
      EXPECT_EQ(copied.table, want.table);
      EXPECT_EQ(copied.pixels, want.pixels);
    }
  }
  ViewerState.MemoryDibs = 1;
}

// A 12-byte-header DIB pasted without a palette: its title gives its own size and depth,
// its palette is made from its own table (the spread of 256 colours at 24 bits), and it
// shows at once; exactly on the true-colour screen, and on the palette screen an 8-bit
// picture of fewer colours than the screen has room for realizes every one of them and
// shows exactly too.
TYPED_TEST(ClipboardKeepsColours, PastedCoreHeaderDibShowsInItsOwnColours) {
  const Picture colour = TrueColourPicture();
  const Picture few = FewColoursPicture();
  this->Start();
  for (const Picture* picture : {&few, &colour}) {
    SCOPED_TRACE(picture->bits);
    PasteDib(this->window, CoreHeaderDib(*picture), [this](WORD c) { this->Command(c); });
    ASSERT_FALSE(this->HasFatalFailure());
    const std::string size = std::to_string(picture->width) + "x" +
                             std::to_string(picture->height) + "x" + std::to_string(picture->bits);
    EXPECT_EQ(this->Title(), "Ombrel (<Clipboard> " + size + " RGB)");
    EXPECT_EQ(ViewerState.ImageWidth, picture->width);
    EXPECT_EQ(ViewerState.ImageHeight, picture->height);

    // The palette: the table's colours, in order.
    WORD count = 0;
    ASSERT_TRUE(GetObject(ViewerState.Palette, sizeof count, &count));
    ASSERT_EQ(count, 256);
    std::vector<PALETTEENTRY> entries(count);
    GetPaletteEntries(ViewerState.Palette, 0, count, entries.data());
    for (int i = 0; i < 256; ++i) {
      const std::uint32_t want =
          picture->bits == 8
              ? picture->table[static_cast<std::size_t>(i)].Rgb()
              : (32u * (i % 8) << 16) | (32u * ((i / 8) % 8) << 8) | (64u * (i / 64));
      const std::uint32_t got = (static_cast<std::uint32_t>(entries[i].peRed) << 16) |
                                (entries[i].peGreen << 8) | entries[i].peBlue;
      ASSERT_EQ(got, want) << "entry " << i;
    }

    Rgb image;
    image.width = picture->width;
    image.height = picture->height;
    image.pixels = picture->Colours();
    if (!PaletteScreen()) {
      this->ExpectShows(image);
      continue;
    }
    // The window realizes the palette when it paints; the system palette then holds every
    // colour the 8-bit picture uses, and nearly all of the spread for the 24-bit one.
    this->SizeClient(image.width + 60, image.height + 60);
    UpdateWindow(this->window);
    HDC dc = GetDC(this->window);
    PALETTEENTRY system[256];
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, system), 256u);
    ReleaseDC(this->window, dc);
    std::set<std::uint32_t> held;
    for (const PALETTEENTRY& e : system)
      held.insert((static_cast<std::uint32_t>(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue);
    if (picture->bits == 8) {
      for (std::uint32_t c : image.pixels) ASSERT_TRUE(held.count(c)) << std::hex << c;
      this->ExpectShows(image);
    } else {
      // What the screen can show of the spread: its entries the system palette holds (all
      // but the last few, which find no free place), and the 20 static colours.
      std::vector<std::uint32_t> showable;
      for (int i = 0; i < 10; ++i)
        for (int slot : {i, 246 + i})
          showable.push_back((static_cast<std::uint32_t>(system[slot].peRed) << 16) |
                             (system[slot].peGreen << 8) | system[slot].peBlue);
      for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = (static_cast<std::uint32_t>(entries[i].peRed) << 16) |
                                (entries[i].peGreen << 8) | entries[i].peBlue;
        if (i < 200) {
          ASSERT_TRUE(held.count(c)) << "spread entry " << i;
        }
        if (held.count(c)) showable.push_back(c);
      }
      // Every pixel shows the nearest of them to its own colour.
      int wrong = 0;
      for (int y = 0; y < image.height && wrong < 5; ++y)
        for (int x = 0; x < image.width && wrong < 5; ++x) {
          const std::uint32_t own = image.At(x, y), shown = this->Pixel(x, y);
          int best = INT32_MAX;
          for (std::uint32_t c : showable) best = std::min(best, Distance(own, c));
          if (Distance(own, shown) != best) {
            ++wrong;
            ADD_FAILURE() << "pixel " << x << "," << y << " of " << std::hex << own << " shows as "
                          << shown;
          }
        }
    }
  }
}

}  // namespace
}  // namespace viewer_shell_test
