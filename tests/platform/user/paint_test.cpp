// Update areas and erasing: what InvalidateRect, ValidateRect, BeginPaint, GetUpdateRect
// and ScrollWindow leave to paint, and what the pixels show afterwards.
#include <gtest/gtest.h>

#include "platform/user/test_session.h"
#include "tests/platform/user/recorder.h"

namespace {
using namespace user_test;
using platform::user::TestSession;

// Checks the update area of a window in two ways: by the rectangle and messages it produces, and
// by the pixels on the composed screen afterwards. The tests invalidate, move, scroll or draw,
// look at the pending area with GetUpdateRect, and then pump the session so that WM_PAINT is
// delivered. The order matters, because pumping paints and so empties the area being examined.
// Handlers put into the recorder take over painting or erasing where a test needs to see inside
// BeginPaint or to keep pixels from being drawn over.
class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRecordingClass("PaintWClass", 0, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The plain class and this one differ in the redraw styles, which the sizing test compares. A
    // system colour serves as a class brush when one is added to its index, so that index 0 is not
    // mistaken for no brush.
    RegisterRecordingClass("RedrawWClass", CS_HREDRAW | CS_VREDRAW,
                           static_cast<HBRUSH>(COLOR_WINDOW + 1));
    w = CreateWindow("PaintWClass", "paint", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150, 0, 0,
                     0, nullptr);
    session.Pump();
    rec.Clear();
  }
  RECT Update() {
    RECT r;
    // FALSE keeps the query from erasing. The result is the rectangle around the whole update
    // area, which may include parts that need no painting.
    GetUpdateRect(w, &r, FALSE);
    return r;
  }
  // The colour of a client pixel on the composed screen.
  std::uint32_t ClientPixel(HWND hwnd, int x, int y) {
    POINT p{x, y};
    // Goes through screen coordinates, so it shows what is visible at that spot, including another
    // window lying on top. The point must be on the screen, as the index is not checked.
    ClientToScreen(hwnd, &p);
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb = session.Host().ComposeRgb(width, height);
    return rgb[static_cast<std::size_t>(p.y) * width + p.x];
  }
  TestSession session;
  Recorder rec;
  HWND w = 0;
};

TEST_F(PaintTest, InvalidatedRectanglesJoinAndPaintOnceWithErasingOnlyWhenAsked) {
  // The joined rectangle takes the outermost edges of both: left 10 and bottom 20 from the first,
  // top 5 and right 40 from the second.
  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  RECT u = Update();
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 5);
  EXPECT_EQ(u.right, 40);
  EXPECT_EQ(u.bottom, 20);

  // Kept outside the handler so that its fields can be checked after the pump.
  PAINTSTRUCT ps{};
  rec.handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m != WM_PAINT) return false;
    // BeginPaint removes the update area; a handler that claimed WM_PAINT without it would leave
    // the window still asking to be painted.
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    return true;
  };
  session.Pump();
  EXPECT_EQ(rec.Count(WM_PAINT), 1);
  EXPECT_EQ(rec.Count(WM_ERASEBKGND), 0) << "no erase was asked for";
  EXPECT_EQ(ps.rcPaint.left, 10);
  EXPECT_EQ(ps.rcPaint.bottom, 20);
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));

  rec.Clear();
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, TRUE);  // one erasing request erases the whole update
  session.Pump();
  // WM_PAINT comes before WM_ERASEBKGND because the erasing is done from within BeginPaint.
  EXPECT_EQ(rec.Messages(w), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  EXPECT_FALSE(ps.fErase) << "the class brush erased it";
}

TEST_F(PaintTest, BeginPaintReportsAnEraseTheWindowLeftUndone) {
  rec.handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m == WM_ERASEBKGND) {
      // A zero result says the background was not erased, and BeginPaint passes that on in fErase
      // for the painter to deal with.
      r = 0;  // not erased
      return true;
    }
    if (m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    EXPECT_TRUE(ps.fErase);
    EndPaint(h, &ps);
    return true;
  };
  InvalidateRect(w, nullptr, TRUE);
  session.Pump();
  // An undone erase does not keep the window invalid: it is painted once and not again.
  EXPECT_EQ(rec.Count(WM_PAINT), 1);
}

// A background handler that fills "the update rectangle" finds it while BeginPaint erases.
TEST_F(PaintTest, TheUpdateRectangleIsKnownWhileTheBackgroundIsErased) {
  RECT seen{};
  BOOL had = FALSE;
  rec.handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
    // WM_PAINT is left to the default handling, which brings on the erase message examined here.
    if (m != WM_ERASEBKGND) return false;
    had = GetUpdateRect(h, &seen, FALSE);
    // Reports the background as erased, although the handler draws nothing.
    r = 1;
    return true;
  };
  RECT area{5, 6, 50, 40};
  InvalidateRect(w, &area, TRUE);
  session.Pump();
  EXPECT_TRUE(had);
  EXPECT_EQ(seen.left, 5);
  EXPECT_EQ(seen.bottom, 40);
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE)) << "validated once painted";
  EXPECT_EQ(rec.Count(WM_PAINT), 1);
}

TEST_F(PaintTest, ValidateRectRemovesWhatItCoversAndEmptyUpdatesMakeNoPaint) {
  InvalidateRect(w, nullptr, TRUE);
  // Wider than the client area, so a full-width band goes and what remains is still a rectangle,
  // starting at y = 50.
  RECT top{0, 0, 1000, 50};
  ValidateRect(w, &top);
  RECT u = Update();
  EXPECT_EQ(u.top, 50);
  ValidateRect(w, nullptr);
  session.Pump();
  EXPECT_EQ(rec.Count(WM_PAINT), 0);
  RECT outside{500, 500, 600, 600};
  InvalidateRect(w, &outside, TRUE);  // beyond the client area: nothing to paint
  session.Pump();
  EXPECT_EQ(rec.Count(WM_PAINT), 0);
}

TEST_F(PaintTest, GetUpdateRectCanEraseFirst) {
  InvalidateRect(w, nullptr, TRUE);
  RECT r;
  // TRUE sends WM_ERASEBKGND during the call itself, without waiting for a pump.
  EXPECT_TRUE(GetUpdateRect(w, &r, TRUE));
  EXPECT_EQ(rec.Count(WM_ERASEBKGND), 1);
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  EndPaint(w, &ps);
  EXPECT_EQ(rec.Count(WM_ERASEBKGND), 1) << "already erased";
}

TEST_F(PaintTest, ChildrenUnderAnInvalidatedAreaPaintAfterTheirParent) {
  HWND child = CreateWindow("PaintWClass", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 20, 50, 40, w,
                            1, 0, nullptr);
  HWND away =
      CreateWindow("PaintWClass", "", WS_CHILD | WS_VISIBLE, 150, 100, 20, 20, w, 2, 0, nullptr);
  session.Pump();
  rec.Clear();
  // Covers part of the child, which starts at 20,20, but stays well short of the second one at
  // 150,100, so that one must not paint.
  RECT r{0, 0, 60, 60};
  InvalidateRect(w, &r, TRUE);
  session.Pump();
  std::vector<HWND> painted;
  for (const Record& x : rec.log)
    if (x.message == WM_PAINT) painted.push_back(x.hwnd);
  // The vector comparison checks the order as well: parent, then child, each once.
  EXPECT_EQ(painted, (std::vector<HWND>{w, child}));
  (void)away;
}

TEST_F(PaintTest, SizingInvalidatesWhatTheClassAsks) {
  HWND r = CreateWindow("RedrawWClass", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150, 0, 0,
                        0, nullptr);
  session.Pump();
  MoveWindow(r, 0, 0, 220, 150, TRUE);
  RECT u;
  // Read before any pump, since painting would empty the area.
  GetUpdateRect(r, &u, FALSE);
  EXPECT_EQ(u.left, 0) << "CS_HREDRAW: the whole client area";
  RECT before;
  GetClientRect(w, &before);
  // Only the height grows, from 150 to 170, so the new strip begins at the old client bottom.
  MoveWindow(w, 0, 0, 200, 170, TRUE);
  GetUpdateRect(w, &u, FALSE);
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(u.top, before.bottom) << "without the redraw styles only the new strip";
  EXPECT_EQ(u.bottom, client.bottom);
  // Clears the strip, so that whatever the next check finds could only come from the shrinking.
  ValidateRect(w, nullptr);
  MoveWindow(w, 0, 0, 180, 170, TRUE);
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE)) << "shrinking uncovers nothing";
}

TEST_F(PaintTest, EraseFillsWithTheClassBrushOrSystemColour) {
  HDC dc = GetDC(w);
  RECT all{0, 0, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(w, dc);
  // Drawing through GetDC leaves no update area, so this pump does not erase the black again.
  session.Pump();
  EXPECT_EQ(ClientPixel(w, 5, 5), 0x000000u);
  InvalidateRect(w, nullptr, TRUE);
  session.Pump();
  EXPECT_EQ(ClientPixel(w, 5, 5), 0xFFFFFFu);
}

TEST_F(PaintTest, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredStrip) {
  HDC dc = GetDC(w);
  RECT dot{10, 10, 12, 12};
  FillRect(dc, &dot, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(w, dc);
  // Leaves the scroll as the sole source of the update area read below.
  ValidateRect(w, nullptr);
  // Moves the contents 20 pixels down: the dot goes from y = 10 to y = 30, and rows 0 to 19 are
  // uncovered.
  ScrollWindow(w, 0, 20, nullptr, nullptr);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(u.top, 0);
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.right, client.right);
  EXPECT_EQ(u.bottom, 20) << "only the uncovered strip";
  rec.handler = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    // Erasing is confined to the uncovered strip, which whitens the dot's old place but does not
    // reach its new one.
    BeginPaint(h, &ps);  // paints nothing over the moved pixels
    EndPaint(h, &ps);
    return true;
  };
  session.Pump();
  EXPECT_EQ(ClientPixel(w, 10, 30), 0x000000u) << "the dot moved with the contents";
  EXPECT_EQ(ClientPixel(w, 10, 10), 0xFFFFFFu) << "and its old place was erased";
}

}  // namespace

TEST_F(PaintTest, ContextsLeaveOutClippedChildrenAndTheSiblingsAbove) {
  struct ClipCase {
    const char* what;
    DWORD parent_style, child_style;
    bool parent_draws;  // the parent fills its client area; otherwise the lower child does
    bool overlap_kept;  // the pixel of the other window stays as it was painted
  };
  const ClipCase cases[] = {
      {"parent with WS_CLIPCHILDREN", WS_CLIPCHILDREN, 0, true, true},
      {"parent without it draws over its children", 0, 0, true, false},
      {"child with WS_CLIPSIBLINGS", 0, WS_CLIPSIBLINGS, false, true},
      {"child without it draws over the sibling above", 0, 0, false, false},
  };
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (const ClipCase& c : cases) {
    HWND parent = CreateWindow("PaintWClass", "p", WS_CHILD | WS_VISIBLE | c.parent_style, 0, 0,
                               180, 100, w, 0, 0, nullptr);
    HWND a = CreateWindow("PaintWClass", "a", WS_CHILD | WS_VISIBLE | c.child_style, 10, 10, 60, 40,
                          parent, 0, 0, nullptr);
    HWND b = CreateWindow("PaintWClass", "b", WS_CHILD | WS_VISIBLE | c.child_style, 40, 30, 60, 40,
                          parent, 0, 0, nullptr);
    session.Pump();
    // Asks for the stacking order instead of assuming that the earlier or later child is on top;
    // GW_CHILD gives the topmost.
    const HWND upper = GetWindow(parent, GW_CHILD);
    const HWND lower = upper == a ? b : a;
    ASSERT_EQ(GetWindow(upper, GW_HWNDNEXT), lower) << c.what;
    // A point of the upper child inside the overlap, and one of the parent beside both.
    POINT overlap{45, 35}, bare{150, 90};
    ClientToScreen(parent, &overlap);
    // The point is now relative to the upper child: 35,25 if that is the first one, 5,5 if it is
    // the second.
    ScreenToClient(upper, &overlap);
    ASSERT_EQ(ClientPixel(upper, overlap.x, overlap.y), 0xFFFFFFu) << c.what;

    HWND drawer = c.parent_draws ? parent : lower;
    HDC dc = GetDC(drawer);
    // Far larger than either window, so clipping alone decides which pixels turn black.
    RECT all{-500, -500, 500, 500};
    FillRect(dc, &all, black);
    ReleaseDC(drawer, dc);
    session.Pump();
    EXPECT_EQ(ClientPixel(upper, overlap.x, overlap.y), c.overlap_kept ? 0xFFFFFFu : 0u) << c.what;
    if (c.parent_draws) {
      // Proves that the fill took place; otherwise a drawing call that did nothing would pass the
      // clipped case.
      EXPECT_EQ(ClientPixel(parent, bare.x, bare.y), 0u) << c.what;
    }
    // The children go with their parent, so each case starts afresh.
    DestroyWindow(parent);
  }
}

// A parent filled around its child: a black wall splits the parent's client area, and only
// the child's white pixels join the two halves. The fill must stop at the child.
TEST_F(PaintTest, FloodFillInAParentStopsAtItsChild) {
  // WS_CLIPCHILDREN is what keeps both the wall and the fill off the child.
  HWND parent = CreateWindow("PaintWClass", "p", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 180,
                             100, w, 0, 0, nullptr);
  HWND child = CreateWindow("PaintWClass", "c", WS_CHILD | WS_VISIBLE, 60, 20, 60, 40, parent, 0, 0,
                            nullptr);
  session.Pump();
  ASSERT_EQ(ClientPixel(parent, 170, 90), 0xFFFFFFu);
  ASSERT_EQ(ClientPixel(child, 30, 20), 0xFFFFFFu);
  HDC dc = GetDC(parent);
  MoveTo(dc, 90, 0);
  // The child covers x 60 to 120 and y 20 to 60, so the wall at x = 90 has a gap there that just
  // the child's own white pixels could bridge.
  LineTo(dc, 90, 100);  // the wall, left out where the child is
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  HGDIOBJ old = SelectObject(dc, grey);
  // Starts at 10,10 and spreads over connected white pixels, left of the wall.
  EXPECT_TRUE(ExtFloodFill(dc, 10, 10, RGB(255, 255, 255), FLOODFILLSURFACE));
  // The brush has to leave the context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(grey);
  ReleaseDC(parent, dc);
  session.Pump();
  EXPECT_NE(ClientPixel(parent, 10, 90), 0xFFFFFFu) << "the near half is filled";
  EXPECT_EQ(ClientPixel(child, 30, 20), 0xFFFFFFu) << "the child is left alone";
  EXPECT_EQ(ClientPixel(parent, 170, 90), 0xFFFFFFu) << "the fill went through the child";
  // This point and the one at 170,90 both lie right of the wall, above and below the child, so a
  // leak shows at either end.
  EXPECT_EQ(ClientPixel(parent, 100, 5), 0xFFFFFFu) << "the fill went through the child";
  DestroyWindow(parent);
}

// A window larger than the screen keeps pixels for its part on the screen only; moved so
// that another part comes on, that part is painted and shown where it belongs.
TEST_F(PaintTest, AWindowLargerThanTheScreenShowsThePartOnTheScreen) {
  HWND big = CreateWindow("PaintWClass", "big", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 3000, 2000,
                          0, 0, 0, nullptr);
  // Red left of client x 1000, blue from there on.
  rec.handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (h != big || m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    // The colour edge is tied to the client area, so pixels kept for the wrong part of the window
    // show up as the wrong colour.
    RECT left{0, 0, 1000, 2000}, right{1000, 0, 3000, 2000};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &left, red);
    FillRect(dc, &right, blue);
    DeleteObject(red);
    DeleteObject(blue);
    EndPaint(h, &ps);
    return true;
  };
  session.Pump();
  EXPECT_EQ(ClientPixel(big, 100, 100), 0xFF0000u);
  EXPECT_EQ(ClientPixel(big, 600, 400), 0xFF0000u);
  struct Place {
    int x, y;
  };
  // Left by 700: client x 900 shows at screen x 200 or so, 1100 at 400. Then up and back.
  for (Place at : {Place{-700, 0}, Place{-700, -1500}, Place{0, 0}}) {
    SCOPED_TRACE(::testing::Message() << "at " << at.x << "," << at.y);
    // Position alone changes; the size and stacking order stay as they are.
    SetWindowPos(big, 0, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    session.Pump();
    int checked = 0;
    for (const auto& [x, rgb] :
         {std::pair{950, 0xFF0000u}, std::pair{1050, 0x0000FFu}, std::pair{300, 0xFF0000u}}) {
      POINT p{x, 0};
      ClientToScreen(big, &p);
      // At -700, client x 950 and 1050 are near screen x 250 and 350 while 300 is off to the left;
      // back at 0 only 300 remains on the screen.
      if (p.x < 0 || p.x >= 640) continue;  // not on the screen
      POINT client{p.x, 240};               // a row of the screen
      // Turns screen row 240 into the client row now showing there, near 1700 when the window has
      // moved up by 1500.
      ScreenToClient(big, &client);
      client.x = x;
      EXPECT_EQ(ClientPixel(big, client.x, client.y), rgb)
          << "client " << client.x << "," << client.y;
      ++checked;
    }
    // Guards against a place where all the sample points were skipped and nothing was compared.
    EXPECT_GE(checked, 1);
  }
  DestroyWindow(big);
}
