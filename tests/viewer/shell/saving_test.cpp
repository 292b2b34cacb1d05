// Saving keeps the image's own colours on either screen: a true-colour picture with more
// colours than the palette screen has free entries, and a palette picture whose table the
// system palette does not hold (plain and run-length encoded), saved at every depth and
// read back from the files, as loaded and after the half turn.
#include "tests/viewer/shell/test_pictures.h"

namespace viewer_shell_test {
namespace {

// A DIB file the viewer wrote: its header and table read here, its pixels too when they
// are uncompressed; run-length encoded colours as ImageMagick decodes them.
Picture ReadSaved(const fs::path& file) {
  Picture p;
  const std::vector<std::uint8_t> b = FileBytes(file);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return p;
  p.width = static_cast<int>(Le32(b, 18));
  p.height = static_cast<int>(Le32(b, 22));
  p.bits = Le16(b, 28);
  p.compression = Le32(b, 30);
  std::size_t entries = Le32(b, 46);
  if (entries == 0 && p.bits <= 8) entries = std::size_t{1} << p.bits;
  for (std::size_t i = 0; i < entries && 58 + 4 * i <= b.size(); ++i)
    p.table.push_back(Quad{b[54 + 4 * i], b[55 + 4 * i], b[56 + 4 * i]});
  if (p.compression != 0) {
    const Rgb decoded = DecodedPixels(file);
    p.pixels = decoded.pixels;
    p.bits = 24;  // what is held now are colours
    return p;
  }
  const std::size_t stride = (static_cast<std::size_t>(p.width) * p.bits + 31) / 32 * 4;
  const std::size_t at = Le32(b, 10);
  if (at + stride * p.height > b.size()) return Picture{};
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* row = &b[at + stride * static_cast<std::size_t>(p.height - 1 - y)];
    for (int x = 0; x < p.width; ++x) {
      switch (p.bits) {
        case 1:
          p.pixels.push_back((row[x / 8] >> (7 - x % 8)) & 1);
          break;
        case 4:
          p.pixels.push_back((row[x / 2] >> (x % 2 ? 0 : 4)) & 15);
          break;
        case 8:
          p.pixels.push_back(row[x]);
          break;
        default:
          p.pixels.push_back(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
          break;
      }
    }
  }
  return p;
}

// The palette indices of a picture as Pillow reads them, top row first.
std::vector<std::uint32_t> PillowIndices(const fs::path& file) {
  std::vector<std::uint32_t> indices;
  const std::string command =
      "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); "
      "sys.stdout.buffer.write(bytes(im.getdata()))\" '" +
      file.string() + "' 2>/dev/null";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    int c;
    while ((c = std::fgetc(pipe)) != EOF) indices.push_back(static_cast<std::uint32_t>(c));
    pclose(pipe);
  }
  return indices;
}

// Every saved colour is one of the table's entries nearest to the original colour.
void ExpectNearest(const std::vector<std::uint32_t>& original,
                   const std::vector<std::uint32_t>& saved, const std::vector<Quad>& table) {
  ASSERT_EQ(saved.size(), original.size());
  int wrong = 0;
  for (std::size_t i = 0; i < original.size() && wrong < 5; ++i) {
    int best = INT32_MAX;
    for (const Quad& q : table) best = std::min(best, Distance(original[i], q.Rgb()));
    if (Distance(original[i], saved[i]) != best) {
      ++wrong;
      ADD_FAILURE() << "pixel " << i << ": " << std::hex << original[i] << " saved as " << saved[i];
    }
  }
}

// A format as the dialog's buttons choose it.
struct Form {
  const char* name;
  std::vector<int> clicks;
  int bits;
  DWORD compression;
};

const Form kRgb1{"S1.BMP", {0xF040, 0xF001}, 1, 0};
const Form kRgb4{"S4.BMP", {0xF040, 0xF002}, 4, 0};
const Form kRle4{"S4R.BMP", {0xF010}, 4, 2};
const Form kRgb8{"S8.BMP", {0xF040, 0xF004}, 8, 0};
const Form kRle8{"S8R.BMP", {0xF020}, 8, 1};
const Form kRgb24{"S24.BMP", {0xF040, 0xF008}, 24, 0};

template <class Screen>
class SaveKeepsColours : public Screen {
 protected:
  // Saves the shown image through the dialog in the given form; the file must be `width`
  // pixels wide (by default the loaded image's width). A file of an earlier save is
  // removed first, so that what is read back is this save's.
  Picture Save(const Form& form, int width = -1) {
    fs::remove(this->folder / form.name);
    this->InDialog([form](HWND dialog) {
      SendMessage(dialog, WM_COMMAND, 106, 0);  // "Format>>"
      for (int id : form.clicks) ViewerTest::Click(dialog, id);
      SetDlgItemText(dialog, 101, form.name);
      SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    this->Command(1015);
    Picture saved = ReadSaved(this->folder / form.name);
    EXPECT_EQ(saved.width, width < 0 ? this->ViewerImageWidth() : width) << form.name;
    return saved;
  }
  int ViewerImageWidth() const { return ViewerState.ImageWidth; }

  // What the client area shows of an image of w by h pixels.
  Rgb Shown(int w, int h) {
    this->SizeClient(w + 60, h + 60);
    UpdateWindow(this->window);
    Rgb out;
    out.width = w;
    out.height = h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.pixels.push_back(this->Pixel(x, y));
    return out;
  }

  // The rotate and flip command, its dialog answered with OK and its notice read.
  void Turn() {
    this->InDialog([](HWND dialog) { PostMessage(dialog, WM_COMMAND, IDOK, 0); });
    this->AnswerBox();
    this->boxes.clear();
    this->Command(987);
    ASSERT_EQ(this->boxes.size(), 1u);
    EXPECT_EQ(this->boxes[0].text, "flipping 984");
    EXPECT_TRUE(this->steps.empty());
  }

  WORD MemoryBits() {
    BITMAPINFOHEADER h{};
    std::memcpy(&h, GlobalLock(ViewerState.MemoryDib), sizeof h);
    GlobalUnlock(ViewerState.MemoryDib);
    return h.biBitCount;
  }
};

using Screens = ::testing::Types<ViewerTest, TrueColorViewerTest>;
TYPED_TEST_SUITE(SaveKeepsColours, Screens);

// The image's palette for a picture without a table: red and green in 8 steps of 32, blue
// in 4 of 64, red fastest. Fewer bits take its first entries.
std::vector<Quad> SpreadTable(int entries) {
  std::vector<Quad> t;
  for (int i = 0; i < entries; ++i)
    t.push_back(Quad{static_cast<std::uint8_t>(64 * (i / 64)),
                     static_cast<std::uint8_t>(32 * ((i / 8) % 8)),
                     static_cast<std::uint8_t>(32 * (i % 8))});
  return t;
}

// The platform's standard table of 1 bit (black and white) or 4 bits (its sixteen colours).
std::vector<Quad> StandardTable(int bits) {
  if (bits == 1) return {Quad{0, 0, 0}, Quad{255, 255, 255}};
  const std::uint32_t colours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                     0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  std::vector<Quad> t;
  for (std::uint32_t c : colours)
    t.push_back(Quad{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                     static_cast<std::uint8_t>(c >> 16)});
  return t;
}

TYPED_TEST(SaveKeepsColours, TrueColourPictureAtEveryDepth) {
  const Picture picture = TrueColourPicture();
  WriteBytes(this->folder / "TRUE.BMP", FileOf(picture));
  this->Start();
  // Held in memory, and drawn from its file.
  for (WORD memory_dibs : {1, 0}) {
    SCOPED_TRACE(memory_dibs ? "memory DIB" : "drawn from the file");
    ViewerState.MemoryDibs = memory_dibs;
    ASSERT_EQ(this->Load("TRUE.BMP"), 1);
    const Rgb before = this->Shown(picture.width, picture.height);
    // Fewer bits: at 8 the image's palette, at 1 and 4 the standard table of the depth, each
    // pixel its nearest entry from its own colour.
    for (const Form& form : {kRgb1, kRgb4, kRle4, kRgb8, kRle8}) {
      SCOPED_TRACE(form.name);
      const Picture saved = this->Save(form);
      ASSERT_EQ(saved.table, form.bits == 8 ? SpreadTable(256) : StandardTable(form.bits));
      ExpectNearest(picture.pixels, saved.Colours(), saved.table);
      // A reduction is written, not kept: the image in memory has its 24 bits still.
      if (ViewerState.MemoryDib) {
        EXPECT_EQ(this->MemoryBits(), 24);
      }
    }
    // 24 bits after all that: every pixel exactly as loaded, and the window as it was. A
    // selection does not cut the saved image down to it.
    SetRect(&ViewerState.Selection, 2, 3, 10, 9);
    const Picture saved = this->Save(kRgb24);
    SetRectEmpty(&ViewerState.Selection);
    EXPECT_EQ(saved.bits, 24);
    EXPECT_EQ(saved.pixels, picture.pixels);
    EXPECT_EQ(this->Shown(picture.width, picture.height).pixels, before.pixels);
  }
  // The file as another reader sees it.
  EXPECT_EQ(PillowPixels(this->folder / kRgb24.name).pixels, picture.pixels);
}

// Pictures of few colours at indices a smaller depth cannot address: saved at a depth their
// colours fit, the table is those colours and every pixel keeps its own; a photo of a
// palette of dark colours at 4 bits takes the standard colours, not the palette's first.
TYPED_TEST(SaveKeepsColours, FewColoursFitTheSmallerDepth) {
  struct Case {
    const char* file;
    int colours;
    const Form& form;
  } cases[] = {{"TWO.BMP", 2, kRgb1}, {"SIXTEEN.BMP", 16, kRgb4}, {"SIXTEEN.RLE", 16, kRle4}};
  this->Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Picture picture;
    picture.width = 20;
    picture.height = 6;
    picture.bits = 8;
    for (int i = 0; i < 256; ++i)
      picture.table.push_back(
          Quad{static_cast<std::uint8_t>(i / 2), static_cast<std::uint8_t>(i / 3), 0});
    for (int i = 0; i < c.colours; ++i)
      picture.table[255 - 13 * i] =
          Quad{static_cast<std::uint8_t>(255 - 16 * i), static_cast<std::uint8_t>(40 + 13 * i),
               static_cast<std::uint8_t>(17 * i)};
    for (int k = 0; k < picture.width * picture.height; ++k)
      picture.pixels.push_back(static_cast<std::uint32_t>(255 - 13 * ((k + k / 7) % c.colours)));
    WriteBytes(this->folder / c.file, FileOf(picture));
    ASSERT_EQ(this->Load(c.file), 1);
    const Picture saved = this->Save(c.form);
    EXPECT_EQ(saved.Colours(), picture.Colours());
    std::set<std::uint32_t> held, own;
    for (const Quad& q : saved.table) held.insert(q.Rgb());
    for (std::uint32_t rgb : picture.Colours()) own.insert(rgb);
    EXPECT_EQ(held, own);
  }
  // 256 dark colours at 4 bits: the standard table, not 16 dark ones.
  const Picture photo = PalettePicture();
  WriteBytes(this->folder / "PHOTO.BMP", FileOf(photo));
  ASSERT_EQ(this->Load("PHOTO.BMP"), 1);
  EXPECT_EQ(this->Save(kRgb4).table, StandardTable(4));
}

TYPED_TEST(SaveKeepsColours, PalettePictureKeepsItsTableAndIndices) {
  const Picture picture = PalettePicture();
  WriteBytes(this->folder / "PAL.BMP", FileOf(picture));
  WriteBytes(this->folder / "PAL.RLE", FileOf(picture, 1));
  this->Start();
  for (const char* source : {"PAL.BMP", "PAL.RLE"}) {
    SCOPED_TRACE(source);
    ASSERT_EQ(this->Load(source), 1);
    // 8 bits: the same table and the same indices, uncompressed or run-length encoded.
    const Picture plain = this->Save(kRgb8);
    EXPECT_EQ(plain.table, picture.table);
    EXPECT_EQ(plain.pixels, picture.pixels);
    const Picture rle = this->Save(kRle8);
    EXPECT_EQ(rle.compression, 1u);
    EXPECT_EQ(rle.table, picture.table);
    EXPECT_EQ(rle.pixels, picture.Colours());
    EXPECT_EQ(PillowIndices(this->folder / kRle8.name), picture.pixels);
    // 24 bits: each pixel its entry's colour.
    EXPECT_EQ(this->Save(kRgb24).pixels, picture.Colours());
    // Fewer bits than its 254 colours need: the standard table of the depth, each pixel the
    // nearest of it.
    for (const Form& form : {kRgb4, kRle4, kRgb1}) {
      SCOPED_TRACE(form.name);
      const Picture saved = this->Save(form);
      ASSERT_EQ(saved.table, StandardTable(form.bits));
      ExpectNearest(picture.Colours(), saved.Colours(), saved.table);
    }
    // A GIF of the same indices and colours.
    this->InDialog([](HWND dialog) {
      ViewerTest::Click(dialog, 0xF080);
      SetDlgItemText(dialog, 101, "PAL.GIF");
      SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    this->Command(1015);
    EXPECT_EQ(PillowPixels(this->folder / "PAL.GIF").pixels, picture.Colours());
    EXPECT_EQ(PillowIndices(this->folder / "PAL.GIF"), picture.pixels);
  }
}

// A DIB another program put on the clipboard with a 12-byte header and three-byte entries:
// the files get a 40-byte header and still the image's own table, indices and colours.
TEST_F(ViewerTest, PastedDibWithACoreHeaderIsSavedWithItsOwnColours) {
  const Picture picture = PalettePicture();
  Start();
  PasteDib(window, CoreHeaderDib(picture), [this](WORD c) { Command(c); });
  if (HasFatalFailure()) return;

  for (const Form& form : {kRgb8, kRle8, kRgb24}) {
    SCOPED_TRACE(form.name);
    InDialog([form](HWND dialog) {
      for (int id : form.clicks) ViewerTest::Click(dialog, id);
      SetDlgItemText(dialog, 101, form.name);
      SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    Command(1015);
    const Picture saved = ReadSaved(folder / form.name);
    EXPECT_EQ(Le32(FileBytes(folder / form.name), 14), 40u);
    EXPECT_EQ(saved.Colours(), picture.Colours());
    if (form.bits == 8) {
      EXPECT_EQ(saved.table, picture.table);
      EXPECT_EQ(PillowIndices(folder / form.name), picture.pixels);
    }
  }
  InDialog([](HWND dialog) {
    ViewerTest::Click(dialog, 0xF080);
    SetDlgItemText(dialog, 101, "PASTED.GIF");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  Command(1015);
  EXPECT_EQ(PillowIndices(folder / "PASTED.GIF"), picture.pixels);
  EXPECT_EQ(PillowPixels(folder / "PASTED.GIF").pixels, picture.Colours());
}

// The picture turned by half a turn, top row first: the last pixel comes first.
std::vector<std::uint32_t> HalfTurned(std::vector<std::uint32_t> pixels) {
  std::reverse(pixels.begin(), pixels.end());
  return pixels;
}

// The half turn works on the image's own pixels: a true-colour picture with more colours
// than the palette screen has free entries, and a palette picture of colours no screen
// palette holds (run-length encoded, and pasted with a 12-byte header), are shown turned
// as they were shown before and saved turned with every colour, at 24 and at 8 bits. A
// second turn gives back the image as loaded; the title stays; opening the file again
// gives the image as loaded.
TYPED_TEST(SaveKeepsColours, HalfTurnKeepsEveryColourForTheSaves) {
  const Picture colour = TrueColourPicture();
  const Picture palette = PalettePicture();
  WriteBytes(this->folder / "TRUE.BMP", FileOf(colour));
  WriteBytes(this->folder / "PAL.RLE", FileOf(palette, 1));
  this->Start();
  struct Case {
    const char* file;  // none: pasted
    const Picture& picture;
  };
  for (const Case& c :
       {Case{"TRUE.BMP", colour}, Case{"PAL.RLE", palette}, Case{nullptr, palette}}) {
    SCOPED_TRACE(c.file ? c.file : "pasted");
    if (c.file) {
      ASSERT_EQ(this->Load(c.file), 1);
    } else {
      PasteDib(this->window, CoreHeaderDib(c.picture), [this](WORD w) { this->Command(w); });
      ASSERT_FALSE(this->HasFatalFailure());
    }
    const int w = c.picture.width, h = c.picture.height;
    const std::string title = this->Title();
    // What the window shows is judged for the pictures loaded from files.
    const Rgb before = c.file ? this->Shown(w, h) : Rgb{};
    this->Turn();
    if (c.file) {
      EXPECT_EQ(this->Shown(w, h).pixels, HalfTurned(before.pixels));
    }
    EXPECT_EQ(this->Title(), title);

    const std::vector<std::uint32_t> turned = HalfTurned(c.picture.Colours());
    EXPECT_EQ(this->Save(kRgb24).pixels, turned);
    const Picture eight = this->Save(kRgb8);
    if (c.picture.bits == 8) {
      // Its own table and its own indices, turned; run-length encoded as well.
      EXPECT_EQ(eight.table, c.picture.table);
      EXPECT_EQ(eight.pixels, HalfTurned(c.picture.pixels));
      EXPECT_EQ(this->Save(kRle8).pixels, turned);
      EXPECT_EQ(PillowIndices(this->folder / kRle8.name), HalfTurned(c.picture.pixels));
    } else {
      ASSERT_EQ(eight.table, SpreadTable(256));
      ExpectNearest(turned, eight.Colours(), eight.table);
    }
    this->Turn();
    EXPECT_EQ(this->Save(kRgb24).pixels, c.picture.Colours());
    if (c.file) {
      EXPECT_EQ(this->Shown(w, h).pixels, before.pixels);
    }
  }
  // The image cache keeps the image as it was loaded.
  ASSERT_EQ(this->Load("PAL.RLE"), 1);
  this->Turn();
  ASSERT_EQ(this->Load("PAL.RLE"), 1);
  EXPECT_EQ(this->Save(kRgb24).pixels, palette.Colours());
}

// A selection on an image the turn has to convert (and that no device bitmap holds) makes
// the selected part the image's data, turned; an uncompressed image is turned whole.
TYPED_TEST(SaveKeepsColours, HalfTurnOfASelection) {
  const Picture palette = PalettePicture();
  WriteBytes(this->folder / "PAL.RLE", FileOf(palette, 1));
  WriteBytes(this->folder / "PAL.BMP", FileOf(palette));
  this->Start();
  const RECT selection{3, 2, 20, 7};
  ASSERT_EQ(this->Load("PAL.RLE"), 1);
  ViewerState.Selection = selection;
  this->Turn();
  const Picture part = PartOf(palette, selection);
  EXPECT_EQ(this->Save(kRgb24, part.width).pixels, HalfTurned(part.Colours()));
  const Picture eight = this->Save(kRgb8, part.width);
  EXPECT_EQ(eight.height, part.height);
  EXPECT_EQ(eight.table, palette.table);
  EXPECT_EQ(eight.pixels, HalfTurned(part.pixels));

  ASSERT_EQ(this->Load("PAL.BMP"), 1);
  ViewerState.Selection = selection;
  this->Turn();
  EXPECT_EQ(this->Save(kRgb24).pixels, HalfTurned(palette.Colours()));
}

#ifdef OMBREL_CONVERT
// ombrel-convert writes the very files the viewer's Save command writes, in every form, of
// the image as loaded and after the half turn, whatever the viewer's screen.
TYPED_TEST(SaveKeepsColours, OmbrelConvertWritesTheViewersFiles) {
  WriteBytes(this->folder / "TRUE.BMP", FileOf(TrueColourPicture()));
  WriteBytes(this->folder / "PAL.RLE", FileOf(PalettePicture(), 1));
  this->Start();
  struct Way {
    const Form& form;
    const char* args;
  };
  const Way ways[] = {
      {kRgb1, "--bits 1 --compression rgb"}, {kRgb4, "--bits 4 --compression rgb"},
      {kRle4, "--compression rle4"},         {kRgb8, "--bits 8 --compression rgb"},
      {kRle8, "--compression rle8"},         {kRgb24, "--bits 24 --compression rgb"},
  };
  const fs::path converted = this->folder / "CONVERTED";
  for (const char* file : {"TRUE.BMP", "PAL.RLE"}) {
    for (bool turned : {false, true}) {
      SCOPED_TRACE(std::string(file) + (turned ? " turned" : ""));
      // Every save from the image as loaded (a save may change the form held in memory).
      auto load = [&] {
        ASSERT_EQ(this->Load(file), 1);
        if (turned) this->Turn();
      };
      const std::string convert =
          std::string("'") + OMBREL_CONVERT + "' " + (turned ? "--half-turn " : "") + "'" +
          (this->folder / file).string() + "' '" + converted.string() + "' ";
      for (const Way& way : ways) {
        SCOPED_TRACE(way.form.name);
        load();
        this->Save(way.form);
        fs::remove(converted);
        ASSERT_EQ(std::system((convert + way.args).c_str()), 0);
        EXPECT_EQ(FileBytes(converted), FileBytes(this->folder / way.form.name));
      }
      // A GIF keeps the depth the image was loaded with: a palette image only.
      if (std::string(file) == "PAL.RLE") {
        fs::remove(this->folder / "PAL.GIF");
        load();
        this->InDialog([](HWND dialog) {
          ViewerTest::Click(dialog, 0xF080);
          SetDlgItemText(dialog, 101, "PAL.GIF");
          SendMessage(dialog, WM_COMMAND, IDOK, 0);
        });
        this->Command(1015);
        fs::remove(converted);
        ASSERT_EQ(std::system((convert + "--gif").c_str()), 0);
        EXPECT_EQ(FileBytes(converted), FileBytes(this->folder / "PAL.GIF"));
        EXPECT_FALSE(FileBytes(converted).empty());
      }
    }
  }
}
#endif

}  // namespace
}  // namespace viewer_shell_test
