// Presenting surfaces: through the system palette or directly, only the changed area,
// exposures repaired by the host itself, with and without shared memory, and scaled.
#include <cstdlib>

#include "host_fixture.h"

namespace x11test {
namespace {

using platform::host::PaletteColor;
using platform::host::SystemPalette;

// The parameter of PresentTest. Every test of the suite runs once for each way of sending pixels,
// so both ways are held to the same picture on the screen.
struct ServerKind {
  const char* name;
  bool shared_memory;
};

// GoogleTest finds this by argument-dependent lookup and names the parameter in its messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const ServerKind& k, std::ostream* os) { *os << k.name; }

class PresentTest : public ::testing::TestWithParam<ServerKind> {
 protected:
  // The server has to be told at its start which extensions to leave out, so the choice is made in
  // the initialiser list, before SetUp opens the host on it.
  PresentTest()
      : server_(GetParam().shared_memory ? std::vector<std::string>{}
                                         : std::vector<std::string>{"-extension", "MIT-SHM"}) {}
  // A fatal failure here keeps the test body from running, so the tests may use host_ without
  // checking it. The last check makes sure the parameter really chose the way of sending: without
  // it both runs could go the same way unnoticed.
  void SetUp() override {
    ASSERT_TRUE(server_.Ok());
    host_ = OpenHost(server_);
    ASSERT_TRUE(host_);
    EXPECT_EQ(host_->UsesSharedMemory(), GetParam().shared_memory);
  }
  // Creates and shows a window but presents nothing and reads no events. The first exposure is
  // therefore still waiting when this returns, and one test below depends on that.
  HostWindowId Shown(const PixelRect& frame) {
    WindowDesc d;
    d.frame = frame;
    const HostWindowId id = host_->CreateWindow(d);
    host_->ShowWindow(id, true);
    return id;
  }
  // Declared before host_, as members are destroyed in reverse order: the host goes first, while
  // the server object it was opened on still exists.
  XServer server_;
  std::unique_ptr<X11Host> host_;
};

TEST_P(PresentTest, IndexedSurfaceIsShownThroughTheSystemPaletteAndFollowsItsChanges) {
  SystemPalette palette{};
  palette[10] = PaletteColor{0x12, 0x34, 0x56};
  palette[200] = PaletteColor{0xFE, 0x80, 0x01};
  host_->SetSystemPalette(palette);
  // The window starts at (100, 100), so screen x 110 is surface x 10, in the half filled with
  // index 10, and screen x 150 is surface x 50, in the half filled with index 200.
  const HostWindowId id = Shown(PixelRect{100, 100, 164, 132});
  Surface s = Filled(64, 32, PixelFormat::Indexed8, 10);
  for (int y = 0; y < 32; ++y)
    for (int x = 32; x < 64; ++x) s.Row(y)[x] = 200;
  host_->Present(id, s, s.Bounds());
  Drain(*host_);
  EXPECT_EQ(server_.Pixel(110, 110), 0x123456u);
  EXPECT_EQ(server_.Pixel(150, 110), 0xFE8001u);

  // A new palette repaints the indexed pixels without the program presenting again.
  palette[200] = PaletteColor{0x00, 0xFF, 0x00};
  // Only entry 200 differs from the first palette, so the left half has to keep its colour while
  // the right half turns green.
  host_->SetSystemPalette(palette);
  Drain(*host_);
  EXPECT_EQ(server_.Pixel(110, 110), 0x123456u);
  EXPECT_EQ(server_.Pixel(150, 110), 0x00FF00u);
}

TEST_P(PresentTest, OnlyTheChangedAreaIsSent) {
  const HostWindowId id = Shown(PixelRect{0, 0, 100, 100});
  Surface s = Filled(100, 100, PixelFormat::Rgb32, 0x000080);
  host_->Present(id, s, s.Bounds());
  Drain(*host_);
  // The whole surface turns yellow but only a part is presented. If the host sent more than it was
  // asked to, yellow would show outside the rectangle.
  s = Filled(100, 100, PixelFormat::Rgb32, 0xFFFF00);
  host_->Present(id, s, PixelRect{10, 20, 30, 40});
  Drain(*host_);
  // Right and bottom are exclusive: of {10, 20, 30, 40} the pixel (29, 39) is the last one inside,
  // while column 30 and row 40 keep the first colour, as does column 9 on the left.
  EXPECT_EQ(server_.Pixel(10, 20), 0xFFFF00u);
  EXPECT_EQ(server_.Pixel(29, 39), 0xFFFF00u);
  EXPECT_EQ(server_.Pixel(30, 39), 0x000080u);
  EXPECT_EQ(server_.Pixel(29, 40), 0x000080u);
  EXPECT_EQ(server_.Pixel(9, 20), 0x000080u);
}

TEST_P(PresentTest, CoveredWindowIsRepairedWithoutAskingTheProgram) {
  const HostWindowId id = Shown(PixelRect{50, 50, 250, 250});
  Surface s = Filled(200, 200, PixelFormat::Rgb32, 0x00C000);
  // One odd pixel in the middle, at (150, 150) on the screen. It tells a repair from the real
  // contents apart from a plain fill with the window's main colour.
  s.Row32(100)[100] = 0xFF00FF;
  host_->Present(id, s, s.Bounds());
  Drain(*host_);
  // Another program's window comes over ours and goes away again.
  const unsigned long cover = server_.Cover(0, 0, 400, 400);
  // Shows that the cover really hid the window; otherwise the checks after it is gone would prove
  // nothing.
  EXPECT_EQ(server_.Pixel(150, 150), 0x000000u);
  server_.Uncover(cover);
  // Draining lets the host handle the server's exposure, so it must come before the pixels are
  // read. An Expose event among the results would mean that the program was asked to paint after
  // all.
  for (const Event& e : Drain(*host_)) EXPECT_NE(e.type, EventType::Expose);
  EXPECT_EQ(server_.Pixel(150, 150), 0xFF00FFu);
  EXPECT_EQ(server_.Pixel(60, 60), 0x00C000u);
}

TEST_P(PresentTest, ExposureBeforeAnythingWasPresentedIsThePlatformsToPaint) {
  const HostWindowId id = Shown(PixelRect{10, 10, 90, 70});
  Event e;
  // Nothing was presented, so the host has no contents to repair from and has to pass the exposure
  // on.
  ASSERT_TRUE(WaitFor(*host_, EventType::Expose, e));
  EXPECT_EQ(e.window, id);
  // The rectangle is in the window's own coordinates: the frame starts at (10, 10), yet the
  // exposure starts at (0, 0) and measures 90 - 10 by 70 - 10.
  EXPECT_EQ(e.rect.left, 0);
  EXPECT_EQ(e.rect.top, 0);
  EXPECT_EQ(e.rect.Width(), 80);
  EXPECT_EQ(e.rect.Height(), 60);
}

TEST_P(PresentTest, ResizedSurfaceIsShownWhole) {
  const HostWindowId id = Shown(PixelRect{0, 0, 40, 40});
  Surface small = Filled(40, 40, PixelFormat::Rgb32, 0x101010);
  host_->Present(id, small, small.Bounds());
  host_->SetWindowFrame(id, PixelRect{0, 0, 120, 90});
  Surface big = Filled(120, 90, PixelFormat::Rgb32, 0xA0B0C0);
  host_->Present(id, big, PixelRect{0, 0, 1, 1});  // a new size is sent whole anyway
  Drain(*host_);
  // The last pixel of the new size, far outside the one pixel that was named as changed.
  EXPECT_EQ(server_.Pixel(119, 89), 0xA0B0C0u);
  EXPECT_EQ(server_.Pixel(5, 5), 0xA0B0C0u);
}

// Answers the host's exposures as the platform does, from the window's current surface,
// until it asks for nothing more.
void Serve(X11Host& host, HostWindowId id, const Surface& s) {
  // The number of rounds is bounded so that a host which keeps asking cannot hang the test.
  // Usually a round without an exposure of this window ends the loop sooner.
  for (int round = 0; round < 5; ++round) {
    bool asked = false;
    for (const Event& e : Drain(host)) {
      if (e.type != EventType::Expose || e.window != id) continue;
      // Only the rectangle asked for is presented. If the host asks for too little, the rest stays
      // stale and the caller's pixel checks see it.
      host.Present(id, s, e.rect);
      asked = true;
    }
    if (!asked) break;
  }
}

// A window reaching past the screen: what it shows there reaches the screen once the
// window moves on, including changes presented while that part was off the screen and a
// palette changed meanwhile.
TEST_P(PresentTest, PartsOffTheScreenAreUpToDateWhenTheyComeOnIt) {
  SystemPalette palette{};
  palette[1] = PaletteColor{0x00, 0x00, 0x80};
  palette[2] = PaletteColor{0xFF, 0xFF, 0x00};
  palette[3] = PaletteColor{0x20, 0xC0, 0x20};
  host_->SetSystemPalette(palette);
  // For Rgb32 the surface values are the colours themselves and no palette matters. For Indexed8
  // they are palette entries: 1 stays 0x000080, while 2 begins as 0xFFFF00 and is 0x20C020 after
  // the change.
  struct Case {
    PixelFormat format;
    std::uint32_t first, changed;          // surface values
    std::uint32_t first_rgb, changed_rgb;  // as shown, after the palette change
  };
  const Case cases[] = {
      {PixelFormat::Rgb32, 0x000080, 0xFFFF00, 0x000080, 0xFFFF00},
      {PixelFormat::Indexed8, 1, 2, 0x000080, 0x20C020},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format == PixelFormat::Rgb32 ? "Rgb32" : "Indexed8");
    // Each case starts from the same palette, whatever the case before it left behind.
    host_->SetSystemPalette(palette);
    WindowDesc d;
    d.frame = PixelRect{900, 600, 1300, 900};  // 124 by 168 on screen
    const HostWindowId id = host_->CreateWindow(d);
    Surface s = Filled(400, 300, c.format, c.first);
    host_->Present(id, s, s.Bounds());  // the platform presents first, then shows
    host_->ShowWindow(id, true);
    Serve(*host_, id, s);
    EXPECT_EQ(server_.Pixel(1000, 700), c.first_rgb);
    // The changed square lies wholly off the screen: its corner (300, 200) would be at (1200,
    // 800), and only the first 124 columns and 168 rows of the surface are visible.
    for (int y = 200; y < 300; ++y)
      for (int x = 300; x < 400; ++x) {
        if (c.format == PixelFormat::Rgb32) {
          s.Row32(y)[x] = c.changed;
        } else {
          s.Row(y)[x] = static_cast<std::uint8_t>(c.changed);
        }
      }
    host_->Present(id, s, PixelRect{300, 200, 400, 300});
    if (c.format == PixelFormat::Indexed8) {
      // Changed on a copy, after the square was presented, so pixels turned through the old
      // palette are out of date when they come into view.
      SystemPalette next = palette;
      next[2] = PaletteColor{0x20, 0xC0, 0x20};
      host_->SetSystemPalette(next);
    }
    // The size stays 400 by 300, so this is a move only. The whole window is now on the screen,
    // and screen and surface coordinates are equal.
    host_->SetWindowFrame(id, PixelRect{0, 0, 400, 300});
    Serve(*host_, id, s);
    EXPECT_EQ(server_.Pixel(10, 10), c.first_rgb);
    // This pixel is just left of the changed square and (399, 199) is just above it; with the
    // square's own corners they pin down its edges.
    EXPECT_EQ(server_.Pixel(299, 299), c.first_rgb);
    EXPECT_EQ(server_.Pixel(300, 200), c.changed_rgb);
    EXPECT_EQ(server_.Pixel(399, 299), c.changed_rgb);
    EXPECT_EQ(server_.Pixel(399, 199), c.first_rgb);
    host_->DestroyWindow(id);
  }
}

// A screenful is turned a band of rows a thread: every row lands, the bands' edges too.
TEST_P(PresentTest, LargeSurfaceIsShownRowForRow) {
  const int w = 1000, h = 700;
  const HostWindowId id = Shown(PixelRect{0, 0, w, h});
  Surface s(w, h, PixelFormat::Rgb32);
  // The row number is held in the bits above the low byte, so a row that lands in the wrong place
  // shows. Row 699, column 999 gives 0x2BBE7.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row32(y)[x] = static_cast<std::uint32_t>(y) << 8 | (x & 0xFF);
  host_->Present(id, s, s.Bounds());
  Drain(*host_);
  for (int y = 0; y < h; ++y) {
    // The first and last pixel of each row are enough to find a missing or misplaced row, and far
    // fewer to read back than all 700,000.
    for (int x : {0, w - 1}) {
      ASSERT_EQ(server_.Pixel(x, y), s.Row32(y)[x]) << x << "," << y;
    }
  }
}

// Presented before it is shown, a window appears whole once it is.
TEST_P(PresentTest, SurfacePresentedBeforeTheWindowIsShownAppearsWithIt) {
  WindowDesc d;
  d.frame = PixelRect{100, 50, 300, 250};
  const HostWindowId id = host_->CreateWindow(d);
  Surface s = Filled(200, 200, PixelFormat::Rgb32, 0x00A0FF);
  // The last pixel of the surface, at (299, 249) on the screen. It shows that the contents reach
  // the far corner of the window.
  s.Row32(199)[199] = 0xFF0000;
  host_->Present(id, s, s.Bounds());
  host_->ShowWindow(id, true);
  Serve(*host_, id, s);
  EXPECT_EQ(server_.Pixel(100, 50), 0x00A0FFu);
  EXPECT_EQ(server_.Pixel(299, 249), 0xFF0000u);
}

INSTANTIATE_TEST_SUITE_P(X11, PresentTest,
                         ::testing::Values(ServerKind{"SharedMemory", true},
                                           ServerKind{"NoSharedMemory", false}),
                         [](const ::testing::TestParamInfo<ServerKind>& i) {
                           // The name becomes the end of the test's full name, so it may hold only
                           // letters, digits and underscores.
                           return i.param.name;
                         });

// A 16-bit server: the same colours, packed into 5-6-5 pixels.
TEST(PresentOnSixteenBitScreen, ColoursArePackedForTheVisual) {
  XServer server({}, "640x480x16");
  ASSERT_TRUE(server.Ok());
  auto host = OpenHost(server);
  ASSERT_TRUE(host);
  WindowDesc d;
  d.frame = PixelRect{0, 0, 20, 20};
  const HostWindowId id = host->CreateWindow(d);
  host->ShowWindow(id, true);
  Surface s = Filled(20, 20, PixelFormat::Rgb32, 0xFF0000);
  s.Row32(10)[10] = 0x0000FF;
  host->Present(id, s, s.Bounds());
  Drain(*host);
  // Red 0xFF keeps its top five bits, 31, and 31 shifted up by 11 is 0xF800. Blue becomes 31 in
  // the lowest five bits, 0x001F.
  EXPECT_EQ(server.RawPixel(0, 0), 0xF800u);
  EXPECT_EQ(server.RawPixel(10, 10), 0x001Fu);
}

// High-density screens: each platform pixel is a scale x scale block, and the platform's
// coordinates stay its own.
struct ScaleCase {
  const char* name;
  const char* setting;  // GLINTMARK_OMBREL_SCALE, or null
  const char* dpi;      // the server's resolution
  int expected;
  // Defaults to an empty string rather than null, as the test looks at its first character to see
  // whether there is anything to set.
  const char* resources = "";  // the desktop's settings, where a dense screen says its dpi
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleTest, PixelsAreBlocksAndCoordinatesStayThePlatforms) {
  const ScaleCase& c = GetParam();
  XServer server({"-dpi", c.dpi});
  ASSERT_TRUE(server.Ok());
  // The resources and the environment are both set before the host is opened, since the scale is
  // checked as soon as it is open.
  if (*c.resources) server.SetResources(c.resources);
  if (c.setting)
    setenv("GLINTMARK_OMBREL_SCALE", c.setting, 1);
  else
    unsetenv("GLINTMARK_OMBREL_SCALE");
  auto host = OpenHost(server);
  // Cleared before the first check that can end the test, so a failing case does not leave its
  // setting to the tests that follow in this process.
  unsetenv("GLINTMARK_OMBREL_SCALE");
  ASSERT_TRUE(host);
  const int n = c.expected;
  ASSERT_EQ(host->Screen().scale, n);
  // The division rounds down: at scale 3 the platform's screen is 341 by 256, and one column of
  // real pixels is left over.
  EXPECT_EQ(host->Screen().width, 1024 / n);
  EXPECT_EQ(host->Screen().height, 768 / n);

  WindowDesc d;
  d.frame = PixelRect{30, 20, 130, 100};
  const HostWindowId id = host->CreateWindow(d);
  host->ShowWindow(id, true);
  Surface s = Filled(100, 80, PixelFormat::Rgb32, 0x202020);
  s.Row32(5)[7] = 0xFFFFFF;
  host->Present(id, s, s.Bounds());
  Drain(*host);
  int x, y, w, h;
  ASSERT_TRUE(server.Geometry(host->NativeWindow(id), x, y, w, h));
  EXPECT_EQ(x, 30 * n);
  EXPECT_EQ(y, 20 * n);
  EXPECT_EQ(w, 100 * n);
  EXPECT_EQ(h, 80 * n);
  // The white pixel (7, 5) covers host pixels [37n, 38n) x [25n, 26n).
  EXPECT_EQ(server.Pixel(37 * n, 25 * n), 0xFFFFFFu);
  EXPECT_EQ(server.Pixel(38 * n - 1, 26 * n - 1), 0xFFFFFFu);
  EXPECT_EQ(server.Pixel(38 * n, 25 * n), 0x202020u);
  EXPECT_EQ(server.Pixel(37 * n - 1, 25 * n), 0x202020u);

  // Points at the last column of the block of platform pixel 50: at scale 3 that is 152, and 152 /
  // 3 is still 50. The event then gives the position on the screen, not in the window, which would
  // be 20.
  server.Run("xdotool mousemove " + std::to_string(50 * n + n - 1) + " " + std::to_string(40 * n));
  Event e;
  ASSERT_TRUE(WaitFor(*host, EventType::MouseMove, e));
  EXPECT_EQ(e.x, 50);
  EXPECT_EQ(e.y, 40);
  EXPECT_EQ(e.window, id);
  int px, py;
  host->PointerPosition(px, py);
  EXPECT_EQ(px, 50);
  EXPECT_EQ(py, 40);
  // Warping takes the platform's coordinates too, so the position reads back as the same numbers
  // at every scale.
  host->WarpPointer(60, 45);
  host->PointerPosition(px, py);
  EXPECT_EQ(px, 60);
  EXPECT_EQ(py, 45);
}

// The scales follow the resolution against 96 dpi: 192 gives 2 and 290 gives 3. A usable setting
// wins over that, one that is no number is passed over, and the desktop's Xft.dpi counts where the
// server itself says 96.
INSTANTIATE_TEST_SUITE_P(X11, ScaleTest,
                         ::testing::Values(ScaleCase{"NormalScreen", nullptr, "96", 1},
                                           ScaleCase{"DenseScreen", nullptr, "192", 2},
                                           ScaleCase{"VeryDenseScreen", nullptr, "290", 3},
                                           ScaleCase{"SettingWins", "2", "96", 2},
                                           ScaleCase{"BadSettingIgnored", "zero", "96", 1},
                                           ScaleCase{"DesktopSaysDense", nullptr, "96", 2,
                                                     "Xft.antialias:\t1\nXft.dpi:\t192\n"}),
                         [](const ::testing::TestParamInfo<ScaleCase>& i) { return i.param.name; });

}  // namespace
}  // namespace x11test
