// Coordinates and clipping: mapping modes, origins and extents, conversions both ways,
// clip queries, and the window manager's surface contexts (origin and clip).
#include <functional>

#include "tests/platform/gdi/gdi_test_support.h"

namespace gdi_test {
namespace {

// Each test draws or converts through a device context and compares the result with hand-computed
// coordinates or a character picture of the surface. Contexts come either from the fixture's
// MakeDC, which brings its own surface, or from OpenSurfaceDC over a surface the test holds and
// closes the context for. The tests go from pure point conversion, through scaled and clipped
// drawing, to the delayed filling of a surface, and end with rectangle arithmetic that needs no
// context.
class CoordsTest : public GdiTest {};

TEST_F(CoordsTest, MappingModesConvertPointsBothWays) {
  struct Case {
    int mode;
    POINT window_org, window_ext, viewport_org, viewport_ext;
    POINT logical, device;
  };
  // Device = (logical - window origin) * viewport extent / window extent + viewport origin. In the
  // third row x is (60 - 50) * 100 / 100 + 10 = 20 and y is 20 * 100 / -100 + 300 = 280, the
  // negative extent flipping the axis. In the isotropic row the 400 by 200 viewport counts as 200
  // by 200, so 50 becomes 100.
  const Case cases[] = {
      {MM_TEXT, {10, 20}, {5, 5}, {1, 2}, {7, 7}, {15, 25}, {6, 7}},  // extents ignored
      {MM_ANISOTROPIC, {0, 0}, {100, 100}, {0, 0}, {200, 50}, {10, 10}, {20, 5}},
      {MM_ANISOTROPIC, {50, 0}, {100, -100}, {10, 300}, {100, 100}, {60, 20}, {20, 280}},
      // Isotropic: the viewport shrinks in x to keep the units square.
      {MM_ISOTROPIC, {0, 0}, {100, 100}, {0, 0}, {400, 200}, {50, 50}, {100, 100}},
  };
  for (const Case& c : cases) {
    HDC dc = MakeDC(4, 4, PixelFormat::Indexed8);
    // The mode is set before the extents, since MM_TEXT ignores them. The window extent then
    // precedes the viewport extent, the order isotropic mapping needs to fit the viewport to it.
    EXPECT_EQ(SetMapMode(dc, c.mode), MM_TEXT);
    EXPECT_EQ(GetMapMode(dc), c.mode);
    SetWindowOrg(dc, c.window_org.x, c.window_org.y);
    SetWindowExt(dc, c.window_ext.x, c.window_ext.y);
    SetViewportOrg(dc, c.viewport_org.x, c.viewport_org.y);
    SetViewportExt(dc, c.viewport_ext.x, c.viewport_ext.y);
    POINT p = c.logical;
    EXPECT_TRUE(LPtoDP(dc, &p, 1));
    EXPECT_EQ(p.x, c.device.x) << c.mode;
    EXPECT_EQ(p.y, c.device.y) << c.mode;
    // Converts the same point back in place; the cases are chosen to divide exactly, so no
    // rounding is lost on the round trip.
    EXPECT_TRUE(DPtoLP(dc, &p, 1));
    EXPECT_EQ(p.x, c.logical.x) << c.mode;
    EXPECT_EQ(p.y, c.logical.y) << c.mode;
  }
}

TEST_F(CoordsTest, OriginAndExtentCallsReturnTheOldValuesPacked) {
  HDC dc = MakeDC(4, 4, PixelFormat::Indexed8);
  SetMapMode(dc, MM_ANISOTROPIC);
  EXPECT_EQ(SetWindowOrg(dc, 3, -4), 0u);
  DWORD old = SetWindowOrg(dc, 0, 0);
  // x is packed in the low word and y in the high one. The signed cast is needed to recover
  // negatives: -4 is stored as 65532.
  EXPECT_EQ(static_cast<std::int16_t>(LOWORD(old)), 3);
  EXPECT_EQ(static_cast<std::int16_t>(HIWORD(old)), -4);
  // The old value shows that both extents start at 1 in this mode.
  EXPECT_EQ(SetViewportExt(dc, 640, 480), static_cast<DWORD>(MAKELONG(1, 1)));
  EXPECT_EQ(GetViewportExt(dc), static_cast<DWORD>(MAKELONG(640, 480)));
  EXPECT_EQ(SetViewportExt(dc, 0, 5), 0u);  // a zero extent is refused
  EXPECT_EQ(GetViewportExt(dc), static_cast<DWORD>(MAKELONG(640, 480)));
}

TEST_F(CoordsTest, ScaledContextsDrawScaledShapes) {
  // A print-style mapping: 10 logical units to 20 device pixels across, 10 down.
  HDC dc = MakeDC(12, 6, PixelFormat::Indexed8, 255);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExt(dc, 10, 10);
  SetViewportExt(dc, 20, 10);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  // Logical 1 to 4 becomes device 2 to 8 across and stays 1 to 4 down, giving six by three pixels.
  RECT r{1, 1, 4, 4};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const std::vector<std::string> want = {"............", "..######....", "..######....",
                                         "..######....", "............", "............"};
  EXPECT_EQ(Picture(SurfaceOf(dc), 255), want);
}

TEST_F(CoordsTest, SurfaceContextsMapToTheirOriginAndClip) {
  Surface window(10, 8, PixelFormat::Indexed8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) window.Row(y)[x] = 255;
  }
  // A client area at (2, 1) of the window, 5 by 4, of which the right part is hidden.
  HDC dc = platform::gdi::OpenSurfaceDC(window, POINT{2, 1}, PixelRect{2, 1, 6, 5});
  ASSERT_NE(dc, 0);
  RECT all{-10, -10, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const std::vector<std::string> want = {"..........", "..####....", "..####....", "..####....",
                                         "..####....", "..........", "..........", ".........."};
  EXPECT_EQ(Picture(window, 255), want);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  // The box comes back in device coordinates: the clip 2,1,6,5 less the origin (2, 1) is 0,0,4,4.
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 4);
  EXPECT_EQ(box.bottom, 4);
  EXPECT_TRUE(PtVisible(dc, 3, 3));
  // Device (4, 0) is window pixel (6, 1), just on the excluded right edge.
  EXPECT_FALSE(PtVisible(dc, 4, 0));
  RECT outside{4, 0, 9, 2};
  EXPECT_FALSE(RectVisible(dc, &outside));
  EXPECT_EQ(GetPixel(dc, 5, 0), CLR_INVALID);  // outside the clip

  // The window manager widens the clip after a move; drawing follows.
  platform::gdi::SetSurfaceDCClip(dc, PixelRect{0, 0, 10, 8});
  EXPECT_TRUE(RectVisible(dc, &outside));
  EXPECT_EQ(GetPixel(dc, 5, 0), RGB(255, 255, 255));

  // A closed window's surface is forgotten: drawing through its contexts does nothing.
  platform::gdi::ForgetSurface(window);
  // The call still reports success; the unchanged picture below proves that no white reached the
  // surface.
  EXPECT_TRUE(FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  EXPECT_EQ(Picture(window, 255), want);
  platform::gdi::CloseSurfaceDC(dc);
  // A closed handle is no longer a context, so the query yields 0.
  EXPECT_EQ(GetMapMode(dc), 0);
}

// A screen context's copy of the screen is brought up to date when the context first
// draws or reads, once; questions about the device and compatible bitmaps need no copy.
TEST_F(CoordsTest, ASurfaceIsFilledWhenItsPixelsAreFirstUsed) {
  struct Case {
    const char* name;
    std::function<void(HDC)> use;
  };
  const Case cases[] = {
      {"GetPixel", [](HDC d) { GetPixel(d, 1, 1); }},
      {"PatBlt", [](HDC d) { PatBlt(d, 0, 0, 2, 2, BLACKNESS); }},
      {"BitBlt from it",
       [this](HDC d) {
         HDC mem = MakeDC(4, 4, PixelFormat::Indexed8, 0);
         BitBlt(mem, 0, 0, 4, 4, d, 0, 0, SRCCOPY);
       }},
  };
  for (const Case& c : cases) {
    Surface screen(4, 4, PixelFormat::Indexed8);
    HDC dc = platform::gdi::OpenSurfaceDC(screen, POINT{0, 0}, screen.Bounds());
    int fills = 0;
    // The callback captures locals by reference, so the context is closed before they go out of
    // scope at the end of each pass.
    platform::gdi::SetSurfaceDCFill(dc, [&] {
      ++fills;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) Put(screen, x, y, 9);
    });
    GetDeviceCaps(dc, BITSPIXEL);
    DeleteObject(CreateCompatibleBitmap(dc, 2, 2));
    GetNearestColor(dc, RGB(1, 2, 3));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    RECT box{};
    GetClipBox(dc, &box);
    EXPECT_EQ(fills, 0) << c.name;
    c.use(dc);
    EXPECT_EQ(fills, 1) << c.name;
    c.use(dc);
    EXPECT_EQ(fills, 1) << c.name << ": filled again";
    // Pixel (3, 3) lies outside the 2 by 2 PatBlt, so it still shows the filled value in each
    // case.
    EXPECT_EQ(At(screen, 3, 3), 9u) << c.name;
    platform::gdi::CloseSurfaceDC(dc);
  }
}

TEST_F(CoordsTest, IntersectClipRectLimitsDrawing) {
  HDC dc = MakeDC(6, 3, PixelFormat::Indexed8, 255);
  SetWindowOrg(dc, -1, 0);  // logical (0, 0) is device (1, 0)
  // The clip is given in logical units: 0 to 2 across becomes device columns 1 to 3, the two black
  // columns in the picture.
  EXPECT_EQ(IntersectClipRect(dc, 0, 0, 2, 3), SIMPLEREGION);
  EXPECT_EQ(PatBlt(dc, -1, 0, 6, 3, BLACKNESS), TRUE);
  EXPECT_EQ(Picture(SurfaceOf(dc), 255), (std::vector<std::string>{".##...", ".##...", ".##..."}));
  // The new rectangle is intersected with the clip already set, not put in its place, and the two
  // do not meet.
  EXPECT_EQ(IntersectClipRect(dc, 10, 10, 12, 12), NULLREGION);
}

TEST_F(CoordsTest, RectangleHelpers) {
  RECT r;
  SetRect(&r, 1, 2, 5, 6);
  RECT c;
  CopyRect(&c, &r);
  EXPECT_TRUE(EqualRect(&r, &c));
  // Each side moves outwards, so 1,2,5,6 becomes 0,0,6,8.
  InflateRect(&c, 1, 2);
  EXPECT_EQ(c.left, 0);
  EXPECT_EQ(c.bottom, 8);
  OffsetRect(&c, 10, 0);
  EXPECT_EQ(c.left, 10);
  EXPECT_FALSE(PtInRect(&r, POINT{5, 3}));  // right edge excluded
  EXPECT_TRUE(PtInRect(&r, POINT{4, 5}));
  RECT i;
  RECT far{20, 20, 30, 30};
  EXPECT_FALSE(IntersectRect(&i, &r, &far));
  // A failed intersection also leaves the output empty.
  EXPECT_TRUE(IsRectEmpty(&i));
  RECT near{3, 3, 9, 9};
  EXPECT_TRUE(IntersectRect(&i, &r, &near));
  const RECT want_i{3, 3, 5, 6};
  EXPECT_TRUE(EqualRect(&i, &want_i));
  RECT u;
  EXPECT_TRUE(UnionRect(&u, &r, &near));
  const RECT want_u{1, 2, 9, 9};
  EXPECT_TRUE(EqualRect(&u, &want_u));
  RECT empty;
  SetRectEmpty(&empty);
  // An empty rectangle is ignored rather than merged; otherwise its corner at (0, 0) would stretch
  // the result to 0,0,5,6.
  EXPECT_TRUE(UnionRect(&u, &empty, &r));
  EXPECT_TRUE(EqualRect(&u, &r));
  EXPECT_FALSE(UnionRect(&u, &empty, &empty));
}

}  // namespace
}  // namespace gdi_test
