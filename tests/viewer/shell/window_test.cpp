// The window: pictures of the screen, title and size, scrolling by bar and keyboard, palette
// realization and changes, palette animation, and the selection drag.
#include <algorithm>

#include "tests/viewer/shell/viewer_fixture.h"
#include "viewer/shell/display.h"

namespace viewer_shell_test {
namespace {

// Pictures of the viewer's screen showing a GIF and a BMP, left in the test's working folder
// for a person to look at; the test checks that the window in them shows the image.
class PictureTest : public ViewerTest {
 public:
  void Picture(const char* screen, const char* fixture) {
    const std::string name = Put(fixture);
    ASSERT_EQ(Load(name), 1);
    SizeClient(ViewerState.ImageWidth + 120, ViewerState.ImageHeight + 40);
    UpdateWindow(window);
    const fs::path picture =
        fs::current_path() / (std::string("ombrel-") + screen + "-" + name + ".png");
    ASSERT_TRUE(session.Host().SaveScreen(picture.string()));
    ExpectShows(DecodedPixels(folder / name));
  }
};
TEST_F(PictureTest, PaletteScreenPictureOfAGif) {
  Start();
  Picture("8bit", "viewer/magick_interlaced.gif");
}

TEST_F(TrueColorViewerTest, TrueColorPicturesOfAGifAndABmp) {
  Start();
  for (const char* fixture : {"viewer/magick_interlaced.gif", "bmpsuite/g/pal8.bmp"}) {
    const std::string name = Put(fixture);
    ASSERT_EQ(Load(name), 1);
    SizeClient(ViewerState.ImageWidth + 120, ViewerState.ImageHeight + 40);
    UpdateWindow(window);
    const fs::path picture = fs::current_path() / ("ombrel-24bit-" + name + ".png");
    ASSERT_TRUE(session.Host().SaveScreen(picture.string()));
    ExpectShows(DecodedPixels(folder / name));
  }
}

// A 24-bit BMP of a smooth pattern, big enough to scroll.
void WriteBigBmp(const fs::path& file, int w, int h) {
  const int stride = (w * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> b(54 + static_cast<std::size_t>(stride) * h);
  auto put32 = [&](std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<DWORD>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<DWORD>(w));
  put32(22, static_cast<DWORD>(h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &b[54 + static_cast<std::size_t>(h - 1 - y) * stride + 3 * x];
      p[0] = static_cast<std::uint8_t>(x * 7 + y);  // blue
      p[1] = static_cast<std::uint8_t>(y * 3);      // green
      p[2] = static_cast<std::uint8_t>(x);          // red
    }
  WriteBytes(file, b);
}

TEST_F(ViewerTest, TitleNamesTheImageAndTheWindowFitsIt) {
  Start();
  Put("bmpsuite/g/pal8rle.bmp", "PIC.RLE");
  ASSERT_EQ(Load("C:\\PIC.RLE"), 1);
  RECT expected{0, 0, 127, 64};
  AdjustWindowRect(&expected, WS_OVERLAPPEDWINDOW, TRUE);
  RECT r;
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, expected.right - expected.left + 1);
  // The menu bar wraps at this width: the window is taller by the extra row, so that the
  // client area still holds the image and one pixel more.
  EXPECT_GE(r.bottom - r.top, expected.bottom - expected.top + 1);
  EXPECT_EQ(Client().right, 128);
  EXPECT_EQ(Client().bottom, 65);

  struct Case {
    const char* file_name;
    const char* title;
  };
  const Case cases[] = {
      {"C:\\PICS\\TEST.BMP", "Ombrel (TEST.BMP 127x64x8 RLE8)"},
      {"A:PIC.BMP", "Ombrel (PIC.BMP 127x64x8 RLE8)"},
      {"PLAIN.BMP", "Ombrel (PLAIN.BMP 127x64x8 RLE8)"},
      {"/home/ann/pics/sunset.bmp", "Ombrel (sunset.bmp 127x64x8 RLE8)"},
      {"<Clipboard>", "Ombrel (<Clipboard> 127x64x8 RLE8)"},
      // The title is kept within its 60-byte buffer.
      {"A_VERY_LONG_NAME_THAT_GOES_ON_AND_ON_AND_ON.BMP",
       "Ombrel (A_VERY_LONG_NAME_THAT_GOES_ON_AND_ON_AND_ON.BMP 127"},
  };
  for (const Case& c : cases) {
    lstrcpy(ViewerState.FileName, c.file_name);
    SetTitleAndSize(window);
    EXPECT_EQ(Title(), c.title);
  }

  // A window narrower than its menu bar still shows the whole image.
  Put("viewer/pillow_8.gif", "TINY.GIF");
  ASSERT_EQ(Load("TINY.GIF"), 1);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_GE(client.right, 37);
  EXPECT_GE(client.bottom, 23);
  EXPECT_EQ(GetWindowLong(window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
  HDC dc = GetDC(window);
  const Rgb tiny = DecodedPixels(folder / "TINY.GIF");
  COLORREF corner = GetPixel(dc, 36, 22);
  ReleaseDC(window, dc);
  EXPECT_EQ(((corner & 0xFF) << 16) | (corner & 0xFF00) | ((corner >> 16) & 0xFF), tiny.At(36, 22));

  // A maximized window keeps its size.
  ShowWindow(window, SW_MAXIMIZE);
  session.Pump();
  GetWindowRect(window, &r);
  Put("viewer/pillow_8.gif", "SMALL.GIF");
  ASSERT_EQ(Load("SMALL.GIF"), 1);
  RECT after;
  GetWindowRect(window, &after);
  EXPECT_EQ(after.right - after.left, r.right - r.left);
  EXPECT_EQ(after.bottom - after.top, r.bottom - r.top);
}

TEST_F(TrueColorViewerTest, ScrollingByBarAndKeyboard) {
  Start();
  WriteBigBmp(folder / "BIG.BMP", 320, 300);
  ASSERT_EQ(Load("BIG.BMP"), 1);
  const Rgb image = DecodedPixels(folder / "BIG.BMP");
  // A client area of 200 by 100 with both bars shown.
  SizeClient(200 + GetSystemMetrics(SM_CXVSCROLL), 100 + GetSystemMetrics(SM_CYHSCROLL));
  ASSERT_EQ(Client().bottom, 100);
  ASSERT_EQ(Client().right, 200);
  int low, high;
  GetScrollRange(window, SB_VERT, &low, &high);
  EXPECT_EQ(high, 300 - 100);
  GetScrollRange(window, SB_HORZ, &low, &high);
  EXPECT_EQ(high, 320 - 200);

  struct Step {
    UINT message;
    WPARAM code;
    LPARAM param;
    int expected_position;
  };
  const Step steps_down[] = {
      {WM_VSCROLL, SB_LINEDOWN, 0, 7},          {WM_VSCROLL, SB_LINEUP, 0, 2},
      {WM_VSCROLL, SB_PAGEDOWN, 0, 53},         {WM_VSCROLL, SB_PAGEUP, 0, 4},
      {WM_VSCROLL, SB_THUMBTRACK, 150, 150},    {WM_VSCROLL, SB_ENDSCROLL, 0, 150},
      {WM_VSCROLL, SB_THUMBPOSITION, 999, 200}, {WM_VSCROLL, SB_PAGEDOWN, 0, 200},
      {WM_HSCROLL, SB_LINEDOWN, 0, 13},         {WM_HSCROLL, SB_PAGEDOWN, 0, 114},
      {WM_HSCROLL, SB_PAGEDOWN, 0, 120},        {WM_HSCROLL, SB_LINEUP, 0, 109},
  };
  for (const Step& step : steps_down) {
    SendMessage(window, step.message, step.code, step.param);
    session.Pump();
    const int bar = step.message == WM_HSCROLL ? SB_HORZ : SB_VERT;
    EXPECT_EQ(GetScrollPos(window, bar), step.expected_position)
        << step.message << " " << step.code;
  }
  // What is shown follows the positions, the exposed strips repainted.
  ExpectShows(image, GetScrollPos(window, SB_HORZ), GetScrollPos(window, SB_VERT), 200, 100);

  // Keys post the same messages to the window.
  struct KeyCase {
    WORD key;
    int bar;
    int change;
  };
  const KeyCase keys[] = {{VK_PRIOR, SB_VERT, -49}, {VK_UP, SB_VERT, -5},
                          {VK_DOWN, SB_VERT, 7},    {VK_HOME, SB_HORZ, -99},
                          {VK_RIGHT, SB_HORZ, 13},  {VK_LEFT, SB_HORZ, -11},
                          {VK_END, SB_HORZ, 101},   {VK_NEXT, SB_VERT, 51}};
  // The window took the keyboard when it became active, as a user who started it expects.
  ASSERT_EQ(GetFocus(), window);
  SendMessage(window, WM_VSCROLL, SB_THUMBPOSITION, 100);
  SendMessage(window, WM_HSCROLL, SB_THUMBPOSITION, 5);
  for (const KeyCase& k : keys) {
    const int before = GetScrollPos(window, k.bar);
    session.Host().Key(k.key);
    session.Pump();
    int expected = before + k.change;
    expected = std::max(0, std::min(expected, k.bar == SB_VERT ? 200 : 120));
    EXPECT_EQ(GetScrollPos(window, k.bar), expected) << "key " << k.key;
  }
  ExpectShows(image, GetScrollPos(window, SB_HORZ), GetScrollPos(window, SB_VERT), 200, 100);

  // With the whole image visible there is nothing to scroll.
  SizeClient(400, 400);
  EXPECT_EQ(GetWindowLong(window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
  session.Host().Key(VK_DOWN);
  session.Pump();
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);
  ExpectShows(image);
}

// A palette of `count` colours none of the test images has, as another program realizes it:
// entry i is (i, green, 255 - i).
HPALETTE OtherProgramsPalette(int count, BYTE green) {
  std::vector<BYTE> bytes(4 + 4 * static_cast<std::size_t>(count));
  auto* log = reinterpret_cast<LOGPALETTE*>(bytes.data());
  log->palVersion = 0x300;
  log->palNumEntries = static_cast<WORD>(count);
  for (int i = 0; i < count; ++i)
    log->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(i), green, static_cast<BYTE>(255 - i), 0};
  return CreatePalette(log);
}

TEST_F(ViewerTest, PaletteIsRealizedAgainWhenAnotherWindowTakesTheColours) {
  Start();
  EXPECT_EQ(SendMessage(window, WM_QUERYNEWPALETTE, 0, 0), 0);  // no image: nothing to realize
  Put("bmpsuite/g/pal4.bmp", "PIC.BMP");
  ASSERT_EQ(Load("PIC.BMP"), 1);
  const Rgb image = DecodedPixels(folder / "PIC.BMP");
  ExpectShows(image);

  // Another program's window, in front, realizes a palette of other colours over every entry,
  // then a small one that leaves most of them free again; the viewer behind it claims free
  // entries again, in the background, when it hears of the change.
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = session.Instance();
  wc.lpszClassName = "OtherProgram";
  wc.hbrBackground = GetStockObject(WHITE_BRUSH);
  RegisterClass(&wc);
  HWND other = CreateWindow("OtherProgram", "other", WS_OVERLAPPEDWINDOW, 300, 300, 100, 100, 0, 0,
                            session.Instance(), nullptr);
  ShowWindow(other, SW_SHOWNORMAL);
  session.Pump();
  HPALETTE theirs = OtherProgramsPalette(236, 1);
  HPALETTE fewer = OtherProgramsPalette(20, 200);
  auto take_colours = [&] {
    HDC dc = GetDC(other);
    HPALETTE old = SelectPalette(dc, theirs, FALSE);
    RealizePalette(dc);
    SelectPalette(dc, fewer, FALSE);
    RealizePalette(dc);
    SelectPalette(dc, old, FALSE);
    ReleaseDC(other, dc);
    session.Pump();
  };

  struct Case {
    WORD update_colors;
    WORD hide_changes;
  };
  for (Case c : {Case{1, 0}, Case{0, 0}, Case{0, 1}}) {
    SCOPED_TRACE(c.update_colors * 10 + c.hide_changes);
    ViewerState.UseUpdateColors = c.update_colors;
    ViewerState.HideChanges = c.hide_changes;
    ViewerState.UpdateColorsCount = 0;
    SetActiveWindow(other);
    session.Pump();
    ASSERT_EQ(GetActiveWindow(), other);
    if (c.hide_changes) {
      SendMessage(window, WM_PALETTEISCHANGING, other, 0);
      EXPECT_EQ(Pixel(3, 3), 0u);  // blacked out while the other takes the colours
      ViewerState.UpdateColorsCount = 0;
    }
    ValidateRect(window, nullptr);
    SendMessage(window, WM_PALETTECHANGED, other,
                0);  // as the platform sends after their realization
    take_colours();
    RECT update;
    if (c.update_colors) {
      EXPECT_GE(ViewerState.UpdateColorsCount, 1);
    } else {
      EXPECT_EQ(ViewerState.UpdateColorsCount, 0);
    }
    if (!c.update_colors) ExpectShows(image);  // invalidated and repainted in its own colours
    // Back in front, a full repaint shows the image's own colours again.
    SetActiveWindow(window);
    InvalidateRect(window, nullptr, TRUE);
    session.Pump();
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
    ExpectShows(image);
  }
  // A change the window made itself is not followed.
  ViewerState.UseUpdateColors = 1;
  ViewerState.UpdateColorsCount = 0;
  SendMessage(window, WM_PALETTECHANGED, window, 0);
  EXPECT_EQ(ViewerState.UpdateColorsCount, 0);
  DestroyWindow(other);
  DeleteObject(theirs);
  DeleteObject(fewer);
}

// The active viewer whose colours were taken (programs take turns while the focus moves)
// takes them back in the foreground and draws itself again: re-matching its pixels would
// trust that they stand for the last palette.
TEST_F(ViewerTest, TheActiveWindowRepaintsWhenItTakesItsColoursBack) {
  Start();
  Put("bmpsuite/g/pal4.bmp", "PIC.BMP");
  ASSERT_EQ(Load("PIC.BMP"), 1);
  const Rgb image = DecodedPixels(folder / "PIC.BMP");
  ASSERT_EQ(GetActiveWindow(), window);
  ExpectShows(image);
  HPALETTE theirs = OtherProgramsPalette(236, 1);
  ViewerState.UseUpdateColors = 1;
  ViewerState.UpdateColorsCount = 0;
  // A context of no window realizes in the foreground: it takes every entry.
  HDC memory = CreateCompatibleDC(0);
  HPALETTE old = SelectPalette(memory, theirs, FALSE);
  ASSERT_GT(RealizePalette(memory), 0u);
  SelectPalette(memory, old, FALSE);
  DeleteDC(memory);
  ValidateRect(window, nullptr);
  SendMessage(window, WM_PALETTECHANGED, 0, 0);  // as from another program
  session.Pump();
  EXPECT_EQ(ViewerState.UpdateColorsCount, 0);
  ExpectShows(image);
  DeleteObject(theirs);
}

TEST_F(ViewerTest, TwoUpdateColorsInARowMakeTheNextPaintAFullOne) {
  Start();
  Put("bmpsuite/g/pal4.bmp", "PIC.BMP");
  ASSERT_EQ(Load("PIC.BMP"), 1);
  session.Pump();
  ViewerState.UpdateColorsCount = 2;
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);  // paints nothing, asks for a whole repaint
  EXPECT_EQ(ViewerState.UpdateColorsCount, 0);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
  EXPECT_EQ(update.right, Client().right);
  session.Pump();
  EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
}

// Index of the palette colour that a client pixel shows.
int PaletteIndexOf(HPALETTE palette, std::uint32_t rgb) {
  PALETTEENTRY entries[256];
  UINT n = GetPaletteEntries(palette, 0, 256, entries);
  for (UINT i = 0; i < n; ++i)
    if (static_cast<std::uint32_t>((entries[i].peRed << 16) | (entries[i].peGreen << 8) |
                                   entries[i].peBlue) == rgb)
      return static_cast<int>(i);
  return -1;
}

TEST_F(ViewerTest, PaletteAnimationTurnsTheColoursByTimerAndPutsThemBack) {
  Start();
  Put("bmpsuite/g/pal4.bmp", "PIC.BMP");
  ASSERT_EQ(Load("PIC.BMP"), 1);
  const Rgb image = DecodedPixels(folder / "PIC.BMP");
  ExpectShows(image);
  PALETTEENTRY original[16];
  const int n = static_cast<int>(GetPaletteEntries(ViewerState.Palette, 0, 16, original));
  ASSERT_EQ(n, 12);  // the colours the file uses
  const int k = PaletteIndexOf(ViewerState.Palette, image.At(0, 0));
  ASSERT_GE(k, 0);
  auto rgb = [](const PALETTEENTRY& e) {
    return static_cast<std::uint32_t>((e.peRed << 16) | (e.peGreen << 8) | e.peBlue);
  };

  struct Case {
    WORD command;
    int ticks;
  };
  for (Case c : {Case{5, 5}, Case{20, 20}}) {
    SCOPED_TRACE(c.command);
    Command(c.command);
    ASSERT_NE(ViewerState.SavedPalette, 0);
    PALETTEENTRY reserved[16];
    GetPaletteEntries(ViewerState.Palette, 0, 16, reserved);
    for (int i = 0; i < n; ++i) EXPECT_EQ(reserved[i].peFlags, PC_RESERVED);
    UpdateWindow(window);
    EXPECT_EQ(Pixel(0, 0), image.At(0, 0));
    for (int tick = 1; tick < c.ticks; ++tick) {
      session.Advance(250);
      // The pixel keeps its index, whose colour is now that of the entry `tick` places on.
      ASSERT_EQ(Pixel(0, 0), rgb(original[(k + tick) % n])) << "tick " << tick;
    }
    EXPECT_NE(ViewerState.SavedPalette, 0);
    session.Advance(250);  // the last tick posts "Off"
    EXPECT_EQ(ViewerState.SavedPalette, 0);
    EXPECT_EQ(ViewerState.AnimationTicks, 0);
    PALETTEENTRY back[16];
    GetPaletteEntries(ViewerState.Palette, 0, 16, back);
    for (int i = 0; i < n; ++i) EXPECT_EQ(rgb(back[i]), rgb(original[i])) << i;
    ExpectShows(image);
  }

  // "Steal Colors" reserves the entries but turns nothing; "Off" puts the palette back.
  Command(1009);
  EXPECT_NE(ViewerState.SavedPalette, 0);
  session.Advance(2000);
  EXPECT_EQ(Pixel(0, 0), image.At(0, 0));
  Command(1001);
  EXPECT_EQ(ViewerState.SavedPalette, 0);
  PALETTEENTRY flags[16];
  GetPaletteEntries(ViewerState.Palette, 0, 16, flags);
  EXPECT_EQ(flags[0].peFlags, 0);

  // A new image ends a running animation: its palette is never replaced by the old one.
  Command(200);
  session.Advance(500);
  Put("viewer/pillow_16.gif", "NEXT.GIF");
  ASSERT_EQ(Load("NEXT.GIF"), 1);
  EXPECT_EQ(ViewerState.SavedPalette, 0);
  session.Advance(2000);
  ExpectShows(DecodedPixels(folder / "NEXT.GIF"));
}

TEST_F(TrueColorViewerTest, SelectionDragIsOrderedAndOutlined) {
  Start();
  Put("bmpsuite/g/rgb24.bmp", "PIC.BMP");
  ASSERT_EQ(Load("PIC.BMP"), 1);
  const Rgb image = DecodedPixels(folder / "PIC.BMP");
  ExpectShows(image);
  auto drag = [&](POINT from, POINT to) {
    POINT a = from, b = to;
    ClientToScreen(window, &a);
    ClientToScreen(window, &b);
    session.Host().MoveMouse(a.x, a.y);
    session.Pump();
    steps.push_back([&, b] { session.Host().MoveMouse(b.x - 3, b.y - 2); });
    steps.push_back([&, b] { session.Host().MoveMouse(b.x, b.y); });
    steps.push_back([&] { session.Host().ReleaseButton(MouseButton::Left); });
    session.Host().PressButton(MouseButton::Left);
    session.Pump();
  };
  struct Case {
    POINT from, to;
  };
  for (Case c : {Case{{10, 8}, {70, 40}}, Case{{70, 40}, {10, 8}}, Case{{70, 8}, {10, 40}}}) {
    drag(c.from, c.to);
    EXPECT_EQ(ViewerState.Selection.left, 10);
    EXPECT_EQ(ViewerState.Selection.top, 8);
    EXPECT_EQ(ViewerState.Selection.right, 70);
    EXPECT_EQ(ViewerState.Selection.bottom, 40);
    // The outline inverts the image; its corners, inverted twice, do not change.
    EXPECT_EQ(Pixel(30, 8), (~image.At(30, 8)) & 0xFFFFFF);
    EXPECT_EQ(Pixel(10, 20), (~image.At(10, 20)) & 0xFFFFFF);
    EXPECT_EQ(Pixel(69, 20), (~image.At(69, 20)) & 0xFFFFFF);
    EXPECT_EQ(Pixel(10, 8), image.At(10, 8));
    EXPECT_EQ(Pixel(5, 5), image.At(5, 5));
    // The size label sits in the middle: some pixels there are inverted, and a repaint
    // shows the same.
    int inverted = 0;
    for (int y = 16; y < 32; ++y)
      for (int x = 25; x < 55; ++x)
        if (Pixel(x, y) != image.At(x, y)) ++inverted;
    EXPECT_GT(inverted, 10);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_EQ(Pixel(30, 8), (~image.At(30, 8)) & 0xFFFFFF);
  }
  // A click without movement leaves no selection and shows the image untouched.
  POINT p{20, 20};
  ClientToScreen(window, &p);
  session.Host().MoveMouse(p.x, p.y);
  session.Pump();
  steps.push_back([&] { session.Host().ReleaseButton(MouseButton::Left); });
  session.Host().PressButton(MouseButton::Left);
  session.Pump();
  EXPECT_TRUE(IsRectEmpty(&ViewerState.Selection));
  ExpectShows(image);

  // Scrolled, the selection is kept in image pixels.
  WriteBigBmp(folder / "BIG.BMP", 320, 300);
  ASSERT_EQ(Load("BIG.BMP"), 1);
  const Rgb big = DecodedPixels(folder / "BIG.BMP");
  SizeClient(200 + GetSystemMetrics(SM_CXVSCROLL), 100 + GetSystemMetrics(SM_CYHSCROLL));
  SendMessage(window, WM_HSCROLL, SB_THUMBPOSITION, 30);
  SendMessage(window, WM_VSCROLL, SB_THUMBPOSITION, 12);
  session.Pump();
  ASSERT_EQ(GetScrollPos(window, SB_HORZ), 30);
  drag({5, 6}, {25, 16});
  EXPECT_EQ(ViewerState.Selection.left, 35);
  EXPECT_EQ(ViewerState.Selection.top, 18);
  EXPECT_EQ(ViewerState.Selection.right, 55);
  EXPECT_EQ(ViewerState.Selection.bottom, 28);
  EXPECT_EQ(Pixel(15, 6), (~big.At(45, 18)) & 0xFFFFFF);
}

}  // namespace
}  // namespace viewer_shell_test
