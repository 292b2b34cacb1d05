// Stacking and frames as the programs rely on them, bare and under a window manager: owned
// windows stay above their owner when it is raised, and a quick series of frames the platform
// asks for ends at the last one, without the desktop's answers to the earlier ones coming
// back as moves.
#include <string>

#include "host_fixture.h"

namespace x11test {
namespace {

using WindowPlacementTest = WithAndWithoutWm;

TEST_P(WindowPlacementTest, RaisingAnOwnerKeepsItsOwnedWindowsAboveInTheirOrder) {
  // A frame with two owned palettes (the later one above), a window owned by the first
  // palette, and a window of nobody's; all overlap at (150, 150).
  const HostWindowId frame = ShownWindow(PixelRect{0, 0, 300, 300}, 0xFF0000);
  WindowDesc owned;
  owned.transient_for = frame;
  owned.popup = true;
  const HostWindowId first = ShownWindow(PixelRect{100, 100, 200, 200}, 0x00FF00, owned);
  ShownWindow(PixelRect{140, 100, 240, 200}, 0x0000FF, owned);
  WindowDesc of_first = owned;
  of_first.transient_for = first;
  ShownWindow(PixelRect{120, 180, 160, 220}, 0xFFFF00, of_first);
  const HostWindowId other = ShownWindow(PixelRect{250, 250, 350, 350}, 0x808080);

  struct Spot {
    int x, y;
    std::uint32_t rgb;
    const char* what;
  };
  const Spot after_raise[] = {
      {50, 50, 0xFF0000, "the frame itself"},
      {110, 150, 0x00FF00, "the first palette over the frame"},
      {150, 150, 0x0000FF, "the second palette over the first, as before"},
      {130, 190, 0xFFFF00, "the first palette's own window over it"},
      {150, 190, 0xFFFF00, "and over the second palette, as before"},
      {270, 270, 0xFF0000, "the frame over the window of nobody's"},
      {320, 320, 0x808080, "that window where nothing covers it"},
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    host_->RaiseWindow(other);
    Settle();
    ASSERT_EQ(server_.Pixel(270, 270), 0x808080u) << "the other window was not raised";
    host_->RaiseWindow(frame);
    Settle();
    for (const Spot& s : after_raise) EXPECT_EQ(server_.Pixel(s.x, s.y), s.rgb) << s.what;
  }
}

TEST_P(WindowPlacementTest, QuickSeriesOfFramesEndsAtTheLastWithoutEchoes) {
  // As a program growing its window in steps until its contents fit.
  const HostWindowId id = ShownWindow(PixelRect{50, 50, 450, 350}, 0x336699);
  const PixelRect steps[] = {
      {50, 50, 110, 130}, {50, 50, 110, 150}, {50, 50, 110, 170}, {60, 40, 120, 190}};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (const PixelRect& f : steps) host_->SetWindowFrame(id, f);
    for (const Event& e : Settle(400)) {
      if (e.type != EventType::Moved) continue;
      ADD_FAILURE() << "reported a frame " << e.rect.left << "," << e.rect.top << " "
                    << e.rect.Width() << "x" << e.rect.Height() << " of its own asking";
    }
    int x, y, w, h;
    ASSERT_TRUE(server_.Geometry(host_->NativeWindow(id), x, y, w, h));
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 150);
    host_->SetWindowFrame(id, PixelRect{50, 50, 450, 350});
    Settle();
  }

  // The user's resize afterwards still reaches the platform.
  server_.Run("xdotool windowsize " + std::to_string(host_->NativeWindow(id)) + " 220 120");
  Event e;
  PixelRect last;
  while (WaitFor(*host_, EventType::Moved, e, 1000)) last = e.rect;
  EXPECT_EQ(last.left, 50);
  EXPECT_EQ(last.top, 50);
  EXPECT_EQ(last.Width(), 220);
  EXPECT_EQ(last.Height(), 120);
}

INSTANTIATE_TEST_SUITE_P(X11, WindowPlacementTest, ::testing::Bool(), WmName);

}  // namespace
}  // namespace x11test
