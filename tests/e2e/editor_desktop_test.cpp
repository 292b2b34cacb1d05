// The icon editor as a real desktop program: started on a private X server, clicked and
// typed at with xdotool, judged by the pixels the screen shows, by the files it writes (read
// by icotool and Pillow) and by what other programs get from its clipboard.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "desktop.h"
#include "test_support.h"

namespace e2e {
namespace {

constexpr Rgb kTeal = 0x00FFFF, kRed = 0xFF0000, kBlack = 0x000000, kBlue = 0x0000FF,
              kYellow = 0xFFFF00, kFuchsia = 0xFF00FF, kGreen = 0x00FF00;

// Palette cells of the "Color Palette" by colour.
constexpr int kCellBlack = 0, kCellGreen = 4, kCellYellow = 5, kCellBlue = 6;
// Cells of "Tools".
constexpr int kToolFill = 1, kToolLine = 2, kToolBox = 5;

class EditorDesktop : public DesktopTest<> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (!Ready()) return;
    pid_ = desk_->Start(GLINTMARK_EXE);
    ASSERT_GT(pid_, 0);
    frame_ = desk_->WaitWindow("^GLINTMARK");
    ASSERT_NE(frame_, 0u) << "the editor's window did not appear";
    colors_ = desk_->WaitWindow("^Color Palette$");
    ASSERT_NE(colors_, 0u) << "the Color Palette did not open";
    tools_ = desk_->WaitWindow("^Tools$");
    ASSERT_NE(tools_, 0u) << "the Tools palette did not open";
    ASSERT_TRUE(FindClientArea()) << "the preview box did not show the default image";
    ASSERT_TRUE(desk_->WaitPixel(Cell(0, 0), kTeal)) << "the canvas did not show the default image";
  }

  // The frame's client area lies inside its sizing border (4 pixels), below the caption and
  // the menu bar; it is found by the preview box, whose all-teal image starts at (240, 15).
  bool FindClientArea() {
    // The preview's teal row, once it shows: its left edge must be where the box starts.
    int row = -1;
    if (!WaitUntil(
            [&] {
              const Rect f = desk_->Geometry(frame_);
              for (int y = f.y; y < f.y + 100; ++y) {
                if (desk_->Pixel({f.x + 4 + 250, y}) != kTeal) continue;
                client_ = {f.x + 4, y - 15};
                row = y;
                return true;
              }
              return false;
            },
            5s, 50ms))
      return false;
    return desk_->Pixel({client_.x + 239, row}) != kTeal &&
           desk_->Pixel({client_.x + 240, row}) == kTeal;
  }

  // Screen points: the centre of an image cell on the canvas, its pixel in the preview box,
  // a view pixel, a palette cell, and a spot of the frame's own background.
  Point View(int x, int y) const { return {client_.x + 11 + x, client_.y + 30 + y}; }
  Point Cell(int c, int r) const { return View(6 * c + 3, 6 * r + 3); }
  Point Preview(int c, int r) const { return {client_.x + 240 + c, client_.y + 15 + r}; }
  Point ColorCell(int k) const {
    const Rect p = desk_->Geometry(colors_);
    return {p.x + 1 + (k / 2) * 25 + 12, p.y + 20 + (k % 2) * 25 + 12};
  }
  Point ToolCell(int k) const {
    const Rect p = desk_->Geometry(tools_);
    return {p.x + 1 + (k % 2) * 25 + 12, p.y + 20 + (k / 2) * 25 + 12};
  }
  Point Background() const { return {client_.x + 325, client_.y + 150}; }

  // The cell shows `rgb` on the canvas and in the preview box.
  void ExpectCell(int c, int r, Rgb rgb) const {
    EXPECT_TRUE(desk_->WaitPixel(Cell(c, r), rgb))
        << "canvas cell " << c << "," << r << " shows " << Hex(desk_->Pixel(Cell(c, r))) << ", not "
        << Hex(rgb);
    EXPECT_TRUE(desk_->WaitPixel(Preview(c, r), rgb))
        << "preview pixel " << c << "," << r << " shows " << Hex(desk_->Pixel(Preview(c, r)))
        << ", not " << Hex(rgb);
  }

  // Gives the frame the keyboard as a user does, by clicking it, then types the keys.
  void MenuKeys(const std::string& keys) const {
    desk_->Click(Background());
    desk_->Keys(keys);
  }

  std::string Saved() const {
    for (const auto& e : std::filesystem::directory_iterator(desk_->DriveC())) {
      std::string n = e.path().filename().string();
      for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (n == "SMILE.ICO") return e.path().string();
    }
    return "";
  }

  pid_t pid_ = -1;
  unsigned long frame_ = 0, colors_ = 0, tools_ = 0;
  Point client_;
};

TEST_P(EditorDesktop, PencilMarksEveryCellItsStrokeCrosses) {
  desk_->Click(Cell(2, 2));
  ExpectCell(2, 2, kRed);
  ExpectCell(3, 2, kTeal);
  // Two far-apart pointer positions: the cells between them are joined, none skipped.
  desk_->Drag({Cell(4, 10), Cell(20, 10)});
  for (int c = 4; c <= 20; ++c) ExpectCell(c, 10, kRed);
  ExpectCell(4, 11, kTeal);
  ExpectCell(21, 10, kTeal);
  desk_->Drag({Cell(5, 20), Cell(15, 30)});
  for (int i = 0; i <= 10; ++i) ExpectCell(5 + i, 20 + i, kRed);
  ExpectCell(5, 30, kTeal);
  ExpectCell(15, 20, kTeal);
  // The right button draws with the right colour, black at start.
  desk_->Click(Cell(25, 5), 3);
  ExpectCell(25, 5, kBlack);
}

TEST_P(EditorDesktop, ColourChosenInThePaletteDrawsTheNextStroke) {
  desk_->Click(ColorCell(kCellBlue));
  desk_->Click(Cell(3, 3));
  ExpectCell(3, 3, kBlue);
  desk_->Click(ColorCell(kCellYellow), 3);
  desk_->Click(Cell(4, 3), 3);
  ExpectCell(4, 3, kYellow);
  desk_->Click(Cell(5, 3));
  ExpectCell(5, 3, kBlue);
}

TEST_P(EditorDesktop, ShiftMakesAPalettePickChooseTheRightColour) {
  desk_->Click(ColorCell(kCellBlack));  // a pick gives the frame the keyboard
  desk_->Sh("timeout 5 xdotool keydown shift");
  desk_->Click(ColorCell(kCellGreen));
  desk_->Sh("timeout 5 xdotool keyup shift");
  desk_->Click(Cell(7, 7), 3);
  ExpectCell(7, 7, kGreen);
  desk_->Click(Cell(8, 7));
  ExpectCell(8, 7, kBlack);
}

TEST_P(EditorDesktop, ToolChosenInToolsTakesEffect) {
  desk_->Click(ToolCell(kToolBox));
  desk_->Drag({Cell(6, 5), Cell(4, 4), Cell(2, 2)});  // right to left, bottom to top
  for (int r = 2; r <= 5; ++r)
    for (int c = 2; c <= 6; ++c) ExpectCell(c, r, kRed);
  ExpectCell(7, 5, kTeal);
  ExpectCell(2, 6, kTeal);

  desk_->Click(ToolCell(kToolLine));
  desk_->Drag({Cell(10, 20), Cell(15, 20), Cell(20, 20)});
  for (int c = 10; c <= 20; ++c) ExpectCell(c, 20, kRed);
  ExpectCell(21, 20, kTeal);

  // The fill floods the teal area around the shapes, and only that.
  desk_->Click(ColorCell(kCellBlue));
  desk_->Click(ToolCell(kToolFill));
  desk_->Click(Cell(0, 31));
  ExpectCell(31, 31, kBlue);
  ExpectCell(31, 0, kBlue);
  ExpectCell(4, 4, kRed);
  ExpectCell(15, 20, kRed);
}

// The canvas shows the whole 192 by 192 view, the last row and column of cells included.
TEST_P(EditorDesktop, CanvasShowsTheWholeMagnifiedImage) {
  desk_->Click(Cell(31, 31));
  ExpectCell(31, 31, kRed);
  const struct {
    int x, y;
    Rgb want;
  } view[] = {{0, 0, kTeal}, {191, 0, kTeal}, {0, 191, kTeal}, {186, 186, kRed}, {191, 191, kRed}};
  for (const auto& v : view)
    EXPECT_TRUE(desk_->WaitPixel(View(v.x, v.y), v.want, 1000))
        << "view pixel " << v.x << "," << v.y << " shows " << Hex(desk_->Pixel(View(v.x, v.y)))
        << ", not " << Hex(v.want);
  EXPECT_NE(desk_->Pixel(View(0, -1)), kTeal) << "the view starts above its place";
}

TEST_P(EditorDesktop, SaveAsWritesAnIconThatOtherToolsRead) {
  desk_->Click(Cell(1, 2));
  desk_->Click(ColorCell(kCellBlue));
  desk_->Click(Cell(30, 29));
  ExpectCell(30, 29, kBlue);
  MenuKeys("alt+f a");
  ASSERT_NE(desk_->WaitWindow("^Save Icon As", 5000), 0u) << "File > Save As opened no dialog";
  desk_->Type("smile");
  desk_->Keys("Return");
  ASSERT_TRUE(desk_->WaitWindowGone("^Save Icon As")) << "the Save dialog stayed";
  const std::string file = Saved();
  ASSERT_FALSE(file.empty()) << "no SMILE.ICO in " << desk_->DriveC();
  EXPECT_EQ(std::filesystem::file_size(file), 766u);

  const std::string listing = desk_->Out("icotool -l '" + file + "' 2>&1");
  EXPECT_NE(listing.find("--width=32 --height=32 --bit-depth=4"), std::string::npos) << listing;
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(PictureFile(file, w, h, {{1, 2}, {30, 29}, {0, 0}, {31, 31}}, px))
      << "Pillow cannot read " << file;
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(px[0], 0xFFFF0000u);
  EXPECT_EQ(px[1], 0xFF0000FFu);
  EXPECT_EQ(px[2] >> 24, 0u) << "the clear colour is not transparent in the file";
  EXPECT_EQ(px[3] >> 24, 0u);
}

// The title box keeps showing after a file is opened: the frame repaints itself once the
// Open dialog is gone, and the box, whose text changes at that moment, must come out on top.
TEST_P(EditorDesktop, OpenedIconsNameShowsInTheTitleBox) {
  desk_->Click(Cell(4, 4));
  MenuKeys("alt+f a");
  ASSERT_NE(desk_->WaitWindow("^Save Icon As", 5000), 0u) << "File > Save As opened no dialog";
  desk_->Type("smile");
  desk_->Keys("Return");
  ASSERT_TRUE(desk_->WaitWindowGone("^Save Icon As")) << "the Save dialog stayed";
  MenuKeys("alt+f n");
  ASSERT_NE(desk_->WaitWindow("^GLINTMARK!$", 5000), 0u) << "New left the file's name";
  MenuKeys("alt+f o");
  ASSERT_NE(desk_->WaitWindow("^Open Icon File", 5000), 0u) << "File > Open opened no dialog";
  desk_->Type("smile.ico");
  desk_->Keys("Return");
  ASSERT_TRUE(desk_->WaitWindowGone("^Open Icon File")) << "the Open dialog stayed";
  ASSERT_NE(desk_->WaitWindow("^GLINTMARK! - SMILE.ICO$", 5000), 0u);
  ExpectCell(4, 4, kRed);
  // The box is white inside its black frame; the frame's own background has no white.
  for (const Point at :
       {Point{client_.x + 213, client_.y + 58}, Point{client_.x + 306, client_.y + 71}})
    EXPECT_TRUE(desk_->WaitPixel(at, 0xFFFFFF))
        << "the title box is not shown after Open: " << Hex(desk_->Pixel(at)) << " at " << at.x
        << "," << at.y;
}

TEST_P(EditorDesktop, ExitAndTheDesktopsCloseAskAboutUnsavedChanges) {
  desk_->Click(Cell(9, 9));
  ExpectCell(9, 9, kRed);
  MenuKeys("alt+f x");
  ASSERT_NE(desk_->WaitWindow("^Changes have been made", 5000), 0u)
      << "File > Exit did not ask about the changes";
  desk_->Keys("Escape");  // Cancel: everything stays
  EXPECT_TRUE(desk_->WaitWindowGone("^Changes have been made"));
  EXPECT_TRUE(desk_->Running(pid_));
  ExpectCell(9, 9, kRed);

  desk_->Close(frame_);
  ASSERT_NE(desk_->WaitWindow("^Changes have been made", 5000), 0u)
      << "the desktop's close did not reach the save question";
  desk_->Keys("n");
  int code = -1;
  ASSERT_TRUE(desk_->WaitExit(pid_, code)) << "No did not end the program";
  EXPECT_EQ(code, 0);
}

TEST_P(EditorDesktop, CloseWithoutChangesEndsAtOnce) {
  desk_->Close(frame_);
  int code = -1;
  ASSERT_TRUE(desk_->WaitExit(pid_, code));
  EXPECT_EQ(code, 0);
}

TEST_P(EditorDesktop, CopyGivesOtherProgramsThePng) {
  desk_->Click(Cell(3, 4));
  desk_->Click(Cell(31, 0), 3);
  ExpectCell(31, 0, kBlack);
  MenuKeys("alt+e c");
  const std::string png = desk_->Dir() + "/copy.png";
  ASSERT_EQ(desk_->Sh("timeout 5 xclip -selection clipboard -t image/png -o > '" + png + "'"), 0)
      << "xclip read no image/png from the editor";
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(PictureFile(png, w, h, {{3, 4}, {31, 0}, {0, 0}, {31, 31}}, px));
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(px[0], 0xFFFF0000u);
  EXPECT_EQ(px[1], 0xFF000000u);
  EXPECT_EQ(px[2], 0xFF00FFFFu);
  EXPECT_EQ(px[3], 0xFF00FFFFu);
}

TEST_P(EditorDesktop, PasteTakesAnImageFromOtherPrograms) {
  // 40 by 40, larger than the icon: its top-left 32 by 32 are taken.
  const std::string png = desk_->Dir() + "/paste.png";
  ASSERT_EQ(desk_->Sh("/usr/bin/python3 -c \"from PIL import Image\n"
                      "im = Image.new('RGB', (40, 40), (0, 0, 255))\n"
                      "im.paste((255, 255, 0), (0, 0, 16, 16))\n"
                      "im.putpixel((31, 31), (255, 0, 255))\n"
                      "im.paste((255, 0, 0), (32, 0, 40, 40))\n"
                      "im.save('" +
                      png + "')\""),
            0);
  ASSERT_TRUE(desk_->OfferClipboard(png, "image/png")) << "xclip did not take the clipboard";
  MenuKeys("alt+e p");
  ExpectCell(0, 0, kYellow);
  ExpectCell(15, 15, kYellow);
  ExpectCell(16, 16, kBlue);
  ExpectCell(31, 0, kBlue);
  ExpectCell(31, 31, kFuchsia);
}

TEST_P(EditorDesktop, SecondStartOnlyRaisesTheFirst) {
  const pid_t second = desk_->Start(GLINTMARK_EXE);
  int code = -1;
  ASSERT_TRUE(desk_->WaitExit(second, code)) << "the second editor kept running";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(desk_->Windows("^GLINTMARK").size(), 1u);
  EXPECT_TRUE(desk_->Running(pid_));
}

// A user types at the editor right after it starts, without clicking it first.
TEST_P(EditorDesktop, KeysReachTheEditorRightAfterStartUp) {
  const Point under_menu = {client_.x + 20, client_.y + 4};  // where "New" drops down
  const Rgb before = desk_->Pixel(under_menu);
  ASSERT_TRUE(before != 0xFFFFFF && before != 0x000080)
      << "the point must show something else than an open menu before: " << Hex(before);
  desk_->Keys("alt+f");
  // A menu opened from the keyboard shows its first item highlighted; the point lies on that
  // item, so it shows the menu's white or the highlight's dark blue.
  bool opened = false;
  WaitUntil(
      [&] {
        const Rgb now = desk_->Pixel(under_menu);
        opened = now == 0xFFFFFF || now == 0x000080;
        return opened;
      },
      2s, 50ms);
  EXPECT_TRUE(opened) << "Alt+F opened no File menu (the point shows "
                      << Hex(desk_->Pixel(under_menu)) << ", was " << Hex(before) << ")";
  desk_->Keys("Escape");
}

INSTANTIATE_TEST_SUITE_P(X11, EditorDesktop, ::testing::Bool(), WmParamName);

}  // namespace
}  // namespace e2e
