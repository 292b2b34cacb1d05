// The per-pixel kinds and the AND mask that BuildAndMask reads off the view, and the
// view being copied back into WorkBitmap first.
#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

int KindAt(int c, int r) { return PixelKinds[(31 - r) * 32 + c]; }
int MaskBitAt(int c, int r) {
  const int i = (31 - r) * 32 + c;
  return (AndMask[i / 8] >> (7 - i % 8)) & 1;
}

TEST_F(EditorTest, NewIconIsAllClear) {
  std::memset(AndMask, 0, sizeof AndMask);
  std::fill(std::begin(PixelKinds), std::end(PixelKinds), WORD{7});
  ASSERT_EQ(BuildAndMask(), 1);
  for (int k = 0; k < 128; ++k) ASSERT_EQ(AndMask[k], 0xFF) << k;
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(PixelKinds[i], KIND_CLEAR) << i;
}

struct KindCase {
  const char* what;
  COLORREF pixel;
  WORD clear, inverse, glint;
  int kind, mask;
};

TEST_F(EditorTest, PixelsAreClassifiedByExactColour) {
  const KindCase cases[] = {
      {"uranium, glint off", RGB(192, 192, 192), 14, 7, 0, KIND_COLOR, 1},
      {"uranium, glint on", RGB(192, 192, 192), 14, 7, 1, KIND_INVERSE, 1},
      {"iron gray is an ordinary colour", RGB(128, 128, 128), 14, 7, 0, KIND_COLOR, 0},
      {"teal is clear", RGB(0, 255, 255), 14, 7, 0, KIND_CLEAR, 1},
      {"clear and inverse both black: inverse wins", RGB(0, 0, 0), 0, 0, 1, KIND_INVERSE, 1},
      {"red with black clear", RGB(255, 0, 0), 0, 7, 0, KIND_COLOR, 0},
      {"iron gray as the clear colour", RGB(128, 128, 128), 8, 7, 0, KIND_CLEAR, 1},
  };
  for (const KindCase& k : cases) {
    EditorState.ClearColor = k.clear;
    EditorState.InverseColor = k.inverse;
    EditorState.GlintInverse = k.glint;
    SetImagePixel(5, 9, k.pixel);
    ASSERT_EQ(BuildAndMask(), 1);
    EXPECT_EQ(KindAt(5, 9), k.kind) << k.what;
    EXPECT_EQ(MaskBitAt(5, 9), k.mask) << k.what;
  }
}

TEST_F(EditorTest, ComparisonIsExactToOneUnit) {
  // A colour one unit off Teal is not clear; a display of 256 colours cannot show it, so the
  // test looks at the routine itself.
  EXPECT_TRUE(IsClearColor(RGB(0, 255, 255)));
  EXPECT_TRUE(IsClearColor(RGB(0, 255, 255) | 0x02000000));  // other bytes are ignored
  EXPECT_FALSE(IsClearColor(RGB(0, 254, 255)));
  EXPECT_FALSE(IsInverseColor(RGB(192, 192, 191)));
  EditorState.ClearColor = 16;
  EXPECT_FALSE(IsClearColor(RGB(0, 0, 0)));
}

TEST_F(EditorTest, MaskBitsRunFromTheBottomLeft) {
  // Opaque corners: bottom-left is entry 0 and bit 7 of byte 0, top-right entry 1023 and
  // bit 0 of byte 127.
  SetImagePixel(0, 31, RGB(255, 0, 0));
  SetImagePixel(31, 0, RGB(0, 0, 255));
  ASSERT_EQ(BuildAndMask(), 1);
  EXPECT_EQ(AndMask[0], 0x7F);
  EXPECT_EQ(AndMask[127], 0xFE);
  EXPECT_EQ(PixelKinds[0], KIND_COLOR);
  EXPECT_EQ(PixelKinds[1023], KIND_COLOR);
  EXPECT_EQ(PixelKinds[1], KIND_CLEAR);
}

TEST_F(EditorTest, BuildAndMaskTakesTheDrawingFromTheView) {
  // Paint one cell of the view only, as a fill would.
  HDC dc = GetDC(canvas);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT cell{60, 66, 66, 72};
  FillRect(dc, &cell, red);
  DeleteObject(red);
  ReleaseDC(canvas, dc);
  EditorState.ViewChanged = 1;
  ASSERT_EQ(Image(10, 11), RGB(0, 255, 255));
  ASSERT_EQ(BuildAndMask(), 1);
  EXPECT_EQ(Image(10, 11), RGB(255, 0, 0));
  EXPECT_EQ(Preview(10, 11), RGB(255, 0, 0));
  EXPECT_EQ(MaskBitAt(10, 11), 0);
  EXPECT_EQ(EditorState.ViewChanged, 0);
}

TEST_F(EditorTest, AltKeyCopiesAChangedViewIntoTheImage) {
  HDC dc = GetDC(canvas);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT cell{0, 0, 6, 6};
  FillRect(dc, &cell, blue);
  DeleteObject(blue);
  ReleaseDC(canvas, dc);
  EditorState.ViewChanged = 1;
  SendMessage(frame, WM_SYSKEYDOWN, VK_MENU, 0);
  session.Pump();
  EXPECT_EQ(Image(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(EditorState.ViewChanged, 0);
}

}  // namespace
}  // namespace editor_test
