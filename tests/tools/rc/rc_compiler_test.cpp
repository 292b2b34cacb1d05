// The resource compiler on small scripts and art files held in memory: what it writes is
// read back with the platform's own parsers, and every error names its file and line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "platform/core/resource_formats.h"
#include "platform/core/resources.h"
#include "tools/rc/compile_error.h"
#include "tools/rc/pixel_art.h"
#include "tools/rc/script_compiler.h"

namespace rc {
namespace {

using Files = std::map<std::string, std::string>;

// Compiles a script named test.rc in directory "dir", with `files` standing in for the disk. Keys
// are the joined paths the compiler asks for, so a script's "i.txt" must be stored as "dir/i.txt".
// A path not in the map gives nullopt, which the compiler reports as "cannot read"; a CompileError
// passes through to the caller.
CompileResult Compile(const std::string& script, const Files& files = {}) {
  return CompileScript(script, "test.rc", "dir",
                       [&](const std::string& path) -> std::optional<std::string> {
                         auto it = files.find(path);
                         if (it == files.end()) return std::nullopt;
                         return it->second;
                       });
}

// Returns a copy, so it may be called on a temporary result. The EXPECT lets the test go on, but
// at(0) throws on an empty list, which ends the test instead of reading past the end.
CompiledResource Only(const CompileResult& r) {
  EXPECT_EQ(r.resources.size(), 1u);
  return r.resources.at(0);
}

TEST(RcCompilerTest, MenuWithPopupsOptionsAndDefines) {
  const auto result = Compile(R"(
#define IDM_OPEN 0x10 + 1   // defines may be expressions
Main MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open", IDM_OPEN, CHECKED, GRAYED
    MENUITEM SEPARATOR
    POPUP "&Recent", MENUBARBREAK
    { MENUITEM "One", 1 }
  END
  MENUITEM "&Help", 99, HELP
END
)");
  const CompiledResource menu = Only(result);
  EXPECT_EQ(menu.type, RT_MENU);
  EXPECT_EQ(menu.name, "Main");
  EXPECT_EQ(menu.line, 3);
  auto parsed = platform::core::ParseMenuTemplate(menu.bytes.data(), menu.bytes.size());
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->items.size(), 2u);
  const auto& file = parsed->items[0];
  EXPECT_EQ(file.text, "&File");
  ASSERT_EQ(file.children.size(), 3u);
  // 0x10 + 1 is 17; the comment behind the define is not part of its value.
  EXPECT_EQ(file.children[0].id, 17);
  EXPECT_EQ(file.children[0].flags, MF_CHECKED | MF_GRAYED);
  EXPECT_TRUE(file.children[1].IsSeparator());
  EXPECT_EQ(file.children[2].flags, MF_POPUP | MF_MENUBARBREAK);
  EXPECT_EQ(file.children[2].children.at(0).text, "One");
  EXPECT_EQ(parsed->items[1].flags, MF_HELP);
  // The menu bar's first item is open-ended; its last one ("&Help", 99) closes it.
  const auto& b = menu.bytes;
  // Items start after a 4-byte header, each with its flags as a little-endian word. The parsed
  // flags above come without MF_END, so the end marks can only be checked in the raw bytes.
  EXPECT_EQ(b[4] | (b[5] << 8), MF_POPUP);
  // Two bytes of flags, two of id, five letters and a zero make 10.
  const std::size_t last = b.size() - 10;  // flags, id, "&Help" and its zero
  EXPECT_EQ(b[last] | (b[last + 1] << 8), MF_HELP | MF_END);
}

TEST(RcCompilerTest, DialogControlsGetTheirClassesAndDefaultStyles) {
  const auto result = Compile(R"(
#define IDD_ABOUT 100
IDD_ABOUT DIALOG 1, 2, 300, 200
STYLE WS_POPUP | DS_MODALFRAME
CAPTION "Say ""hi""\r\n"
FONT 8, "Helv"
MENU 7
BEGIN
  LTEXT "Left", -1, 1, 2, 3, 4
  CTEXT "Centre", 10, 1, 2, 3, 4, NOT WS_GROUP
  DEFPUSHBUTTON "OK", IDOK, 1, 2, 3, 4
  AUTORADIOBUTTON "R", 0xF001, 1, 2, 3, 4, WS_GROUP | WS_TABSTOP
  EDITTEXT 11, 1, 2, 3, 4, ES_UPPERCASE
  LISTBOX 12, 1, 2, 3, 4, LBS_SORT | NOT WS_BORDER
  COMBOBOX 13, 1, 2, 3, 4, CBS_DROPDOWN
  ICON "Pic", 14, 5, 6
  ICON 3, 15, 5, 6, 0, 0
  CONTROL "", 16, STATIC, SS_BLACKFRAME, -5, -6, 7, 8
  CONTROL "x", 17, "MyClass", WS_BORDER, 1, 2, 3, 4
END
)");
  const CompiledResource res = Only(result);
  EXPECT_EQ(res.type, RT_DIALOG);
  EXPECT_TRUE(res.name.empty()) << "a defined name stands for its number";
  EXPECT_EQ(res.id, 100);
  auto d = platform::core::ParseDialogTemplate(res.bytes.data(), res.bytes.size());
  ASSERT_TRUE(d);
  // 0x80000000 is WS_POPUP and 0x80 is DS_MODALFRAME, the two styles the script names; a given
  // STYLE replaces the defaults instead of adding to them.
  EXPECT_EQ(d->style, 0x80000000u | 0x80u | DS_SETFONT) << "STYLE is exact; FONT adds DS_SETFONT";
  // A doubled quote in the script stands for one quote, and \r\n become the two control
  // characters.
  EXPECT_EQ(d->caption, "Say \"hi\"\r\n");
  EXPECT_EQ(d->face_name, "Helv");
  EXPECT_TRUE(d->menu_is_id);
  EXPECT_EQ(d->menu_id, 7);
  using platform::core::DialogClass;
  struct Expect {
    WORD id;
    DialogClass cls;
    DWORD style;
    const char* text;
  };
  // `child` is WS_CHILD | WS_VISIBLE, which each control here carries; the others are WS_GROUP,
  // WS_TABSTOP and WS_BORDER.
  const DWORD child = 0x50000000, group = 0x20000, tab = 0x10000, border = 0x800000;
  // One row for each control, in script order. A style in the script is added to the control's
  // defaults, and NOT takes a default away: CTEXT loses WS_GROUP and keeps child | 1, while
  // LISTBOX loses its border and has LBS_SORT (2) beside its default 1. The id -1 is stored in 16
  // bits as 0xFFFF, and IDOK is 1.
  const Expect want[] = {
      {0xFFFF, DialogClass::Static, child | group | 0, "Left"},
      {10, DialogClass::Static, child | 1, "Centre"},
      {1, DialogClass::Button, child | tab | 1, "OK"},
      {0xF001, DialogClass::Button, child | group | tab | 9, "R"},
      {11, DialogClass::Edit, child | border | tab | 8, ""},
      {12, DialogClass::ListBox, child | 1 | 2, ""},
      {13, DialogClass::ComboBox, child | 2, ""},
      {14, DialogClass::Static, child | 3, "Pic"},
      {15, DialogClass::Static, child | 3, ""},
      {16, DialogClass::Static, child | 7, ""},
      {17, DialogClass::Named, child | border, "x"},
  };
  // Must stop the test on a mismatch, because the loop and the checks after it index the items by
  // position.
  ASSERT_EQ(d->items.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(d->items[i].id, want[i].id) << i;
    EXPECT_EQ(d->items[i].cls, want[i].cls) << i;
    EXPECT_EQ(d->items[i].style, want[i].style) << i << ": " << std::hex << d->items[i].style;
    EXPECT_EQ(d->items[i].text, want[i].text) << i;
  }
  // ICON 3 names its picture by number, so the item holds an id and its text stays empty, unlike
  // ICON "Pic" one place before it.
  EXPECT_TRUE(d->items[8].text_is_id);
  EXPECT_EQ(d->items[8].text_id, 3);
  // Coordinates are signed: -5 must not come back as 65531.
  EXPECT_EQ(d->items[9].x, -5);
  EXPECT_EQ(d->items[10].class_name, "MyClass");
}

TEST(RcCompilerTest, DialogWithoutStyleGetsAPopupWithBorderAndCaption) {
  // Line breaks do not matter between the parts of a dialog, and braces serve as BEGIN and END.
  const auto res = Only(Compile("D DIALOG 0, 0, 10, 10 CAPTION \"C\" { }"));
  auto d = platform::core::ParseDialogTemplate(res.bytes.data(), res.bytes.size());
  ASSERT_TRUE(d);
  // WS_POPUP, WS_BORDER, WS_SYSMENU and WS_CAPTION. WS_CAPTION already contains the border bit, so
  // the sum is 0x80C80000. DS_SETFONT is missing because there is no FONT line.
  EXPECT_EQ(d->style, 0x80000000u | 0x800000u | 0x80000u | 0xC00000u);
  EXPECT_FALSE(d->has_font);
  EXPECT_TRUE(d->items.empty());
}

TEST(RcCompilerTest, StringsRawDataAndNumberedNames) {
  const auto result = Compile(
      "STRINGTABLE BEGIN 1, \"one\" 2 \"two\\ttabs\" END\n"
      "42 RCDATA \"blob.bin\"\n"
      "\"odd name\" RCDATA \"blob.bin\"\n",
      {{"dir/blob.bin", std::string("a\0b", 3)}});
  // The two strings of the table count as one resource each, followed by the two raw ones. The
  // comma between a string's number and its text may be left out, as the second string shows.
  ASSERT_EQ(result.resources.size(), 4u);
  EXPECT_EQ(result.resources[0].type, RT_STRING);
  EXPECT_EQ(result.resources[0].id, 1);
  EXPECT_EQ(result.resources[0].bytes, (std::vector<std::uint8_t>{'o', 'n', 'e', 0}));
  // The length 9 is given so that the closing zero takes part in the comparison: 3 letters, a tab,
  // 4 letters and the zero.
  EXPECT_EQ(std::string(result.resources[1].bytes.begin(), result.resources[1].bytes.end()),
            std::string("two\ttabs\0", 9));
  EXPECT_EQ(result.resources[2].id, 42);
  // Raw data is copied as it is: the zero in the middle stays and none is added at the end, unlike
  // with strings.
  EXPECT_EQ(result.resources[2].bytes, (std::vector<std::uint8_t>{'a', 0, 'b'}));
  EXPECT_EQ(result.resources[3].name, "odd name");
  // A file used twice is listed twice; the list is in order of use.
  EXPECT_EQ(result.inputs, (std::vector<std::string>{"dir/blob.bin", "dir/blob.bin"}));
}

// ---- pictures ----

TEST(RcCompilerTest, IconsKeepColoursAndMakeTheMaskFromSeeThroughPixels) {
  // Top row: transparent, inverted, red, white; bottom row: black, grey, blue, light grey.
  const auto res = Only(Compile("I ICON \"i.txt\"", {{"dir/i.txt", "# comment\n.~RW\nkKBw\n"}}));
  // The resource holds a whole icon file, header and directory included, so the file parser can
  // read it.
  auto file = platform::core::ParseIconFile(res.bytes.data(), res.bytes.size());
  ASSERT_TRUE(file);
  const auto& img = file->images.at(0);
  EXPECT_EQ(img.width, 4);
  EXPECT_EQ(img.height, 2);
  EXPECT_EQ(img.bit_count, 4);
  // Drawing an icon ANDs the screen with the mask and then XORs the colour. A transparent pixel is
  // therefore black with its mask set, and an inverted one is white with its mask set; other
  // pixels have a clear mask.
  const DWORD xor_top[] = {0x000000, 0xFFFFFF, 0xFF0000, 0xFFFFFF};
  const DWORD xor_bottom[] = {0x000000, 0x808080, 0x0000FF, 0xC0C0C0};
  const bool mask_top[] = {true, true, false, false};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(img.XorAt(x, 0), xor_top[x]) << x;
    EXPECT_EQ(img.XorAt(x, 1), xor_bottom[x]) << x;
    EXPECT_EQ(img.MaskAt(x, 0), mask_top[x]) << x;
    EXPECT_FALSE(img.MaskAt(x, 1)) << x;
  }
  // The third pixel of the top row, checked by its index because XorAt only shows the colour it
  // leads to.
  EXPECT_EQ(img.index[2], 9) << "red is entry 9 of the 16-colour table";
}

TEST(RcCompilerTest, CursorsAreMonochromeAndTakeTheirHotSpot) {
  const Files art = {{"dir/c.txt", "hotspot 2 1\nkW.~\nkW.~\n"}};
  // The same art is compiled twice: first its own hotspot line (2, 1) holds, then HOTSPOT in the
  // script (3, 0) overrides it.
  for (const auto& [script, hx, hy] : {std::tuple{"C CURSOR \"c.txt\"", 2, 1},
                                       std::tuple{"C CURSOR \"c.txt\" HOTSPOT 3, 0", 3, 0}}) {
    const auto res = Only(Compile(script, art));
    EXPECT_EQ(res.type, RT_CURSOR);
    auto file = platform::core::ParseIconFile(res.bytes.data(), res.bytes.size());
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->is_cursor);
    const auto& img = file->images.at(0);
    EXPECT_EQ(img.bit_count, 1);
    EXPECT_EQ(img.hot_x, hx) << script;
    EXPECT_EQ(img.hot_y, hy) << script;
    // The four letters k, W, '.' and '~' give the four combinations of colour and mask bit, one
    // per column.
    const DWORD xors[] = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
    const bool masks[] = {false, false, true, true};
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(img.XorAt(x, 1), xors[x]);
      EXPECT_EQ(img.MaskAt(x, 1), masks[x]);
    }
  }
}

TEST(RcCompilerTest, BitmapsTakeTheSmallestDepthThatHoldsTheirColours) {
  struct Case {
    const char* what;
    std::string art;
    int bits;
    std::size_t colors;
    DWORD top_right;
  };
  // A depth asked for with `bits` wins over the chosen one, so black and white art takes 4 bits
  // unless it asks for 1. The 8-bit case uses only k, p and R but expects 17 entries: the sixteen
  // standard colours and the added one. At 24 bits the pixels hold their colours themselves, so
  // the table is empty.
  const Case cases[] = {
      {"standard colours: 4 bits", "kRB\nWwC\n", 4, 16, 0x0000FF},
      {"only black and white stay 4 bits", "kW\nWk\n", 4, 16, 0xFFFFFF},
      {"asked for 1 bit", "bits 1\nkW\nWk\n", 1, 2, 0xFFFFFF},
      {"an added colour: 8 bits, table of the colours used", "color p FFC0CB\nkp\npR\n", 8, 17,
       0xFFC0CB},
      {"asked for 24 bits", "bits 24\ncolor p 123456\nkp\n", 24, 0, 0x123456},
  };
  for (const Case& c : cases) {
    const auto res = Only(Compile("B BITMAP \"b.txt\"", {{"dir/b.txt", c.art}}));
    auto dib = platform::core::ParseDibResource(res.bytes.data(), res.bytes.size());
    ASSERT_TRUE(dib) << c.what;
    EXPECT_EQ(dib->bit_count, c.bits) << c.what;
    EXPECT_EQ(dib->colors.size(), c.colors) << c.what;
    // The rows are stored bottom first, yet RgbAt counts from the top: row 0 is the first line of
    // the art.
    EXPECT_FALSE(dib->top_down) << c.what;
    EXPECT_EQ(dib->RgbAt(dib->width - 1, 0), c.top_right) << c.what;
    // Each picture starts with k, so a flipped or shifted row would show here.
    EXPECT_EQ(dib->RgbAt(0, 0), 0u) << c.what;
  }
}

// ---- errors ----

TEST(RcCompilerTest, ErrorsNameTheirFileAndLine) {
  struct Case {
    const char* what;
    std::string script;
    Files files;
    std::string error;  // "file:line: message"
  };
  // A valid 2 by 2 picture for the cases whose fault lies in the script.
  const Files icon = {{"dir/i.txt", "kk\nkk\n"}};
  // The line named is where the fault is noticed, which is not always where the construct starts.
  // An unterminated comment is reported where it opens, but a missing END where the script runs
  // out, and a colour in a 1-bit bitmap at the `bits` line. The limits are tried from outside:
  // 70000 is above 65535, 40000 above 32767, and column 2 of a picture 2 wide is one past its last
  // column. Names that differ only in case count as duplicates.
  const std::vector<Case> cases = {
      {"unknown type", "\nX FOO \"a\"", {}, "test.rc:2: unknown resource type 'FOO'"},
      {"missing art file", "I ICON \"none.txt\"", {}, "test.rc:1: cannot read 'dir/none.txt'"},
      {"unterminated string",
       "M MENU BEGIN\n MENUITEM \"x, 1\nEND",
       {},
       "test.rc:2: unterminated string"},
      {"unterminated comment", "/* x\n\n", {}, "test.rc:1: unterminated comment"},
      {"unknown escape",
       "M MENU BEGIN MENUITEM \"\\q\", 1 END",
       {},
       "test.rc:1: unknown escape \\q in string"},
      {"menu without END", "M MENU BEGIN\n MENUITEM \"a\", 1\n", {}, "test.rc:3: menu has no END"},
      {"empty popup",
       "M MENU BEGIN\n POPUP \"p\" BEGIN END\nEND",
       {},
       "test.rc:2: popup \"p\" has no items"},
      {"empty menu", "M MENU BEGIN END", {}, "test.rc:1: a menu needs at least one item"},
      {"missing comma",
       "M MENU BEGIN\n MENUITEM \"a\" 1\nEND",
       {},
       "test.rc:2: expected ',' but found '1'"},
      {"unknown menu option",
       "M MENU BEGIN MENUITEM \"a\", 1, BOLD END",
       {},
       "test.rc:1: unknown menu option 'BOLD'"},
      {"unknown style",
       "D DIALOG 0,0,1,1\nSTYLE WS_POPUP | WS_SHINY\nBEGIN END",
       {},
       "test.rc:2: unknown name 'WS_SHINY'"},
      {"font style without a font",
       "D DIALOG 0,0,1,1\nSTYLE WS_POPUP | DS_SETFONT\nBEGIN END",
       {},
       "test.rc:2: DS_SETFONT without a FONT line"},
      {"unknown control",
       "D DIALOG 0,0,1,1 BEGIN\n SLIDER 1, 0,0,1,1\nEND",
       {},
       "test.rc:2: unknown control 'SLIDER'"},
      {"unknown class keyword",
       "D DIALOG 0,0,1,1 BEGIN\n CONTROL \"\", 1, SLIDER, 0, 0,0,1,1\nEND",
       {},
       "test.rc:2: unknown control class 'SLIDER'"},
      {"dialog without END",
       "D DIALOG 0,0,1,1 BEGIN\n LTEXT \"a\", 1, 0,0,1,1\n",
       {},
       "test.rc:3: dialog has no END"},
      {"number too wide",
       "M MENU BEGIN\nMENUITEM \"a\", 70000\nEND",
       {},
       "test.rc:2: number 70000 does not fit 16 bits"},
      {"coordinate out of range",
       "D DIALOG 0,0,40000,1 BEGIN END",
       {},
       "test.rc:1: coordinate 40000 out of range"},
      {"duplicate name in another case", "I ICON \"i.txt\"\ni ICON \"i.txt\"", icon,
       "test.rc:2: duplicate resource i (first at line 1)"},
      {"resource number 0", "0 ICON \"i.txt\"", icon,
       "test.rc:1: resource number must be 1 to 65535"},
      {"define without value", "#define A\n", {}, "test.rc:1: #define A has no value"},
      {"unknown directive", "#include \"x.h\"\n", {}, "test.rc:1: unknown directive '#include'"},
      {"stray character", "I ICON \"i.txt\" @", icon, "test.rc:1: unexpected character '@'"},
      {"hot spot outside", "C CURSOR \"i.txt\" HOTSPOT 2, 0", icon,
       "test.rc:1: hotspot lies outside the picture"},
      // Errors in art files name the art file.
      {"ragged row",
       "I ICON \"a.txt\"",
       {{"dir/a.txt", "# x\nkkk\nkk\n"}},
       "dir/a.txt:3: row is 2 pixels wide, the first row 3"},
      {"unknown letter",
       "I ICON \"a.txt\"",
       {{"dir/a.txt", "kk\nkz\n"}},
       "dir/a.txt:2: unknown colour letter 'z'"},
      {"no rows",
       "I ICON \"a.txt\"",
       {{"dir/a.txt", "# nothing\n"}},
       "dir/a.txt:1: no rows of pixels"},
      {"art hot spot outside",
       "C CURSOR \"a.txt\"",
       {{"dir/a.txt", "hotspot 5 0\nkk\n"}},
       "dir/a.txt:1: hotspot lies outside the picture"},
      {"unknown directive in art",
       "I ICON \"a.txt\"",
       {{"dir/a.txt", "size 2 2\nkk\n"}},
       "dir/a.txt:1: unknown directive 'size'"},
      {"directive after rows",
       "I ICON \"a.txt\"",
       {{"dir/a.txt", "kk\nbits 4\n"}},
       "dir/a.txt:2: 'bits' after the first row of pixels"},
      {"blank line inside the picture",
       "I ICON \"a.txt\"",
       {{"dir/a.txt", "kk\n\nkk\n"}},
       "dir/a.txt:2: blank line inside the picture"},
      {"colour in a cursor",
       "C CURSOR \"a.txt\"",
       {{"dir/a.txt", "kW\nkR\n"}},
       "dir/a.txt:2: cursors use only k (black), W (white), '.' and '~'"},
      {"added colour in an icon",
       "I ICON \"a.txt\"",
       {{"dir/a.txt", "color p 010203\nkp\n"}},
       "dir/a.txt:2: icons use the sixteen standard colours only"},
      {"transparency in a bitmap",
       "B BITMAP \"a.txt\"",
       {{"dir/a.txt", "k.\n"}},
       "dir/a.txt:1: '.' and '~' are for icons and cursors, not bitmaps"},
      {"colour in a 1-bit bitmap",
       "B BITMAP \"a.txt\"",
       {{"dir/a.txt", "bits 1\nkR\n"}},
       "dir/a.txt:1: a 1-bit bitmap uses only k (black) and W (white)"},
      {"bad bits",
       "B BITMAP \"a.txt\"",
       {{"dir/a.txt", "bits 3\nk\n"}},
       "dir/a.txt:1: bits must be 1, 4, 8 or 24"},
  };
  for (const Case& c : cases) {
    try {
      // Only the exception matters. Reaching the next line means that the script was accepted,
      // which is a failure, and the loop goes on to the next case.
      Compile(c.script, c.files);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const CompileError& e) {
      // The expected text is a std::string, so this compares the characters, not the pointers, and
      // needs the full message with its file and line.
      EXPECT_EQ(e.what(), c.error) << c.what;
    }
  }
}

// ---- the tool itself ----

std::string ReadFile(const std::filesystem::path& p) {
  // Binary mode keeps line ends as written. A file that cannot be opened reads as empty text, so
  // the checks that use it fail instead of stopping the run.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(RcToolTest, WritesSourceAndDependenciesOrFailsWithTheMessage) {
  const auto dir = std::filesystem::temp_directory_path() / "rc_tool_test";
  // The directory has a fixed name, so what an earlier run left behind is cleared before anything
  // is written.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "art");
  // Each temporary stream is closed at the end of its statement, so the files are complete before
  // the tool reads them.
  std::ofstream(dir / "art" / "i.txt") << ".k\nk.\n";
  std::ofstream(dir / "good.rc") << "Pic ICON \"art/i.txt\"\n";
  std::ofstream(dir / "bad.rc") << "Pic ICON \"art/i.txt\"\nPic MENU BEGIN END\n";
  const std::string rc = RC_PATH;
  const auto out = dir / "out.cpp";
  const auto dep = dir / "out.d";
  // Ends in a space, so that each run only has to append its script's path.
  const std::string run =
      rc + " --module demo --output " + out.string() + " --depfile " + dep.string() + " ";

  ASSERT_EQ(std::system((run + (dir / "good.rc").string()).c_str()), 0);
  const std::string source = ReadFile(out);
  // The size follows from the 2 by 2 picture: 6 bytes of file header, 16 of directory entry, 40 of
  // bitmap header, 64 for sixteen colours, and two rows padded to 4 bytes for both the picture and
  // the mask, 8 each. Together that is 142.
  EXPECT_NE(source.find("{RT_ICON, \"Pic\", 0, kBytes0, 142}"), std::string::npos) << source;
  EXPECT_NE(source.find("RegisterResourceTable(&kTable)"), std::string::npos);
  EXPECT_NE(source.find("demo_resource_table()"), std::string::npos);
  // The art file has to be listed as a dependency, or a build would not run the tool again when
  // only the picture changes.
  EXPECT_NE(ReadFile(dep).find((dir / "art/i.txt").string()), std::string::npos);

  // The good run's output has to go first, or the last check could not tell it from something the
  // failed run wrote.
  std::filesystem::remove(out);
  const auto err = dir / "err.txt";
  const int status = std::system((run + (dir / "bad.rc").string() + " 2>" + err.string()).c_str());
  EXPECT_NE(status, 0);
  // Compares all of the standard error, so extra output fails too. The first line of bad.rc is
  // valid, so the error comes after one resource has already been read.
  EXPECT_EQ(ReadFile(err), (dir / "bad.rc").string() + ":2: a menu needs at least one item\n");
  EXPECT_FALSE(std::filesystem::exists(out)) << "a failed run writes no source";
}

}  // namespace
}  // namespace rc
