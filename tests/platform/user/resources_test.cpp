// Loading icons, cursors and bitmaps from a program's resources by name or number.
#include "platform/core/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/user/test_session.h"
#include "tests/platform/user/recorder.h"

namespace {
using platform::user::TestSession;

// Low byte first, whatever the machine's own order: 0x1234 becomes 34 12. The casts drop bits
// above the sixteenth.
void Put16(std::vector<BYTE>& v, unsigned x) {
  v.push_back(static_cast<BYTE>(x));
  v.push_back(static_cast<BYTE>(x >> 8));
}
// Low word first, so with Put16 all four bytes come out little-endian.
void Put32(std::vector<BYTE>& v, unsigned x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// A 32x32, 16-colour icon file: the top half opaque red (colour 9), the bottom-left quarter
// transparent, the bottom-right quarter inverting (white with the mask set).
std::vector<BYTE> IconFile(bool cursor) {
  std::vector<BYTE> v;
  Put16(v, 0);
  Put16(v, cursor ? 2 : 1);
  Put16(v, 1);
  v.insert(v.end(), {32, 32, 16, 0});
  Put16(v, cursor ? 5 : 1);  // planes, or the hot spot x
  Put16(v, cursor ? 7 : 4);  // bit count, or the hot spot y
  // The image's size must match what is pushed below: a 40-byte header, 16 colours of 4 bytes
  // (64), 32 rows of 16 bytes (512) and 32 mask rows of 4 bytes (128), 744 in all.
  Put32(v, 40 + 64 + 512 + 128);
  // Offset of the image: three words of file header (6 bytes) and one 16-byte directory entry come
  // before it.
  Put32(v, 22);
  Put32(v, 40);
  Put32(v, 32);
  // 64 covers the 32 colour rows and the 32 mask rows that follow them.
  Put32(v, 64);  // height doubled
  Put16(v, 1);
  Put16(v, 4);
  for (int i = 0; i < 6; ++i) Put32(v, 0);
  for (int i = 0; i < 16; ++i) {
    unsigned rgb = i == 9 ? 0xFF0000 : i == 15 ? 0xFFFFFF : 0;
    Put32(v, rgb);  // stored as B, G, R, 0
  }
  for (int y = 31; y >= 0; --y)  // XOR rows bottom-up
    for (int b = 0; b < 16; ++b) {
      // One byte holds two 4-bit pixels, so 0x99 is two pixels of colour 9, and b >= 8 means x >=
      // 16, the right half.
      BYTE px = y < 16 ? 0x99 : (b >= 8 ? 0xFF : 0x00);
      v.push_back(px);
    }
  for (int y = 31; y >= 0; --y)  // AND rows bottom-up
    for (int b = 0; b < 4; ++b) v.push_back(y < 16 ? 0x00 : 0xFF);
  return v;
}

// At 24 bits a pixel there is no colour table, so the rows follow the header directly, bottom row
// first.
std::vector<BYTE> Dib2x2() {
  std::vector<BYTE> v;
  Put32(v, 40);
  Put32(v, 2);
  Put32(v, 2);
  Put16(v, 1);
  Put16(v, 24);
  for (int i = 0; i < 6; ++i) Put32(v, 0);
  // Bottom row: blue, green; top row: red, white (B, G, R each, rows padded to 8 bytes).
  v.insert(v.end(), {255, 0, 0, 0, 255, 0, 0, 0});
  v.insert(v.end(), {0, 0, 255, 255, 255, 255, 0, 0});
  return v;
}

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    icon = IconFile(false);
    cursor = IconFile(true);
    dib = Dib2x2();
    // The entries point into the vectors and do not copy them, so the vectors are filled first and
    // must not change size while the table is registered.
    entries[0] = {RT_ICON, "MyIcon", 0, icon.data(), icon.size()};
    entries[1] = {RT_CURSOR, nullptr, 7, cursor.data(), cursor.size()};
    entries[2] = {RT_BITMAP, "ID_TOOL3", 0, dib.data(), dib.size()};
    table = {"resources_test", entries, 3};
    platform::core::RegisterResourceTable(&table);
    user_test::RegisterRecordingClass("ResWClass", 0,
                                      static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    w = CreateWindow("ResWClass", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
  }
  // The table and the bytes it leads to are members of the fixture, so it is unregistered here,
  // before they are destroyed.
  void TearDown() override { platform::core::UnregisterResourceTable(&table); }
  TestSession session;
  std::vector<BYTE> icon, cursor, dib;
  platform::core::ResourceData entries[3];
  platform::core::ResourceTable table{};
  HWND w = 0;
};

TEST_F(ResourcesTest, IconsDrawWithTheirMasksAndLoadOncePerName) {
  HICON h = LoadIcon(session.Instance(), "myicon");
  ASSERT_NE(h, 0);
  EXPECT_EQ(LoadIcon(session.Instance(), "MYICON"), h) << "the same icon, the same handle";
  EXPECT_EQ(LoadIcon(session.Instance(), "Other"), 0);
  HDC dc = GetDC(w);
  RECT all{0, 0, 100, 100};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &all, green);
  DeleteObject(green);
  DrawIcon(dc, 10, 10, h);
  // The icon's corner is at (10, 10), so the three probes hit its own pixels (2, 2), (2, 25) and
  // (25, 25), one in each kind of area.
  EXPECT_EQ(GetPixel(dc, 12, 12), RGB(255, 0, 0)) << "opaque";
  EXPECT_EQ(GetPixel(dc, 12, 35), RGB(0, 255, 0)) << "transparent";
  EXPECT_EQ(GetPixel(dc, 35, 35), RGB(255, 0, 255)) << "inverted green";
  ReleaseDC(w, dc);
}

TEST_F(ResourcesTest, CursorsKeepTheirHotSpotAndBitmapsTheirPixels) {
  // The cursor's entry has a number and no name, so it is asked for by number. The hot spot 5, 7
  // is what IconFile wrote into the directory entry.
  HCURSOR c = LoadCursor(session.Instance(), MAKEINTRESOURCE(7));
  ASSERT_NE(c, 0);
  SetCursor(c);
  const platform::host::CursorImage* shown = session.Host().CurrentCursor();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->hot_x, 5);
  EXPECT_EQ(shown->hot_y, 7);

  HBITMAP b = LoadBitmap(session.Instance(), "id_tool3");
  ASSERT_NE(b, 0);
  HDC mem = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(mem, b);
  // Row 0 is the top row, although Dib2x2 stores it last.
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mem, 0, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(mem, 1, 1), RGB(0, 255, 0));
  // A bitmap can't be deleted while a device context holds it, so the old one goes back in before
  // DeleteObject.
  SelectObject(mem, old);
  DeleteDC(mem);
  EXPECT_TRUE(DeleteObject(b)) << "each LoadBitmap gives the caller its own bitmap";
  EXPECT_EQ(LoadBitmap(session.Instance(), "ID_TOOL4"), 0);
}

TEST_F(ResourcesTest, TheClassCursorIsShownOverTheClientArea) {
  HCURSOR cross = LoadCursor(0, IDC_CROSS);
  HCURSOR old = SetClassWord(w, GCW_HCURSOR, cross);
  EXPECT_EQ(old, 0);
  EXPECT_EQ(GetClassWord(w, GCW_HCURSOR), cross);
  // Starting from the arrow shows that the cross seen later was put there by the mouse move,
  // through the class.
  SetCursor(LoadCursor(0, IDC_ARROW));
  POINT p{50, 50};
  ClientToScreen(w, &p);
  session.Host().MoveMouse(p.x, p.y);
  session.Pump();
  const platform::host::CursorImage* shown = session.Host().CurrentCursor();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->hot_x, 15) << "the cross's hot spot is its centre";

  // ShowCursor keeps a count, and the cursor shows while it is 0 or more. Here it goes from 0 to
  // -1 and back. The hidden cursor is still an image, with all 1024 mask entries set, and not a
  // null pointer.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  shown = session.Host().CurrentCursor();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(std::count(shown->and_mask.begin(), shown->and_mask.end(), 1), 32 * 32) << "hidden";
  EXPECT_EQ(ShowCursor(TRUE), 0);
  shown = session.Host().CurrentCursor();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->hot_x, 15) << "back as it was";
}

}  // namespace
