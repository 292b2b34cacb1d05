// The compiled resource tables of both programs: every resource the programs load by name is
// there, the menus and dialogs hold the texts and numbers the programs rely on, the pictures
// have the sizes, depths and grounds the programs draw them with, and other tools read the
// icons and bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/resource_formats.h"
#include "platform/core/resources.h"

namespace platform::core {
namespace {

// Gives an empty table when the module is unknown, so callers need no null check and the lookups
// that follow just find nothing. ADD_FAILURE is used because an ASSERT can't stand in a function
// that returns a value.
const ResourceTable& Table(const char* module) {
  const ResourceTable* t = FindResourceTable(module);
  if (t == nullptr) ADD_FAILURE() << "no table " << module;
  static const ResourceTable empty{"", nullptr, 0};
  return t ? *t : empty;
}

// Returns null for an absent name without recording a failure, which lets tests check that a
// resource is not there. The name goes through untouched because it may be a number packed by
// MAKEINTRESOURCE and not a string.
const ResourceData* Find(const char* module, int type, LPCSTR name) {
  return FindResourceDataIn(Table(module), type, name);
}

struct Named {
  int type;
  // Holds its own copy, since many of the names are put together at run time.
  std::string name;
};

std::vector<Named> EditorNames() {
  std::vector<Named> names = {
      {RT_ICON, "MyIcon"},     {RT_CURSOR, "SQUARE"},      {RT_BITMAP, "ID_DEFBMP"},
      {RT_BITMAP, "GLINTBMP"}, {RT_MENU, "GLINTMARKMENU"}, {RT_DIALOG, "SaveBox"},
      {RT_DIALOG, "FILEOPEN"}, {RT_DIALOG, "RIPEXEBOX"},   {RT_DIALOG, "AddIcon"}};
  // Icons and cursors count from 1, tools and colours from 0.
  for (int i = 1; i <= 18; ++i) names.push_back({RT_ICON, "Icon" + std::to_string(i)});
  for (int i = 1; i <= 5; ++i) names.push_back({RT_CURSOR, "Hour" + std::to_string(i)});
  for (int i = 0; i <= 7; ++i) names.push_back({RT_BITMAP, "ID_TOOL" + std::to_string(i)});
  for (int i = 0; i <= 15; ++i) names.push_back({RT_BITMAP, "ID_COLOR" + std::to_string(i)});
  return names;
}

// "#100" is the Windows way to write the numeric name 100 as a string, so it must lead to the
// dialog that MAKEINTRESOURCE(100) finds.
std::vector<Named> ViewerNames() {
  return {{RT_ICON, "SHOWICON"}, {RT_MENU, "OMBREL"},       {RT_DIALOG, "DLGOPENBOX"},
          {RT_DIALOG, "YESNO"},  {RT_DIALOG, "DLGFLIPBOX"}, {RT_DIALOG, "#100"},
          {RT_DIALOG, "PRTDLG"}};
}

TEST(ProgramResourcesTest, EveryNamedResourceIsInItsProgramsTable) {
  for (const Named& n : EditorNames()) {
    EXPECT_NE(Find("glintmark", n.type, n.name.c_str()), nullptr) << n.name;
    // The viewer's table must not hold any editor resource, which would show that the two
    // programs' entries were mixed.
    EXPECT_EQ(Find("ombrel", n.type, n.name.c_str()), nullptr) << n.name << " in the viewer";
  }
  for (const Named& n : ViewerNames()) {
    EXPECT_NE(Find("ombrel", n.type, n.name.c_str()), nullptr) << n.name;
  }
  // The names the programs actually pass, in their own case.
  EXPECT_NE(Find("glintmark", RT_MENU, "GlintmarkMenu"), nullptr);
  // The lists above use OMBREL and DLGOPENBOX, so passing both spellings checks that lookup
  // ignores case.
  EXPECT_NE(Find("ombrel", RT_MENU, "Ombrel"), nullptr);
  EXPECT_NE(Find("ombrel", RT_DIALOG, "DlgOpenBox"), nullptr);
  EXPECT_NE(Find("ombrel", RT_DIALOG, MAKEINTRESOURCE(100)), nullptr);
  // The palette's list names a ninth tool that does not exist.
  EXPECT_EQ(Find("glintmark", RT_BITMAP, "ID_TOOL8"), nullptr);
}

// ---- menus ----

// "Text=id" for items, "Text[...]" for popups, "-" for separators; "^" marks a new column.
std::string Dump(const std::vector<MenuItemTemplate>& items) {
  std::string out;
  for (const MenuItemTemplate& item : items) {
    // The comma goes in front of every item but the first, so the text has none at its end.
    if (!out.empty()) out += ",";
    if (item.flags & MF_MENUBARBREAK) out += "^";
    if (item.IsPopup()) {
      // Popups carry no id, so only their text and their children are shown. The line sizes, for
      // example, come out as "&LineSize[&1=511,&2=512,...]".
      out += item.text + "[" + Dump(item.children) + "]";
    } else if (item.IsSeparator()) {
      out += "-";
    } else {
      out += item.text + "=" + std::to_string(item.id);
    }
    // The expected texts contain no exclamation mark, so an item that starts out checked or greyed
    // fails the comparison.
    if (item.flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED)) out += "!";  // none should be
  }
  return out;
}

// Failures come back as the words "missing" or "malformed", so the one comparison in each test
// also tells which step went wrong.
std::string MenuOf(const char* module, const char* name) {
  const ResourceData* d = Find(module, RT_MENU, name);
  if (d == nullptr) return "missing";
  auto menu = ParseMenuTemplate(d->bytes, d->size);
  return menu ? Dump(menu->items) : "malformed";
}

TEST(ProgramResourcesTest, EditorMenuHasEveryItemAndCommand) {
  const char* colors[] = {"&Black",     "&White",     "&Red",       "&Fuchsia",
                          "&Lt. Green", "&Yellow",    "&Navy Blue", "&Teal",
                          "&Maroon",    "&Purple",    "&Green",     "&Olive",
                          "&Dk. Blue",  "&Sea Green", "&Iron Gray", "&Uranium"};
  // The clear and inverse menus list the colours in the same order as the palette but number them
  // through this table. White, at i = 1, is 301 in the palette, 815 in the clear menu and 915 in
  // the inverse menu.
  const int standard_index[] = {0, 15, 9, 13, 10, 11, 12, 14, 1, 5, 2, 3, 4, 6, 8, 7};
  std::string palette, clear, inverse;
  for (int i = 0; i < 16; ++i) {
    const std::string sep = i ? "," : "";
    // Items 4, 8 and 12 start a new column, giving four columns of four. The clear and inverse
    // menus are expected without column breaks.
    palette += sep + (i && i % 4 == 0 ? "^" : "") + colors[i] + "=" + std::to_string(300 + i);
    clear += sep + colors[i] + "=" + std::to_string(800 + standard_index[i]);
    inverse += sep + colors[i] + "=" + std::to_string(900 + standard_index[i]);
  }
  std::string sizes;
  // Gives "&1=511" to "&8=518".
  for (int i = 1; i <= 8; ++i)
    sizes += (i > 1 ? "," : "") + ("&" + std::to_string(i)) + "=" + std::to_string(510 + i);
  const std::string expected =
      "&File[&New=100,&Open .ICO file...=105,Open .&EXE file...=107,&Save=110,Save &As=115,-,"
      "A&dd program item to Program Manager...=117,-,E&xit=130],"
      "&Edit[&Copy=210,&Paste=215,-,Clear &All=220],"
      "&Colors[" +
      palette +
      "],"
      "&Tools[&Pencil=400,&Line=402,&Rectangle=404,&Ellipse=406,^&Fill=401,&Snap Shot=403,"
      "&Box=405,&Disk=407],"
      "&Utilities[&Toolbox=500,&ColorPalette=505,&LineSize[" +
      sizes +
      "],"
      "&Set Clear Color[" +
      clear + "],&Set Inverse Color[" + inverse +
      "],&Glint Inverse=522],"
      "&Help[&Help Text OFF=620,&About Glintmark...=600]";
  EXPECT_EQ(MenuOf("glintmark", "GLINTMARKMENU"), expected);
}

TEST(ProgramResourcesTest, ViewerMenuHasEveryItemAndCommand) {
  // In the Animate menu the numbered entries use their own text as the command id: 5, 50, 100 and
  // 200.
  EXPECT_EQ(MenuOf("ombrel", "OMBREL"),
            "&File[&Open...=1002,&Save...=1015,&Print=1010,-,E&xit=1003,-,"
            "&About Ombrel ...=1004],"
            "&Options[&Full Palette=988,&Update Colors=1000,&Hide Changes=1006,"
            "&DIB to Screen=1005,&Memory DIBs=1014,&Transparent=1016,-,&Paste DIB=1020,"
            "&Paste DDB=1021,&Paste Palette=1022,&Copy=1012],"
            "&Animate[Steal Colors=1009,Off=1001,5=5,50=50,100=100,200=200,LongTime=32000]");
}

// ---- dialogs ----

std::string Kind(const DialogItemTemplate& c) {
  // The low bits of a style choose the variant of a control class, so each branch masks them and
  // uses the result as an index or as flags. A value outside the known ones gives a text ending in
  // a question mark, which matches no expected line.
  const DWORD low = c.style & 0xFF;
  switch (c.cls) {
    case DialogClass::Button: {
      // The position is the style value itself: 0 is a push button, 1 the default one, 9 an
      // automatic radio button. The order must not change.
      const char* kinds[] = {"push",   "defpush",    "check", "autocheck", "radio",
                             "3state", "auto3state", "group", "user",      "autoradio"};
      return low < 10 ? kinds[low] : "button?";
    }
    case DialogClass::Static: {
      const char* kinds[] = {"left",      "center",   "right",     "icon",
                             "blackrect", "grayrect", "whiterect", "blackframe"};
      // Only the low four bits hold the type of a static control. Higher bits of the same byte are
      // separate flags and would spoil the index.
      return (c.style & 0x0F) < 8 ? kinds[c.style & 0x0F] : "static?";
    }
    case DialogClass::Edit:
      // 0x08 is ES_UPPERCASE and 0x80 is ES_AUTOHSCROLL.
      return std::string("edit") + ((c.style & 0x08) ? "+upper" : "") +
             ((c.style & 0x80) ? "+hscroll" : "");
    case DialogClass::ListBox:
      // Bit 1 is LBS_SORT and bit 0 is LBS_NOTIFY, without which the dialog isn't told about
      // selections and double clicks.
      return std::string("list") + ((c.style & 2) ? "+sort" : "") +
             ((c.style & 1) ? "+notify" : "");
    case DialogClass::ComboBox:
      // Both low bits are compared, because 2 is CBS_DROPDOWN, with an edit field, while 3 is the
      // drop-down list without one.
      return (c.style & 3) == 2 ? "combo+dropdown" : "combo?";
    default:
      return c.class_name;
  }
}

// "id kind "text" x,y cx x cy" for each control.
std::vector<std::string> Controls(const DialogTemplate& d) {
  std::vector<std::string> out;
  for (const DialogItemTemplate& c : d.items) {
    // 0xFFFF is -1 in 16 bits, the usual id of labels that the program never addresses. It is
    // shown as -1, as a resource script writes it.
    const int id = c.id == 0xFFFF ? -1 : c.id;
    out.push_back(std::to_string(id) + " " + Kind(c) + " \"" + c.text + "\" " +
                  std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.cx) +
                  "x" + std::to_string(c.cy));
    // 0x50000000 is WS_CHILD with WS_VISIBLE. Checking it here covers every dialog whose controls
    // are listed.
    EXPECT_EQ(c.style & 0x50000000u, 0x50000000u) << "control " << id << " is a visible child";
  }
  return out;
}

// Empty both for a missing dialog and for one that can't be parsed, so callers assert the result
// before they use it.
std::optional<DialogTemplate> DialogOf(const char* module, LPCSTR name) {
  const ResourceData* d = Find(module, RT_DIALOG, name);
  if (d == nullptr) return std::nullopt;
  return ParseDialogTemplate(d->bytes, d->size);
}

// The font is appended only when the template sets one. The editor's expected headers end at the
// caption and so also check that no font is set, while the viewer's file dialog ends in "8 Helv".
std::string Header(const DialogTemplate& d) {
  return std::to_string(d.x) + "," + std::to_string(d.y) + " " + std::to_string(d.cx) + "x" +
         std::to_string(d.cy) + " \"" + d.caption + "\"" +
         (d.has_font ? " " + std::to_string(d.point_size) + " " + d.face_name : "");
}

// The Windows style bits under test. kCaption is two bits, WS_BORDER and WS_DLGFRAME, so a caption
// is there only if both are set; testing for a nonzero result would accept a plain border.
constexpr DWORD kPopup = 0x80000000, kCaption = 0x00C00000, kModalFrame = 0x80,
                kHScroll = 0x00100000, kVisible = 0x10000000, kSysMenu = 0x00080000;

// Shared by FILEOPEN and RIPEXEBOX, which begin with the same nine controls. The order counts,
// since the lists are compared element by element and controls are created and tabbed through in
// template order.
const std::vector<std::string> kOpenControls = {"1501 left \"File &Name\" 5,10 34x8",
                                                "1502 edit+upper+hscroll \"\" 45,5 84x12",
                                                "1510 left \"&Files:\" 5,30 37x8",
                                                "1511 list+sort+notify \"\" 5,40 50x65",
                                                "1520 left \"&Directories\" 70,30 48x8",
                                                "1521 list+sort+notify \"\" 70,40 50x65",
                                                "1522 left \"\" 5,20 128x8",
                                                "1 defpush \"&OK\" 125,40 30x14",
                                                "2 push \"&Cancel\" 125,70 30x14"};

TEST(ProgramResourcesTest, EditorDialogs) {
  auto save = DialogOf("glintmark", "SaveBox");
  ASSERT_TRUE(save);
  EXPECT_EQ(Header(*save), "43,43 105x94 \"Save Icon As:\"");
  // Only the masked bits are compared, so other style bits may change without failing the test.
  EXPECT_EQ(save->style & (kPopup | kCaption | kModalFrame), kPopup | kCaption | kModalFrame);
  EXPECT_EQ(Controls(*save),
            (std::vector<std::string>{
                "400 left \"File Name:\" 5,5 42x8", "401 edit+upper+hscroll \"\" 48,3 45x14",
                "410 left \"Directories\" 5,30 37x8", "412 list+sort+notify \"\" 5,40 51x49",
                "411 left \"\" 5,20 95x10", "1 push \"Save\" 60,55 35x15",
                "2 push \"Cancel\" 60,75 35x15", "422 icon \"Text\" 70,35 15x15"}));

  auto open = DialogOf("glintmark", "FILEOPEN");
  ASSERT_TRUE(open);
  EXPECT_EQ(Header(*open), "9,27 161x114 \"Open Icon File:\"");
  EXPECT_EQ(Controls(*open), kOpenControls);

  auto rip = DialogOf("glintmark", "RIPEXEBOX");
  ASSERT_TRUE(rip);
  EXPECT_EQ(Header(*rip), "9,27 161x174 \"Open Exe File:\"");
  EXPECT_TRUE(rip->style & kHScroll) << "the icon strip scrolls with the dialog's own bar";
  // The strip is added below the shared controls, the lowest of which end at 40 + 65 = 105. The
  // new ones start at 112 and end at 124 + 37 = 161, which the height of 174 leaves room for.
  std::vector<std::string> rip_controls = kOpenControls;
  rip_controls.push_back("110 left \"Number of icons in file:\" 5,112 77x8");
  rip_controls.push_back("8910 left \"0\" 82,112 16x8");
  rip_controls.push_back("112 blackframe \"\" 5,124 152x37");
  EXPECT_EQ(Controls(*rip), rip_controls);

  auto add = DialogOf("glintmark", "AddIcon");
  ASSERT_TRUE(add);
  EXPECT_EQ(Header(*add), "15,22 217x75 \"Add Program Manager Icon\"");
  EXPECT_EQ(add->style & (kModalFrame | kCaption | kSysMenu), kModalFrame | kCaption | kSysMenu);
  EXPECT_EQ(Controls(*add),
            (std::vector<std::string>{
                "-1 left \"Description:\" 6,10 41x8", "3000 edit+hscroll \"\" 66,7 135x12",
                "-1 left \"Command Line:\" 4,24 56x8", "3010 edit+hscroll \"\" 66,23 135x12",
                "-1 left \"Group:\" 5,40 55x8", "3020 combo+dropdown \"\" 66,39 134x47",
                "3030 defpush \"OK\" 49,57 39x14", "3040 push \"Cancel\" 120,57 40x14"}));
}

TEST(ProgramResourcesTest, ViewerDialogs) {
  auto file = DialogOf("ombrel", "DLGOPENBOX");
  ASSERT_TRUE(file);
  EXPECT_EQ(Header(*file), "30,35 247x120 \"File Open\" 8 Helv");
  // The format buttons' ids are 0xF000 plus a single bit: 61441 is 0xF001, 61448 is 0xF008 and
  // 61568 is 0xF080.
  EXPECT_EQ(Controls(*file),
            (std::vector<std::string>{
                "-1 left \"Filename:\" 5,7 40x10", "101 edit+hscroll \"\" 45,6 130x12",
                "104 left \"\" 70,22 110x9", "102 list+sort+notify \"\" 5,24 60x78",
                "103 list+sort+notify \"\" 70,32 60x69", "1 defpush \"Ok\" 136,41 45x14",
                "2 push \"Cancel\" 136,61 45x14", "106 push \"Format>>\" 136,81 45x14",
                "61441 autoradio \"1 bpp\" 195,11 50x12", "61442 autoradio \"4 bpp\" 195,23 50x12",
                "61444 autoradio \"8 bpp\" 195,35 50x12", "61448 autoradio \"24 bpp\" 195,47 50x12",
                "-1 blackrect \"\" 192,64 47x1", "61456 autoradio \"RLE 4\" 195,67 50x12",
                "61472 autoradio \"RLE 8\" 195,79 50x12", "61504 autoradio \"RGB\" 195,91 50x12",
                "61568 autoradio \"GIF\" 195,104 50x12", "108 left \"\" 190,2 8x10",
                "107 left \"\" 236,2 11x10"}));
  // The two groups of format buttons each begin with WS_GROUP, and nothing inside breaks them.
  const DWORD group = 0x00020000;
  for (std::size_t i = 8; i <= 16; ++i) {
    // Automatic radio buttons clear the others of their group, so without WS_GROUP on item 13
    // choosing a compression would clear the chosen depth. The indices count through the list
    // above: 8 to 11 are the depths, 12 the line, 13 to 16 the rest. A control added before them
    // shifts them all.
    const bool first = i == 8 || i == 13;
    if (i == 12) continue;  // the line between the groups
    EXPECT_EQ((file->items[i].style & group) != 0, first) << file->items[i].text;
  }

  auto yesno = DialogOf("ombrel", "YESNO");
  ASSERT_TRUE(yesno);
  EXPECT_EQ(Header(*yesno), "30,42 112x45 \"\"");
  EXPECT_EQ(yesno->style & kCaption, 0u) << "no caption";
  EXPECT_EQ(Controls(*yesno),
            (std::vector<std::string>{"1 push \"&Yes\" 20,25 24x14", "2 push \"&No\" 65,25 24x14",
                                      "102 center \"File already exists, overwrite?\" 5,5 105x8"}));

  auto flip = DialogOf("ombrel", "DLGFLIPBOX");
  ASSERT_TRUE(flip);
  EXPECT_EQ(Header(*flip), "10,18 114x100 \"FLIP\"");
  // These are plain radio buttons, not automatic ones, so Windows doesn't move the mark by itself
  // and the dialog's code has to.
  EXPECT_EQ(Controls(*flip), (std::vector<std::string>{
                                 "984 radio \"Rotate 90 degrees left\" 10,15 85x12",
                                 "985 radio \"Rotate 90 degrees right\" 10,35 85x12",
                                 "986 radio \"Flip vertically\" 10,55 85x10",
                                 "1 defpush \"OK\" 24,77 24x14", "2 push \"Cancel\" 61,77 24x14"}));

  auto about = DialogOf("ombrel", MAKEINTRESOURCE(100));
  ASSERT_TRUE(about);
  EXPECT_EQ(Header(*about), "31,51 146x77 \"Ombrel\" 8 Helv");
  // The text of an icon control names the icon resource to show, so it must match the viewer's
  // SHOWICON. The size can be 0x0 because the control takes the size of its icon.
  EXPECT_EQ(Controls(*about),
            (std::vector<std::string>{
                "-1 icon \"SHOWICON\" 2,5 0x0", "-1 center \"Ombrel Image File Viewer\" 0,5 144x8",
                "-1 center \"Version 1.2\" 0,14 144x8", "1 defpush \"Ok\" 53,59 32x14"}));

  auto print = DialogOf("ombrel", "PRTDLG");
  ASSERT_TRUE(print);
  EXPECT_EQ(Header(*print), "40,40 120x40 \"\"");
  // Compares the whole style and not a masked part, so an extra bit fails as well.
  EXPECT_EQ(print->style, kPopup | kVisible | kCaption | kSysMenu);
  EXPECT_EQ(Controls(*print), (std::vector<std::string>{"-1 center \"Cancel Printing\" 4,6 120x12",
                                                        "2 defpush \"Cancel\" 44,22 32x14"}));
}

// ---- pictures ----

std::optional<DibResource> Bitmap(const char* name) {
  // Looks in the editor's table only. Missing and unreadable bitmaps both come back empty.
  const ResourceData* d = Find("glintmark", RT_BITMAP, name);
  if (d == nullptr) return std::nullopt;
  return ParseDibResource(d->bytes, d->size);
}

// Serves icons and cursors alike; the type picks the resource, and the parsed file tells by
// is_cursor which it was.
std::optional<IconFile> Icon(const char* module, int type, const std::string& name) {
  const ResourceData* d = Find(module, type, name.c_str());
  if (d == nullptr) return std::nullopt;
  return ParseIconFile(d->bytes, d->size);
}

TEST(ProgramResourcesTest, DefaultImageAndBackgroundPattern) {
  auto def = Bitmap("ID_DEFBMP");
  ASSERT_TRUE(def);
  EXPECT_EQ(def->width, 32);
  EXPECT_EQ(def->height, 32);
  EXPECT_EQ(def->bit_count, 4);
  for (int y = 0; y < 32; ++y) {
    // RgbAt gives red in the high byte, so 0x00FFFF is full green and blue. A COLORREF has its
    // bytes the other way round.
    for (int x = 0; x < 32; ++x) ASSERT_EQ(def->RgbAt(x, y), 0x00FFFFu) << x << "," << y;
  }
  // L stands for the light grey C0C0C0 and D for the dark grey 808080, one letter for each pixel.
  const char* rows[] = {"LLLLDLDL", "LDDDDLDL", "LDLLDDDL", "DDLLDLDD",
                        "LDDLDLLL", "LLDLDDDL", "DDDDDLDD", "LLLLDLDL"};
  auto pattern = Bitmap("GLINTBMP");
  ASSERT_TRUE(pattern);
  // An ASSERT, because the loops below read pixels and letters by these sizes.
  ASSERT_EQ(pattern->width, 8);
  ASSERT_EQ(pattern->height, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(pattern->RgbAt(x, y), rows[y][x] == 'L' ? 0xC0C0C0u : 0x808080u) << x << "," << y;
    }
  }
}

TEST(ProgramResourcesTest, ColourSwatchesAreFramedInPaletteSlotOrder) {
  // The same order as the editor's Colors menu, whose commands are 300 plus the slot: red is slot
  // 2 here and command 302 there.
  const DWORD slot_colors[] = {0x000000, 0xFFFFFF, 0xFF0000, 0xFF00FF, 0x00FF00, 0xFFFF00,
                               0x0000FF, 0x00FFFF, 0x800000, 0x800080, 0x008000, 0x808000,
                               0x000080, 0x008080, 0x808080, 0xC0C0C0};
  for (int slot = 0; slot < 16; ++slot) {
    auto swatch = Bitmap(("ID_COLOR" + std::to_string(slot)).c_str());
    ASSERT_TRUE(swatch) << slot;
    ASSERT_EQ(swatch->width, 25);
    ASSERT_EQ(swatch->height, 25);
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 25; ++x) {
        // A black frame one pixel wide around 23 by 23 pixels of colour. In slot 0 the two can't
        // be told apart.
        const bool frame = x == 0 || y == 0 || x == 24 || y == 24;
        ASSERT_EQ(swatch->RgbAt(x, y), frame ? 0u : slot_colors[slot])
            << "slot " << slot << " at " << x << "," << y;
      }
    }
  }
}

TEST(ProgramResourcesTest, ToolPicturesAreDistinctOnLightGrey) {
  // Holds the full pixel list of each picture seen so far. An insert that reports false has met an
  // identical picture.
  std::set<std::vector<DWORD>> seen;
  for (int tool = 0; tool < 8; ++tool) {
    auto pic = Bitmap(("ID_TOOL" + std::to_string(tool)).c_str());
    ASSERT_TRUE(pic) << tool;
    ASSERT_EQ(pic->width, 25);
    ASSERT_EQ(pic->height, 25);
    std::vector<DWORD> pixels;
    int ground = 0;
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 25; ++x) {
        pixels.push_back(pic->RgbAt(x, y));
        ground += pixels.back() == 0xC0C0C0;
      }
    }
    // The two-pixel border that the palettes bevel over is all ground.
    for (int i = 0; i < 25; ++i) {
      // The two outer lines on each side of a 25-pixel picture, taken first as rows and then as
      // columns.
      for (int e : {0, 1, 23, 24}) {
        EXPECT_EQ(pic->RgbAt(i, e), 0xC0C0C0u) << "tool " << tool;
        EXPECT_EQ(pic->RgbAt(e, i), 0xC0C0C0u) << "tool " << tool;
      }
    }
    // The limit is 605, so at least 625 - 604 = 21 pixels must differ from the ground.
    EXPECT_LT(ground, 25 * 25 - 20) << "tool " << tool << " shows a picture";
    EXPECT_TRUE(seen.insert(pixels).second) << "tool " << tool << " repeats another picture";
  }
}

// Counts of the kinds of pixel in an icon image.
struct IconCounts {
  // An icon is drawn by ANDing the screen with the mask and then XORing the image onto it. A set
  // mask bit with a black image pixel leaves the screen as it is (clear), with any other colour it
  // inverts the screen, and an unset bit shows the image's own colour.
  int clear = 0, inverted = 0;
  std::map<DWORD, int> colors;
};

// Each pixel lands in exactly one count, so for a 32 by 32 image they add up to 1024.
IconCounts Count(const IconImage& img) {
  IconCounts c;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (img.MaskAt(x, y)) {
        (img.XorAt(x, y) == 0 ? c.clear : c.inverted)++;
      } else {
        c.colors[img.XorAt(x, y)]++;
      }
    }
  }
  return c;
}

TEST(ProgramResourcesTest, IconsAre32By32In16ColoursAndTellTheirStory) {
  // The colour table must match entry by entry, not just as a set. The order is not that of the
  // palette slots: red is entry 9 here and slot 2 there.
  const DWORD icon_table[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                              0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                              0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  std::vector<std::pair<const char*, std::string>> icons = {{"glintmark", "MyIcon"},
                                                            {"ombrel", "SHOWICON"}};
  for (int i = 1; i <= 18; ++i) icons.push_back({"glintmark", "Icon" + std::to_string(i)});
  std::vector<std::vector<DWORD>> frames;
  std::map<std::string, IconCounts> counts;
  for (const auto& [module, name] : icons) {
    auto file = Icon(module, RT_ICON, name);
    ASSERT_TRUE(file) << name;
    ASSERT_EQ(file->images.size(), 1u) << name;
    const IconImage& img = file->images[0];
    EXPECT_EQ(img.width, 32) << name;
    EXPECT_EQ(img.height, 32) << name;
    EXPECT_EQ(img.bit_count, 4) << name;
    EXPECT_EQ(img.colors, std::vector<DWORD>(icon_table, icon_table + 16)) << name;
    counts[name] = Count(img);
    // Matches names that begin with Icon, which leaves out MyIcon and SHOWICON, so frames[0] is
    // Icon1. The pixels are copied because img refers into file, which goes away at the end of
    // each pass.
    if (name.rfind("Icon", 0) == 0) frames.push_back(img.xor_rgb);
  }
  // The editor's icons stand on a transparent ground; the viewer's landscape fills its icon.
  for (const auto& [name, c] : counts) {
    if (name == "SHOWICON") {
      EXPECT_EQ(c.clear + c.inverted, 0);
    } else {
      EXPECT_GT(c.clear, 200) << name;
    }
  }
  const IconCounts& my = counts["MyIcon"];
  for (DWORD color : {0xFFFFFFu, 0x000000u, 0x0000FFu, 0xFF00FFu}) {
    EXPECT_GT(my.colors.count(color), 0u) << "MyIcon uses " << std::hex << color;
  }
  // Has to come before the loop over the frames below, because reading Icon1's white there with []
  // adds an entry for it, and count would then find one.
  EXPECT_EQ(counts["Icon1"].colors.count(0xFFFFFF), 0u) << "the hat alone: no rabbit";
  EXPECT_GT(counts["Icon15"].colors.count(0xFF0000), 0u) << "red letters";
  EXPECT_GT(counts["Icon15"].colors.count(0xFFFF00), 0u) << "yellow rays";
  // White grows while the rabbit rises (frames 1 to 10).
  for (int i = 2; i <= 10; ++i) {
    // For Icon1 the [] yields 0, as it has no white, so Icon2 needs at least one white pixel. From
    // there each frame must have more than the one before.
    const int before = counts["Icon" + std::to_string(i - 1)].colors[0xFFFFFF];
    EXPECT_GT(counts["Icon" + std::to_string(i)].colors[0xFFFFFF], before) << "Icon" << i;
  }
  // Compares neighbours only; frames further apart may be alike. frames[i] is Icon i + 1, hence
  // the number in the message.
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_NE(frames[i], frames[i - 1]) << "Icon" << i + 1 << " repeats the frame before it";
  }
  const IconCounts& land = counts["SHOWICON"];
  for (DWORD color : {0x000080u, 0x0000FFu, 0x800080u, 0xFF00FFu, 0x808000u, 0x800000u, 0x008000u,
                      0xC0C0C0u, 0xFFFF00u}) {
    EXPECT_GT(land.colors.count(color), 0u) << "SHOWICON uses " << std::hex << color;
  }
}

TEST(ProgramResourcesTest, CursorsAreMonochromeWithHotSpots) {
  // Starts at 0, so the first hand needs some white too, and each later one must have more than
  // the last.
  int previous_white = 0;
  for (int i = 1; i <= 5; ++i) {
    auto file = Icon("glintmark", RT_CURSOR, "Hour" + std::to_string(i));
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->is_cursor);
    const IconImage& img = file->images[0];
    EXPECT_EQ(img.width, 32);
    EXPECT_EQ(img.height, 32);
    EXPECT_EQ(img.bit_count, 1);
    const IconCounts c = Count(img);
    EXPECT_GT(c.clear, 300) << "a hand on a transparent ground";
    // at() throws when the colour is absent, and the test then fails instead of comparing against
    // a made-up 0.
    EXPECT_GT(c.colors.at(0x000000), 50) << "outlined in black";
    // Each raised finger adds white.
    EXPECT_GT(c.colors.at(0xFFFFFF), previous_white) << "Hour" << i;
    previous_white = c.colors.at(0xFFFFFF);
  }
  auto square = Icon("glintmark", RT_CURSOR, "SQUARE");
  ASSERT_TRUE(square);
  const IconImage& sq = square->images[0];
  // The hot spot is the top-left pixel, so the square extends right and down from the point that
  // the mouse reports.
  EXPECT_EQ(sq.hot_x, 0);
  EXPECT_EQ(sq.hot_y, 0);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // An unset mask bit covers the screen, so only the 4 * 32 - 4 = 124 edge pixels are opaque
      // and the picture under the square stays visible.
      const bool edge = x == 0 || y == 0 || x == 31 || y == 31;
      EXPECT_EQ(sq.MaskAt(x, y), !edge) << x << "," << y;
    }
  }
}

// ---- other tools read what the compiler wrote ----

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// Asks the shell whether the tool is on the path. Tests skip when it isn't, so a machine without
// it doesn't count as a failure.
bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Writes the prefix and then the bytes, replacing a file of that name from an earlier run. The
// stream closes when the function returns, so the content is complete before a caller starts a
// tool on it.
std::filesystem::path WriteTemp(const std::string& name, const BYTE* bytes, std::size_t size,
                                const std::string& prefix = "") {
  const auto dir = std::filesystem::temp_directory_path() / "program_resources_test";
  std::filesystem::create_directories(dir);
  const auto path = dir / name;
  std::ofstream out(path, std::ios::binary);
  out << prefix;
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  return path;
}

TEST(ProgramResourcesTest, IcotoolListsEachIconAsOne32By32FourBitImage) {
  if (!Have("icotool")) GTEST_SKIP() << "icotool (icoutils) is not installed";
  for (const char* module : {"glintmark", "ombrel"}) {
    const ResourceTable& t = Table(module);
    for (std::size_t i = 0; i < t.count; ++i) {
      const ResourceData& r = t.entries[i];
      if (r.type != RT_ICON && r.type != RT_CURSOR) continue;
      const bool cursor = r.type == RT_CURSOR;
      // The resource is written without a prefix, so its bytes must already form a whole .ico or
      // .cur file with its directory.
      const auto path =
          WriteTemp(std::string(r.name) + (cursor ? ".cur" : ".ico"), r.bytes, r.size);
      const std::string listing = RunCommand("icotool -l '" + path.string() + "' 2>&1");
      // Only the start of the listing is compared. The cursor text stops after the palette size
      // and leaves open what follows on that line, while the icon text includes the line's end and
      // allows nothing more.
      const std::string expected =
          cursor ? "--cursor --index=1 --width=32 --height=32 --bit-depth=1 --palette-size=2"
                 : "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16\n";
      EXPECT_EQ(listing.substr(0, expected.size()), expected) << r.name << ": " << listing;
      // The tool prints one line for each image, so a single line break means a single image.
      EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 1) << r.name << ": " << listing;
    }
  }
}

TEST(ProgramResourcesTest, ImageMagickReadsEveryBitmap) {
  if (!Have("identify")) GTEST_SKIP() << "ImageMagick is not installed";
  const ResourceTable& t = Table("glintmark");
  for (std::size_t i = 0; i < t.count; ++i) {
    const ResourceData& r = t.entries[i];
    if (r.type != RT_BITMAP) continue;
    auto dib = ParseDibResource(r.bytes, r.size);
    ASSERT_TRUE(dib) << r.name;
    // A bitmap file is the packed DIB behind a 14-byte file header.
    std::string header(14, '\0');
    const DWORD file_size = static_cast<DWORD>(14 + r.size);
    // bits_offset counts from the start of the DIB, so the file header's 14 bytes are added. With
    // a 40-byte info header and 16 colours of four bytes, the pixels would begin at 14 + 40 + 64 =
    // 118.
    const DWORD bits_at = static_cast<DWORD>(14 + dib->bits_offset);
    header[0] = 'B';
    header[1] = 'M';
    // Both numbers are stored low byte first, the file size in bytes 2 to 5 and the start of the
    // pixels in bytes 10 to 13. Bytes 6 to 9 are reserved and stay zero.
    for (int b = 0; b < 4; ++b) {
      header[2 + b] = static_cast<char>((file_size >> (8 * b)) & 0xFF);
      header[10 + b] = static_cast<char>((bits_at >> (8 * b)) & 0xFF);
    }
    const auto path = WriteTemp(std::string(r.name) + ".bmp", r.bytes, r.size, header);
    // Size, and the colour of the pixel in the middle as ImageMagick reads it.
    const std::string got =
        RunCommand("identify -format '%w %h %[pixel:p{12,4}]' '" + path.string() + "' 2>&1");
    // The pixel asked for above is (12, 4). The limits keep the read inside small pictures:
    // GLINTBMP is 8 wide, so column 7 is taken.
    const DWORD rgb = dib->RgbAt(std::min(12, dib->width - 1), std::min(4, dib->height - 1));
    char want[64];
    std::snprintf(want, sizeof want, "%d %d srgb(%u,%u,%u)", dib->width, dib->height, rgb >> 16,
                  (rgb >> 8) & 0xFF, rgb & 0xFF);
    // ImageMagick names pure colours by name (black, white, red...), so compare the size
    // always and the colour when it is given as numbers.
    const std::string size = std::to_string(dib->width) + " " + std::to_string(dib->height);
    EXPECT_EQ(got.substr(0, size.size()), size) << r.name << ": " << got;
    if (got.find("srgb(") != std::string::npos) {
      EXPECT_EQ(got, want) << r.name;
    }
  }
}

}  // namespace
}  // namespace platform::core
