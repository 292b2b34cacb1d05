// Palettes on the 8-bit screen: realization into the system palette, animation,
// UpdateColors, static and no-static use, colour matching and device capabilities; and
// the same calls on the 24-bit screen.
#include <cstring>

#include "tests/platform/gdi/gdi_test_support.h"

namespace gdi_test {
namespace {

class PaletteTest : public GdiTest {
 protected:
  HPALETTE Make(const std::vector<PALETTEENTRY>& entries) {
    std::vector<std::uint8_t> buf(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(entries.size());
    std::memcpy(lp->palPalEntry, entries.data(), entries.size() * sizeof(PALETTEENTRY));
    HPALETTE p = CreatePalette(lp);
    palettes_.push_back(p);
    return p;
  }
  void TearDown() override {
    for (HDC dc : dcs_)
      SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    for (HPALETTE p : palettes_) EXPECT_TRUE(DeleteObject(p));
    HDC dc = MakeDC(1, 1, PixelFormat::Indexed8);
    SetSystemPaletteUse(dc, SYSPAL_STATIC);
    GdiTest::TearDown();
  }
  static PALETTEENTRY Entry(BYTE r, BYTE g, BYTE b, BYTE flags = 0) {
    return PALETTEENTRY{r, g, b, flags};
  }
  std::vector<HPALETTE> palettes_;
};

TEST_F(PaletteTest, RealizingClaimsEntriesOnceAndSharesStaticColours) {
  HPALETTE pal = Make({Entry(10, 20, 30), Entry(255, 0, 0), Entry(40, 50, 60), Entry(10, 20, 30)});
  HDC dc = MakeDC(4, 1, PixelFormat::Indexed8);
  int updates = host_->palette_updates_;
  EXPECT_EQ(SelectPalette(dc, pal, FALSE), GetStockObject(DEFAULT_PALETTE));
  // Two new colours: red is a static colour and the repeated colour shares its entry.
  EXPECT_EQ(RealizePalette(dc), 2u);
  EXPECT_GT(host_->palette_updates_, updates);
  EXPECT_EQ(RealizePalette(dc), 0u);  // again: nothing changes

  for (int i = 0; i < 4; ++i) SetPixel(dc, i, 0, PALETTEINDEX(static_cast<WORD>(i)));
  const Surface& s = SurfaceOf(dc);
  EXPECT_EQ(At(s, 1, 0), 249u);  // the static red
  EXPECT_EQ(At(s, 0, 0), At(s, 3, 0));
  EXPECT_NE(At(s, 0, 0), At(s, 2, 0));
  EXPECT_EQ(host_->palette_[At(s, 2, 0)].red, 40);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 20, 30));
  // A plain RGB colour near a realized entry uses it; PALETTERGB picks the nearest entry.
  EXPECT_EQ(GetNearestColor(dc, RGB(41, 50, 61)), RGB(40, 50, 60));
  EXPECT_EQ(GetNearestColor(dc, PALETTERGB(12, 22, 28)), RGB(10, 20, 30));
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(39, 52, 60)), 2u);
  EXPECT_FALSE(DeleteObject(pal));  // selected
}

TEST_F(PaletteTest, NearestPaletteIndexPrefersTheLowestOfEquallyNearEntries) {
  // Entries 1 and 3 are the same colour; entries 0 and 2 lie 10 either side of (100, 100, 100).
  HPALETTE pal =
      Make({Entry(90, 100, 100), Entry(10, 20, 30), Entry(110, 100, 100), Entry(10, 20, 30)});
  struct Case {
    COLORREF color;
    UINT want;
  };
  for (Case c : {Case{RGB(10, 20, 30), 1u}, Case{RGB(11, 20, 30), 1u}, Case{RGB(100, 100, 100), 0u},
                 Case{RGB(111, 100, 100), 2u}}) {
    EXPECT_EQ(GetNearestPaletteIndex(pal, c.color), c.want) << std::hex << c.color;
  }
}

TEST_F(PaletteTest, BackgroundPalettesUseOnlyFreeEntries) {
  std::vector<PALETTEENTRY> big;
  for (int i = 0; i < 236; ++i) big.push_back(Entry(static_cast<BYTE>(i), 1, 2));
  HPALETTE fg = Make(big);
  HPALETTE bg = Make({Entry(3, 200, 3)});
  HDC a = MakeDC(1, 1, PixelFormat::Indexed8);
  HDC b = MakeDC(1, 1, PixelFormat::Indexed8);
  SelectPalette(a, fg, FALSE);
  EXPECT_EQ(RealizePalette(a), 236u);  // every free entry
  SelectPalette(b, bg, TRUE);
  EXPECT_EQ(RealizePalette(b), 0u);  // none left: matched to the nearest colour in use
  SetPixel(b, 0, 0, PALETTEINDEX(0));
  EXPECT_EQ(GetPixel(b, 0, 0), RGB(0, 255, 0));  // the static green is nearest
  // A foreground realization of the second palette takes an entry from the first.
  SelectPalette(b, bg, FALSE);
  EXPECT_EQ(RealizePalette(b), 1u);
  SetPixel(b, 0, 0, PALETTEINDEX(0));
  EXPECT_EQ(GetPixel(b, 0, 0), RGB(3, 200, 3));
}

TEST_F(PaletteTest, AnimationChangesReservedEntriesAndWhatShowsThemAtOnce) {
  HPALETTE pal = Make({Entry(1, 1, 1, PC_RESERVED), Entry(2, 2, 2), Entry(1, 1, 1, PC_RESERVED)});
  HDC dc = MakeDC(3, 1, PixelFormat::Indexed8);
  SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  for (int i = 0; i < 3; ++i) SetPixel(dc, i, 0, PALETTEINDEX(static_cast<WORD>(i)));
  const Surface& s = SurfaceOf(dc);
  EXPECT_NE(At(s, 0, 0), At(s, 2, 0));  // reserved entries never share a system entry

  const PALETTEENTRY anim[] = {Entry(200, 0, 0, PC_RESERVED), Entry(0, 200, 0),
                               Entry(0, 0, 200, PC_RESERVED)};
  int updates = host_->palette_updates_;
  AnimatePalette(pal, 0, 3, anim);
  EXPECT_GT(host_->palette_updates_, updates);
  // The pixels are unchanged, their colours are not.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(2, 2, 2));  // not reserved: left alone
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 200));
  PALETTEENTRY got[3];
  EXPECT_EQ(GetPaletteEntries(pal, 0, 3, got), 3u);
  EXPECT_EQ(got[0].peRed, 200);
  EXPECT_EQ(got[1].peGreen, 2);
  EXPECT_EQ(host_->palette_[At(s, 2, 0)].blue, 200);
}

TEST_F(PaletteTest, UpdateColorsRematchesPixelsToTheNewSystemPalette) {
  HPALETTE first = Make({Entry(100, 0, 0), Entry(0, 0, 100)});
  HDC window = MakeDC(2, 1, PixelFormat::Indexed8);
  SelectPalette(window, first, FALSE);
  RealizePalette(window);
  SetPixel(window, 0, 0, PALETTEINDEX(0));
  SetPixel(window, 1, 0, PALETTEINDEX(1));
  // Another palette takes the same entries with different colours.
  HPALETTE second = Make({Entry(0, 90, 0), Entry(0, 0, 110)});
  HDC other = MakeDC(1, 1, PixelFormat::Indexed8);
  SelectPalette(window, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  EXPECT_TRUE(DeleteObject(first));  // its entries are free for the next palette
  palettes_.erase(palettes_.begin());
  SelectPalette(other, second, FALSE);
  ASSERT_GT(RealizePalette(other), 0u);
  EXPECT_EQ(GetPixel(window, 0, 0), RGB(0, 90, 0));  // wrong colour until updated
  EXPECT_TRUE(UpdateColors(window));
  // Each pixel shows the nearest colour to what it showed before.
  EXPECT_EQ(GetPixel(window, 0, 0), RGB(128, 0, 0));
  EXPECT_EQ(GetPixel(window, 1, 0), RGB(0, 0, 110));
}

TEST_F(PaletteTest, NoStaticUseFreesAllButBlackAndWhite) {
  HDC dc = MakeDC(1, 1, PixelFormat::Indexed8);
  EXPECT_EQ(GetSystemPaletteUse(dc), SYSPAL_STATIC);
  EXPECT_EQ(SetSystemPaletteUse(dc, SYSPAL_NOSTATIC), SYSPAL_STATIC);
  EXPECT_EQ(SetSystemPaletteUse(dc, SYSPAL_NOSTATIC), SYSPAL_NOSTATIC);
  std::vector<PALETTEENTRY> many;
  for (int i = 0; i < 254; ++i)
    many.push_back(Entry(static_cast<BYTE>(i), static_cast<BYTE>(i), 7));
  HPALETTE pal = Make(many);
  SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  PALETTEENTRY sys[256];
  EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 256, sys), 256u);
  EXPECT_EQ(sys[0].peRed, 0);
  EXPECT_EQ(sys[255].peRed, 255);
  EXPECT_EQ(sys[255].peBlue, 255);
  EXPECT_EQ(sys[1].peBlue, 7);  // entry 1 now holds a colour of the palette
  // Back to static use: the static colours return.
  SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  EXPECT_EQ(SetSystemPaletteUse(dc, SYSPAL_STATIC), SYSPAL_NOSTATIC);
  GetSystemPaletteEntries(dc, 0, 256, sys);
  EXPECT_EQ(sys[1].peRed, 128);
  EXPECT_EQ(sys[1].peBlue, 0);
  EXPECT_EQ(SetSystemPaletteUse(dc, 7), SYSPAL_ERROR);
}

// Another program (tag 77) shares the system palette; the test plays it by changing the
// shared palette between our realizations.
class SharedPaletteTest : public PaletteTest {
 protected:
  static constexpr std::uint32_t kOther = 77;
  void SetUp() override {
    PaletteTest::SetUp();
    host_->shared_palette_.colors = platform::gdi::CurrentSystemPalette();
    host_->shared_ = true;
  }
  void TearDown() override {
    // Leave every entry free for the other tests of this process.
    host_->shared_palette_.holders.fill(0);
    HDC dc = MakeDC(1, 1, PixelFormat::Indexed8);
    std::vector<PALETTEENTRY> all;
    for (int i = 0; i < 236; ++i) all.push_back(Entry(static_cast<BYTE>(i), 77, 77));
    SelectPalette(dc, Make(all), FALSE);
    RealizePalette(dc);
    host_->shared_ = false;
    PaletteTest::TearDown();
  }
  platform::host::SharedPalette& Shared() { return host_->shared_palette_; }
  void OtherHolds(int slot, BYTE red) {
    Shared().colors[slot] = platform::host::PaletteColor{red, 77, 77};
    Shared().holders[slot] = kOther;
  }
  // The system entry a palette index of `dc`'s palette is realized to.
  std::uint32_t SlotOf(HDC dc, int index) {
    SetPixel(dc, 0, 0, PALETTEINDEX(static_cast<WORD>(index)));
    return At(SurfaceOf(dc), 0, 0);
  }
};

TEST_F(SharedPaletteTest, EntriesAnotherProgramHoldsAreLeftToItInTheBackground) {
  for (int i = 10; i < 246; ++i) {
    if (i != 100) OtherHolds(i, static_cast<BYTE>(i));
  }
  HPALETTE pal = Make({Entry(1, 250, 3), Entry(2, 3, 250)});
  HDC dc = MakeDC(2, 1, PixelFormat::Indexed8);
  SelectPalette(dc, pal, TRUE);
  EXPECT_EQ(RealizePalette(dc), 1u);  // only entry 100 was free
  EXPECT_EQ(SlotOf(dc, 0), 100u);
  SetPixel(dc, 1, 0, PALETTEINDEX(1));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 255));  // the nearest colour in use
  EXPECT_EQ(Shared().holders[100], 1u) << "the claim is written back";
  EXPECT_EQ(Shared().holders[50], kOther) << "the other program's entries stay";
  EXPECT_EQ(Shared().colors[50].red, 50);

  // In the foreground the palette takes what it needs; every other entry is free for the
  // other program to claim again, still showing its colour.
  SelectPalette(dc, pal, FALSE);
  EXPECT_EQ(RealizePalette(dc), 1u);
  EXPECT_EQ(SlotOf(dc, 0), 100u);
  const std::uint32_t taken = SlotOf(dc, 1);
  SetPixel(dc, 1, 0, PALETTEINDEX(1));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(2, 3, 250));
  EXPECT_EQ(Shared().holders[taken], 1u);
  EXPECT_EQ(Shared().holders[50], 0u);
  EXPECT_EQ(Shared().colors[50].red, 50);

  // When it has all it needs, realizing it again takes nothing from the others: two
  // programs answering each other's changes come to rest.
  OtherHolds(50, 50);
  const int writes = host_->shared_writes_;
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_EQ(Shared().holders[50], kOther);
  EXPECT_EQ(host_->shared_writes_, writes);
}

// The other program takes back an entry without changing its colour, or lets one of ours go:
// only the holders tell, and a background realization must respect them.
TEST_F(SharedPaletteTest, HoldersDecideWhatIsFreeWhenColoursDoNotChange) {
  HPALETTE pal = Make({Entry(5, 6, 7), Entry(8, 9, 10)});
  HDC dc = MakeDC(1, 1, PixelFormat::Indexed8);
  SelectPalette(dc, pal, FALSE);
  ASSERT_EQ(RealizePalette(dc), 2u);
  const std::uint32_t first = SlotOf(dc, 0), second = SlotOf(dc, 1);
  ASSERT_EQ(Shared().holders[first], 1u);

  // The other program, now in front, takes our first entry over and everything else but our
  // second, without changing a colour.
  for (int i = 10; i < 246; ++i) {
    if (static_cast<std::uint32_t>(i) == second) continue;
    Shared().holders[i] = kOther;
  }
  SelectPalette(dc, pal, TRUE);
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_EQ(SlotOf(dc, 0), first) << "the colour is shared, not claimed";
  EXPECT_EQ(SlotOf(dc, 1), second);
  EXPECT_EQ(Shared().holders[first], kOther);
  EXPECT_EQ(Shared().holders[second], 1u);

  // A new colour in the background finds no free entry: it must not overwrite the
  // other program's entries although we once held one of them.
  HPALETTE more = Make({Entry(5, 6, 7), Entry(8, 9, 10), Entry(200, 100, 50)});
  SelectPalette(dc, more, TRUE);
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_EQ(Shared().colors[first].red, 5);
  EXPECT_EQ(Shared().holders[first], kOther);

  // The other program ends and lets everything go: our entry is free, taken again.
  Shared().holders.fill(0);
  SelectPalette(dc, pal, TRUE);
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_EQ(Shared().holders[first], 1u) << "taken back where it shows the colour";
  SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
}

// An animation reaches the shared palette at once, written so that the other programs show
// it without being told; a realization is announced to them.
TEST_F(SharedPaletteTest, AnimationsAreSharedQuietlyAndRealizationsAnnounced) {
  HPALETTE pal = Make({Entry(1, 2, 3, PC_RESERVED)});
  HDC dc = MakeDC(1, 1, PixelFormat::Indexed8);
  SelectPalette(dc, pal, FALSE);
  ASSERT_EQ(RealizePalette(dc), 1u);
  EXPECT_EQ(host_->quiet_writes_, 0);
  const std::uint32_t slot = SlotOf(dc, 0);
  const PALETTEENTRY to = Entry(200, 100, 50, PC_RESERVED);
  const int writes = host_->shared_writes_;
  AnimatePalette(pal, 0, 1, &to);
  EXPECT_EQ(host_->shared_writes_, writes + 1);
  EXPECT_EQ(host_->quiet_writes_, 1);
  EXPECT_EQ(Shared().colors[slot].red, 200);
  EXPECT_EQ(Shared().holders[slot], 1u);
  SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
}

TEST_F(PaletteTest, PaletteChangedHookHearsRealizationsThatChangeTheScreen) {
  std::vector<HPALETTE> heard;
  platform::gdi::SetPaletteChangedHook([&](HPALETTE p) { heard.push_back(p); });
  HPALETTE pal = Make({Entry(9, 8, 7)});
  HDC dc = MakeDC(1, 1, PixelFormat::Indexed8);
  SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  RealizePalette(dc);
  platform::gdi::SetPaletteChangedHook(nullptr);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], pal);
}

TEST_F(PaletteTest, CreatePaletteChecksItsRecord) {
  std::vector<std::uint8_t> buf(sizeof(LOGPALETTE));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x200;
  lp->palNumEntries = 1;
  EXPECT_EQ(CreatePalette(lp), 0);
  lp->palVersion = 0x300;
  lp->palNumEntries = 0;
  EXPECT_EQ(CreatePalette(lp), 0);
  EXPECT_EQ(CreatePalette(nullptr), 0);
  HPALETTE p = Make({Entry(1, 2, 3), Entry(4, 5, 6)});
  const PALETTEENTRY e = Entry(7, 8, 9);
  EXPECT_EQ(SetPaletteEntries(p, 1, 5, &e), 1u);  // clipped to the palette
  EXPECT_EQ(SetPaletteEntries(p, 2, 1, &e), 0u);
  PALETTEENTRY got[2];
  EXPECT_EQ(GetPaletteEntries(p, 0, 9, got), 2u);
  EXPECT_EQ(got[1].peRed, 7);
  EXPECT_TRUE(ResizePalette(p, 3));
  WORD count = 0;
  GetObject(p, 2, &count);
  EXPECT_EQ(count, 3);
}

TEST_F(PaletteTest, DeviceCapabilitiesOfBothScreens) {
  struct Case {
    PixelFormat screen;
    int bits, raster_palette, size_palette, reserved, colors;
  };
  for (Case c : {Case{PixelFormat::Indexed8, 8, RC_PALETTE, 256, 20, 20},
                 Case{PixelFormat::Rgb32, 24, 0, 0, 0, -1}}) {
    InstallScreen(c.screen);
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.bits);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, c.raster_palette);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), c.size_palette);
    EXPECT_EQ(GetDeviceCaps(dc, NUMRESERVED), c.reserved);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), c.colors);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 768);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
    DeleteDC(dc);
  }
}

TEST_F(PaletteTest, OnTheTrueColourScreenPalettesOnlyNameColours) {
  InstallScreen(PixelFormat::Rgb32);
  HPALETTE pal = Make({Entry(10, 20, 30, PC_RESERVED)});
  HDC dc = MakeDC(1, 1, PixelFormat::Rgb32);
  SelectPalette(dc, pal, FALSE);
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_EQ(SetSystemPaletteUse(dc, SYSPAL_NOSTATIC), SYSPAL_ERROR);
  SetPixel(dc, 0, 0, PALETTEINDEX(0));
  EXPECT_EQ(At(SurfaceOf(dc), 0, 0), 0x0A141Eu);
  SetPixel(dc, 0, 0, RGB(1, 2, 3));  // no matching: any colour is exact
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(1, 2, 3));
}

}  // namespace
}  // namespace gdi_test
