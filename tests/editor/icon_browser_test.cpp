// Icons taken out of any file: the header scan across block boundaries, the count, the
// strip with its scrolling, and a double-click that takes an icon into the work.
#include "editor/files/icon_browser.h"

#include "editor/files/file_dialogs.h"
#include "editor/files/icon_file.h"
#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

// One icon image as it sits in a program: header, colour table, colours and mask. Every
// pixel has the colour of table index `nibble` and is opaque.
std::string IconImage(int nibble) {
  // Only the start of the header is filled in below; the 64 bytes of colour table stay zero. The
  // tests still expect real colours, so they rely on the editor going by the table index and not
  // by the table stored in the image.
  std::string out(40 + 64, '\0');
  const unsigned char header[] = {0x28, 0, 0, 0, 0x20, 0, 0, 0, 0x40, 0, 0, 0, 1, 0, 4, 0};
  std::memcpy(out.data(), header, sizeof header);
  // Times 17 puts the index into both halves of a byte: 9 gives 0x99 and 12 gives 0xCC, so nibble
  // must be 0 to 15. At two pixels a byte, 32 x 32 pixels take 512 bytes.
  out += std::string(512, static_cast<char>(nibble * 17));
  // One bit a pixel, 0 for opaque. The whole image is 104 + 512 + 128 = 744 bytes, a length the
  // scan cases count with.
  out += std::string(128, '\0');
  return out;
}

// Filler that holds no signature.
std::string Filler(std::size_t n) { return std::string(n, '\x55'); }

// Files made by Write land in the root of drive C:, which is the current directory, so the dialog
// finds them by their bare names. The scan is tested by calling FindIconImage directly; the other
// tests drive the dialog with steps queued before Command opens it.
class IconBrowserTest : public EditorTest {
 protected:
  std::filesystem::path Write(const char* name, const std::string& bytes) {
    const std::filesystem::path p = folder / name;
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p;
  }
  std::vector<LONG> Offsets(const char* name) {
    std::vector<LONG> out;
    OFSTRUCT record;
    HFILE file = OpenFile(name, &record, OF_READ);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_NE(file, HFILE_ERROR);
    // Each search resumes 104 bytes on, just behind the header and colour table of the image
    // found, so that image is not met again. A negative result ends the scan, and the limit of 100
    // ends the loop even if offsets kept coming.
    for (LONG at = FindIconImage(file, 0); at >= 0 && out.size() < 100;
         at = FindIconImage(file, at + 104))
      out.push_back(at);
    _lclose(file);
    return out;
  }
  static std::string Item(HWND dialog, int id) {
    char text[64] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  POINT SlotCentre(int k) {
    // The strip's corner is given in dialog units, quarters of the base width and eighths of the
    // base height. Slots count from 1 and are 35 pixels apart. With base units of 8 by 16 the
    // corner is (20, 268) and the centre of slot 2 is (72, 285).
    const LONG units = GetDialogBaseUnits();
    const int x0 = 10 * LOWORD(static_cast<DWORD>(units)) / 4;
    const int y0 = 134 * HIWORD(static_cast<DWORD>(units)) / 8;
    return POINT{x0 + 35 * (k - 1) + 17, y0 + 17};
  }
  void OpenInDialog(const char* name) {
    // The step keeps the pointer, not the text, so name must live until the step runs; the callers
    // pass literals.
    InDialog([name](HWND d) {
      SetDlgItemText(d, ID_OPEN_NAME, name);
      PostMessage(d, WM_COMMAND, IDOK, 0);
    });
  }
};

struct ScanCase {
  const char* what;
  std::string bytes;
  std::vector<LONG> offsets;
};

TEST_F(IconBrowserTest, ScanFindsEveryImageOnceAcrossBlocks) {
  // An image at 4080 has 16 bytes before the 4096 boundary and the rest behind it. In the third
  // case the first image ends at 4824, and 3352 bytes of filler put the second at 8176. The last
  // case holds a whole signature but only 150 bytes, and must give nothing.
  const ScanCase cases[] = {
      {"one image after filler", Filler(300) + IconImage(9) + Filler(300), {300}},
      {"one across the first block's end", Filler(4080) + IconImage(9) + Filler(300), {4080}},
      {"two, 4096 apart, one in the overlap",
       Filler(4080) + IconImage(9) + Filler(4096 - 744) + IconImage(12) + Filler(300),
       {4080, 8176}},
      {"back to back", IconImage(1) + IconImage(2) + Filler(300), {0, 744}},
      {"none", Filler(9000), {}},
      {"too short to search", IconImage(3).substr(0, 150), {}},
  };
  for (const ScanCase& c : cases) {
    Write("SCAN.BIN", c.bytes);
    EXPECT_EQ(Offsets("C:\\SCAN.BIN"), c.offsets) << c.what;
  }
}

TEST_F(IconBrowserTest, DoubleClickTakesTheIconIntoTheWork) {
  Write("TWO.EXE", Filler(500) + IconImage(9) + Filler(100) + IconImage(12) + Filler(400));
  // Pretends that the work already has a file, so that losing the name is visible at the end.
  lstrcpy(EditorState.CurrentFileName, "C:\\NAMED.ICO");
  EditorState.FileIsNamed = 1;
  std::string count;
  std::vector<std::string> files;
  InDialog([&](HWND d) {
    char text[64] = "";
    SendDlgItemMessage(d, ID_OPEN_FILES, LB_GETTEXT, 0, PointerParam(text));
    files.push_back(text);
  });
  OpenInDialog("TWO.EXE");
  InDialog([&](HWND d) {
    count = Item(d, ID_ICON_COUNT);
    // Twenty pixels left of the centre is 3 pixels outside the first slot, so this double-click
    // must take no icon and leave the dialog open for the next step.
    const POINT left_of_first{SlotCentre(1).x - 20, SlotCentre(1).y};
    PostMessage(d, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELONG(left_of_first.x, left_of_first.y));
  });
  InDialog([&](HWND d) {
    const POINT p = SlotCentre(2);
    PostMessage(d, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(p.x, p.y));
    PostMessage(d, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELONG(p.x, p.y));
  });
  Command(CMD_OPEN_EXE);
  EXPECT_EQ(files, (std::vector<std::string>{"TWO.EXE"}));
  EXPECT_EQ(count, "2");
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(Image(0, 0), RGB(0, 0, 255)) << "the second icon, table index 12";
  EXPECT_EQ(Image(31, 31), RGB(0, 0, 255));
  EXPECT_EQ(EditorState.IsModified, 1);
  EXPECT_EQ(EditorState.FileIsNamed, 0);
  EXPECT_EQ(Text(GetDlgItem(frame, ID_TITLEBOX)), "Untitled");
  EXPECT_EQ(IconStripState.Strip, 0) << "the strip goes with the dialog";
}

TEST_F(IconBrowserTest, ScrollingStaysWithinTheIcons) {
  std::string many;
  // The remainder keeps the index within the 16 colours.
  for (int i = 0; i < 20; ++i) many += IconImage(i % 16);
  many += Filler(300);
  Write("MANY.DLL", many);
  Write("FEW.DLL", IconImage(9) + IconImage(10) + IconImage(11) + Filler(300));
  int low = -1, high = -1;
  std::vector<int> positions;
  InDialog([](HWND d) {
    SetDlgItemText(d, ID_OPEN_NAME, "MANY.DLL");
    PostMessage(d, WM_COMMAND, IDOK, 0);
  });
  InDialog([&](HWND d) {
    GetScrollRange(d, SB_HORZ, &low, &high);
    // Sent, not posted, so that the new position can be read at once.
    SendMessage(d, WM_HSCROLL, SB_PAGEDOWN, 0);
    positions.push_back(IconStripState.Position);
    SendMessage(d, WM_HSCROLL, SB_PAGEDOWN, 0);
    positions.push_back(IconStripState.Position);
    // Position 3 is less than a page, so paging up has to stop at 0 instead of going to -5.
    SendMessage(d, WM_HSCROLL, SB_THUMBPOSITION, 3);
    SendMessage(d, WM_HSCROLL, SB_PAGEUP, 0);
    positions.push_back(IconStripState.Position);
    SendMessage(d, WM_HSCROLL, SB_LINEDOWN, 0);
    positions.push_back(IconStripState.Position);
    // Another file starts again from its first icon; with 3 icons nothing scrolls.
    SetDlgItemText(d, ID_OPEN_NAME, "FEW.DLL");
    PostMessage(d, WM_COMMAND, IDOK, 0);
  });
  InDialog([&](HWND d) {
    positions.push_back(IconStripState.Position);
    SendMessage(d, WM_HSCROLL, SB_LINEDOWN, 0);
    positions.push_back(IconStripState.Position);
    PostMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  Command(CMD_OPEN_EXE);
  EXPECT_EQ(low, 0);
  // Eight icons show at a time, so the last possible start is 20 - 8 = 12.
  EXPECT_EQ(high, 12);
  // A page down goes from 0 to 8, the next would reach 16 and stops at 12; from 3 a page up stops
  // at 0, and a line down gives 1. The last two values belong to FEW.DLL.
  EXPECT_EQ(positions, (std::vector<int>{8, 12, 0, 1, 0, 0}));
}

TEST_F(IconBrowserTest, FilesWithoutIconsAreReported) {
  Write("PLAIN.EXE", Filler(5000));
  // PLAIN.EXE opens but holds no image, while NONE.EXE does not exist, so the two give different
  // messages. The dialog stays open after each one, until the last step cancels it.
  OpenInDialog("PLAIN.EXE");
  AnswerBox(VK_RETURN);
  OpenInDialog("NONE.EXE");
  AnswerBox(VK_RETURN);
  InDialog([](HWND d) { PostMessage(d, WM_COMMAND, IDCANCEL, 0); });
  Command(CMD_OPEN_EXE);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Open .EXE error...");
  EXPECT_EQ(boxes[0].text, "No Icons were found in file.");
  EXPECT_EQ(boxes[1].caption, "File Open Error");
  EXPECT_EQ(EditorState.IsModified, 0);
}

}  // namespace
}  // namespace editor_test
