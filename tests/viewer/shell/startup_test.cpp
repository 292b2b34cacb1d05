// Start-up: the file associations of WIN.INI, a second instance, the empty window, the
// command line's image and its failure with exit code 3, the palette use put back at the end.
#include "tests/viewer/shell/viewer_fixture.h"

namespace viewer_shell_test {
namespace {

TEST_F(ViewerTest, AssociationsAreWrittenOnlyWhereMissingOrEmpty) {
  struct Case {
    const char* bmp_before;  // nullptr: no key
    const char* dib_before;
    const char* bmp_after;
    const char* dib_after;
  };
  const Case cases[] = {
      {nullptr, nullptr, "ombrel.exe ^.bmp", "ombrel.exe ^.dib"},
      {"paint.exe ^.bmp", nullptr, "paint.exe ^.bmp", "ombrel.exe ^.dib"},
      {"", "other.exe ^.dib", "ombrel.exe ^.bmp", "other.exe ^.dib"},
  };
  for (const Case& c : cases) {
    WriteProfileString("extensions", "bmp", c.bmp_before);
    WriteProfileString("extensions", "dib", c.dib_before);
    if (c.bmp_before && !*c.bmp_before) {
      // An entry that is there but empty.
      WriteProfileString("extensions", "bmp", "x");
      WriteProfileString("extensions", "bmp", "");
    }
    EnsureFileAssociations();
    EXPECT_EQ(Profile("extensions", "bmp"), c.bmp_after);
    EXPECT_EQ(Profile("extensions", "dib"), c.dib_after);
  }
}

TEST_F(ViewerTest, EmptyCommandLineOpensABlackHalfScreenWindowWithoutImage) {
  Start();
  EXPECT_EQ(Title(), "Ombrel");
  RECT r;
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN) / 2);
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYSCREEN) / 2);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(ViewerState.ImageLoaded, 0);
  EXPECT_EQ(ViewerState.MemoryDibs, 1);  // the platform runs in protected mode
  EXPECT_EQ(Pixel(5, 5), 0u);
  EXPECT_EQ(Pixel(Client().right - 1, Client().bottom - 1), 0u);
  EXPECT_EQ(GetWindowLong(window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
  EXPECT_EQ(Profile("extensions", "bmp"), "ombrel.exe ^.bmp");

  // The class menu marks "Memory DIBs" and grays the image commands.
  SendMessage(window, WM_INITMENU, GetMenu(window), 0);
  HMENU menu = GetMenu(window);
  EXPECT_TRUE(GetMenuState(menu, 1014, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, 1000, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, 1016, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(menu, 988, MF_BYCOMMAND) & MF_CHECKED);
  for (UINT item : {1010u, 1015u, 1012u, 1001u, 5u, 32000u, 1009u, 1020u, 1021u, 1022u})
    EXPECT_TRUE(GetMenuState(menu, item, MF_BYCOMMAND) & MF_GRAYED) << item;
  EXPECT_FALSE(GetMenuState(menu, 1002, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(ViewerTest, SecondInstanceRegistersNoClassButStillFixesTheProfile) {
  Start();
  DestroyWindow(window);
  session.Pump();
  WriteProfileString("extensions", "dib", nullptr);
  // Registering again would fail: a later instance uses the class already there.
  Start("", 1);
  EXPECT_EQ(Profile("extensions", "dib"), "ombrel.exe ^.dib");
  EXPECT_EQ(Title(), "Ombrel");
}

TEST_F(ViewerTest, CommandLineImageIsShownAndAMissingOneEndsWithCode3) {
  Put("bmpsuite/g/pal8.bmp", "PIC.BMP");
  Start("PIC.BMP");
  EXPECT_EQ(ViewerState.ImageLoaded, 1);
  EXPECT_EQ(Title(), "Ombrel (PIC.BMP 127x64x8 RGB)");
  // Sized during its creation, the window still holds the whole image below its menu.
  EXPECT_GE(Client().bottom, 64);
  EXPECT_GE(Client().right, 127);
  EXPECT_FALSE(session.QuitSeen());
  DestroyWindow(window);
  session.Pump();

  AnswerBox();
  Start("C:\\NOPE.BMP");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Can't open file 'C:\\NOPE.BMP'");
  EXPECT_TRUE(session.QuitSeen());
  EXPECT_EQ(session.QuitCode(), 3);
}

TEST_F(ViewerTest, PaletteUseIsStaticWhileRunningAndPutBackAtTheEnd) {
  HDC screen = GetDC(0);
  SetSystemPaletteUse(screen, SYSPAL_NOSTATIC);
  Start();
  EXPECT_EQ(GetSystemPaletteUse(screen), SYSPAL_STATIC);
  EXPECT_EQ(ViewerState.StartupPaletteUse, SYSPAL_NOSTATIC);
  Command(988);  // "Full Palette"
  EXPECT_EQ(GetSystemPaletteUse(screen), SYSPAL_NOSTATIC);
  Command(988);
  EXPECT_EQ(GetSystemPaletteUse(screen), SYSPAL_STATIC);
  DestroyWindow(window);
  session.Pump();
  EXPECT_EQ(GetSystemPaletteUse(screen), SYSPAL_NOSTATIC);
  EXPECT_TRUE(session.QuitSeen());
  EXPECT_EQ(session.QuitCode(), 0);
  SetSystemPaletteUse(screen, SYSPAL_STATIC);
  ReleaseDC(0, screen);
}

}  // namespace
}  // namespace viewer_shell_test
