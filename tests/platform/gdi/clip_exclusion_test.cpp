// Contexts with excluded rectangles (the window manager's clipping of children and
// siblings): no drawing call may touch the excluded pixels, while everything around them
// is drawn as usual, and the clip queries know of the holes.
#include <functional>

#include "platform/gdi/surface_dc.h"
#include "tests/platform/gdi/dib/dib_builder.h"
#include "tests/platform/gdi/gdi_test_support.h"

namespace {
using namespace gdi_test;

class ClipExclusionTest : public GdiTest {
 protected:
  static constexpr int kW = 40, kH = 30;
  static constexpr std::uint32_t kWhite = 255, kMarker = 7;
  // Two holes: one in the middle, one touching the top edge; the surface around them is
  // white and the holes hold a marker value no drawing call below produces.
  const PixelRect holes[2] = {PixelRect{10, 8, 22, 20}, PixelRect{30, 0, 36, 6}};

  void SetUp() override {
    GdiTest::SetUp();
    Fresh();
  }
  // A white surface with marked holes and a new context over it.
  void Fresh() {
    if (dc) platform::gdi::CloseSurfaceDC(dc);
    surface.Reset(kW, kH, PixelFormat::Indexed8);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) Put(surface, x, y, InHole(x, y) ? kMarker : kWhite);
    // Device (0,0) at surface (1,1): the holes are given in surface pixels.
    dc = platform::gdi::OpenSurfaceDC(surface, POINT{1, 1}, surface.Bounds());
    ASSERT_NE(dc, 0);
    platform::gdi::SetSurfaceDCExclusions(dc, {holes[0], holes[1], PixelRect{5, 5, 5, 9}});
  }
  void TearDown() override {
    platform::gdi::CloseSurfaceDC(dc);
    GdiTest::TearDown();
  }
  bool InHole(int x, int y) const {
    for (const PixelRect& h : holes)
      if (x >= h.left && x < h.right && y >= h.top && y < h.bottom) return true;
    return false;
  }
  int ChangedInHoles() const {
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += InHole(x, y) && At(surface, x, y) != kMarker;
    return n;
  }
  int ChangedOutside() const {
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += !InHole(x, y) && At(surface, x, y) != kWhite;
    return n;
  }

  Surface surface;
  HDC dc = 0;
};

struct DrawCase {
  const char* name;
  std::function<void(HDC)> draw;  // draws black across both holes
};

TEST_F(ClipExclusionTest, NoDrawingCallTouchesAnExcludedRectangle) {
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // A black picture as large as the surface.
  dib_test::TestDib dib = dib_test::MakeDib(kW, kH, 8, {RGB(0, 0, 0)}, [](int, int) { return 0u; });
  const DrawCase cases[] = {
      {"SetDIBitsToDevice",
       [&](HDC d) {
         SetDIBitsToDevice(d, -1, -1, kW, kH, 0, 0, 0, kH, dib.bits.data(), dib.Info(),
                           DIB_RGB_COLORS);
       }},
      {"StretchDIBits",
       [&](HDC d) {
         StretchDIBits(d, -1, -1, 2 * kW, 2 * kH, 0, 0, kW, kH, dib.bits.data(), dib.Info(),
                       DIB_RGB_COLORS, SRCCOPY);
       }},
      {"StretchDIBits through a raster operation",
       [&](HDC d) {
         StretchDIBits(d, -1, -1, kW, kH, 0, 0, kW, kH, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                       SRCAND);
       }},
      {"PatBlt", [](HDC d) { PatBlt(d, -5, -5, 60, 60, BLACKNESS); }},
      {"BitBlt from a memory context",
       [&](HDC d) {
         HDC src = MakeDC(kW, kH, PixelFormat::Indexed8, 0);
         BitBlt(d, 0, 0, kW, kH, src, 0, 0, SRCCOPY);
       }},
      {"StretchBlt",
       [&](HDC d) {
         HDC src = MakeDC(4, 4, PixelFormat::Indexed8, 0);
         StretchBlt(d, 0, 0, kW, kH, src, 0, 0, 4, 4, SRCCOPY);
       }},
      {"BitBlt inverting the destination",
       [](HDC d) { BitBlt(d, 0, 0, kW, kH, 0, 0, 0, DSTINVERT); }},
      {"FillRect",
       [black](HDC d) {
         RECT r{-1, -1, kW, kH};
         FillRect(d, &r, black);
       }},
      {"InvertRect",
       [](HDC d) {
         RECT r{-1, -1, kW, kH};
         InvertRect(d, &r);
       }},
      {"FrameRect",
       [black](HDC d) {
         RECT r{8, 3, 34, 22};
         FrameRect(d, &r, black);
       }},
      {"Rectangle",
       [](HDC d) {
         SelectObject(d, GetStockObject(BLACK_BRUSH));
         Rectangle(d, 0, 0, 38, 25);
       }},
      {"Ellipse",
       [](HDC d) {
         SelectObject(d, GetStockObject(BLACK_BRUSH));
         Ellipse(d, 0, -10, 40, 30);
       }},
      {"lines",
       [](HDC d) {
         for (int y = -1; y < kH; y += 2) {
           MoveTo(d, -1, y);
           LineTo(d, kW, y);
         }
       }},
      {"Polygon",
       [](HDC d) {
         SelectObject(d, GetStockObject(BLACK_BRUSH));
         const POINT pts[] = {{-1, -1}, {kW, -1}, {kW, kH}, {-1, kH}};
         Polygon(d, pts, 4);
       }},
      {"SetPixel",
       [](HDC d) {
         for (int y = -1; y < kH; ++y)
           for (int x = -1; x < kW; ++x) SetPixel(d, x, y, RGB(0, 0, 0));
       }},
      {"TextOut on an opaque background",
       [](HDC d) {
         SetBkColor(d, RGB(0, 0, 0));
         for (int y = -1; y < kH; y += 8) TextOut(d, -1, y, "MMMMMMMM", 8);
       }},
      {"ExtTextOut filling its rectangle",
       [](HDC d) {
         SetBkColor(d, RGB(0, 0, 0));
         RECT r{-1, -1, kW, kH};
         ExtTextOut(d, 0, 0, ETO_OPAQUE, &r, "x", 1, nullptr);
       }},
      {"DrawText",
       [](HDC d) {
         SetBkColor(d, RGB(0, 0, 0));
         RECT r{-1, -1, kW, kH};
         DrawText(d, "MMMMMM MMMMMM MMMMMM MMMMMM MMMMMM", -1, &r, DT_WORDBREAK);
       }},
      {"FloodFill",
       [](HDC d) {
         SelectObject(d, GetStockObject(BLACK_BRUSH));
         ExtFloodFill(d, 2, 2, RGB(255, 255, 255), FLOODFILLSURFACE);
       }},
  };
  for (const DrawCase& c : cases) {
    Fresh();
    c.draw(dc);
    EXPECT_EQ(ChangedInHoles(), 0) << c.name;
    EXPECT_GT(ChangedOutside(), 0) << c.name << " drew nothing at all";
  }
}

// A parent filled around its child: a wall splits the parent in two, and only the child's
// pixels join the halves. The fill must neither change the child nor reach the far half.
TEST_F(ClipExclusionTest, FloodFillDoesNotSpreadThroughAChild) {
  const PixelRect child{10, 5, 20, 15};
  struct Case {
    const char* name;
    UINT type;
    COLORREF color;
  };
  const Case cases[] = {{"up to a border", FLOODFILLBORDER, RGB(0, 0, 0)},
                        {"over one colour", FLOODFILLSURFACE, RGB(255, 255, 255)}};
  for (const Case& c : cases) {
    // White everywhere, the wall black on column 15 except where the child covers it.
    surface.Reset(kW, kH, PixelFormat::Indexed8);
    auto in_child = [&](int x, int y) {
      return x >= child.left && x < child.right && y >= child.top && y < child.bottom;
    };
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) Put(surface, x, y, x == 15 && !in_child(x, y) ? 0 : kWhite);
    platform::gdi::CloseSurfaceDC(dc);
    dc = platform::gdi::OpenSurfaceDC(surface, POINT{0, 0}, surface.Bounds());
    ASSERT_NE(dc, 0);
    platform::gdi::SetSurfaceDCExclusions(dc, {child});
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    HGDIOBJ old_brush = SelectObject(dc, grey);
    EXPECT_TRUE(ExtFloodFill(dc, 2, 2, c.color, c.type)) << c.name;
    SelectObject(dc, old_brush);
    DeleteObject(grey);

    int child_changed = 0, far_changed = 0, near_left = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const std::uint32_t v = At(surface, x, y);
        if (in_child(x, y)) {
          child_changed += v != kWhite;
        } else if (x > 15) {
          far_changed += v != kWhite;
        } else if (x < 15) {
          near_left += v == kWhite;
        }
      }
    EXPECT_EQ(child_changed, 0) << c.name;
    EXPECT_EQ(far_changed, 0) << c.name << ": the fill went through the child";
    EXPECT_EQ(near_left, 0) << c.name << ": the near half is not all filled";
  }
  // A fill starting inside the child does nothing.
  EXPECT_FALSE(ExtFloodFill(dc, 12, 8, RGB(255, 255, 255), FLOODFILLSURFACE));
  EXPECT_EQ(At(surface, 12, 8), kWhite);
}

// A copy within the context's own surface (scrolling) is drawn around the holes piece by
// piece; every piece must read the source as it was before the copy began, whichever way
// the pixels move.
TEST_F(ClipExclusionTest, CopyWithinTheSurfaceReadsTheSourceAsItWas) {
  const POINT shifts[] = {{3, 2}, {-3, -2}, {5, -4}, {-2, 6}};
  for (const POINT& d : shifts) {
    auto before = [](int x, int y) { return static_cast<std::uint32_t>((x * 7 + y * 13) % 250); };
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) Put(surface, x, y, before(x, y));
    // Device coordinates are surface pixels less (1,1): the whole surface, moved by -d.
    EXPECT_TRUE(BitBlt(dc, -1, -1, kW, kH, dc, d.x - 1, d.y - 1, SRCCOPY));
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int sx = x + d.x, sy = y + d.y;
        const bool from_inside = sx >= 0 && sx < kW && sy >= 0 && sy < kH;
        const std::uint32_t want = InHole(x, y) || !from_inside ? before(x, y) : before(sx, sy);
        wrong += At(surface, x, y) != want;
      }
    EXPECT_EQ(wrong, 0) << "moved by " << d.x << "," << d.y;
  }
}

TEST_F(ClipExclusionTest, ClipQueriesSeeTheHoles) {
  // Device coordinates are surface pixels less (1,1).
  EXPECT_FALSE(PtVisible(dc, 12, 10));
  EXPECT_TRUE(PtVisible(dc, 2, 2));
  EXPECT_EQ(GetPixel(dc, 12, 10), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));
  RECT inside{10, 8, 20, 18}, across{5, 5, 25, 10};
  EXPECT_FALSE(RectVisible(dc, &inside));
  EXPECT_TRUE(RectVisible(dc, &across));
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.right, kW - 1) << "the box is the whole clip";

  // Holes outside a narrowed clip leave it a simple rectangle.
  EXPECT_EQ(IntersectClipRect(dc, 0, 22, 8, 28), SIMPLEREGION);
  platform::gdi::SetSurfaceDCExclusions(dc, {});
  EXPECT_TRUE(PtVisible(dc, 2, 25));
}
}  // namespace
