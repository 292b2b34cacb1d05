// Rasterisation of lines, rectangles, ellipses, focus rectangles and flood fills, pixel by
// pixel on small bitmaps. Pictures: '.' untouched, '#' painted (or per-colour letters).
#include <map>

#include "tests/platform/gdi/gdi_test_support.h"

namespace gdi_test {
namespace {

using Rows = std::vector<std::string>;

// A picture with one letter per colour: '.' for the background, 'P' the pen, 'B' the brush.
Rows Letters(const Surface& s, const std::map<std::uint32_t, char>& names) {
  Rows rows;
  for (int y = 0; y < s.Height(); ++y) {
    std::string row;
    for (int x = 0; x < s.Width(); ++x) {
      auto it = names.find(GdiTest::At(s, x, y));
      row.push_back(it == names.end() ? '?' : it->second);
    }
    rows.push_back(row);
  }
  return rows;
}

class ShapesTest : public GdiTest {
 protected:
  // An 8-bit bitmap, white, with a black pen of `width` and a red brush selected.
  HDC Canvas(int w, int h, int pen_width = 1) {
    HDC dc = MakeDC(w, h, PixelFormat::Indexed8, kWhite);
    HPEN& pen = pens_[pen_width];
    if (!pen) pen = CreatePen(PS_SOLID, pen_width, RGB(0, 0, 0));
    if (!brush_) brush_ = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc, pen);
    SelectObject(dc, brush_);
    return dc;
  }
  void TearDown() override {
    for (HDC dc : dcs_) {
      SelectObject(dc, GetStockObject(BLACK_PEN));
      SelectObject(dc, GetStockObject(WHITE_BRUSH));
    }
    for (auto& [width, pen] : pens_) EXPECT_TRUE(DeleteObject(pen));
    if (brush_) {
      EXPECT_TRUE(DeleteObject(brush_));
    }
    GdiTest::TearDown();
  }
  Rows Pic(HDC dc) { return Letters(SurfaceOf(dc), {{kWhite, '.'}, {kBlack, 'P'}, {kRed, 'B'}}); }

  static constexpr std::uint32_t kWhite = 255, kBlack = 0, kRed = 249;
  std::map<int, HPEN> pens_;
  HBRUSH brush_ = 0;
};

TEST_F(ShapesTest, LinesLeaveOutTheirLastPointAndCoverTheSamePixelsBothWays) {
  struct Case {
    POINT a, b;
    Rows want;  // drawn from a to b; the pixel at b stays white
  };
  const Case cases[] = {
      {{0, 0}, {5, 2}, {"PP....", "..PP..", "....P."}},
      {{0, 0}, {4, 2}, {"PP....", "..PP..", "......"}},  // a flat line's exact halves go up
      {{1, 0}, {1, 3}, {".P....", ".P....", ".P...."}},
      {{0, 2}, {3, 0}, {"......", ".PP...", "P....."}},
      {{0, 0}, {1, 2}, {"P.....", ".P....", "......"}},  // a steep line's exact halves go right
      {{0, 0}, {3, 3}, {"P.....", ".P....", "..P..."}},
  };
  for (const Case& c : cases) {
    HDC dc = Canvas(6, 3);
    EXPECT_EQ(MoveTo(dc, c.a.x, c.a.y), 0u);
    EXPECT_TRUE(LineTo(dc, c.b.x, c.b.y));
    EXPECT_EQ(Pic(dc), c.want) << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y;
    EXPECT_EQ(GetCurrentPosition(dc), static_cast<DWORD>(MAKELONG(c.b.x, c.b.y)));

    // The other way round: the same pixels, except that a is painted and b is not.
    HDC back = Canvas(6, 3);
    MoveTo(back, c.b.x, c.b.y);
    LineTo(back, c.a.x, c.a.y);
    Rows want = c.want;
    want[c.a.y][c.a.x] = '.';
    if (c.b.x < 6 && c.b.y < 3) want[c.b.y][c.b.x] = 'P';
    EXPECT_EQ(Pic(back), want) << "reversed " << c.a.x << "," << c.a.y;
  }
}

TEST_F(ShapesTest, MoveToReturnsThePreviousPositionPacked) {
  HDC dc = Canvas(4, 4);
  MoveTo(dc, -3, 7);
  DWORD old = MoveTo(dc, 1, 1);
  EXPECT_EQ(static_cast<std::int16_t>(LOWORD(old)), -3);
  EXPECT_EQ(static_cast<std::int16_t>(HIWORD(old)), 7);
}

TEST_F(ShapesTest, PolylineJoinsSegmentsPaintingEachVertexOnce) {
  HDC dc = Canvas(5, 4);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  SetROP2(dc, R2_XORPEN);  // a vertex painted twice would come out white again
  const POINT pts[] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
  EXPECT_TRUE(Polyline(dc, pts, 4));
  const Rows want = {"PPPPP", "....P", "....P", ".PPPP"};
  EXPECT_EQ(Pic(dc), want);
  EXPECT_FALSE(Polyline(dc, pts, 1));
}

TEST_F(ShapesTest, RectangleOutlinesWithThePenAndFillsInsideRightAndBottomExclusive) {
  HDC dc = Canvas(8, 6);
  EXPECT_TRUE(Rectangle(dc, 1, 1, 7, 5));
  const Rows want = {"........", ".PPPPPP.", ".PBBBBP.", ".PBBBBP.", ".PPPPPP.", "........"};
  EXPECT_EQ(Pic(dc), want);
}

TEST_F(ShapesTest, WidePensDrawInsideTheFrame) {
  HDC dc = Canvas(14, 13, 5);
  Rectangle(dc, 1, 1, 13, 12);
  const Rows want = {
      "..............", ".PPPPPPPPPPPP.", ".PPPPPPPPPPPP.", ".PPPPPPPPPPPP.", ".PPPPPPPPPPPP.",
      ".PPPPPPPPPPPP.", ".PPPPPBBPPPPP.", ".PPPPPPPPPPPP.", ".PPPPPPPPPPPP.", ".PPPPPPPPPPPP.",
      ".PPPPPPPPPPPP.", ".PPPPPPPPPPPP.", "..............",
  };
  EXPECT_EQ(Pic(dc), want);
}

TEST_F(ShapesTest, OnePixelRectangleSetsExactlyThatPixel) {
  HDC dc = Canvas(3, 3);
  Rectangle(dc, 1, 1, 2, 2);
  EXPECT_EQ(Pic(dc), (Rows{"...", ".P.", "..."}));
  Rectangle(dc, 2, 2, 2, 3);  // empty: nothing
  EXPECT_EQ(Pic(dc), (Rows{"...", ".P.", "..."}));
}

TEST_F(ShapesTest, NullPenFillsOnePixelLessToTheRightAndBottom) {
  HDC dc = Canvas(6, 5);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 1, 1, 5, 4);
  EXPECT_EQ(Pic(dc), (Rows{"......", ".BBB..", ".BBB..", "......", "......"}));
}

TEST_F(ShapesTest, EllipsesOfPenWidthOneAndFive) {
  HDC thin = Canvas(11, 9);
  Ellipse(thin, 1, 1, 10, 8);
  const Rows want_thin = {
      "...........", "....PPP....", "..PPBBBPP..", ".PBBBBBBBP.", ".PBBBBBBBP.",
      ".PBBBBBBBP.", "..PPBBBPP..", "....PPP....", "...........",
  };
  EXPECT_EQ(Pic(thin), want_thin);

  HDC wide = Canvas(16, 16, 5);
  Ellipse(wide, 1, 1, 15, 15);
  Rows pic = Pic(wide);
  // Within the box, symmetric both ways, a ring of pen around a brush-filled middle.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (x == 0 || y == 0 || x == 15 || y == 15) {
        EXPECT_EQ(pic[y][x], '.') << x << "," << y;
      }
      if (x >= 1 && y >= 1 && x < 15 && y < 15) {
        EXPECT_EQ(pic[y][x], pic[y][15 - x]) << x << "," << y;
        EXPECT_EQ(pic[y][x], pic[15 - y][x]) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(pic[8][8], 'B');
  EXPECT_EQ(pic[8][1], 'P');
  EXPECT_EQ(pic[8][5], 'P');  // five pixels of pen from the left side
  EXPECT_EQ(pic[8][6], 'B');
  EXPECT_EQ(pic[1][8], 'P');
}

TEST_F(ShapesTest, RoundRectanglesCutTheirCornersAndPolygonsFillTheirInside) {
  HDC dc = Canvas(10, 8);
  RoundRect(dc, 1, 1, 9, 7, 4, 4);
  const Rows want = {
      "..........", "..PPPPPP..", ".PBBBBBBP.", ".PBBBBBBP.",
      ".PBBBBBBP.", ".PBBBBBBP.", "..PPPPPP..", "..........",
  };
  EXPECT_EQ(Pic(dc), want);

  HDC poly = Canvas(7, 5);
  const POINT tri[] = {{0, 0}, {6, 0}, {0, 4}};
  EXPECT_TRUE(Polygon(poly, tri, 3));
  // The outline closes back to the first point; the brush fills up to it, leaving no gap.
  EXPECT_EQ(Pic(poly), (Rows{"PPPPPPP", "PBBBPP.", "PBBP...", "PPP....", "P......"}));
}

TEST_F(ShapesTest, HugeShapesAndWidePensAreClippedNotWalkedInFull) {
  // Far-away coordinates cost only their visible part: each call returns at once with
  // the visible pixels drawn.
  HDC dc = Canvas(8, 4);
  MoveTo(dc, -1000000000, 2);
  EXPECT_TRUE(LineTo(dc, 1000000000, 2));
  EXPECT_EQ(Pic(dc)[2], "PPPPPPPP");
  SelectObject(dc, GetStockObject(NULL_PEN));
  EXPECT_TRUE(Rectangle(dc, -2000000000, -2000000000, 2000000000, 2000000000));
  EXPECT_EQ(Pic(dc), (Rows{"BBBBBBBB", "BBBBBBBB", "BBBBBBBB", "BBBBBBBB"}));
  HDC round = Canvas(8, 4);
  // The middle of an enormous circle: all inside.
  EXPECT_TRUE(Ellipse(round, -100000000, -100000000, 100000000, 100000000));
  EXPECT_EQ(Pic(round), (Rows{"BBBBBBBB", "BBBBBBBB", "BBBBBBBB", "BBBBBBBB"}));
  HDC wide = Canvas(8, 4, 30000);
  EXPECT_TRUE(LineTo(wide, 5000, 7000));
  EXPECT_EQ(Pic(wide), (Rows{"PPPPPPPP", "PPPPPPPP", "PPPPPPPP", "PPPPPPPP"}));
  EXPECT_TRUE(PatBlt(dc, -2000000000, 0, 2147483647, 2147483647, BLACKNESS));
  EXPECT_TRUE(StretchBlt(dc, 0, 0, 2147483647, -2147483647, round, 0, 0, 8, 4, SRCCOPY));
}

TEST_F(ShapesTest, ExclusiveOrShapesDrawnTwiceLeaveNothing) {
  std::mt19937 rng(5);
  HDC dc = Canvas(20, 14);
  Randomize(SurfaceOf(dc), rng);
  Surface before = SurfaceOf(dc);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  SetROP2(dc, R2_XORPEN);
  for (int pass = 0; pass < 2; ++pass) {
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, 2, 1, 17, 12);
    SelectObject(dc, brush_);
    Rectangle(dc, 3, 3, 15, 13);
    MoveTo(dc, 0, 13);
    LineTo(dc, 19, 0);
  }
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(At(SurfaceOf(dc), x, y), At(before, x, y)) << x << "," << y;
  }
}

TEST_F(ShapesTest, FocusRectangleIsDottedAndASecondCallRemovesIt) {
  std::mt19937 rng(9);
  for (PixelFormat f : {PixelFormat::Indexed8, PixelFormat::Rgb32}) {
    HDC dc = MakeDC(12, 9, f);
    Randomize(SurfaceOf(dc), rng);
    Surface before = SurfaceOf(dc);
    RECT r{1, 1, 11, 8};
    DrawFocusRect(dc, &r);
    int changed = 0;
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 12; ++x) {
        bool on_frame =
            (x == 1 || x == 10 || y == 1 || y == 7) && x >= 1 && x <= 10 && y >= 1 && y <= 7;
        bool differs = At(SurfaceOf(dc), x, y) != At(before, x, y);
        if (!on_frame) {
          EXPECT_FALSE(differs) << x << "," << y;
        }
        if (differs) ++changed;
        // Dotted: no two frame pixels side by side along a row are both changed.
        if (differs && x + 1 < 12 && y == 1) {
          EXPECT_EQ(At(SurfaceOf(dc), x + 1, y), At(before, x + 1, y));
        }
      }
    }
    EXPECT_EQ(changed, 15);  // half of the 30 frame pixels
    DrawFocusRect(dc, &r);
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 12; ++x) ASSERT_EQ(At(SurfaceOf(dc), x, y), At(before, x, y));
    }
  }
}

TEST_F(ShapesTest, FloodFillStopsAtADifferentColour) {
  // Two white areas parted by a black wall; a third touches the first only diagonally.
  const Rows start = {
      "...P....", "...P....", "PPPP....", "....PPPP", "....P...",
  };
  auto paint = [&](HDC dc) {
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 8; ++x) Put(SurfaceOf(dc), x, y, start[y][x] == 'P' ? kBlack : kWhite);
    }
  };
  HDC dc = Canvas(8, 5);
  paint(dc);
  EXPECT_TRUE(ExtFloodFill(dc, 0, 0, GetPixel(dc, 0, 0), FLOODFILLSURFACE));
  EXPECT_EQ(Pic(dc), (Rows{"BBBP....", "BBBP....", "PPPP....", "....PPPP", "....P..."}));

  // Filling up to a border colour crosses every other colour (the red pixel), and stops at
  // the border even where the next area touches only diagonally.
  paint(dc);
  Put(SurfaceOf(dc), 5, 0, kRed);
  EXPECT_TRUE(FloodFill(dc, 6, 1, RGB(0, 0, 0)));
  EXPECT_EQ(Pic(dc), (Rows{"...PBBBB", "...PBBBB", "PPPPBBBB", "....PPPP", "....P..."}));

  // A start pixel not of the surface colour fills nothing.
  paint(dc);
  EXPECT_FALSE(ExtFloodFill(dc, 3, 0, RGB(255, 255, 255), FLOODFILLSURFACE));
  EXPECT_FALSE(ExtFloodFill(dc, 30, 0, RGB(255, 255, 255), FLOODFILLSURFACE));
}

TEST_F(ShapesTest, FloodFillReachesTheClipsLeftEdgeFromAnyStart) {
  // Plain white rows: the fill spreads left and right of its start up to the clip, whatever
  // the distance to the clip's left edge, and leaves what lies left of the clip alone.
  struct Case {
    int clip_left, start_x;
  };
  for (Case c : {Case{0, 0}, Case{0, 1}, Case{0, 2}, Case{0, 4}, Case{0, 7}, Case{2, 2}, Case{2, 3},
                 Case{2, 5}, Case{3, 7}}) {
    HDC dc = Canvas(8, 3);
    EXPECT_EQ(IntersectClipRect(dc, c.clip_left, 0, 8, 3), SIMPLEREGION);
    EXPECT_TRUE(ExtFloodFill(dc, c.start_x, 1, RGB(255, 255, 255), FLOODFILLSURFACE));
    const std::string row = std::string(c.clip_left, '.') + std::string(8 - c.clip_left, 'B');
    EXPECT_EQ(Pic(dc), (Rows{row, row, row}))
        << "clip from " << c.clip_left << ", start at " << c.start_x;
  }
}
TEST_F(ShapesTest, FillFrameAndInvertRectangles) {
  HDC dc = Canvas(6, 5);
  RECT r{1, 1, 5, 4};
  EXPECT_TRUE(FillRect(dc, &r, brush_));
  EXPECT_EQ(Pic(dc), (Rows{"......", ".BBBB.", ".BBBB.", ".BBBB.", "......"}));
  EXPECT_TRUE(FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(Pic(dc), (Rows{"......", ".PPPP.", ".PBBP.", ".PPPP.", "......"}));
  RECT all{0, 0, 6, 5};
  InvertRect(dc, &all);
  InvertRect(dc, &all);
  EXPECT_EQ(Pic(dc), (Rows{"......", ".PPPP.", ".PBBP.", ".PPPP.", "......"}));
  EXPECT_FALSE(FillRect(dc, &r, 0));
}

TEST_F(ShapesTest, DottedPenLeavesGapsInTheBackgroundColourWhenOpaque) {
  HDC dc = Canvas(12, 1);
  HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  SelectObject(dc, dot);
  SetBkColor(dc, RGB(255, 0, 0));
  MoveTo(dc, 0, 0);
  LineTo(dc, 12, 0);
  EXPECT_EQ(Pic(dc), (Rows{"PPPBBBPPPBBB"}));
  SetBkMode(dc, TRANSPARENT);
  PatBlt(dc, 0, 0, 12, 1, WHITENESS);
  MoveTo(dc, 0, 0);
  LineTo(dc, 12, 0);
  EXPECT_EQ(Pic(dc), (Rows{"PPP...PPP..."}));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(dot));
}

}  // namespace
}  // namespace gdi_test
