// The clipboard (three formats rendered on request, with and without a selection, and the
// three pastes) and printing a page into the print folder.
#include "tests/viewer/shell/test_pictures.h"
#include "tests/viewer/shell/viewer_fixture.h"
#include "viewer/dib/dib_file.h"
#include "viewer/dib/dib_gdi.h"
#include "viewer/dib/packed_dib.h"
#include "viewer/shell/block_copy.h"
#include "viewer/shell/clipboard.h"
#include "viewer/shell/printing.h"

namespace viewer_shell_test {
namespace {

// The size comes from GlobalSize, which may round up what was asked for, so the result can be
// longer than the data put in the block. If the lock fails the result keeps that length and holds
// zeros.
std::vector<std::uint8_t> BlockBytes(HGLOBAL block) {
  std::vector<std::uint8_t> out(GlobalSize(block));
  if (auto* p = static_cast<std::uint8_t*>(GlobalLock(block))) {
    std::memcpy(out.data(), p, out.size());
    GlobalUnlock(block);
  }
  return out;
}

// RGB of a pixel of a bitmap.
std::uint32_t BitmapPixel(HBITMAP bitmap, int x, int y) {
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF c = GetPixel(dc, x, y);
  // A bitmap can be selected into only one DC at a time, so it is taken out again before the DC
  // goes; the next call needs it free.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(0, screen);
  // A COLORREF keeps red in its low byte, while the tests compare 0xRRGGBB, so red and blue change
  // places: 0x1E140A becomes 0x0A141E.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// RGB of a pixel of an uncompressed PackedDib, (x, y) from the top.
std::uint32_t DibPixel(HGLOBAL dib, int x, int y) {
  auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(dib));
  BITMAPINFOHEADER h;
  std::memcpy(&h, bytes, sizeof h);
  // The table is read as 4-byte entries straight after the header. That holds for a
  // BITMAPINFOHEADER, not for the 12-byte core header, whose entries take 3 bytes.
  const auto* table = reinterpret_cast<const RGBQUAD*>(bytes + h.biSize);
  // Rows are stored from the bottom up, so with a height of 13 the top row, y = 0, is stored row
  // 12. A positive biHeight is assumed.
  const std::uint8_t* row =
      bytes + DibBitsOffset(bytes) + DibRowStride(h.biWidth, h.biBitCount) * (h.biHeight - 1 - y);
  std::uint32_t rgb = 0;
  if (h.biBitCount == 24) {
    // The three bytes of a 24-bit pixel are stored as blue, green, red.
    rgb = (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x];
  } else {
    int index = 0;
    if (h.biBitCount == 8) index = row[x];
    // The left pixel of a pair is in the high four bits: x = 5 is the low half of byte 2.
    if (h.biBitCount == 4) index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
    // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
    if (h.biBitCount == 1) index = (row[x / 8] >> (7 - x % 8)) & 1;
    rgb = (table[index].rgbRed << 16) | (table[index].rgbGreen << 8) | table[index].rgbBlue;
  }
  GlobalUnlock(dib);
  return rgb;
}

TEST_F(TrueColorViewerTest, CopyOffersThreeFormatsRenderedOnRequest) {
  Start();
  EXPECT_EQ(SendMessage(window, WM_COMMAND, 1012, 0), 0);  // nothing to copy
  Put("viewer/pillow_16.gif", "PIC.GIF");
  ASSERT_EQ(Load("PIC.GIF"), 1);
  const Rgb image = DecodedPixels(folder / "PIC.GIF");
  EXPECT_EQ(SendMessage(window, WM_COMMAND, 1012, 0), 1);
  for (UINT format : {CF_DIB, CF_BITMAP, CF_PALETTE})
    EXPECT_TRUE(IsClipboardFormatAvailable(format)) << format;
  // No menu is really opened here, so the message that lets the window set its items is sent by
  // hand before their state is read.
  SendMessage(window, WM_INITMENU, GetMenu(window), 0);
  for (UINT item : {1020u, 1021u, 1022u})
    EXPECT_FALSE(GetMenuState(GetMenu(window), item, MF_BYCOMMAND) & MF_GRAYED) << item;

  // Without a selection the DIB is an exact copy of the image in memory.
  ASSERT_TRUE(OpenClipboard(0));
  // The window renders the format during this call. The handle stays the clipboard's, so the test
  // does not free it.
  HGLOBAL dib = GetClipboardData(CF_DIB);
  ASSERT_NE(dib, 0);
  EXPECT_EQ(BlockBytes(dib), BlockBytes(ViewerState.MemoryDib));
  HPALETTE palette = GetClipboardData(CF_PALETTE);
  ASSERT_NE(palette, 0);
  PALETTEENTRY theirs[16], ours[16];
  ASSERT_EQ(GetPaletteEntries(palette, 0, 16, theirs),
            GetPaletteEntries(ViewerState.Palette, 0, 16, ours));
  EXPECT_EQ(std::memcmp(theirs, ours, sizeof ours), 0);
  CloseClipboard();

  // With a selection, what is asked for later holds only the selected part.
  SendMessage(window, WM_COMMAND, 1012, 0);
  // The selection is set after the copy command and before any data is asked for, which shows that
  // rendering reads it at the time of the request. Right and bottom are exclusive: 15 - 5 = 10
  // wide, 20 - 7 = 13 high.
  SetRect(&ViewerState.Selection, 5, 7, 15, 20);
  ASSERT_TRUE(OpenClipboard(0));
  HBITMAP bitmap = GetClipboardData(CF_BITMAP);
  ASSERT_NE(bitmap, 0);
  BITMAP info{};
  GetObject(bitmap, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 10);
  EXPECT_EQ(info.bmHeight, 13);
  HGLOBAL part = GetClipboardData(CF_DIB);
  ASSERT_NE(part, 0);
  BITMAPINFOHEADER h{};
  ASSERT_TRUE(GetDibHeader(part, &h));
  EXPECT_EQ(h.biWidth, 10);
  EXPECT_EQ(h.biHeight, 13);
  // DibPixel reads uncompressed rows only, so this has to hold before the loop below.
  EXPECT_EQ(h.biCompression, 0u);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 10; ++x) {
      ASSERT_EQ(BitmapPixel(bitmap, x, y), image.At(5 + x, 7 + y)) << x << "," << y;
      ASSERT_EQ(DibPixel(part, x, y), image.At(5 + x, 7 + y)) << x << "," << y;
    }
  CloseClipboard();

  // The formats stay on the clipboard after the window is gone.
  SetRectEmpty(&ViewerState.Selection);
  SendMessage(window, WM_COMMAND, 1012, 0);
  // Nothing has been asked for since the last copy, so the three formats still have to be rendered
  // while their owner is being destroyed.
  DestroyWindow(window);
  session.Pump();
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_NE(GetClipboardData(CF_DIB), 0);
  EXPECT_NE(GetClipboardData(CF_BITMAP), 0);
  EXPECT_NE(GetClipboardData(CF_PALETTE), 0);
  CloseClipboard();
}

// Calls RenderClipboardFormat directly, with no clipboard in between, so the test owns what it
// gets and frees it itself.
TEST_F(ViewerTest, RenderingNeedsAnImageAndReadsAFileDrawnImage) {
  Start();
  for (UINT format : {CF_DIB, CF_BITMAP, CF_PALETTE, 3u})
    EXPECT_EQ(RenderClipboardFormat(format), 0) << format;
  // Must be cleared before the load: it is what leaves MemoryDib at 0 and has the image drawn from
  // its file.
  ViewerState.MemoryDibs = 0;
  Put("bmpsuite/g/pal8.bmp", "PIC.BMP");
  ASSERT_EQ(Load("PIC.BMP"), 1);
  ASSERT_EQ(ViewerState.MemoryDib, 0);
  // A freshly loaded block for the DIB; the bitmap loads the image into memory first.
  HGLOBAL dib = RenderClipboardFormat(CF_DIB);
  ASSERT_NE(dib, 0);
  EXPECT_EQ(ViewerState.MemoryDib, 0);
  const std::vector<std::uint8_t> file = FileBytes(folder / "PIC.BMP");
  const std::vector<std::uint8_t> block = BlockBytes(dib);
  // The block lacks the 14-byte file header and may be rounded up, hence "at least". The check
  // also protects std::equal below, which does not test the length of its second range.
  ASSERT_GE(block.size(), file.size() - 14);
  // File offset 54 is 14 + 40, the end of both headers, and matches offset 40 in the block. Colour
  // table and bits are compared, the info header is not.
  EXPECT_TRUE(std::equal(file.begin() + 54, file.end(), block.begin() + 40));
  GlobalFree(dib);
  HBITMAP bitmap = RenderClipboardFormat(CF_BITMAP);
  EXPECT_NE(bitmap, 0);
  EXPECT_NE(ViewerState.MemoryDib, 0);
  DeleteObject(bitmap);
  EXPECT_EQ(RenderClipboardFormat(99), 0);
}

TEST_F(TrueColorViewerTest, PastesOfADibABitmapAndAPalette) {
  Start();
  SendMessage(window, WM_INITMENU, GetMenu(window), 0);
  EXPECT_TRUE(GetMenuState(GetMenu(window), 1020, MF_BYCOMMAND) & MF_GRAYED);
  Command(1020);  // nothing on the clipboard: nothing happens
  EXPECT_EQ(ViewerState.ImageLoaded, 0);

  Put("bmpsuite/g/pal4.bmp", "PIC.BMP");
  const Rgb image = DecodedPixels(folder / "PIC.BMP");
  HGLOBAL source = LoadDibFile("PIC.BMP");
  ASSERT_NE(source, 0);

  // A DIB without a palette: the palette comes from its colour table.
  ASSERT_TRUE(OpenClipboard(window));
  // Emptying first leaves just the one format set next, so each paste below finds only its own
  // kind of data.
  EmptyClipboard();
  // The clipboard takes over the handle it is given, so it gets a duplicate; the source is used
  // again for the bitmap and freed at the end.
  SetClipboardData(CF_DIB, DuplicateGlobalBlock(source));
  CloseClipboard();
  Command(1020);
  EXPECT_EQ(ViewerState.ImageLoaded, 1);
  EXPECT_EQ(Title(), "Ombrel (<Clipboard> 127x64x4 RGB)");
  EXPECT_STREQ(ViewerState.FileName, "<Clipboard>");
  EXPECT_EQ(ViewerState.InfoDib, ViewerState.MemoryDib);
  EXPECT_EQ(ViewerState.DeviceBitmap, 0);
  WORD count = 0;
  GetObject(ViewerState.Palette, sizeof count, &count);
  // A 4-bit DIB could hold 16 colours; the palette follows the shorter table of this file.
  EXPECT_EQ(count, 12);  // the colours of the DIB's table
  ExpectShows(image);

  // Saving the pasted image as another depth keeps its header readable.
  InDialog([&](HWND dialog) {
    Click(dialog, 0xF008);
    SetDlgItemText(dialog, 101, "PASTED.BMP");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  Command(1015);
  EXPECT_EQ(PillowPixels(folder / "PASTED.BMP").pixels, image.pixels);
  EXPECT_EQ(Title(), "Ombrel (<Clipboard> 127x64x4 RGB)");
  SetTitleAndSize(window);  // reads InfoDib, once the same block as the image replaced by the save
  EXPECT_EQ(Title(), "Ombrel (PASTED.BMP 127x64x4 RGB)");

  // A bitmap without a palette takes the default palette.
  HBITMAP bitmap = DibToBitmap(source, 0);
  ASSERT_TRUE(OpenClipboard(window));
  EmptyClipboard();
  SetClipboardData(CF_BITMAP, bitmap);
  CloseClipboard();
  Command(1021);
  EXPECT_EQ(ViewerState.ImageLoaded, 1);
  EXPECT_EQ(ViewerState.Palette, GetStockObject(DEFAULT_PALETTE));
  // Unlike the pasted DIB above, a pasted bitmap is kept as a device bitmap.
  EXPECT_NE(ViewerState.DeviceBitmap, 0);
  ExpectShows(image);

  // A palette replaces the image's own.
  PALETTEENTRY entries[3] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
  // LOGPALETTE declares room for a single entry, so it is laid over a byte buffer: 4 bytes for the
  // version and count plus 3 entries of 4 bytes make 16.
  std::vector<BYTE> log_bytes(4 + sizeof entries);
  auto* log = reinterpret_cast<LOGPALETTE*>(log_bytes.data());
  log->palVersion = 0x300;
  log->palNumEntries = 3;
  std::memcpy(log->palPalEntry, entries, sizeof entries);
  ASSERT_TRUE(OpenClipboard(window));
  EmptyClipboard();
  SetClipboardData(CF_PALETTE, CreatePalette(log));
  CloseClipboard();
  Command(1022);
  PALETTEENTRY got[3];
  ASSERT_EQ(GetPaletteEntries(ViewerState.Palette, 0, 3, got), 3u);
  EXPECT_EQ(std::memcmp(got, entries, sizeof got), 0);
  GlobalFree(source);
}

class PrintTest : public TrueColorViewerTest {
 protected:
  fs::path Page(const std::string& job) { return folder / "printed" / (job + "-1.bmp"); }
  // The iterator throws if the folder is missing, so it must exist even when no page is expected.
  // Its order is unspecified, so the tests check for a single page before using the first.
  std::vector<fs::path> Pages() {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder / "printed"))
      out.push_back(entry.path());
    return out;
  }
};

TEST_F(PrintTest, PrintsTheImageOneInchNarrowerThanThePage) {
  // The entry holds device name, driver and port, parted by commas; CreatePrinterDC finds the
  // printer through it.
  WriteProfileString("windows", "device", "Test Printer,PSCRIPT,LPT1:");
  Start();
  Put("bmpsuite/g/pal8.bmp", "PIC.BMP");
  ASSERT_EQ(Load("PIC.BMP"), 1);
  const Rgb image = DecodedPixels(folder / "PIC.BMP");
  Command(1010);
  std::vector<fs::path> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  const Rgb page = PillowPixels(pages[0]);
  ASSERT_EQ(page.width, 1275);  // 8.5 inches at 150 pixels an inch
  // 1125 by 566 pixels, 75 from the left and 150 from the top.
  const int X = 1275 - 150, Y = X * 64 / 127, left = 75, top = 150;
  // The height is 1125 * 64 / 127 = 566, rounded down. Four probes lie 2 pixels outside each edge,
  // at x = 73 and 1202 and y = 148 and 718, and must be blank paper.
  EXPECT_EQ(page.At(left - 2, top + 10), 0xFFFFFFu);
  EXPECT_EQ(page.At(left + X + 2, top + 10), 0xFFFFFFu);
  EXPECT_EQ(page.At(left + 10, top - 2), 0xFFFFFFu);
  EXPECT_EQ(page.At(left + 10, top + Y + 2), 0xFFFFFFu);
  for (POINT src : {POINT{0, 0}, POINT{126, 63}, POINT{60, 30}, POINT{20, 50}}) {
    // Takes the middle of the cell a source pixel is stretched to, away from rounding at its
    // edges. Source (0, 0) gives 75 + 1125 / 254 = 79 and 150 + 566 / 128 = 154.
    const int x = left + (2 * src.x + 1) * X / (2 * 127), y = top + (2 * src.y + 1) * Y / (2 * 64);
    EXPECT_EQ(page.At(x, y), image.At(src.x, src.y)) << src.x << "," << src.y;
  }
  EXPECT_TRUE(IsWindowEnabled(window));
  EXPECT_EQ(FindWindow(nullptr, "Ombrel (PIC.BMP 127x64x8 RGB)"),
            window);  // the Cancel dialog is gone

  // A selection of 50 by 20 is printed at the same width.
  fs::remove(pages[0]);
  SetRect(&ViewerState.Selection, 10, 40, 60, 60);
  Command(1010);
  pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  const Rgb part = PillowPixels(pages[0]);
  const int Y2 = X * 20 / 50;
  // The selection is 1125 * 20 / 50 = 450 high, so y = 603 is blank. The whole image would reach
  // down to 716 and cover this point.
  EXPECT_EQ(part.At(left + 10, top + Y2 + 3), 0xFFFFFFu);
  for (POINT src : {POINT{0, 0}, POINT{49, 19}, POINT{25, 10}}) {
    const int x = left + (2 * src.x + 1) * X / (2 * 50), y = top + (2 * src.y + 1) * Y2 / (2 * 20);
    EXPECT_EQ(part.At(x, y), image.At(10 + src.x, 40 + src.y)) << src.x << "," << src.y;
  }
}

TEST_F(PrintTest, ImageDrawnFromItsFileIsPrintedToo) {
  WriteProfileString("windows", "device", "Test Printer,PSCRIPT,LPT1:");
  Start();
  // Set before the load, so that printing has no DIB in memory to start from.
  ViewerState.MemoryDibs = 0;
  Put("bmpsuite/g/pal8.bmp", "PIC.BMP");
  ASSERT_EQ(Load("PIC.BMP"), 1);
  ASSERT_EQ(ViewerState.MemoryDib, 0);
  const Rgb image = DecodedPixels(folder / "PIC.BMP");
  Command(1010);
  std::vector<fs::path> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  const Rgb page = PillowPixels(pages[0]);
  const int X = 1275 - 150, Y = X * 64 / 127, left = 75, top = 150;
  // Source pixel (60, 30) has its middle at x = 75 + 535 = 610, y = 150 + 269 = 419.
  const int x = left + (2 * 60 + 1) * X / (2 * 127), y = top + (2 * 30 + 1) * Y / (2 * 64);
  EXPECT_EQ(page.At(x, y), image.At(60, 30));
}

// An image pasted with a 12-byte header is printed at its own size and in its own colours.
TEST_F(PrintTest, PastedImageWithACoreHeaderIsPrintedWhole) {
  WriteProfileString("windows", "device", "Test Printer,PSCRIPT,LPT1:");
  Start();
  const Picture picture = TrueColourPicture();
  // PasteDib is a free function, so the fixture's Command is handed to it as a callback.
  PasteDib(window, CoreHeaderDib(picture), [this](WORD c) { Command(c); });
  Command(1010);
  const std::vector<fs::path> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  const Rgb page = PillowPixels(pages[0]);
  const int X = 1275 - 150, Y = X * picture.height / picture.width, left = 75, top = 150;
  EXPECT_EQ(page.At(left + 10, top + Y + 3), 0xFFFFFFu) << "printed taller than the image";
  // With the check above this brackets the bottom edge within 3 pixels. It relies on the picture's
  // lower left corner not being white.
  EXPECT_NE(page.At(left + 10, top + Y - 3), 0xFFFFFFu) << "printed shorter than the image";
  for (POINT src : {POINT{0, 0}, POINT{23, 15}, POINT{12, 7}}) {
    const int x = left + (2 * src.x + 1) * X / (2 * picture.width);
    const int y = top + (2 * src.y + 1) * Y / (2 * picture.height);
    EXPECT_EQ(page.At(x, y),
              picture.pixels[static_cast<std::size_t>(src.y * picture.width + src.x)])
        << src.x << "," << src.y;
  }
}

TEST_F(PrintTest, NoPrinterOrABrokenEntryPrintsNothing) {
  Start();
  Put("bmpsuite/g/pal8.bmp", "PIC.BMP");
  ASSERT_EQ(Load("PIC.BMP"), 1);
  // Each entry lacks something: everything, the port, driver and port, or the text of all three
  // parts.
  for (const char* entry : {"", "Test Printer,PSCRIPT", "Test Printer", ",,"}) {
    WriteProfileString("windows", "device", entry);
    EXPECT_EQ(CreatePrinterDC(), 0) << entry;
    Command(1010);
    EXPECT_TRUE(Pages().empty()) << entry;
  }
  // Spaces after the commas are skipped; the device name may hold spaces.
  WriteProfileString("windows", "device", "My Test Printer, PSCRIPT, LPT1:");
  // Only the DC is made here, no job is started; the caller deletes it.
  HDC printer = CreatePrinterDC();
  EXPECT_NE(printer, 0);
  DeleteDC(printer);
}

// Runs the steps of a print job by hand instead of by the menu command, so that Cancel can come
// between drawing the page and sending it out.
TEST_F(PrintTest, CancelStopsTheJobAndGivesTheWindowBackAtOnce) {
  WriteProfileString("windows", "device", "Test Printer,PSCRIPT,LPT1:");
  Start();
  Put("bmpsuite/g/pal8.bmp", "PIC.BMP");
  ASSERT_EQ(Load("PIC.BMP"), 1);
  HDC printer = CreatePrinterDC();
  ASSERT_NE(printer, 0);
  ASSERT_EQ(BeginPrintJob(printer, window, session.Instance(), "JOB"), 1);
  // The Cancel dialog carries the job's name as its caption, which is how it is found.
  HWND dialog = FindWindow(nullptr, "JOB");
  ASSERT_NE(dialog, 0);
  EXPECT_FALSE(IsWindowEnabled(window));
  // True from the abort procedure means go on printing; after Cancel the same call must give
  // false.
  EXPECT_TRUE(VIEWERABORTPROC(printer, 0));
  PrintCurrentImage(window, printer, 75, 150, 1125, 566);
  // The page is drawn but not yet ended by NEWFRAME, so cancelling now must leave no file.
  SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  // The window is usable again before EndPrintJob is called.
  EXPECT_TRUE(IsWindowEnabled(window));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(VIEWERABORTPROC(printer, 0));
  // A negative result from Escape is an error: the cancelled page is refused.
  EXPECT_LT(Escape(printer, NEWFRAME, 0, nullptr, nullptr), 0);
  // The job is still ended after a cancel, and before its DC is deleted; the window must stay
  // enabled through it.
  EndPrintJob(printer);
  DeleteDC(printer);
  session.Pump();
  EXPECT_TRUE(Pages().empty());
  EXPECT_TRUE(IsWindowEnabled(window));
}

}  // namespace
}  // namespace viewer_shell_test
