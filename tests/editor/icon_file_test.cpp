// Icon files: the exact bytes written, the overwrite question, safe replacement when a write
// fails, the reading rules, and other tools reading what the editor writes.
#include "editor/files/icon_file.h"

#include <sys/resource.h>

#include <csignal>

#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

// The colour that transparent pixels get on loading while the editor still has the clear colour it
// started with.
constexpr COLORREF kTeal = RGB(0, 255, 255);

std::string Header() {
  const unsigned char bytes[] = {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x20, 0x20, 0x10, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0xE8, 0x02, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00,
                                 // the 40-byte bitmap header
                                 0x28, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00,
                                 0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x02,
                                 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The length is passed because the bytes contain zeros; without it the string would end at the
  // first one.
  std::string out(reinterpret_cast<const char*>(bytes), sizeof bytes);
  // Blue, green, red, 0 for each colour of the file's table.
  const unsigned char table[16][3] = {
      {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
      {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
      {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  // The rows above are in red, green, blue order and are turned round here: row 9, red, is written
  // as 00 00 FF 00. The result is 22 + 40 + 64 = 126 bytes, the offset at which the colours begin.
  for (const auto& rgb : table) {
    out += static_cast<char>(rgb[2]);
    out += static_cast<char>(rgb[1]);
    out += static_cast<char>(rgb[0]);
    out += '\0';
  }
  return out;
}

// An icon file as the editor writes it, with chosen colour nibbles and mask bytes.
std::string IconBytes(const std::string& colors, const std::string& mask, WORD count = 1) {
  std::string out = Header() + colors + mask;
  // Only the low byte of the image count is set; the byte after it stays 0 from the header.
  out[4] = static_cast<char>(count);
  return out;
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  FILE* f = std::fopen(p.c_str(), "wb");
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Save and Load call the file functions without a dialog. Both take the name through
// EditorState.CurrentFileName, and either may stop in a message box, so a test queues AnswerBox
// before the call that raises one. What happens also depends on FileIsNamed, which the tests set
// to choose a case and check afterwards.
class IconFileTest : public EditorTest {
 protected:
  int Save(const char* name) {
    lstrcpy(EditorState.CurrentFileName, name);
    // The mask is built from the current picture just before the save, because the tests change
    // pixels directly in WorkBitmap.
    BuildAndMask();
    const int result = SaveIconFile(frame);
    session.Pump();
    return result;
  }
  int Load(const char* name) {
    lstrcpy(EditorState.CurrentFileName, name);
    const int result = LoadIconFile(frame);
    session.Pump();
    return result;
  }
};

TEST_F(IconFileTest, WritesThe766BytesOfTheIcon) {
  SetImagePixel(0, 31, RGB(255, 0, 0));      // bottom-left: opaque red
  SetImagePixel(1, 31, RGB(192, 192, 192));  // inverse colour, written white with the glint on
  SetImagePixel(31, 0, RGB(128, 128, 128));  // top-right: opaque iron gray, table index 7
  SetImagePixel(2, 31, RGB(192, 192, 192));
  EditorState.GlintInverse = 1;
  ASSERT_EQ(Save("C:\\SMILE.ICO"), 1);
  // Rows are stored from the bottom up, two pixels a byte with the left one in the high half.
  // Pixels 0 and 1 of row 31 are red (9) and glint white (15), giving 0x9F; pixel 2 is white and
  // pixel 3 clear, giving 0xF0. The top-right pixel is the last half byte, 0x07.
  std::string colors(512, '\0');
  colors[0] = static_cast<char>(0x9F);
  colors[1] = static_cast<char>(0xF0);
  colors[511] = 0x07;
  // A set bit means transparent, with the leftmost pixel in the highest bit. The red pixel clears
  // the first bit (0x7F) and the gray one the last (0xFE); inverse pixels keep their bits set.
  std::string mask(128, static_cast<char>(0xFF));
  mask[0] = 0x7F;
  mask[127] = static_cast<char>(0xFE);
  const std::string written = ReadFile(folder / "SMILE.ICO");
  ASSERT_EQ(written.size(), 766u);
  EXPECT_EQ(written.substr(0, 126), Header());
  EXPECT_EQ(written.substr(126, 512), colors);
  EXPECT_EQ(written.substr(638), mask);
  EXPECT_EQ(EditorState.FileIsNamed, 1);

  // Without the glint the inverse-coloured pixels keep their colour (table index 8).
  EditorState.GlintInverse = 0;
  // No overwrite question comes up, because the first save left FileIsNamed at 1.
  ASSERT_EQ(Save("C:\\SMILE.ICO"), 1);
  const std::string again = ReadFile(folder / "SMILE.ICO");
  EXPECT_EQ(static_cast<unsigned char>(again[126]), 0x98);
  EXPECT_EQ(static_cast<unsigned char>(again[127]), 0x80);
  EXPECT_EQ(static_cast<unsigned char>(again[638]), 0x7F);
}

TEST_F(IconFileTest, NamesGetAnExtensionOnlyWithoutAnyDot) {
  std::filesystem::create_directories(folder / "V1.0");
  ASSERT_EQ(Save("C:\\FACE"), 1);
  EXPECT_TRUE(std::filesystem::exists(folder / "FACE.ICO"));
  EXPECT_STREQ(EditorState.CurrentFileName, "C:\\FACE.ICO");
  EditorState.FileIsNamed = 0;
  // The dot in the directory V1.0 counts as well, so the file stays plain FACE.
  ASSERT_EQ(Save("C:\\V1.0\\FACE"), 1);
  EXPECT_TRUE(std::filesystem::exists(folder / "V1.0" / "FACE"));
}

TEST_F(IconFileTest, AskesBeforeOverwritingOnlyWhileTheWorkHasNoFile) {
  // Longer than the 766 bytes of an icon, so that any old bytes left behind would show in the
  // size.
  const std::string old(2000, 'x');
  WriteFile(folder / "OLD.ICO", old);
  AnswerBox(VK_ESCAPE);  // Cancel
  EXPECT_EQ(Save("C:\\OLD.ICO"), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "File already exists...");
  EXPECT_EQ(boxes[0].text, "Overwrite existing file?");
  EXPECT_EQ(ReadFile(folder / "OLD.ICO"), old);
  EXPECT_EQ(EditorState.FileIsNamed, 0);

  AnswerBox(VK_RETURN);  // OK
  EXPECT_EQ(Save("C:\\OLD.ICO"), 1);
  EXPECT_EQ(ReadFile(folder / "OLD.ICO").size(), 766u) << "a longer file is cut to the icon";

  // Once named, another existing name is written without a question.
  WriteFile(folder / "OTHER.ICO", old);
  EXPECT_EQ(Save("C:\\OTHER.ICO"), 1);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(ReadFile(folder / "OTHER.ICO").size(), 766u);
}

TEST_F(IconFileTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
  const std::string old(300, 'o');
  WriteFile(folder / "KEEP.ICO", old);
  // Marks the work as named, which keeps the overwrite question away; the only box is then the
  // write error.
  EditorState.FileIsNamed = 1;
  // Files may grow to 400 bytes only: the third write of the icon fails part-way.
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again. The old file's 300 bytes
  // fit under 400, the icon's 766 do not.
  small.rlim_cur = 400;
  // By default SIGXFSZ ends the process; when it is ignored, the write returns an error that the
  // editor can report.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  AnswerBox(VK_RETURN);
  const int result = Save("C:\\KEEP.ICO");
  // Limit and handler are put back before any check, since a failed ASSERT would leave the test
  // and keep them in force for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "File Save Error");
  EXPECT_NE(boxes[0].text.find("write"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(ReadFile(folder / "KEEP.ICO"), old);
  EXPECT_EQ(EditorState.FileIsNamed, 0);
}

TEST_F(IconFileTest, UnwritablePlaceIsReported) {
  AnswerBox(VK_RETURN);
  EXPECT_EQ(Save("C:\\NO\\SUCH\\DIR\\A.ICO"), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "File Save Error");
  EXPECT_EQ(boxes[0].text, "Unable to open/create file for saving\r\n");
}

TEST_F(IconFileTest, AnOverlongNameIsRefusedNotCut) {
  std::string name = "C:\\" + std::string(115, 'A');  // 118 characters, no room for ".ICO"
  AnswerBox(VK_RETURN);
  EXPECT_EQ(Save(name.c_str()), 0);
  // The name must come back whole: neither cut nor given a part of the extension.
  EXPECT_EQ(std::string(EditorState.CurrentFileName), name);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "File Save Error");
  // A file beginning with AAAAA would mean that the icon had been saved under a shortened name.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_NE(entry.path().filename().string().substr(0, 5), "AAAAA");
}

TEST_F(IconFileTest, ReadsBackTheCurrentClearAndInverseColours) {
  SetImagePixel(4, 4, RGB(255, 0, 0));
  SetImagePixel(5, 4, RGB(192, 192, 192));
  EditorState.GlintInverse = 1;
  ASSERT_EQ(Save("C:\\ROUND.ICO"), 1);
  // Other clear and inverse colours: index 8 and 7 of the standard table, the two whose
  // places differ in the file's table.
  EditorState.ClearColor = 8;
  EditorState.InverseColor = 1;
  // Wipes the picture, so that the pixels checked below can only come from the file.
  Command(CMD_CLEAR_ALL);
  ASSERT_EQ(Load("C:\\ROUND.ICO"), 1);
  // Clear pixels take the clear colour of the moment, not the one in use when the file was saved.
  // The same goes for the inverse pixel at (5, 4).
  EXPECT_EQ(Image(0, 0), RGB(128, 128, 128));
  EXPECT_EQ(Image(4, 4), RGB(255, 0, 0));
  EXPECT_EQ(Image(5, 4), RGB(128, 0, 0));
  // The glint was on when the file was saved, but white under a set mask bit reads back as plain
  // inverse, so loading switches it off.
  EXPECT_EQ(EditorState.GlintInverse, 0);
  EXPECT_EQ(EditorState.FileIsNamed, 1);

  // The other half of the pair: if 7 were looked up in the file's table, the result would be 128
  // gray instead of 192.
  EditorState.ClearColor = 7;
  ASSERT_EQ(Load("C:\\ROUND.ICO"), 1);
  EXPECT_EQ(Image(0, 0), RGB(192, 192, 192));
}

TEST_F(IconFileTest, MaskedColourPixelSetsTheGlint) {
  std::string colors(512, '\0');
  // The first half byte in the file is the bottom-left pixel, so index 9 shows up at (0, 31). The
  // pixel beside it has colour 0 under a set bit, which means clear.
  colors[0] = static_cast<char>(0x90);             // a red pixel ...
  std::string mask(128, static_cast<char>(0xFF));  // ... with its mask bit set
  WriteFile(folder / "GLINT.ICO", IconBytes(colors, mask));
  ASSERT_EQ(Load("C:\\GLINT.ICO"), 1);
  EXPECT_EQ(Image(0, 31), RGB(255, 0, 0));
  EXPECT_EQ(Image(1, 31), kTeal);
  EXPECT_EQ(EditorState.GlintInverse, 1);
}

struct BadFile {
  const char* what;
  std::string bytes;
  const char* caption;
};

TEST_F(IconFileTest, RefusedFilesLeaveTheWorkAsItWas) {
  const std::string colors(512, '\0'), mask(128, static_cast<char>(0xFF));
  // A directory entry with its size or its offset replaced.
  auto with_dword = [&](int at, DWORD value) {
    std::string bytes = IconBytes(colors, mask);
    // Stored with the low byte first: 60 becomes 3C 00 00 00.
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
    return bytes;
  };
  // The right size is 744 and the right offset 22. The huge values also test for overflow: in 32
  // bits 0xFFFFFF00 + 744 wraps to 488 and 22 + 0xFFFFFFF0 wraps to 6, both inside the 766-byte
  // file. Cutting at 700 ends within the mask, which begins at 638, and 3 bytes end before the
  // count at byte 4.
  const BadFile cases[] = {
      {"image smaller than its header", with_dword(14, 60), "file open error..."},
      {"image far beyond the end", with_dword(18, 0xFFFFFF00u), "file open error..."},
      {"absurd image size", with_dword(14, 0xFFFFFFF0u), "file open error..."},
      {"no images", IconBytes(colors, mask, 0), "Open .ICO file error.."},
      {"two images", IconBytes(colors, mask, 2), "Open .ICO file error.."},
      {"cut in the mask", IconBytes(colors, mask).substr(0, 700), "file open error..."},
      {"cut in the header", IconBytes(colors, mask).substr(0, 30), "file open error..."},
      {"too short for a count", std::string("\0\0\1", 3), "file open error..."},
  };
  // Stands for unsaved work; each refused file must leave this pixel in place.
  SetImagePixel(3, 3, RGB(0, 0, 255));
  for (const BadFile& b : cases) {
    WriteFile(folder / "BAD.ICO", b.bytes);
    boxes.clear();
    AnswerBox(VK_RETURN);
    // Set again for every case, because the refused load before it has put it back to 0.
    EditorState.FileIsNamed = 1;
    EXPECT_EQ(Load("C:\\BAD.ICO"), 0) << b.what;
    ASSERT_EQ(boxes.size(), 1u) << b.what;
    EXPECT_EQ(boxes[0].caption, b.caption) << b.what;
    EXPECT_EQ(EditorState.FileIsNamed, 0) << b.what;
    EXPECT_EQ(Image(3, 3), RGB(0, 0, 255)) << b.what;
  }
  boxes.clear();
  AnswerBox(VK_RETURN);
  EditorState.FileIsNamed = 1;
  EXPECT_EQ(Load("C:\\MISSING.ICO"), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "File Open Error");
  EXPECT_EQ(EditorState.FileIsNamed, 1) << "a file that cannot be opened leaves the name";
}

std::string RunCommand(const std::string& command) {
  std::string out;
  // Only standard output is read, so a command whose errors matter has to redirect them itself. If
  // the command cannot be started, the result is empty.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

TEST_F(IconFileTest, OtherToolsReadTheSamePixelsAndTransparency) {
  if (std::system("command -v icotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "icotool missing";
  // Two opposite corners show whether rows or columns are turned round, and the gray pixel whether
  // indexes 7 and 8 are mixed up.
  SetImagePixel(0, 0, RGB(255, 0, 0));
  SetImagePixel(31, 31, RGB(0, 0, 128));
  SetImagePixel(16, 8, RGB(128, 128, 128));
  ASSERT_EQ(Save("C:\\OUT.ICO"), 1);
  const std::string path = (folder / "OUT.ICO").string();
  const std::string listing = RunCommand("icotool -l '" + path + "'");
  EXPECT_NE(listing.find("--width=32 --height=32 --bit-depth=4"), std::string::npos) << listing;
  // The tool prints one line for each image, so one line means one image.
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 1) << listing;

  // The script uses single quotes only, because the shell command wraps it in double quotes.
  const std::string script =
      "from PIL import Image\n"
      "im = Image.open('" +
      path +
      "').convert('RGBA')\n"
      "print(im.size, im.getpixel((0,0)), im.getpixel((31,31)), im.getpixel((16,8)), "
      "im.getpixel((5,5)))\n";
  const std::string pil = RunCommand("/usr/bin/python3 -c \"" + script + "\" 2>&1");
  // Painted pixels have alpha 255. The untouched one at (5, 5) is black with alpha 0, since clear
  // pixels are written as colour 0 with the mask bit set.
  EXPECT_EQ(pil, "(32, 32) (255, 0, 0, 255) (0, 0, 128, 255) (128, 128, 128, 255) (0, 0, 0, 0)\n");
}

}  // namespace
}  // namespace editor_test
