// The parsers of the binary resource forms, on good bytes and on malformed ones. The
// malformed cases are small byte arrays, each saying what is wrong with it and which rule
// refuses it; every one must be refused without reading outside its bytes.
#include "platform/core/resource_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::core {
namespace {

using Bytes = std::vector<BYTE>;

// The refusal is compared as well as the failure, so a case that is turned down for some other
// reason still fails its test; the text only labels the failure message.
struct BadCase {
  const char* what;
  Bytes bytes;
  Refusal why;
};

// Little-endian building blocks for the good fixtures.
struct Builder {
  Bytes b;
  // Keeps the low 8 bits of the value and returns the builder, so fields can be chained in the
  // order they lie in the file.
  Builder& u8(unsigned v) {
    b.push_back(static_cast<BYTE>(v));
    return *this;
  }
  // Low byte first: 300, or 0x012C, becomes 2C 01. Bits above the sixteenth are dropped by the
  // narrowing in u8.
  Builder& u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8); }
  Builder& u32(unsigned long v) { return u16(v & 0xFFFF).u16((v >> 16) & 0xFFFF); }
  // An empty string still writes its closing zero, and that single 0 byte is how the dialog
  // fixtures say "no menu" or "no class".
  Builder& str(const std::string& s) {
    for (char c : s) u8(static_cast<BYTE>(c));
    return u8(0);
  }
};

// ---- menus ----

TEST(MenuTemplateTest, ParsesPopupsItemsAndSeparators) {
  // Each item is a flag word, then an id unless it is a popup, then text ending in zero. MF_END
  // (0x80) closes the list it stands in, so the second separator ends the popup and "E" ends the
  // menu. The flag byte 0xA9 is 0x80 + 0x20 + 0x08 + 0x01: end, new column, checked, grayed.
  const Bytes bytes = {
      0,    0,    0,    0,             // version 0, no header data
      0x10, 0x00, 'F',  0,             // POPUP "F"
      0x00, 0x00, 100,  0,    'N', 0,  //   "N" 100
      0x00, 0x08, 0,    0,    0,       //   separator by flag
      0x80, 0x00, 0,    0,    0,       //   separator as an empty item, last of the popup
      0xA9, 0x00, 0x2C, 0x01, 'E', 0,  // "E" 300 checked, grayed, new column; last
  };
  auto menu = ParseMenuTemplate(bytes.data(), bytes.size());
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->items.size(), 2u);
  const MenuItemTemplate& popup = menu->items[0];
  EXPECT_TRUE(popup.IsPopup());
  EXPECT_EQ(popup.text, "F");
  ASSERT_EQ(popup.children.size(), 3u);
  EXPECT_EQ(popup.children[0].id, 100);
  EXPECT_EQ(popup.children[0].text, "N");
  EXPECT_FALSE(popup.children[0].IsSeparator());
  EXPECT_TRUE(popup.children[1].IsSeparator());
  EXPECT_TRUE(popup.children[2].IsSeparator());
  EXPECT_EQ(popup.children[2].flags, 0) << "MF_END is not kept in the flags";
  const MenuItemTemplate& item = menu->items[1];
  EXPECT_EQ(item.id, 300);
  // 0xA9 without the 0x80 of MF_END leaves 0x29, the three flags named here.
  EXPECT_EQ(item.flags, MF_CHECKED | MF_GRAYED | MF_MENUBARBREAK);
  EXPECT_TRUE(item.children.empty());
}

TEST(MenuTemplateTest, RefusesMalformedTemplates) {
  constexpr Refusal kShort = Refusal::Truncated;
  // A list ends only at an item with MF_END, so leaving that flag out makes the parser look for
  // another item past the last byte. That is why those cases expect Truncated and not a refusal of
  // their own.
  const BadCase cases[] = {
      {"empty", {}, kShort},
      {"header cut short", {0, 0, 0}, kShort},
      {"version 1", {1, 0, 0, 0, 0x80, 0, 1, 0, 'A', 0}, Refusal::UnknownForm},
      {"header data runs past the end", {0, 0, 9, 0, 0x80, 0}, kShort},
      {"no item at all", {0, 0, 0, 0}, kShort},
      {"no item carries MF_END", {0, 0, 0, 0, 0, 0, 1, 0, 'A', 0}, kShort},
      {"text without its zero", {0, 0, 0, 0, 0x80, 0, 1, 0, 'A'}, kShort},
      {"id cut short", {0, 0, 0, 0, 0x80, 0, 1}, kShort},
      {"popup whose items are missing", {0, 0, 0, 0, 0x90, 0, 'P', 0}, kShort},
      {"popup's last item missing MF_END",
       {0, 0, 0, 0, 0x90, 0, 'P', 0, 0, 0, 1, 0, 'A', 0},
       kShort},
  };
  // Both entry points see the same bytes: the Check function names the reason, while the Parse
  // function only reports that there is no result.
  for (const BadCase& c : cases) {
    MenuTemplate menu;
    EXPECT_EQ(CheckMenuTemplate(c.bytes.data(), c.bytes.size(), menu), c.why) << c.what;
    EXPECT_FALSE(ParseMenuTemplate(c.bytes.data(), c.bytes.size())) << c.what;
  }
  // The size is not zero here, so the null pointer itself has to be noticed before anything is
  // read.
  EXPECT_FALSE(ParseMenuTemplate(nullptr, 10)) << "null bytes";
}

TEST(MenuTemplateTest, RefusesPopupsNestedDeeperThanTheLimit) {
  // Builds a chain of popups, each the only item of its list, around one plain item. As every
  // popup carries MF_END itself, the innermost item's MF_END is the last thing needed and no bytes
  // follow to close the outer lists.
  auto nested = [](int depth) {
    Builder b;
    b.u16(0).u16(0);
    for (int i = 0; i < depth; ++i) b.u16(MF_POPUP | MF_END).str("P");
    b.u16(MF_END).u16(1).str("A");
    return b.b;
  };
  // The two inputs differ by one popup, which pins the limit exactly: kMaxMenuDepth levels are
  // accepted and one more is TooDeep, although its bytes are complete.
  const Bytes ok = nested(kMaxMenuDepth);
  const Bytes deep = nested(kMaxMenuDepth + 1);
  MenuTemplate menu;
  EXPECT_EQ(CheckMenuTemplate(ok.data(), ok.size(), menu), Refusal::None);
  EXPECT_EQ(CheckMenuTemplate(deep.data(), deep.size(), menu), Refusal::TooDeep);
}

// ---- dialogs ----

Bytes GoodDialog() {
  Builder b;
  // The byte after the style is the control count and must match the controls appended below. The
  // four words are x, y, width and height.
  b.u32(0x80000040).u8(3).u16(10).u16(20).u16(100).u16(50);  // WS_POPUP | DS_SETFONT, 3 items
  // The point size and face name are there only because the style has the DS_SETFONT bit, 0x40;
  // without it the controls would start right after the caption.
  b.str("").str("").str("Hi").u16(8).str("Helv");            // no menu, dialog class, caption, font
  // OK button
  b.u16(5).u16(6).u16(30).u16(14).u16(1).u32(0x50000001).u8(0x80).str("OK").u8(0);
  // icon by number, at a negative position, with two extra bytes
  b.u16(0xFFFF).u16(6).u16(0).u16(0).u16(0xFFFF).u32(0x50000003).u8(0x82);
  // 0xFF in place of a text says that a 16-bit number follows, here 100. The next byte counts the
  // extra bytes, so 2 covers AA and BB.
  b.u8(0xFF).u16(100).u8(2).u8(0xAA).u8(0xBB);
  // a control of a named class
  b.u16(1).u16(2).u16(3).u16(4).u16(7).u32(0x50000000).str("Mine").str("text").u8(0);
  return b.b;
}

TEST(DialogTemplateTest, ParsesHeaderFontAndControls) {
  const Bytes bytes = GoodDialog();
  auto dlg = ParseDialogTemplate(bytes.data(), bytes.size());
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->style, 0x80000040u);
  EXPECT_EQ(dlg->x, 10);
  EXPECT_EQ(dlg->cy, 50);
  EXPECT_TRUE(dlg->menu_name.empty());
  EXPECT_FALSE(dlg->menu_is_id);
  EXPECT_EQ(dlg->caption, "Hi");
  EXPECT_TRUE(dlg->has_font);
  EXPECT_EQ(dlg->point_size, 8);
  EXPECT_EQ(dlg->face_name, "Helv");
  ASSERT_EQ(dlg->items.size(), 3u);
  EXPECT_EQ(dlg->items[0].cls, DialogClass::Button);
  // A predefined class, stored as the single byte 0x80, also gets its name filled in, so
  // class_name can be read for numbered and named classes alike.
  EXPECT_EQ(dlg->items[0].class_name, "Button");
  EXPECT_EQ(dlg->items[0].text, "OK");
  EXPECT_EQ(dlg->items[0].style, 0x50000001u);
  // The same word 0xFFFF is stored for x and for the id: positions are signed and give -1, ids are
  // unsigned and stay 0xFFFF.
  EXPECT_EQ(dlg->items[1].x, -1);
  EXPECT_EQ(dlg->items[1].id, 0xFFFF);
  EXPECT_EQ(dlg->items[1].cls, DialogClass::Static);
  EXPECT_TRUE(dlg->items[1].text_is_id);
  EXPECT_EQ(dlg->items[1].text_id, 100);
  EXPECT_EQ(dlg->items[1].extra, (Bytes{0xAA, 0xBB}));
  EXPECT_EQ(dlg->items[2].cls, DialogClass::Named);
  EXPECT_EQ(dlg->items[2].class_name, "Mine");
  EXPECT_EQ(dlg->items[2].text, "text");
}

TEST(DialogTemplateTest, MenuByNumberAndNoFont) {
  Builder b;
  // The style lacks the 0x40 bit, so a parser that looked for a font anyway would run off the end
  // of this template.
  b.u32(0x80000000).u8(0).u16(0).u16(0).u16(10).u16(10);
  b.u8(0xFF).u16(7).str("").str("");  // menu number 7, no font: nothing follows the caption
  auto dlg = ParseDialogTemplate(b.b.data(), b.b.size());
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(dlg->menu_is_id);
  EXPECT_EQ(dlg->menu_id, 7);
  EXPECT_FALSE(dlg->has_font);
}

TEST(DialogTemplateTest, RefusesMalformedTemplates) {
  // A header with no controls, DS_SETFONT off: style, count 0, x y cx cy, menu, class, caption.
  const Bytes header = {0, 0, 0, 0x80, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0};
  // The cases below are built on this 16-byte header, so it has to parse by itself; otherwise they
  // could be refused for a fault in the header and prove nothing.
  ASSERT_TRUE(ParseDialogTemplate(header.data(), header.size()));
  constexpr Refusal kShort = Refusal::Truncated;
  // In the cases with a control, the count at offset 4 is 1 and the control starts at offset 16.
  // Five words and a 4-byte style put its class byte at offset 30, followed by the text and the
  // count of extra bytes.
  const BadCase cases[] = {
      {"header cut in the rectangle", {0, 0, 0, 0x80, 0, 0, 0, 0, 0}, kShort},
      {"caption without its zero", {0, 0, 0, 0x80, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 'H'}, kShort},
      {"menu number cut short", {0, 0, 0, 0x80, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0xFF, 7}, kShort},
      {"font promised, point size missing",
       {0x40, 0, 0, 0x80, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0},
       kShort},
      {"font face without its zero",
       {0x40, 0, 0, 0x80, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 8, 0, 'H'},
       kShort},
      {"count says one control, none follows",
       {0, 0, 0, 0x80, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0},
       kShort},
      {"control cut in its style",
       {0, 0, 0, 0x80, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0},
       kShort},
      {"unknown predefined class 0x86",
       {0, 0, 0, 0x80, 1, 0, 0, 0, 0, 1, 0, 1, 0,    0,    0, 0, 1,
        0, 1, 0, 1,    0, 1, 0, 1, 0, 0, 0, 0, 0x50, 0x86, 0, 0},
       Refusal::BadValue},
      {"empty class name",
       {0, 0, 0, 0x80, 1, 0, 0, 0, 0, 1, 0, 1, 0,    0, 0, 0, 1,
        0, 1, 0, 1,    0, 1, 0, 1, 0, 0, 0, 0, 0x50, 0, 0, 0},
       Refusal::BadValue},
      {"text number cut short",
       {0, 0, 0, 0x80, 1, 0, 0, 0, 0, 1, 0, 1, 0,    0,    0,    0,  1,
        0, 1, 0, 1,    0, 1, 0, 1, 0, 0, 0, 0, 0x50, 0x82, 0xFF, 100},
       kShort},
      {"extra bytes run past the end",
       {0, 0, 0, 0x80, 1, 0, 0, 0, 0, 1, 0, 1,    0,    0, 0, 0, 1, 0,
        1, 0, 1, 0,    1, 0, 1, 0, 0, 0, 0, 0x50, 0x80, 0, 5, 1, 2},
       kShort},
  };
  DialogTemplate dlg;
  for (const BadCase& c : cases) {
    EXPECT_EQ(CheckDialogTemplate(c.bytes.data(), c.bytes.size(), dlg), c.why) << c.what;
    EXPECT_FALSE(ParseDialogTemplate(c.bytes.data(), c.bytes.size())) << c.what;
  }
  // Every shorter prefix of a good template is refused as cut short.
  const Bytes good = GoodDialog();
  // This holds for every length because the template has no slack: its final byte is the last
  // control's count of extra bytes, and even that one is required.
  for (std::size_t n = 0; n < good.size(); ++n) {
    EXPECT_EQ(CheckDialogTemplate(good.data(), n, dlg), kShort) << "cut to " << n << " bytes";
  }
}

// ---- icons and cursors ----

// A 2 by 2, 1-bit image: top row XOR (white, black) AND (0, 1); bottom row XOR (black,
// white) AND (1, 0). Rows are stored bottom-up, each padded to 4 bytes.
Bytes TinyIconFile(unsigned type = 1, unsigned hot_x = 0, unsigned hot_y = 0) {
  Builder b;
  b.u16(0).u16(type).u16(1);
  // The last two words of a directory entry depend on the type: a cursor keeps its hot spot there,
  // an icon its planes and bits a pixel, both 1 here.
  b.u8(2).u8(2).u8(2).u8(0).u16(type == 2 ? hot_x : 1).u16(type == 2 ? hot_y : 1);
  // The image size is 64: header 40, two colours 8, XOR rows 8, AND rows 8. It starts at 22, after
  // the 6-byte file header and one 16-byte entry.
  b.u32(40 + 8 + 8 + 8).u32(22);
  // The header's height is 4 for a picture 2 high, because it counts the XOR and AND rows
  // together.
  b.u32(40).u32(2).u32(4).u16(1).u16(1).u32(0).u32(16).u32(0).u32(0).u32(0).u32(0);
  b.u32(0x000000).u32(0xFFFFFF);  // black, white
  // The leftmost pixel is the highest bit of the first byte, so 0x40 is the pair 0, 1 and 0x80 is
  // 1, 0. Writing each row as a u32 supplies the three padding bytes.
  b.u32(0x40).u32(0x80);          // XOR: bottom row 01, top row 10
  b.u32(0x80).u32(0x40);          // AND: bottom row 10, top row 01
  return b.b;
}

TEST(IconFileTest, DecodesPixelsTopRowFirst) {
  const Bytes bytes = TinyIconFile();
  auto file = ParseIconFile(bytes.data(), bytes.size());
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->is_cursor);
  ASSERT_EQ(file->images.size(), 1u);
  const IconImage& img = file->images[0];
  EXPECT_EQ(img.width, 2);
  EXPECT_EQ(img.height, 2);
  EXPECT_EQ(img.bit_count, 1);
  EXPECT_EQ(img.XorAt(0, 0), 0xFFFFFFu);
  EXPECT_EQ(img.XorAt(1, 0), 0x000000u);
  EXPECT_EQ(img.XorAt(0, 1), 0x000000u);
  EXPECT_EQ(img.XorAt(1, 1), 0xFFFFFFu);
  EXPECT_FALSE(img.MaskAt(0, 0));
  EXPECT_TRUE(img.MaskAt(1, 0));
  EXPECT_TRUE(img.MaskAt(0, 1));
  EXPECT_FALSE(img.MaskAt(1, 1));
  // The indexes are also kept top row first: the top left pixel is colour 1, while the bottom left
  // one, first in the file, is colour 0.
  EXPECT_EQ(img.index[0], 1);
}

TEST(IconFileTest, CursorsCarryTheirHotSpot) {
  const Bytes bytes = TinyIconFile(2, 1, 0);
  auto file = ParseIconFile(bytes.data(), bytes.size());
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->is_cursor);
  EXPECT_EQ(file->images[0].hot_x, 1);
  EXPECT_EQ(file->images[0].hot_y, 0);
}

TEST(IconFileTest, RefusesMalformedFiles) {
  // One byte of a good file is overwritten at the given offset. The directory entry starts at 6
  // and the bitmap header at 22, so offset 26 is the width and 30 the doubled height.
  struct Mutation {
    const char* what;
    std::size_t offset;
    BYTE value;
    Refusal why;
    // Last and with a default, so that only the cursor cases need to give it.
    unsigned type = 1;
  };
  // With a count of 2, the second entry is read from the bitmap header: its offset field falls on
  // bytes 34 to 37, planes 1 and bits 1, which make 65537, far past the 86 bytes. Setting byte 27
  // to 0x10 makes the width 0x1002, or 4098, and this must be refused as a dimension before the
  // missing pixels are noticed.
  const Mutation cases[] = {
      {"reserved word not 0", 0, 1, Refusal::UnknownForm},
      {"type 3 is neither icon nor cursor", 2, 3, Refusal::UnknownForm},
      {"no images", 4, 0, Refusal::NoImage},
      {"two images but one directory entry", 4, 2, Refusal::Truncated},
      {"image size runs past the end", 14, 0xFF, Refusal::Truncated},
      {"image offset past the end", 18, 0xFF, Refusal::Truncated},
      {"header size 20", 22, 20, Refusal::UnknownForm},
      {"width 0", 26, 0, Refusal::Dimensions},
      {"height odd", 30, 5, Refusal::Dimensions},
      {"height 0", 30, 0, Refusal::Dimensions},
      {"two planes", 34, 2, Refusal::Planes},
      {"2 bits a pixel", 36, 2, Refusal::Depth},
      {"16 bits a pixel", 36, 16, Refusal::Depth},
      {"compressed", 38, 1, Refusal::Compression},
      {"width beyond the largest side", 27, 0x10, Refusal::Dimensions},
      {"3 colours for 1 bit", 54, 3, Refusal::TooManyColors},
      {"cursor hot spot right of the picture", 10, 2, Refusal::BadValue, 2},
      {"cursor hot spot below the picture", 12, 9, Refusal::BadValue, 2},
  };
  IconFile file;
  for (const Mutation& m : cases) {
    // A fresh file for each case keeps the changes from adding up.
    Bytes bytes = TinyIconFile(m.type);
    bytes[m.offset] = m.value;
    EXPECT_EQ(CheckIconFile(bytes.data(), bytes.size(), file), m.why) << m.what;
    EXPECT_FALSE(ParseIconFile(bytes.data(), bytes.size())) << m.what;
  }
  const Bytes good = TinyIconFile();
  for (std::size_t n = 0; n < good.size(); ++n) {
    EXPECT_EQ(CheckIconFile(good.data(), n, file), Refusal::Truncated) << "cut to " << n;
  }
  // A directory that claims 65535 entries in a short file.
  const Bytes many = {0, 0, 1, 0, 0xFF, 0xFF, 2, 2, 2, 0};
  // The directory alone would take 6 + 65535 * 16 = 1048566 bytes, and ten are given.
  EXPECT_EQ(CheckIconFile(many.data(), many.size(), file), Refusal::Truncated);
}

TEST(IconFileTest, LeavesOutPngImagesAndKeepsTheOthers) {
  // Two directory entries: a PNG stream first, then the tiny bitmap image.
  const Bytes tiny = TinyIconFile();
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  Builder b;
  b.u16(0).u16(1).u16(2);
  // The PNG data starts at 38, after the 6-byte file header and two 16-byte entries.
  b.u8(0).u8(0).u8(0).u8(0).u16(1).u16(32).u32(png.size()).u32(38);
  b.b.insert(b.b.end(), tiny.begin() + 6, tiny.begin() + 22);  // the bitmap's entry
  const std::size_t image_at = 38 + png.size();
  // The copied entry still says 22, its image's place in the one-image file. Its offset field lies
  // 12 bytes into the second entry, at 34, and is rewritten low byte first with 38 + 12 = 50.
  for (int i = 0; i < 4; ++i) b.b[6 + 16 + 12 + i] = static_cast<BYTE>(image_at >> (8 * i));
  b.b.insert(b.b.end(), png.begin(), png.end());
  b.b.insert(b.b.end(), tiny.begin() + 22, tiny.end());
  auto file = ParseIconFile(b.b.data(), b.b.size());
  ASSERT_TRUE(file);
  ASSERT_EQ(file->images.size(), 1u);
  EXPECT_EQ(file->images[0].width, 2);

  // A file of nothing but a PNG image has no image for us.
  Builder only;
  only.u16(0).u16(1).u16(1).u8(0).u8(0).u8(0).u8(0).u16(1).u16(32).u32(png.size()).u32(22);
  only.b.insert(only.b.end(), png.begin(), png.end());
  IconFile none;
  EXPECT_EQ(CheckIconFile(only.b.data(), only.b.size(), none), Refusal::NoImage);
}

TEST(IconFileTest, ChoosesTheBestFittingImage) {
  IconFile file;
  // Only size and depth are filled in, which is all these choices are checked on; the images have
  // no pixels.
  auto add = [&](int w, int bits) {
    IconImage img;
    img.width = img.height = w;
    img.bit_count = bits;
    file.images.push_back(img);
  };
  add(16, 4);
  add(32, 1);
  add(32, 8);
  add(32, 4);
  EXPECT_EQ(ChooseIconImage(file, 32, 32, 4)->bit_count, 4);
  EXPECT_EQ(ChooseIconImage(file, 32, 32, 8)->bit_count, 8);
  // Size outweighs depth: the 16 by 16 image has 4 bits, yet it is preferred to the 8-bit one of
  // 32.
  EXPECT_EQ(ChooseIconImage(file, 16, 16, 8)->width, 16);
  // 20 is 4 away from 16 and 12 away from 32, so the smaller image wins although a 1-bit image of
  // 32 matches the depth.
  EXPECT_EQ(ChooseIconImage(file, 20, 20, 1)->width, 16) << "nearest size first";
  EXPECT_EQ(ChooseIconImage(IconFile{}, 32, 32, 4), nullptr);
}

// ---- packed DIBs ----

// 3 by 2, 4 bits: top row colours 1 2 3, bottom row 4 5 6 of a six-entry table.
Bytes TinyDib(int height = 2) {
  Builder b;
  // A negative height marks rows stored top first; the cast turns -2 into 0xFFFFFFFE, the same 32
  // bits the header holds.
  b.u32(40).u32(3).u32(static_cast<unsigned>(height)).u16(1).u16(4).u32(0).u32(8);
  b.u32(0).u32(0).u32(6).u32(0);
  for (unsigned c : {0x000000u, 0x110000u, 0x002200u, 0x000033u, 0x440000u, 0x005500u}) b.u32(c);
  // Two pixels share a byte, the left one in the high half: 0x12 0x30 is 1, 2, 3, and the rest
  // pads the row to 4 bytes. The row order follows the sign of the height, so both forms show the
  // same picture.
  const Bytes first = height > 0 ? Bytes{0x45, 0x60, 0, 0} : Bytes{0x12, 0x30, 0, 0};
  const Bytes second = height > 0 ? Bytes{0x12, 0x30, 0, 0} : Bytes{0x45, 0x60, 0, 0};
  b.b.insert(b.b.end(), first.begin(), first.end());
  b.b.insert(b.b.end(), second.begin(), second.end());
  return b.b;
}

TEST(DibResourceTest, ReadsBottomUpAndTopDownRows) {
  for (int height : {2, -2}) {
    const Bytes bytes = TinyDib(height);
    auto dib = ParseDibResource(bytes.data(), bytes.size());
    ASSERT_TRUE(dib) << height;
    EXPECT_EQ(dib->width, 3);
    EXPECT_EQ(dib->height, 2);
    EXPECT_EQ(dib->top_down, height < 0);
    EXPECT_EQ(dib->colors.size(), 6u);
    // Three pixels of 4 bits are 12 bits, rounded up to 32 bits, or 4 bytes.
    EXPECT_EQ(dib->stride, 4u);
    EXPECT_EQ(dib->bits_offset, 40u + 24u);
    EXPECT_EQ(dib->RgbAt(0, 0), 0x110000u) << height;
    EXPECT_EQ(dib->RgbAt(2, 0), 0x000033u) << height;
    EXPECT_EQ(dib->RgbAt(1, 1), 0x005500u) << height;
  }
}

TEST(DibResourceTest, ReadsCoreHeadersAnd24Bits) {
  Builder core;
  // The 12-byte header has 16-bit sides and no colour count, so the table length comes from the
  // depth: 1 bit gives two entries.
  core.u32(12).u16(1).u16(1).u16(1).u16(1);           // 1 by 1, 1 bit
  core.u8(0).u8(0).u8(0).u8(0xFF).u8(0xFF).u8(0xFF);  // 3-byte entries
  core.u32(0x80);
  auto c = ParseDibResource(core.b.data(), core.b.size());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->header_size, 12u);
  EXPECT_EQ(c->RgbAt(0, 0), 0xFFFFFFu);

  Builder rgb;
  rgb.u32(40).u32(1).u32(1).u16(1).u16(24).u32(0).u32(4).u32(0).u32(0).u32(0).u32(0);
  rgb.u8(0x30).u8(0x20).u8(0x10).u8(0);  // blue, green, red, padding
  auto r = ParseDibResource(rgb.b.data(), rgb.b.size());
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->colors.empty());
  EXPECT_EQ(r->RgbAt(0, 0), 0x102030u);
}

TEST(DibResourceTest, StepsOverTheOptionalTableOfA24BitImage) {
  Builder rgb;
  rgb.u32(40).u32(1).u32(1).u16(1).u16(24).u32(0).u32(4).u32(0).u32(0).u32(2).u32(0);
  rgb.u32(0x00FF00).u32(0x0000FF);       // two suggested colours
  rgb.u8(0x30).u8(0x20).u8(0x10).u8(0);  // the one pixel
  auto r = ParseDibResource(rgb.b.data(), rgb.b.size());
  ASSERT_TRUE(r);
  // 40 for the header and 2 * 4 for the table. Pixels read from offset 40 would give the first
  // suggested colour, 0x00FF00, instead.
  EXPECT_EQ(r->bits_offset, 48u);
  EXPECT_EQ(r->RgbAt(0, 0), 0x102030u);
}

TEST(DibResourceTest, RefusesMalformedBitmaps) {
  struct Mutation {
    const char* what;
    std::size_t offset;
    BYTE value;
    Refusal why;
  };
  // Offsets count from the start of the 40-byte header. Byte 9 makes the height 0x1002, or 4098,
  // which has to pass the limit on sides to be refused for its missing rows.
  const Mutation cases[] = {
      {"header size 16", 0, 16, Refusal::UnknownForm},
      {"width 0", 4, 0, Refusal::Dimensions},
      {"height 0", 8, 0, Refusal::Dimensions},
      {"width beyond the largest side", 6, 0x10, Refusal::Dimensions},
      {"height far beyond the rows given", 9, 0x10, Refusal::Truncated},
      {"two planes", 12, 2, Refusal::Planes},
      {"16 bits a pixel", 14, 16, Refusal::Depth},
      {"run-length compressed", 16, 2, Refusal::Compression},
      {"17 colours for 4 bits", 32, 17, Refusal::TooManyColors},
  };
  DibResource dib;
  for (const Mutation& m : cases) {
    Bytes bytes = TinyDib();
    bytes[m.offset] = m.value;
    EXPECT_EQ(CheckDibResource(bytes.data(), bytes.size(), dib), m.why) << m.what;
    EXPECT_FALSE(ParseDibResource(bytes.data(), bytes.size())) << m.what;
  }
  const Bytes good = TinyDib();
  for (std::size_t n = 0; n < good.size(); ++n) {
    EXPECT_EQ(CheckDibResource(good.data(), n, dib), Refusal::Truncated) << "cut to " << n;
  }
}

// Sides up to the platform's largest picture side are read, and not one pixel more.
TEST(DibResourceTest, SidesStopAtThePlatformsLargest) {
  for (const int width : {kMaxImageSide, kMaxImageSide + 1}) {
    Builder b;
    b.u32(40).u32(static_cast<unsigned>(width)).u32(1).u16(1).u16(1).u32(0).u32(0);
    b.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0xFFFFFF);
    // The row is as long as the width asks for, rounded up to 4 bytes (33 pixels take 8), so the
    // wider image can be refused only for its side and not for missing bytes.
    b.b.resize(b.b.size() + (static_cast<std::size_t>(width) + 31) / 32 * 4, 0);
    DibResource dib;
    EXPECT_EQ(CheckDibResource(b.b.data(), b.b.size(), dib),
              width <= kMaxImageSide ? Refusal::None : Refusal::Dimensions)
        << width;
  }
}

}  // namespace
}  // namespace platform::core
