// The single-line edit control: typing and its case styles, the length limit, selections
// made with EM_SETSEL, Shift and the arrows or the mouse, replacement, the notifications,
// text that scrolls or stops at the edge, and reading the text into a short buffer.
#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "tests/platform/user/dialogs/dialog_test_support.h"

namespace dialog_test {
namespace {

constexpr BYTE kEdit = 0x81;

class EditTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    recorder.on_command = [](HWND, int, WORD) { return false; };
    Template t;
    t.items = {
        {5, 5, 80, 12, 1, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kEdit, "", ""},
        {5, 20, 80, 12, 2, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_UPPERCASE | ES_AUTOHSCROLL,
         kEdit, "", ""},
        {5, 35, 80, 12, 3, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LOWERCASE | ES_AUTOHSCROLL,
         kEdit, "", ""},
        {5, 50, 30, 12, 4, WS_VISIBLE | WS_BORDER | WS_TABSTOP, kEdit, "", ""},
    };
    resources.Add("EDITS", t);
    d = Open("EDITS");
    ASSERT_TRUE(IsWindow(d));
  }
  std::string Text(int id) {
    char buffer[512];
    GetDlgItemText(d, id, buffer, sizeof buffer);
    return buffer;
  }
  DWORD Sel(int id) { return static_cast<DWORD>(SendDlgItemMessage(d, id, EM_GETSEL, 0, 0)); }
  void TypeInto(int id, const std::string& text) {
    SetFocus(GetDlgItem(d, id));
    Type(text);
    Pump(d);
  }
  HWND d = 0;
};

TEST_F(EditTest, TypingFollowsTheCaseStyle) {
  struct Case {
    int id;
    const char* typed;
    const char* shown;
  } const table[] = {{1, "Mixed Case", "Mixed Case"}, {2, "Mixed", "MIXED"}, {3, "MiXeD", "mixed"}};
  for (const Case& c : table) {
    TypeInto(c.id, c.typed);
    EXPECT_EQ(Text(c.id), c.shown);
  }
  SetDlgItemText(d, 2, "set text");  // WM_SETTEXT is converted too
  EXPECT_EQ(Text(2), "SET TEXT");
}

TEST_F(EditTest, ChangesAreNotifiedWithTheControlAndCode) {
  TypeInto(1, "ab");
  EXPECT_EQ(recorder.Count(1, EN_CHANGE), 2);
  EXPECT_EQ(recorder.Count(1, EN_SETFOCUS), 1);
  const Command& last = recorder.commands.back();
  EXPECT_EQ(last.from, GetDlgItem(d, 1));
  SetFocus(GetDlgItem(d, 2));
  EXPECT_EQ(recorder.Count(1, EN_KILLFOCUS), 1);
  SetDlgItemText(d, 1, "x");
  EXPECT_EQ(recorder.Count(1, EN_CHANGE), 3);
}

TEST_F(EditTest, SelectAllThenTypeReplaces) {
  SetDlgItemText(d, 1, "*.ICO");
  SendDlgItemMessage(d, 1, EM_SETSEL, 0, MAKELONG(0, 32767));
  EXPECT_EQ(Sel(1), static_cast<DWORD>(MAKELONG(0, 5)));
  TypeInto(1, "A");
  // Typing into a fresh focus goes through SetFocus only, which keeps the selection.
  EXPECT_EQ(Text(1), "A");
  EXPECT_EQ(Sel(1), static_cast<DWORD>(MAKELONG(1, 1)));
}

TEST_F(EditTest, ShiftArrowsSelectAndBackspaceDeletes) {
  TypeInto(1, "hello");
  Key(VK_HOME);
  Key(VK_RIGHT);
  host().KeyDown(VK_SHIFT);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  host().KeyUp(VK_SHIFT);
  Pump(d);
  EXPECT_EQ(Sel(1), static_cast<DWORD>(MAKELONG(1, 3)));
  Type("\b");
  Pump(d);
  EXPECT_EQ(Text(1), "hlo");
  Key(VK_END);
  Type("\b\b");
  Key(VK_HOME);
  Key(VK_DELETE);
  Pump(d);
  EXPECT_EQ(Text(1), "");
  Type("\b");  // nothing left to delete
  Pump(d);
  EXPECT_EQ(Text(1), "");
}

TEST_F(EditTest, LimitStopsTypingAndReplacement) {
  SendDlgItemMessage(d, 1, EM_LIMITTEXT, 4, 0);
  TypeInto(1, "abcdef");
  EXPECT_EQ(Text(1), "abcd");
  EXPECT_GE(recorder.Count(1, EN_MAXTEXT), 1);
  SendDlgItemMessage(d, 1, EM_SETSEL, 0, MAKELONG(1, 2));
  SendDlgItemMessage(d, 1, EM_REPLACESEL, 0, PointerParam("XYZ"));
  EXPECT_EQ(Text(1), "aXcd");  // room for one character only
  SetDlgItemText(d, 1, "123456789");
  EXPECT_EQ(Text(1), "1234");
}

TEST_F(EditTest, ReplaceSelectionInsertsAtTheCaret) {
  SetDlgItemText(d, 1, "C:\\ICONS");
  SendDlgItemMessage(d, 1, EM_SETSEL, 0, MAKELONG(8, 8));
  SendDlgItemMessage(d, 1, EM_REPLACESEL, 0, PointerParam("\\*.ICO"));
  EXPECT_EQ(Text(1), "C:\\ICONS\\*.ICO");
}

TEST_F(EditTest, MouseDragSelects) {
  SetDlgItemText(d, 1, "abcdefgh");
  HWND e = GetDlgItem(d, 1);
  RECT r;
  GetClientRect(e, &r);
  POINT from = ScreenPoint(e, 2, r.bottom / 2);
  POINT to = ScreenPoint(e, r.right - 2, r.bottom / 2);
  host().MoveMouse(from.x, from.y);
  host().PressButton(platform::host::MouseButton::Left);
  host().MoveMouse(to.x, to.y);
  host().ReleaseButton(platform::host::MouseButton::Left);
  Pump(d);
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(Sel(1), static_cast<DWORD>(MAKELONG(0, 8)));
}

TEST_F(EditTest, OverlongTextScrollsOrStopsAtTheEdge) {
  const std::string longer(200, 'w');
  TypeInto(1, longer);
  EXPECT_EQ(Text(1).size(), 200u);  // scrolls along
  TypeInto(4, longer);
  const std::size_t kept = Text(4).size();
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, 200u);  // a box that does not scroll takes what fits
  EXPECT_GT(host().Beeps(), 0);
}

TEST_F(EditTest, AlignedTextSitsWhereItsStyleSays) {
  // The columns a short text covers in an edit field of each alignment.
  struct Case {
    DWORD align;
    bool near_left, near_right;
  } const table[] = {{ES_LEFT, true, false}, {ES_CENTER, false, false}, {ES_RIGHT, false, true}};
  for (const Case& c : table) {
    HWND e = CreateWindow("Edit", "ii", WS_CHILD | WS_VISIBLE | WS_BORDER | c.align, 10, 140, 120,
                          24, d, 50, session.Instance(), nullptr);
    Pump(d);
    RECT r;
    GetClientRect(e, &r);
    HDC dc = GetDC(e);
    int first = -1, last = -1;
    for (int x = 0; x < r.right; ++x)
      for (int y = 0; y < r.bottom; ++y)
        if (GetPixel(dc, x, y) == RGB(0, 0, 0)) {
          if (first < 0) first = x;
          last = x;
        }
    ReleaseDC(e, dc);
    ASSERT_GE(first, 0) << c.align;
    EXPECT_EQ(first < 8, c.near_left) << c.align;
    EXPECT_EQ(last > r.right - 8, c.near_right) << c.align;
    // A click at the text's right end puts the caret after it, wherever it sits.
    ClickAt(e, last + 2, r.bottom / 2);
    Pump(d);
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(2, 2)) << c.align;
    DestroyWindow(e);
    host().AdvanceClock(1000);
  }
}

// The caret blinks while the control has the focus, shows at once when the user types, and
// stays away once the focus has left.
TEST_F(EditTest, TheCaretBlinksWhileFocusedAndShowsWhenTyping) {
  HWND e = GetDlgItem(d, 1);
  auto caret_pixels = [&] {
    Pump(d);
    RECT r;
    GetClientRect(e, &r);
    HDC dc = GetDC(e);
    int black = 0;
    for (int x = 0; x < r.right; ++x)
      for (int y = 0; y < r.bottom; ++y) black += GetPixel(dc, x, y) == RGB(0, 0, 0);
    ReleaseDC(e, dc);
    return black;
  };
  SetFocus(e);
  const int shown = caret_pixels();
  ASSERT_GT(shown, 0);
  session.Advance(530);
  EXPECT_EQ(caret_pixels(), 0) << "hidden half of the time";
  session.Advance(530);
  EXPECT_EQ(caret_pixels(), shown);
  session.Advance(530);
  ASSERT_EQ(caret_pixels(), 0);
  // A key shows the caret at once, and the blink starts over from it.
  host().Key(VK_HOME);
  EXPECT_EQ(caret_pixels(), shown);
  session.Advance(300);
  EXPECT_EQ(caret_pixels(), shown);
  // Without the focus, no caret, whatever time passes.
  SetFocus(GetDlgItem(d, 2));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(caret_pixels(), 0);
    session.Advance(530);
  }
}

// Typed or named text in the code page's extra signs (euro, curly quotes, dashes) shows as
// those signs, not as the hollow box that stands for a character without a glyph.
TEST_F(EditTest, TheCodePagesExtraSignsShowAsThemselvesNotAsTheBox) {
  using Pixels = std::set<std::pair<int, int>>;
  auto ink_of = [&](const char* text) {
    HWND e = CreateWindow("Edit", text, WS_CHILD | WS_VISIBLE, 10, 140, 160, 24, d, 50,
                          session.Instance(), nullptr);
    Pump(d);
    RECT r;
    GetClientRect(e, &r);
    HDC dc = GetDC(e);
    Pixels ink;
    for (int x = 0; x < r.right; ++x)
      for (int y = 0; y < r.bottom; ++y)
        if (GetPixel(dc, x, y) == RGB(0, 0, 0)) ink.insert({x, y});
    ReleaseDC(e, dc);
    DestroyWindow(e);
    return ink;
  };
  // The box as this control draws it: the ink of the replacement mark alone, an outline.
  const Pixels box = ink_of("\x81");
  ASSERT_FALSE(box.empty());
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  for (auto [x, y] : box) {
    left = std::min(left, x), top = std::min(top, y);
    right = std::max(right, x), bottom = std::max(bottom, y);
  }
  ASSERT_GE(right - left, 2);
  ASSERT_GE(bottom - top, 2);
  // Where an outlined rectangle of the box's size with a blank inside appears in the ink.
  auto boxes_in = [&](const Pixels& ink) {
    int found = 0;
    for (auto [ox, oy] : ink) {
      bool match = true;
      for (int x = ox; x <= ox + right - left && match; ++x) {
        for (int y = oy; y <= oy + bottom - top && match; ++y) {
          const bool edge = x == ox || y == oy || x == ox + right - left || y == oy + bottom - top;
          match = ink.count({x, y}) == (edge ? 1u : 0u);
        }
      }
      found += match;
    }
    return found;
  };
  EXPECT_EQ(boxes_in(ink_of("a\x81 b\x9D")), 2) << "the undefined codes still draw the box";
  const Pixels signs = ink_of("\x80 \x93x\x94 \x96\x85");  // euro, "x" in curly quotes, dash, ...
  EXPECT_FALSE(signs.empty());
  EXPECT_EQ(boxes_in(signs), 0);
}

TEST_F(EditTest, TextIsReadIntoShortBuffersWithoutOverrun) {
  SetDlgItemText(d, 1, "abcdefghij");
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(GetDlgItemText(d, 1, buffer, 4), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(buffer[4], '#');
  EXPECT_EQ(GetWindowTextLength(GetDlgItem(d, 1)), 10);
}

TEST_F(EditTest, CopyAndPasteThroughTheClipboard) {
  SetDlgItemText(d, 1, "copy me");
  SetFocus(GetDlgItem(d, 1));
  SendDlgItemMessage(d, 1, EM_SETSEL, 0, MAKELONG(0, 4));
  Type("\x03");  // Ctrl+C
  Pump(d);
  SetFocus(GetDlgItem(d, 3));
  Type("\x16");  // Ctrl+V
  Pump(d);
  EXPECT_EQ(Text(3), "copy");
}

}  // namespace
}  // namespace dialog_test
