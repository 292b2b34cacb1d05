// The non-client area: hit testing with the platform's codes, the drawn frame and caption,
// dragging to move and size, scroll bars by mouse, and a minimised window showing its class
// icon, redrawn when the icon changes.
#include <gtest/gtest.h>

#include "platform/user/test_session.h"
#include "tests/platform/user/recorder.h"

namespace {
using namespace user_test;
using platform::host::MouseButton;
using platform::user::TestSession;

// Builds a framed window with a menu and a vertical scroll bar on a test session, then examines it
// through hit-test messages, simulated mouse input and colours read back from the composed screen.
// SetUp pumps the session, stores the window rectangle in r and empties the recorder, so the tests
// measure against r and count messages from zero. Mouse tests hand their steps to the host and
// pump before they read the window or the log. Once a test moves or minimises the window, r is out
// of date and has to be read again before Hit can use it.
class NonClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRecordingClass("NcWClass", 0, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HMENU menu = CreateMenu();
    AppendMenu(menu, MF_STRING, 1, "&Go");
    // The position 100,50 and size 300 by 200 are repeated as plain numbers in the tests, so a
    // change here has to be made there too.
    w = CreateWindow("NcWClass", "Frame", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, 100, 50,
                     300, 200, 0, menu, 0, nullptr);
    session.Pump();
    GetWindowRect(w, &r);
    // Drops the messages sent while the window was created and first painted; counts such as "no
    // WM_PAINT" depend on it.
    rec.Clear();
  }
  LRESULT Hit(int x, int y) {
    // WM_NCHITTEST takes screen coordinates packed as two 16-bit halves, hence the added window
    // origin. A negative sum survives as a signed word: x = -400 becomes 100 - 400 = -300.
    return SendMessage(w, WM_NCHITTEST, 0, MAKELONG(r.left + x, r.top + y));
  }
  std::uint32_t ScreenPixel(int x, int y) {
    int width = 0, height = 0;
    // Composes the whole screen for a single pixel, so a scan over many pixels should call
    // ComposeRgb once itself. Rows follow one another, width entries each, and the index is
    // unchecked: the point must lie on the screen.
    std::vector<std::uint32_t> rgb = session.Host().ComposeRgb(width, height);
    return rgb[static_cast<std::size_t>(y) * width + x];
  }
  // Declared before the recorder and so destroyed after it; it also outlives the local variables
  // of a test body, which matters for callbacks left in the host.
  TestSession session;
  Recorder rec;
  HWND w = 0;
  RECT r{};
};

struct HitCase {
  const char* where;
  int x, y;  // from the window's top-left; negative counts from the right or bottom
  LRESULT code;
};

TEST_F(NonClientTest, HitTestsNameEveryPartOfTheFrame) {
  const int W = 300, H = 200;
  // Each point falls inside the part it names. With W = 300 the minimise box is probed at x = 268
  // and the maximise box at 287, the menu bar at y = 32 and the scroll bar at x = 288.
  const HitCase cases[] = {
      {"outside", -400, 10, HTNOWHERE},
      {"left border", 1, 100, HTLEFT},
      {"right border", W - 2, 100, HTRIGHT},
      {"top border", 150, 1, HTTOP},
      {"bottom border", 150, H - 1, HTBOTTOM},
      {"top-left corner", 2, 2, HTTOPLEFT},
      {"top-right corner along the top", W - 10, 1, HTTOPRIGHT},
      {"bottom-left corner along the side", 1, H - 10, HTBOTTOMLEFT},
      {"bottom-right corner", W - 1, H - 1, HTBOTTOMRIGHT},
      {"system-menu box", 10, 12, HTSYSMENU},
      {"caption", 150, 12, HTCAPTION},
      {"minimise box", W - 4 - 18 - 1 - 9, 12, HTREDUCE},
      {"maximise box", W - 4 - 9, 12, HTZOOM},
      {"menu bar", 150, 4 + 20 + 8, HTMENU},
      {"vertical scroll bar", W - 4 - 8, 120, HTVSCROLL},
      {"client", 150, 120, HTCLIENT},
  };
  for (const HitCase& c : cases) {
    // An x of -300 or less is taken as it stands, which lets the "outside" row with -400 reach a
    // point left of the window.
    int x = c.x < 0 && c.x > -300 ? W + c.x : c.x;
    EXPECT_EQ(Hit(x, c.y), c.code) << c.where;
  }
  LONG style = GetWindowLong(w, GWL_STYLE);
  SetWindowLong(w, GWL_STYLE, style & ~static_cast<LONG>(WS_THICKFRAME));
  // SWP_FRAMECHANGED makes the window manager work out the frame again after the style change; the
  // other flags make it ignore the zeros, so the window stays put and r still holds.
  SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  EXPECT_EQ(Hit(0, 100), HTBORDER) << "a thin frame does not size";
  ShowWindow(w, SW_MINIMIZE);
  // Minimising gives the window another rectangle, and Hit adds its offsets to r.
  GetWindowRect(w, &r);
  EXPECT_EQ(Hit(5, 5), HTCAPTION) << "an icon is all caption";
}

TEST_F(NonClientTest, TheFrameIsDrawnInThePlatformsLook) {
  session.Pump();
  // Pixels are 0xRRGGBB here, while RGB() builds a COLORREF with red in the low byte. The
  // caption's 0x000080 below is therefore dark blue, not dark red.
  EXPECT_EQ(ScreenPixel(r.left, r.top + 100), 0x000000u) << "black outer frame";
  EXPECT_EQ(ScreenPixel(r.left + 2, r.top + 100), 0xC0C0C0u) << "grey sizing border";
  // The active caption is dark blue with white text somewhere in its middle.
  int caption_y = r.top + 4 + 2;
  EXPECT_EQ(ScreenPixel(r.left + 60, caption_y), 0x000080u);
  int width = 0, height = 0;
  // One composed copy serves the whole scan of 100 by 14 pixels.
  std::vector<std::uint32_t> screen = session.Host().ComposeRgb(width, height);
  int white = 0;
  for (int x = r.left + 100; x < r.left + 200; ++x)
    for (int y = r.top + 6; y < r.top + 20; ++y)
      white += screen[static_cast<std::size_t>(y) * width + x] == 0xFFFFFFu;
  // The limit is loose on purpose, so the check needs some white text but not a particular font or
  // exact title position.
  EXPECT_GT(white, 20) << "the title";
  // Another window made active turns this caption inactive.
  HWND other = CreateWindow("NcWClass", "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300, 100,
                            100, 0, 0, 0, nullptr);
  session.Pump();
  // Without this the colour check below could fail for the wrong reason. The other window starts
  // at 400,300, beyond the first one's right and bottom edges, so it hides none of the sampled
  // pixels.
  ASSERT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(ScreenPixel(r.left + 60, caption_y),
            GetSysColor(COLOR_INACTIVECAPTION) == RGB(255, 255, 255) ? 0xFFFFFFu : 0xC0C0C0u);
  // The client area shows the class background, white.
  EXPECT_EQ(ScreenPixel(r.left + 150, r.top + 120), 0xFFFFFFu);
}

TEST_F(NonClientTest, DraggingTheCaptionMovesAndTheBorderSizesWithinTheLimits) {
  rec.handler = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT&) {
    if (m == WM_GETMINMAXINFO) {
      auto* info = ParamAs<MINMAXINFO>(lp);
      // The limit is written into the structure that lParam points to, so it reaches the window
      // manager without a message result.
      info->ptMinTrackSize = POINT{250, 150};
    }
    return false;
  };
  // The press lands on the caption, and the pointer then goes from 150,10 to 170,40, a shift of 20
  // and 30 that the window must repeat exactly.
  session.Host().MoveMouse(r.left + 150, r.top + 10);
  session.Host().PressButton(MouseButton::Left);
  session.Host().MoveMouse(r.left + 170, r.top + 40);
  session.Host().ReleaseButton(MouseButton::Left);
  session.Pump();
  RECT moved;
  GetWindowRect(w, &moved);
  EXPECT_EQ(moved.left, r.left + 20);
  EXPECT_EQ(moved.top, r.top + 30);
  const Record* move = rec.Last(WM_MOVE);
  ASSERT_NE(move, nullptr);

  // A rectangle's right and bottom lie just past its last pixel, so minus one hits the
  // bottom-right corner.
  session.Host().MoveMouse(moved.right - 1, moved.bottom - 1);
  session.Host().PressButton(MouseButton::Left);
  // The pointer travels 199 pixels left and up, which would leave 101 by 1; both sides stop at the
  // 250 by 150 given by the handler.
  session.Host().MoveMouse(moved.right - 200, moved.bottom - 200);  // far below the minimum
  session.Host().ReleaseButton(MouseButton::Left);
  session.Pump();
  RECT sized;
  GetWindowRect(w, &sized);
  EXPECT_EQ(sized.right - sized.left, 250);
  EXPECT_EQ(sized.bottom - sized.top, 150);
  // Sizing by the bottom-right corner leaves the opposite corner where it was, even when the
  // minimum cuts the drag short.
  EXPECT_EQ(sized.left, moved.left);
}

// A move asked for by the mouse once the button is already up (its release came first)
// starts nothing: the pointer moving on leaves the window where it was.
TEST_F(NonClientTest, AMoveAskedForAfterTheReleaseDoesNotFollowThePointer) {
  int idle = 0;
  session.Host().SetIdleHandler([&] {
    ++idle;
    // Offers the pointer movement that a wrongly started drag would follow, 40 right and 60 down.
    if (idle == 1) session.Host().MoveMouse(r.left + 190, r.top + 70);
    if (idle == 2) session.Host().Click(r.left + 190, r.top + 70);  // ends a drag left running
  });
  session.Host().MoveMouse(r.left + 150, r.top + 10);
  session.Pump();
  // Sent straight to the window without any press on the host, so the button is up when the
  // caption message is handled.
  SendMessage(w, WM_NCLBUTTONDOWN, HTCAPTION, MAKELONG(r.left + 150, r.top + 10));
  session.Pump();
  // The handler refers to the local counter, and the session lives longer than this function, so
  // it has to be taken out here.
  session.Host().SetIdleHandler(nullptr);
  RECT now;
  GetWindowRect(w, &now);
  EXPECT_EQ(now.left, r.left) << "the window followed the pointer";
  EXPECT_EQ(now.top, r.top);
}

TEST_F(NonClientTest, ScrollBarsSendScrollCodesAndTheirRangeHidesThem) {
  SetScrollRange(w, SB_VERT, 0, 10, TRUE);
  SetScrollPos(w, SB_VERT, 5, TRUE);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 5);
  // The return value is the position before the call, 5, even though the 50 asked for is out of
  // range and gets cut to 10.
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 50, TRUE), 5);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 10) << "clamped to the range";
  RECT client;
  GetClientRect(w, &client);
  // With the window at 100,50 this gives x = 388 within the bar and 92 as the top from which the
  // clicks below are measured.
  const int bar_x = r.left + 300 - 4 - 8;
  const int bar_top = r.top + 4 + 20 + 18;
  // Collects the scroll codes in the order they arrived. It reads the whole log, so the log is
  // cleared between gestures.
  auto codes = [&] {
    std::vector<WPARAM> out;
    for (const Record& x : rec.log)
      if (x.message == WM_VSCROLL) out.push_back(x.wParam);
    return out;
  };
  session.Host().Click(bar_x, bar_top + 5);  // the up arrow
  session.Pump();
  EXPECT_EQ(codes(), (std::vector<WPARAM>{SB_LINEUP, SB_ENDSCROLL}));
  rec.Clear();
  session.Host().Click(bar_x, r.bottom - 4 - 5);  // the down arrow
  session.Pump();
  EXPECT_EQ(codes(), (std::vector<WPARAM>{SB_LINEDOWN, SB_ENDSCROLL}));
  rec.Clear();
  // Puts the thumb at the top, so that the middle of the bar, y = (92 + 250) / 2 = 171, lies in
  // the track below it.
  SetScrollPos(w, SB_VERT, 0, TRUE);
  session.Host().Click(bar_x, (bar_top + r.bottom) / 2);  // the track below the thumb
  session.Pump();
  EXPECT_EQ(codes(), (std::vector<WPARAM>{SB_PAGEDOWN, SB_ENDSCROLL}));

  // Dragging the thumb to the end reports positions and the final place.
  rec.Clear();
  // The position is still 0 because this window does not act on WM_VSCROLL, so the thumb is still
  // at the top for the pointer to grab.
  session.Host().MoveMouse(bar_x, bar_top + 17 + 8);
  session.Host().PressButton(MouseButton::Left);
  // Goes 50 pixels past the window's bottom edge; the reported position has to stop at the range's
  // end, 10.
  session.Host().MoveMouse(bar_x, r.bottom + 50);
  session.Host().ReleaseButton(MouseButton::Left);
  session.Pump();
  std::vector<WPARAM> c = codes();
  // Keeps c.size() - 2 from wrapping round, and demands at least one tracking message before the
  // final two.
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c.front(), SB_THUMBTRACK);
  EXPECT_EQ(c[c.size() - 2], SB_THUMBPOSITION);
  // Reads the whole log, not just the scroll codes, so it also requires that nothing is recorded
  // after the last two scroll messages.
  EXPECT_EQ(LOWORD(static_cast<DWORD>(rec.log[rec.log.size() - 2].lParam)), 10);
  EXPECT_EQ(c.back(), SB_ENDSCROLL);

  SetScrollRange(w, SB_VERT, 0, 0, TRUE);
  RECT wider;
  GetClientRect(w, &wider);
  // The client rectangle from the start of the test was taken with the bar showing, so the gain
  // must be exactly one bar's width.
  EXPECT_EQ(wider.right, client.right + GetSystemMetrics(SM_CXVSCROLL)) << "0 to 0 hides the bar";
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)) & WS_VSCROLL, 0u);
}

// A window whose WM_SIZE shows its bar when wide and hides it when narrow would answer
// each change with the opposite one; the window manager stops after a few rounds.
TEST_F(NonClientTest, ScrollBarsToggledFromWmSizeDoNotRecurseForEver) {
  int sizes = 0;
  rec.handler = [&](HWND h, UINT m, WPARAM, LPARAM lp, LRESULT&) {
    if (m == WM_SIZE && h == w) {
      ++sizes;
      bool wide = LOWORD(static_cast<DWORD>(lp)) > 280;  // 292 without the bar, 275 with it
      // Showing the bar narrows the client area to 275 and hiding it widens it to 292, on either
      // side of 280, so each call provokes the opposite one, possibly while this handler is still
      // running.
      SetScrollRange(h, SB_VERT, 0, wide ? 10 : 0, FALSE);
    }
    return false;
  };
  // One pixel taller than before, so that the size really changes and WM_SIZE is sent.
  MoveWindow(w, 100, 50, 300, 201, TRUE);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_LT(sizes, 20);
}

// A 32x32 icon of one colour, made through CreateIcon (monochrome masks).
HICON SolidIcon(bool white) {
  // A row of 32 one-bit pixels takes 4 bytes. A zero AND mask makes each pixel opaque, and the XOR
  // mask then picks white or black. The caller destroys the icon.
  std::vector<BYTE> and_bits(32 * 4, 0x00), xor_bits(32 * 4, white ? 0xFF : 0x00);
  return CreateIcon(0, 32, 32, 1, 1, and_bits.data(), xor_bits.data());
}

TEST_F(NonClientTest, AMinimisedWindowShowsItsClassIconAndFollowsItsChanges) {
  HICON black = SolidIcon(false), white = SolidIcon(true);
  SetClassWord(w, GCW_HICON, black);
  ShowWindow(w, SW_MINIMIZE);
  session.Pump();
  RECT icon;
  GetWindowRect(w, &icon);
  EXPECT_EQ(icon.right - icon.left, 32);
  EXPECT_EQ(ScreenPixel(icon.left + 16, icon.top + 16), 0x000000u);
  EXPECT_EQ(rec.Count(WM_PAINT), 0) << "the icon is the window manager's to draw";

  // The way the editor animates its icon: a new class icon and an erasing invalidation.
  SetClassWord(w, GCW_HICON, white);
  // The class word alone is not relied on to redraw the icon; the invalidation with erasing asks
  // for it.
  InvalidateRect(w, nullptr, TRUE);
  session.Pump();
  EXPECT_EQ(ScreenPixel(icon.left + 16, icon.top + 16), 0xFFFFFFu);
  EXPECT_EQ(rec.Count(WM_PAINT), 0);

  // Double-clicking the icon opens the window again.
  session.Host().Click(icon.left + 10, icon.top + 10);
  session.Pump();
  session.Host().Click(icon.left + 10, icon.top + 10);
  session.Pump();
  EXPECT_FALSE(IsIconic(w));
  DestroyIcon(black);
  DestroyIcon(white);
}

TEST_F(NonClientTest, DrawIconKeepsTransparentPixelsAndInvertsTheInverseOnes) {
  // Left half opaque white, right half transparent: top rows inverting (white), the rest
  // see-through (black).
  std::vector<BYTE> and_bits(32 * 4), xor_bits(32 * 4);
  for (int y = 0; y < 32; ++y)
    for (int b = 0; b < 4; ++b) {
      // The first two bytes cover the left 16 pixels. A pixel becomes (screen AND and-bit) XOR
      // xor-bit: 0 and 1 give white, 1 and 1 invert, 1 and 0 leave the screen as it was.
      and_bits[y * 4 + b] = b < 2 ? 0x00 : 0xFF;
      xor_bits[y * 4 + b] = (b < 2 || y < 16) ? 0xFF : 0x00;
    }
  HICON icon = CreateIcon(0, 32, 32, 1, 1, and_bits.data(), xor_bits.data());
  HDC dc = GetDC(w);
  RECT band{0, 0, 64, 64};
  // Red shows inversion and transparency apart: inverted it turns cyan, untouched it stays red.
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &band, red);
  DeleteObject(red);
  EXPECT_TRUE(DrawIcon(dc, 0, 0, icon));
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255)) << "opaque";
  EXPECT_EQ(GetPixel(dc, 20, 5), RGB(0, 255, 255)) << "inverted red";
  EXPECT_EQ(GetPixel(dc, 20, 20), RGB(255, 0, 0)) << "transparent";
  EXPECT_FALSE(DrawIcon(dc, 0, 0, 0));
  ReleaseDC(w, dc);
  DestroyIcon(icon);
  // The handle died with the first call, so a second one must report failure.
  EXPECT_FALSE(DestroyIcon(icon)) << "stale";
}

TEST_F(NonClientTest, SystemPicturesAndCursorsAreThere) {
  for (LPCSTR id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK})
    EXPECT_NE(LoadIcon(0, id), 0);
  HCURSOR wait = LoadCursor(0, IDC_WAIT);
  HCURSOR arrow = LoadCursor(0, IDC_ARROW);
  ASSERT_TRUE(wait && arrow && LoadCursor(0, IDC_CROSS) && LoadCursor(0, IDC_IBEAM));
  EXPECT_EQ(LoadCursor(0, IDC_WAIT), wait) << "one handle per picture";
  // SetCursor returns the cursor it replaces, so a known one is set before the next call is
  // checked.
  SetCursor(arrow);
  EXPECT_EQ(SetCursor(wait), arrow);
  const platform::host::CursorImage* shown = session.Host().CurrentCursor();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->hot_x, 7);
  EXPECT_EQ(LoadCursor(session.Instance(), "NoSuchCursor"), 0);
}

}  // namespace

TEST_F(NonClientTest, AModalFrameGivesACaptionedPopUpTheDialogFrame) {
  struct FrameCase {
    const char* what;
    DWORD style;
    bool child;
    // Measured by mapping client x 0 to the screen and subtracting the window's left edge.
    int frame;  // client left edge from the window's left edge
  };
  const int dlg = GetSystemMetrics(SM_CXDLGFRAME), border = GetSystemMetrics(SM_CXBORDER);
  const FrameCase cases[] = {
      {"caption and modal frame", WS_POPUP | WS_CAPTION | DS_MODALFRAME, false, dlg},
      {"modal frame without caption", WS_POPUP | DS_MODALFRAME, false, dlg},
      {"caption alone", WS_POPUP | WS_CAPTION, false, border},
      {"child whose class uses the same style bit", WS_CHILD | WS_BORDER | 0x80, true, border},
  };
  // If both widths were equal, the cases could not tell the two frames apart.
  ASSERT_GT(dlg, border);
  for (const FrameCase& c : cases) {
    HWND h = CreateWindow("NcWClass", "d", c.style | WS_VISIBLE, 10, 10, 120, 90, c.child ? w : 0,
                          0, 0, nullptr);
    ASSERT_TRUE(h) << c.what;
    session.Pump();
    RECT wr{};
    GetWindowRect(h, &wr);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    EXPECT_EQ(origin.x - wr.left, c.frame) << c.what;
    if (!c.child) {
      // A dialog frame draws its coloured band between the outer and inner black lines.
      if (c.frame == dlg) {
        // One pixel in, just past the outer black line, and far enough down to miss the caption.
        const std::uint32_t band = ScreenPixel(wr.left + 1, wr.top + 60);
        EXPECT_NE(band, 0x000000u) << c.what;
        EXPECT_NE(band, 0xFFFFFFu) << c.what;
      }
      RECT adjusted{0, 0, 100, 50};
      AdjustWindowRect(&adjusted, c.style, FALSE);
      // AdjustWindowRect grows a client rectangle outwards from 0, so its left edge ends up at
      // minus the frame width.
      EXPECT_EQ(-adjusted.left, c.frame) << c.what << ": AdjustWindowRect agrees";
    }
    DestroyWindow(h);
  }
}

TEST_F(NonClientTest, ScrollCallsOnAControlAskTheControlItself) {
  HWND bar = CreateWindow("NcWClass", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 16, w, 0, 0, nullptr);
  int pos = 3, low = 0, high = 10;
  // Starts as neither TRUE nor FALSE, so a redraw flag that never arrives is noticed.
  WPARAM redraw_seen = 99;
  // Plays the part of a scroll bar control: with SB_CTL the scroll calls turn into these four
  // messages to the control, and the answers come back through result.
  rec.handler = [&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (h != bar) return false;
    switch (m) {
      case WM_USER + 0x70: {  // set position
        // The old position has to be stored before pos is overwritten, since SetScrollPos returns
        // it.
        result = pos;
        pos = static_cast<std::int16_t>(wp);
        redraw_seen = static_cast<WPARAM>(lp);
        return true;
      }
      case WM_USER + 0x71:
        result = pos;
        return true;
      case WM_USER + 0x72:  // set range
        // Here the range fills lParam and the redraw flag is in wParam, the reverse of the
        // position message. The signed cast restores negatives: -5 travels as 0xFFFB.
        low = static_cast<std::int16_t>(LOWORD(lp));
        high = static_cast<std::int16_t>(HIWORD(lp));
        redraw_seen = wp;
        return true;
      case WM_USER + 0x73:
        result = MAKELONG(static_cast<WORD>(low), static_cast<WORD>(high));
        return true;
      default:
        return false;
    }
  };
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 7, TRUE), 3) << "the old position comes back";
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(redraw_seen, 1u);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 7);
  SetScrollRange(bar, SB_CTL, -5, 40, FALSE);
  EXPECT_EQ(low, -5);
  EXPECT_EQ(high, 40);
  EXPECT_EQ(redraw_seen, 0u);
  int mn = 0, mx = 0;
  GetScrollRange(bar, SB_CTL, &mn, &mx);
  EXPECT_EQ(mn, -5);
  EXPECT_EQ(mx, 40);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 0) << "the window's own bar is untouched";
}
