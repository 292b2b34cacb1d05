// The headless host on its own: composing windows, saving pictures that another decoder
// reads back, scripted input and the virtual clock.
#include "platform/host/headless/headless_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace platform::host {
namespace {

// Runs the headless host without a display: windows are given plain surfaces, and the tests read
// back the composed screen, saved pictures or queued events. Many tests start from a 40 by 30
// screen and use AddWindow, giving each window its own palette index so that a single pixel tells
// which one is on top. Scripted input goes into a queue that WaitEvent empties in order. Time is
// virtual, so waits and time stamps can be checked exactly.
Surface Filled(int w, int h, std::uint8_t index) {
  Surface s(w, h, PixelFormat::Indexed8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row(y)[x] = index;
  return s;
}

ScreenInfo SmallScreen(PixelFormat format = PixelFormat::Indexed8) {
  ScreenInfo info;
  info.width = 40;
  info.height = 30;
  info.format = format;
  return info;
}

WindowDesc Desc(PixelRect frame) {
  WindowDesc d;
  d.frame = frame;
  d.title = "w";
  return d;
}

// Creates the window, fills it and then shows it, above those added earlier. The surface is local
// and gone on return, so later composing relies on the host having kept the pixels. The index is
// the raw pixel value to look for on the screen.
HostWindowId AddWindow(HeadlessHost& host, PixelRect frame, std::uint8_t index) {
  HostWindowId id = host.CreateWindow(Desc(frame));
  Surface s = Filled(frame.Width(), frame.Height(), index);
  host.Present(id, s, s.Bounds());
  host.ShowWindow(id, true);
  return id;
}

TEST(HeadlessHostTest, ComposesVisibleWindowsInZOrderClippedToTheScreen) {
  HeadlessHost host(SmallScreen());
  HostWindowId a = AddWindow(host, {0, 0, 20, 20}, 1);
  HostWindowId b = AddWindow(host, {10, 10, 50, 25}, 2);  // runs off the right edge
  HostWindowId hidden = AddWindow(host, {0, 0, 40, 30}, 3);
  // This window covers the whole screen from the top of the order, so if hiding failed, its index
  // 3 would show at every pixel checked below.
  host.ShowWindow(hidden, false);

  const Surface& s = host.Compose();
  EXPECT_EQ(s.Row(5)[5], 1);
  EXPECT_EQ(s.Row(15)[15], 2);  // b is above a
  EXPECT_EQ(s.Row(15)[39], 2);
  EXPECT_EQ(s.Row(27)[30], 7);  // the desktop
  host.RaiseWindow(a);
  EXPECT_EQ(host.Compose().Row(15)[15], 1);
  host.DestroyWindow(a);
  EXPECT_EQ(host.Compose().Row(5)[5], 7);
  // Hiding a window does not take it out of the order; destroying one does.
  EXPECT_EQ(host.ZOrder(), (std::vector<HostWindowId>{b, hidden}));
}

TEST(HeadlessHostTest, PresentCopiesOnlyTheChangedPart) {
  HeadlessHost host(SmallScreen());
  HostWindowId id = AddWindow(host, {0, 0, 10, 10}, 1);
  Surface s = Filled(10, 10, 2);
  // The surface holds 2 everywhere, but only columns and rows 2 and 3 lie in the exclusive
  // rectangle, so (5, 5) keeps its old 1.
  host.Present(id, s, PixelRect{2, 2, 4, 4});
  const Surface& screen = host.Compose();
  EXPECT_EQ(screen.Row(3)[3], 2);
  EXPECT_EQ(screen.Row(5)[5], 1);
}

TEST(HeadlessHostTest, ReadScreenReturnsTheComposedPixelsAndPadsOutside) {
  HeadlessHost host(SmallScreen(PixelFormat::Rgb32));
  HostWindowId id = host.CreateWindow(Desc({0, 0, 4, 4}));
  Surface s(4, 4, PixelFormat::Rgb32);
  s.Row32(1)[1] = 0x123456;
  host.Present(id, s, s.Bounds());
  host.ShowWindow(id, true);
  Surface out;
  // The rectangle starts at -1, so output pixel (2, 2) is screen pixel (1, 1), the one set above,
  // and output (0, 0) falls off the screen.
  ASSERT_TRUE(host.ReadScreen(PixelRect{-1, -1, 3, 3}, out));
  ASSERT_EQ(out.Width(), 4);
  EXPECT_EQ(out.Row32(2)[2], 0x123456u);
  EXPECT_EQ(out.Row32(0)[0], 0u);  // outside the screen
  EXPECT_EQ(out.Row32(3)[3], 0u);  // window pixel (black)
}

// Another decoder (Pillow) must read what we write, pixel for pixel.
TEST(HeadlessHostTest, SavedPicturesDecodeWithAnotherReader) {
  if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Pillow is not installed";
  HeadlessHost host(SmallScreen());
  SystemPalette pal = host.Palette();
  // Changing the entry that the window uses shows that saved pictures take their colours from the
  // current palette.
  pal[9] = PaletteColor{10, 20, 30};
  host.SetSystemPalette(pal);
  AddWindow(host, {3, 4, 13, 9}, 9);
  // A directory of this run's own: test processes run side by side (other build trees'
  // too), and one sharing a fixed name would overwrite or remove another's pictures.
  std::string templ =
      (std::filesystem::temp_directory_path() / "headless_host_test.XXXXXX").string();
  // mkdtemp replaces the X's in place, so templ holds the real directory name only after this
  // call.
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const std::filesystem::path dir = templ;
  for (const char* name : {"shot.png", "shot.bmp"}) {
    std::string path = (dir / name).string();
    ASSERT_TRUE(host.SaveScreen(path)) << name;
    // The frame's right and bottom are exclusive: (3, 4) and (12, 8) are the window's first and
    // last pixels, and (13, 9) is already the desktop.
    std::string cmd = "/usr/bin/python3 -c \"from PIL import Image; i=Image.open('" + path +
                      "').convert('RGB'); print(i.size, i.getpixel((3,4)), i.getpixel((12,8)), "
                      "i.getpixel((13,9)))\" > " +
                      path + ".txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << name;
    std::ifstream in(path + ".txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "(40, 30) (10, 20, 30) (10, 20, 30) (192, 192, 192)") << name;
  }
  std::filesystem::remove_all(dir);
}

TEST(HeadlessHostTest, SaveFailsForAWindowWithoutContentsOrAnUnwritablePath) {
  HeadlessHost host(SmallScreen());
  // Nothing is ever presented to this window, so it has no contents to save.
  HostWindowId id = host.CreateWindow(Desc({0, 0, 4, 4}));
  EXPECT_FALSE(host.SaveWindow(id, "/tmp/never.png"));
  EXPECT_FALSE(host.SaveWindow(999, "/tmp/never.png"));
  EXPECT_FALSE(host.SaveScreen("/nonexistent-dir/x/shot.png"));
}

TEST(HeadlessHostTest, ScriptedInputIsStampedAndRoutedToTheWindowUnderThePointer) {
  HeadlessHost host(SmallScreen());
  HostWindowId low = AddWindow(host, {0, 0, 20, 20}, 1);
  HostWindowId high = AddWindow(host, {10, 10, 30, 30}, 2);
  host.MoveMouse(5, 5);
  // The move above keeps its stamp of 1000; the key and the click, scripted after this, are
  // stamped 1100.
  host.AdvanceClock(100);
  host.KeyDown(0x10);  // shift
  // A click queues three events: a move to the point, a press and a release.
  host.Click(15, 15);
  Event e;
  ASSERT_TRUE(host.WaitEvent(e, 0));
  EXPECT_EQ(e.type, EventType::MouseMove);
  EXPECT_EQ(e.window, low);
  EXPECT_EQ(e.time_ms, 1000u);
  ASSERT_TRUE(host.WaitEvent(e, 0));
  EXPECT_EQ(e.type, EventType::KeyDown);
  ASSERT_TRUE(host.WaitEvent(e, 0));  // move to 15,15
  ASSERT_TRUE(host.WaitEvent(e, 0));
  EXPECT_EQ(e.type, EventType::ButtonDown);
  // The point (15, 15) lies in both windows, so the upper one receives the press.
  EXPECT_EQ(e.window, high);
  // No key release was scripted, so shift still counts as held.
  EXPECT_TRUE(e.shift);
  EXPECT_EQ(e.time_ms, 1100u);
  ASSERT_TRUE(host.WaitEvent(e, 0));
  EXPECT_EQ(e.type, EventType::ButtonUp);
  EXPECT_FALSE(host.WaitEvent(e, 0));
}

TEST(HeadlessHostTest, CaptureAndConfinementGovernThePointer) {
  HeadlessHost host(SmallScreen());
  HostWindowId a = AddWindow(host, {0, 0, 10, 10}, 1);
  AddWindow(host, {20, 0, 40, 30}, 2);
  host.CapturePointer(a, true);
  PixelRect area{2, 2, 8, 8};
  host.ConfinePointer(a, &area);
  // The point lies over the second window, yet capture sends the event to the first, and
  // confinement pulls it to (7, 7), the last pixel inside the exclusive area.
  host.MoveMouse(35, 20);
  Event e;
  ASSERT_TRUE(host.WaitEvent(e, 0));
  EXPECT_EQ(e.window, a);
  EXPECT_EQ(e.x, 7);
  EXPECT_EQ(e.y, 7);
  host.ConfinePointer(a, nullptr);
  host.CapturePointer(a, false);
  host.MoveMouse(35, 20);
  ASSERT_TRUE(host.WaitEvent(e, 0));
  EXPECT_NE(e.window, a);
  // The window under the pointer starts at column 20, so 35 rather than 15 shows that events carry
  // screen coordinates.
  EXPECT_EQ(e.x, 35);
}

TEST(HeadlessHostTest, WaitingOnAnEmptyQueueTakesVirtualTimeOrEndsTheSession) {
  HeadlessHost host(SmallScreen());
  Event e;
  std::uint32_t t0 = host.NowMs();
  // With nothing queued, the wait fails at once in real time and moves the clock on by the full
  // timeout; a timeout of 0 leaves it alone.
  EXPECT_FALSE(host.WaitEvent(e, 250));
  EXPECT_EQ(host.NowMs(), t0 + 250);
  EXPECT_FALSE(host.WaitEvent(e, 0));
  EXPECT_EQ(host.NowMs(), t0 + 250);

  int idle_calls = 0;
  // Types only on the first call. The second endless wait therefore finds nothing that could ever
  // end it, and gets DisplayLost.
  host.SetIdleHandler([&] {
    if (idle_calls++ == 0) host.TypeChar('a');
  });
  ASSERT_TRUE(host.WaitEvent(e, -1));
  EXPECT_EQ(e.type, EventType::Char);
  EXPECT_EQ(e.character, 'a');
  ASSERT_TRUE(host.WaitEvent(e, -1));
  EXPECT_EQ(e.type, EventType::DisplayLost);
}

TEST(HeadlessHostTest, TheIdleHandlerRunsBeforeTimePassesAndPostedWorkIsNotTheEnd) {
  HeadlessHost host(SmallScreen());
  Event e;
  bool platform_has_work = false;
  int step = 0;
  // Both lambdas capture the flag by reference, so a change made by the idle handler is seen
  // within the same wait.
  host.SetPendingWorkQuery([&] { return platform_has_work; });
  host.SetIdleHandler([&] {
    switch (step++) {
      case 0:
        host.TypeChar('z');
        break;  // an event: no time passes
      case 1:
        platform_has_work = true;
        break;  // only posted messages
      default:
        platform_has_work = false;
        break;  // nothing more
    }
  });
  const std::uint32_t t0 = host.NowMs();
  ASSERT_TRUE(host.WaitEvent(e, 5000)) << "a timer is pending, yet the script answers first";
  EXPECT_EQ(e.character, 'z');
  EXPECT_EQ(host.NowMs(), t0);
  // Even an endless wait returns without an event here, so that the caller can handle its posted
  // work.
  EXPECT_FALSE(host.WaitEvent(e, -1)) << "the platform has its own work to do";
  EXPECT_EQ(host.NowMs(), t0);
  EXPECT_FALSE(host.WaitEvent(e, 5000));
  EXPECT_EQ(host.NowMs(), t0 + 5000) << "with nothing scripted, the time passes";
  ASSERT_TRUE(host.WaitEvent(e, -1));
  EXPECT_EQ(e.type, EventType::DisplayLost);
  // Each of the four waits ran the handler exactly once.
  EXPECT_EQ(step, 4);
}

// A null size or depth means that the variable is unset.
struct EnvCase {
  const char* size;
  const char* depth;
  int width, height;
  PixelFormat format;
};

TEST(HeadlessHostTest, ScreenSettingsComeFromTheEnvironment) {
  // The two settings are judged separately: an unusable size gives 1024 by 768, and a depth of 16
  // gives the 8-bit format. A capital X also separates width from height.
  const EnvCase cases[] = {
      {nullptr, nullptr, 1024, 768, PixelFormat::Indexed8},
      {"640x480", "24", 640, 480, PixelFormat::Rgb32},
      {"800X600", "8", 800, 600, PixelFormat::Indexed8},
      {"garbage", "16", 1024, 768, PixelFormat::Indexed8},
      {"10x10", nullptr, 1024, 768, PixelFormat::Indexed8},  // too small: ignored
  };
  for (const EnvCase& c : cases) {
    // Each case sets or clears both variables, so no value carries over from the case before.
    if (c.size)
      setenv("GLINTMARK_OMBREL_SCREEN", c.size, 1);
    else
      unsetenv("GLINTMARK_OMBREL_SCREEN");
    if (c.depth)
      setenv("GLINTMARK_OMBREL_SCREEN_DEPTH", c.depth, 1);
    else
      unsetenv("GLINTMARK_OMBREL_SCREEN_DEPTH");
    ScreenInfo info = ScreenInfoFromEnvironment();
    // Streaming a null char pointer is undefined, hence the substitute word.
    EXPECT_EQ(info.width, c.width) << (c.size ? c.size : "none");
    EXPECT_EQ(info.height, c.height) << (c.size ? c.size : "none");
    EXPECT_EQ(info.format, c.format) << (c.depth ? c.depth : "none");
  }
  // The environment belongs to the whole process, so the variables are removed before other tests
  // run.
  unsetenv("GLINTMARK_OMBREL_SCREEN");
  unsetenv("GLINTMARK_OMBREL_SCREEN_DEPTH");
}

}  // namespace
}  // namespace platform::host
