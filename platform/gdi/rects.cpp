// Rectangle helpers. Rectangles exclude their right and bottom edges; one with
// right <= left or bottom <= top is empty.
#include <algorithm>

#include "platform/gdi.h"

void SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (rect) *rect = RECT{left, top, right, bottom};
}

void SetRectEmpty(LPRECT rect) {
  if (rect) *rect = RECT{0, 0, 0, 0};
}

void CopyRect(LPRECT dst, const RECT* src) {
  if (dst && src) *dst = *src;
}

// Each edge moves outwards, so the width grows by 2 * dx; negative amounts shrink. Nothing stops
// the edges crossing: 0..4 with dx = -3 becomes 3..1, which IsRectEmpty reports as empty.
void InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return;
  rect->left -= dx;
  rect->top -= dy;
  rect->right += dx;
  rect->bottom += dy;
}

void OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
}

// A null pointer counts as empty.
BOOL IsRectEmpty(const RECT* rect) {
  return (!rect || rect->right <= rect->left || rect->bottom <= rect->top) ? TRUE : FALSE;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst) return FALSE;
  if (!a || !b) {
    SetRectEmpty(dst);
    return FALSE;
  }
  // Built in a local so dst may be the same rectangle as a or b. Spans 0..5 and 5..9 only touch:
  // they give 5..5, which is empty.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

// Unlike IntersectRect, a null input leaves dst untouched.
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    SetRectEmpty(dst);
    return FALSE;
  }
  // An empty rectangle's coordinates must not stretch the result: {0,0,0,0} with {10,10,20,20}
  // gives the latter, not {0,0,20,20}.
  if (ea) {
    *dst = *b;
  } else if (eb) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT p) {
  if (!rect) return FALSE;
  return (p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom) ? TRUE
                                                                                            : FALSE;
}

// Edges are compared exactly, so two empty rectangles with different coordinates are unequal, and
// so are two nulls.
BOOL EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  return (a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom)
             ? TRUE
             : FALSE;
}
