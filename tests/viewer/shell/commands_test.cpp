// Commands: the Open dialog with typed names, patterns and directories; saving in every
// format (the files judged by Pillow and ImageMagick) and the overwrite question; the
// half turn, stretching and the option toggles.
#include "tests/viewer/shell/viewer_fixture.h"

namespace viewer_shell_test {
namespace {

std::string ItemText(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

std::vector<std::string> ListItems(HWND dialog, int id) {
  std::vector<std::string> items;
  const int n = static_cast<int>(SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = "";
    SendDlgItemMessage(dialog, id, LB_GETTEXT, static_cast<WPARAM>(i), PointerParam(text));
    items.push_back(text);
  }
  return items;
}

// Types a name and presses OK; the dialog has handled it when this returns.
void Type(HWND dialog, const char* text) {
  SetDlgItemText(dialog, 101, text);
  SendMessage(dialog, WM_COMMAND, IDOK, 0);
}

TEST_F(ViewerTest, OpenDialogTakesTypedNamesPatternsAndDirectories) {
  Start();
  Put("bmpsuite/g/pal8.bmp", "PIC.BMP");
  Put("viewer/pillow_16.gif", "PIC.GIF");
  Put("viewer/pillow_8.gif", "OTHER.GIF");
  fs::create_directories(folder / "IMAGES");
  fs::copy_file(DataFile("bmpsuite/g/pal4.bmp"), folder / "IMAGES" / "X.DIB");

  // A name without extension gets the first pattern's.
  InDialog([&](HWND dialog) {
    char caption[64] = "";
    GetWindowText(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Select an image to display");
    EXPECT_EQ(ItemText(dialog, 101), "*.BMP; *.DIB; *.RLE; *.GIF");
    EXPECT_EQ(ListItems(dialog, 102),
              (std::vector<std::string>{"OTHER.GIF", "PIC.BMP", "PIC.GIF"}));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 106)));
    // Emptying the name disables OK; a character enables it again.
    SetDlgItemText(dialog, 101, "");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    SetDlgItemText(dialog, 101, "p");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    Type(dialog, "pic");
  });
  Command(1002);
  EXPECT_EQ(Title(), "Ombrel (PIC.BMP 127x64x8 RGB)");
  EXPECT_STREQ(ViewerState.FileName, "C:\\PIC.BMP");

  // A pattern re-lists the files and keeps the dialog open; its extension becomes the default.
  InDialog([&](HWND dialog) {
    Type(dialog, "*.GIF");
    EXPECT_EQ(ListItems(dialog, 102), (std::vector<std::string>{"OTHER.GIF", "PIC.GIF"}));
    EXPECT_EQ(ItemText(dialog, 101), "*.GIF");
    Type(dialog, "pic");
  });
  Command(1002);
  EXPECT_EQ(Title(), "Ombrel (PIC.GIF 37x23x4 RGB)");

  // A directory in front of the pattern lists that directory; a missing name beeps.
  const int beeps = session.Host().Beeps();
  InDialog([&](HWND dialog) {
    Type(dialog, "C:\\IMAGES\\*.DIB");
    EXPECT_EQ(ListItems(dialog, 102), (std::vector<std::string>{"X.DIB"}));
    EXPECT_NE(ItemText(dialog, 104).find("IMAGES"), std::string::npos) << ItemText(dialog, 104);
    Type(dialog, "NOPE");
    EXPECT_EQ(session.Host().Beeps(), beeps + 1);
    Type(dialog, "x");
  });
  Command(1002);
  EXPECT_EQ(Title(), "Ombrel (X.DIB 127x64x4 RGB)");
  EXPECT_STREQ(ViewerState.FileName, "C:\\IMAGES\\X.DIB");

  // A directory picked in the list is entered with the same patterns; Cancel changes nothing.
  InDialog([&](HWND dialog) {
    Type(dialog, "..");
    EXPECT_EQ(ListItems(dialog, 102),
              (std::vector<std::string>{"OTHER.GIF", "PIC.BMP", "PIC.GIF"}));
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  Command(1002);
  EXPECT_EQ(Title(), "Ombrel (X.DIB 127x64x4 RGB)");
}

TEST_F(ViewerTest, FormatPanelLimitsDepthsAndListsAreBrowsedByDoubleClick) {
  Start();
  Put("bmpsuite/g/rgb24.bmp", "PIC.BMP");
  fs::create_directories(folder / "SUB");
  Put("viewer/pillow_16.gif", "SUB/IN.GIF");
  ASSERT_EQ(Load("PIC.BMP"), 1);
  InDialog([&](HWND dialog) {
    auto marked = [&](int id) { return IsDlgButtonChecked(dialog, id) != 0; };
    auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; };
    EXPECT_TRUE(marked(0xF008));  // the image's 24 bpp
    RECT narrow, r;
    GetWindowRect(dialog, &narrow);
    Click(dialog, 0xF020);  // "RLE 8"
    EXPECT_TRUE(marked(0xF004));
    EXPECT_FALSE(marked(0xF008));
    EXPECT_FALSE(enabled(0xF001));
    EXPECT_FALSE(enabled(0xF002));
    EXPECT_FALSE(enabled(0xF008));
    EXPECT_TRUE(enabled(0xF004));
    Click(dialog, 0xF040);  // "RGB" enables them all and leaves the mark
    for (int id : {0xF001, 0xF002, 0xF004, 0xF008}) EXPECT_TRUE(enabled(id)) << id;
    EXPECT_TRUE(marked(0xF004));
    // "Format>>" twice comes back to the narrow width.
    SendMessage(dialog, WM_COMMAND, 106, 0);
    GetWindowRect(dialog, &r);
    EXPECT_GT(r.right - r.left, narrow.right - narrow.left);
    SendMessage(dialog, WM_COMMAND, 106, 0);
    GetWindowRect(dialog, &r);
    EXPECT_EQ(r.right - r.left, narrow.right - narrow.left);

    // Picking a directory shows its name; a double click enters it with the same patterns.
    HWND dirs = GetDlgItem(dialog, 103);
    const std::vector<std::string> items = ListItems(dialog, 103);
    int sub = -1;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].find("SUB") != std::string::npos) sub = static_cast<int>(i);
    ASSERT_GE(sub, 0);
    SendMessage(dirs, LB_SETCURSEL, static_cast<WPARAM>(sub), 0);
    SendMessage(dialog, WM_COMMAND, 103, MAKELONG(dirs, LBN_SELCHANGE));
    EXPECT_EQ(ItemText(dialog, 101), "SUB");
    SendMessage(dialog, WM_COMMAND, 103, MAKELONG(dirs, LBN_DBLCLK));
  });
  InDialog([&](HWND dialog) {
    EXPECT_EQ(ListItems(dialog, 102), (std::vector<std::string>{"IN.GIF"}));
    EXPECT_EQ(ItemText(dialog, 101), "");  // the Save dialog shows no patterns
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  Command(1015);
  EXPECT_TRUE(steps.empty());
  EXPECT_STREQ(ViewerState.FileName, "PIC.BMP");
}

TEST(FileDialogRules, DefaultExtensionAndWildcards) {
  struct Case {
    const char* name;
    const char* spec;
    const char* result;
  };
  const Case cases[] = {
      {"PIC", "*.BMP; *.DIB", "PIC.BMP"},        {"PIC.GIF", "*.BMP; *.DIB", "PIC.GIF"},
      {"..\\PIC", "*.DIB", "..\\PIC.DIB"},       {".\\..\\PIC", "*.RLE", ".\\..\\PIC.RLE"},
      {"C:\\A.B\\PIC", "*.BMP", "C:\\A.B\\PIC"}, {"PIC", "*", "PIC"},
  };
  for (const Case& c : cases) {
    char name[128];
    lstrcpy(name, c.name);
    AddDefaultExtension(name, c.spec);
    EXPECT_STREQ(name, c.result) << c.name;
  }
  EXPECT_TRUE(HasWildcard("A?.BMP"));
  EXPECT_TRUE(HasWildcard("*.GIF"));
  EXPECT_FALSE(HasWildcard("PIC.BMP"));
}

struct SaveCase {
  const char* name;
  std::vector<int> clicks;  // format buttons clicked in this order
  int bit_count;            // of the file written; 0 for a GIF
  DWORD compression;
  bool exact;  // the pixels survive unchanged
};

const SaveCase kSaves[] = {
    {"RGB4.BMP", {0xF002, 0xF040}, 4, 0, true},
    {"RGB8.BMP", {0xF004, 0xF040}, 8, 0, true},
    {"RGB24.BMP", {0xF008, 0xF040}, 24, 0, true},
    {"RLE8.BMP", {0xF001, 0xF020}, 8, 1, true},  // RLE 8 moves the mark from 1 to 8 bpp
    {"RLE4.BMP", {0xF008, 0xF010}, 4, 2, true},  // RLE 4 moves it from 24 to 4 bpp
    {"PIC.GIF", {0xF020, 0xF040, 0xF080}, 0, 0, true},
    {"GIFTHENRGB.BMP", {0xF080, 0xF040}, 4, 0, true},  // the last compression chosen counts
    {"RGB1.BMP", {0xF001, 0xF040}, 1, 0, false},
};

void SaveEveryFormat(ViewerTest& t, HWND& window, std::deque<std::function<void()>>& steps,
                     const fs::path& folder, std::function<void(WORD)> command,
                     std::function<int(const std::string&)> load) {
  fs::copy_file(DataFile("bmpsuite/g/pal4.bmp"), folder / "PIC.BMP",
                fs::copy_options::overwrite_existing);
  const Rgb original = DecodedPixels(folder / "PIC.BMP");
  for (const SaveCase& c : kSaves) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(load("PIC.BMP"), 1);
    steps.push_back([&] {
      HWND dialog = GetActiveWindow();
      EXPECT_EQ(ItemText(dialog, IDOK), "&Save");
      EXPECT_EQ(ItemText(dialog, 101), ViewerState.FileName);
      EXPECT_TRUE(IsDlgButtonChecked(dialog, 0xF002));  // 4 bpp
      EXPECT_TRUE(IsDlgButtonChecked(dialog, 0xF040));  // RGB
      RECT narrow;
      GetWindowRect(dialog, &narrow);
      SendMessage(dialog, WM_COMMAND, 106, 0);  // "Format>>"
      RECT wide;
      GetWindowRect(dialog, &wide);
      EXPECT_GT(wide.right - wide.left, narrow.right - narrow.left);
      for (int id : c.clicks) ViewerTest::Click(dialog, id);
      if (c.bit_count == 4 && c.compression == 2) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 0xF001)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 0xF008)));
      }
      Type(dialog, c.name);
    });
    command(1015);
    const fs::path written = folder / c.name;
    ASSERT_TRUE(fs::exists(written));
    const std::vector<std::uint8_t> bytes = FileBytes(written);
    if (c.bit_count == 0) {
      ASSERT_GE(bytes.size(), 6u);
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");
      EXPECT_EQ(PillowFormat(written), "GIF P 127 64");
    } else {
      ASSERT_GE(bytes.size(), 54u);
      EXPECT_EQ(Le16(bytes, 28), c.bit_count);
      EXPECT_EQ(Le32(bytes, 30), c.compression);
      EXPECT_EQ(PillowFormat(written).substr(0, 3), "BMP");
    }
    // Pillow misreads RLE4 runs; ImageMagick judges those files.
    const Rgb back = c.compression == 2 ? DecodedPixels(written) : PillowPixels(written);
    ASSERT_EQ(back.width, 127);
    ASSERT_EQ(back.height, 64);
    if (c.exact) {
      EXPECT_EQ(back.pixels, original.pixels);
    }
  }
  (void)t;
  (void)window;
}

TEST_F(ViewerTest, SaveWritesEveryFormatOnThePaletteScreen) {
  Start();
  SaveEveryFormat(
      *this, window, steps, folder, [this](WORD c) { Command(c); },
      [this](const std::string& n) { return Load(n); });
}

TEST_F(TrueColorViewerTest, SaveWritesEveryFormatOnTheTrueColourScreen) {
  Start();
  SaveEveryFormat(
      *this, window, steps, folder, [this](WORD c) { Command(c); },
      [this](const std::string& n) { return Load(n); });
}

TEST_F(TrueColorViewerTest, SaveAsksBeforeOverwritingAndConvertsAnRleImage) {
  Start();
  Put("bmpsuite/g/pal8rle.bmp", "PIC.RLE");
  Put("bmpsuite/g/pal1.bmp", "OLD.BMP");
  const std::vector<std::uint8_t> old_bytes = FileBytes(folder / "OLD.BMP");
  ASSERT_EQ(Load("PIC.RLE"), 1);

  // No keeps the dialog open with the name; Cancel then writes nothing.
  std::string question;
  InDialog([&](HWND dialog) {
    EXPECT_TRUE(IsDlgButtonChecked(dialog, 0xF004));  // 8 bpp
    EXPECT_TRUE(IsDlgButtonChecked(dialog, 0xF020));  // RLE 8
    Type(dialog, "OLD.BMP");
  });
  InDialog([&](HWND yes_no) {
    question = ItemText(yes_no, 102);
    PostMessage(yes_no, WM_COMMAND, IDCANCEL, 0);
  });
  InDialog([&](HWND dialog) {
    EXPECT_EQ(ItemText(dialog, 101), "OLD.BMP");
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  Command(1015);
  EXPECT_EQ(question, "File already exists, overwrite?");
  EXPECT_EQ(FileBytes(folder / "OLD.BMP"), old_bytes);

  // Yes, with "RGB" chosen: an uncompressed 8-bit file, and that image stays in memory.
  InDialog([&](HWND dialog) {
    Click(dialog, 0xF040);
    Type(dialog, "OLD.BMP");
  });
  InDialog([&](HWND yes_no) { PostMessage(yes_no, WM_COMMAND, IDOK, 0); });
  Command(1015);
  const std::vector<std::uint8_t> bytes = FileBytes(folder / "OLD.BMP");
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(Le16(bytes, 28), 8);
  EXPECT_EQ(Le32(bytes, 30), 0u);
  EXPECT_EQ(PillowPixels(folder / "OLD.BMP").pixels,
            PillowPixels(DataFile("bmpsuite/g/pal8rle.bmp")).pixels);
  BITMAPINFOHEADER h;
  std::memcpy(&h, GlobalLock(ViewerState.MemoryDib), sizeof h);
  GlobalUnlock(ViewerState.MemoryDib);
  EXPECT_EQ(h.biCompression, 0u);
  EXPECT_STREQ(ViewerState.FileName, "C:\\OLD.BMP");
  EXPECT_EQ(Title(), "Ombrel (PIC.RLE 127x64x8 RLE8)");  // the title still names the image shown
}

TEST_F(ViewerTest, SaveThatCannotBeWrittenSaysSo) {
  Start();
  Put("bmpsuite/g/pal4.bmp", "PIC.BMP");
  ASSERT_EQ(Load("PIC.BMP"), 1);
  InDialog([&](HWND dialog) { Type(dialog, "C:\\NODIR\\OUT.BMP"); });
  AnswerBox();
  Command(1015);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to save the specified file");
  EXPECT_FALSE(fs::exists(folder / "NODIR"));
  EXPECT_EQ(ViewerState.ImageLoaded, 1);  // the image is still there
}

// An uncompressed image drawn from its file, saved under a new name: the pixels come from
// the file the image was loaded from, not from the name just chosen.
TEST_F(TrueColorViewerTest, SavingAnImageDrawnFromItsFileUnderANewName) {
  Start();
  ViewerState.MemoryDibs = 0;
  Put("bmpsuite/g/pal8.bmp", "PIC.BMP");
  ASSERT_EQ(Load("PIC.BMP"), 1);
  ASSERT_EQ(ViewerState.MemoryDib, 0);
  InDialog([&](HWND dialog) { Type(dialog, "COPY.BMP"); });
  Command(1015);
  EXPECT_EQ(PillowPixels(folder / "COPY.BMP").pixels, PillowPixels(folder / "PIC.BMP").pixels);
  // Saving as GIF leaves the image drawn as it was.
  InDialog([&](HWND dialog) {
    Click(dialog, 0xF080);
    Type(dialog, "COPY.GIF");
  });
  Command(1015);
  EXPECT_EQ(PillowPixels(folder / "COPY.GIF").pixels, PillowPixels(folder / "PIC.BMP").pixels);
  ExpectShows(DecodedPixels(folder / "PIC.BMP"));
}

TEST_F(TrueColorViewerTest, HalfTurnStretchAndToggles) {
  Start();
  Put("bmpsuite/g/pal8rle.bmp", "PIC.RLE");
  ASSERT_EQ(Load("PIC.RLE"), 1);
  const Rgb image = DecodedPixels(folder / "PIC.RLE");

  // Cancel leaves the image; OK turns it by half a turn whatever the choice.
  InDialog([&](HWND dialog) {
    EXPECT_TRUE(IsDlgButtonChecked(dialog, 984));
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  Command(987);
  ExpectShows(image);
  InDialog([&](HWND dialog) {
    Click(dialog, 986);
    EXPECT_TRUE(IsDlgButtonChecked(dialog, 986));
    EXPECT_FALSE(IsDlgButtonChecked(dialog, 984));
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  Command(987);
  EXPECT_EQ(ViewerState.FlipChoice, 986);
  Rgb turned = image;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      turned.pixels[static_cast<std::size_t>(y) * image.width + x] =
          image.At(image.width - 1 - x, image.height - 1 - y);
  ExpectShows(turned);

  // 989 stretches the image over the client area when it is drawn from its DIB, as the
  // turned image still is: the turn made its uncompressed pixels from the image's own and
  // no device bitmap, which would never be stretched.
  EXPECT_EQ(ViewerState.DeviceBitmap, 0);
  SizeClient(400, 200);
  Command(989);
  EXPECT_EQ(ViewerState.StretchToWindow, 1);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  // The image covers the client area and one pixel more each way: the middle of each
  // source pixel's stretched cell shows that pixel.
  const int w = Client().right + 1, h = Client().bottom + 1;
  for (POINT src : {POINT{0, 0}, POINT{126, 63}, POINT{50, 30}, POINT{100, 10}}) {
    const int x = (2 * src.x + 1) * w / (2 * 127), y = (2 * src.y + 1) * h / (2 * 64);
    EXPECT_EQ(Pixel(x, y), turned.At(src.x, src.y)) << src.x << "," << src.y;
  }
  Command(989);
  EXPECT_EQ(ViewerState.StretchToWindow, 0);

  // The option toggles, as the menu shows them.
  struct Toggle {
    WORD command;
    std::function<int()> value;
  };
  const Toggle toggles[] = {
      {1000, [] { return static_cast<int>(ViewerState.UseUpdateColors); }},
      {1006, [] { return static_cast<int>(ViewerState.HideChanges); }},
      {1005, [] { return static_cast<int>(ViewerState.DibToScreen); }},
      {1014, [] { return static_cast<int>(ViewerState.MemoryDibs); }},
      {1016, [] { return ViewerState.BackgroundMode == TRANSPARENT ? 1 : 0; }},
  };
  for (const Toggle& t : toggles) {
    const int before = t.value();
    Command(t.command);
    EXPECT_EQ(t.value(), 1 - before) << t.command;
    SendMessage(window, WM_INITMENU, GetMenu(window), 0);
    EXPECT_EQ((GetMenuState(GetMenu(window), t.command, MF_BYCOMMAND) & MF_CHECKED) != 0,
              t.value() == 1)
        << t.command;
  }
  // "Update Colors" and "Hide Changes" exclude each other.
  Command(1000);
  EXPECT_EQ(ViewerState.UseUpdateColors, 1);
  EXPECT_EQ(ViewerState.HideChanges, 0);
  Command(1006);
  EXPECT_EQ(ViewerState.HideChanges, 1);
  EXPECT_EQ(ViewerState.UseUpdateColors, 0);

  // Exit closes the window and ends the program with 0.
  Command(1003);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(session.QuitSeen());
  EXPECT_EQ(session.QuitCode(), 0);
}

TEST_F(ViewerTest, AboutBoxClosesWithOk) {
  Start();
  std::string caption;
  InDialog([&](HWND dialog) {
    char text[64] = "";
    GetWindowText(dialog, text, sizeof text);
    caption = text;
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);  // only "Ok" closes it
  });
  InDialog([&](HWND dialog) { PostMessage(dialog, WM_COMMAND, IDOK, 0); });
  Command(1004);
  EXPECT_EQ(caption, "Ombrel");
  EXPECT_TRUE(steps.empty());
}

}  // namespace
}  // namespace viewer_shell_test
