// Input through the host: pointer and buttons with the server's time stamps, keys as the
// platform's virtual-key codes and code-page characters, repeats, focus, capture and
// confinement, the programs' cursors.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "host_fixture.h"

namespace x11test {
namespace {

using platform::host::CursorImage;
using platform::host::MouseButton;

std::vector<Event> OfType(const std::vector<Event>& events, EventType type) {
  std::vector<Event> out;
  for (const Event& e : events)
    if (e.type == type) out.push_back(e);
  return out;
}

// The text the events make: the characters presses carry and those that come on their own.
std::string Text(const std::vector<Event>& events) {
  std::string text;
  for (const Event& e : events)
    if ((e.type == EventType::KeyDown || e.type == EventType::Char) && e.character)
      text.push_back(static_cast<char>(e.character));
  return text;
}

using PointerTest = WithAndWithoutWm;

TEST_P(PointerTest, MovesAndClicksArriveInScreenCoordinatesWithServerTimes) {
  const HostWindowId id = ShownWindow(PixelRect{100, 100, 300, 250}, 0xFFFFFF);
  server_.Run("xdotool mousemove 150 120 click 1 sleep 0.1 click 3 sleep 0.08 click 3");
  const std::vector<Event> events = Settle();
  const std::vector<Event> moves = OfType(events, EventType::MouseMove);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().x, 150);
  EXPECT_EQ(moves.back().y, 120);
  EXPECT_EQ(moves.back().window, id);
  const std::vector<Event> downs = OfType(events, EventType::ButtonDown);
  const std::vector<Event> ups = OfType(events, EventType::ButtonUp);
  ASSERT_EQ(downs.size(), 3u);
  ASSERT_EQ(ups.size(), 3u);
  EXPECT_EQ(downs[0].button, MouseButton::Left);
  EXPECT_EQ(downs[1].button, MouseButton::Right);
  EXPECT_EQ(ups[2].button, MouseButton::Right);
  for (const Event& e : downs) {
    EXPECT_EQ(e.window, id);
    EXPECT_EQ(e.x, 150);
    EXPECT_EQ(e.y, 120);
  }
  // Double clicks are made from these: the stamps follow the clicks' order and spacing,
  // on the host's own clock.
  EXPECT_LE(downs[0].time_ms, ups[0].time_ms);
  EXPECT_GT(downs[2].time_ms, downs[1].time_ms);
  // All of them are read after xdotool ended: stamps taken on arrival would be equal.
  EXPECT_GE(downs[2].time_ms - downs[1].time_ms, 40u);
  EXPECT_LE(ups[2].time_ms, host_->NowMs());

  server_.Run("xdotool keydown shift click 1 keyup shift");
  const std::vector<Event> shifted = OfType(Settle(), EventType::ButtonDown);
  ASSERT_EQ(shifted.size(), 1u);
  EXPECT_TRUE(shifted[0].shift);
  EXPECT_FALSE(shifted[0].control);
}

TEST_P(PointerTest, CapturedWindowGetsThePointerEverywhereUntilReleased) {
  const HostWindowId id = ShownWindow(PixelRect{100, 100, 200, 200}, 0xFFFFFF);
  server_.Run("xdotool mousemove 150 150");
  Settle();
  host_->CapturePointer(id, true);
  server_.Run("xdotool mousemove 600 500");
  std::vector<Event> moves = OfType(Settle(), EventType::MouseMove);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().window, id);
  EXPECT_EQ(moves.back().x, 600);
  EXPECT_EQ(moves.back().y, 500);

  host_->CapturePointer(id, false);
  server_.Run("xdotool mousemove 610 510");
  EXPECT_TRUE(OfType(Settle(), EventType::MouseMove).empty()) << "still captured";
}

TEST_P(PointerTest, ConfinedPointerStaysInTheAreaUntilFreed) {
  const HostWindowId id = ShownWindow(PixelRect{100, 100, 300, 300}, 0xFFFFFF);
  server_.Run("xdotool mousemove 150 150");
  Settle();
  const PixelRect area{120, 110, 180, 160};
  host_->ConfinePointer(id, &area);
  server_.Run("xdotool mousemove 700 600");
  Settle();
  int x, y;
  host_->PointerPosition(x, y);
  EXPECT_GE(x, 120);
  EXPECT_LT(x, 180);
  EXPECT_GE(y, 110);
  EXPECT_LT(y, 160);

  // Confined for no window in particular, as a program may ask without capturing.
  const PixelRect elsewhere{400, 400, 420, 410};
  host_->ConfinePointer(0, &elsewhere);
  server_.Run("xdotool mousemove 10 10");
  Settle();
  host_->PointerPosition(x, y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 400);

  host_->ConfinePointer(id, nullptr);
  server_.Run("xdotool mousemove 700 600");
  Settle();
  host_->PointerPosition(x, y);
  EXPECT_EQ(x, 700);
  EXPECT_EQ(y, 600);
}

INSTANTIATE_TEST_SUITE_P(X11, PointerTest, ::testing::Bool(), WmName);

class KeyboardTest : public WithAndWithoutWm {
 protected:
  // A shown window with the keyboard focus (a window manager may give it at once).
  HostWindowId Focused(const PixelRect& frame = PixelRect{100, 100, 300, 250}) {
    WindowDesc d;
    d.frame = frame;
    const HostWindowId id = host_->CreateWindow(d);
    host_->ShowWindow(id, true);
    Surface s = Filled(frame.Width(), frame.Height(), PixelFormat::Rgb32, 0xFFFFFF);
    host_->Present(id, s, s.Bounds());
    Settle(100);
    host_->RaiseWindow(id);
    bool focused = false;
    for (const Event& e : Settle())
      focused = e.type == EventType::FocusIn ? e.window == id : focused;
    EXPECT_TRUE(focused || Holds(id));
    return id;
  }
  bool Holds(HostWindowId id) { return server_.FocusWindow() == host_->NativeWindow(id); }
};

struct KeyCase {
  const char* keys;  // as xdotool names them
  std::uint16_t vk;
  std::string chars;
  bool shift = false, control = false;
};

TEST_P(KeyboardTest, KeysBecomeVirtualKeysAndLatin1Characters) {
  const HostWindowId id = Focused();
  const KeyCase cases[] = {
      {"Return", 13, "\r"},
      {"BackSpace", 8, "\b"},
      {"Tab", 9, "\t"},
      {"Escape", 27, "\x1B"},
      {"space", 32, " "},
      {"a", 'A', "a"},
      {"shift+a", 'A', "A", true},
      {"ctrl+c", 'C', "\x03", false, true},
      {"5", '5', "5"},
      {"F1", 112, ""},
      {"F12", 123, ""},
      {"Left", 37, ""},
      {"Up", 38, ""},
      {"Right", 39, ""},
      {"Down", 40, ""},
      {"Prior", 33, ""},
      {"Next", 34, ""},
      {"End", 35, ""},
      {"Home", 36, ""},
      {"Insert", 45, ""},
      {"Delete", 46, ""},
      {"comma", 0xBC, ","},
      {"shift+1", '1', "!", true},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.keys);
    server_.Run(std::string("xdotool key ") + c.keys);
    const std::vector<Event> events = Settle(150);
    const Event* down = nullptr;
    bool up = false;
    for (const Event& e : events) {
      if (e.type == EventType::KeyDown && e.virtual_key == c.vk) down = &e;
      if (e.type == EventType::KeyUp && e.virtual_key == c.vk) up = true;
    }
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->window, id);
    EXPECT_FALSE(down->repeat);
    EXPECT_EQ(down->shift, c.shift);
    EXPECT_EQ(down->control, c.control);
    EXPECT_TRUE(up);
    EXPECT_EQ(Text(events), c.chars);
  }
  // Modifier keys have codes of their own.
  server_.Run("xdotool keydown shift keyup shift keydown ctrl keyup ctrl keydown alt keyup alt");
  std::vector<std::uint16_t> codes;
  for (const Event& e : OfType(Settle(), EventType::KeyDown)) codes.push_back(e.virtual_key);
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{16, 17, 18}));
}

// Typing tools put a character the keyboard map lacks on a spare keycode, named by its older
// keysym or by its Unicode one. Its press and release carry a key code as a layout with that
// key would give, and its character is the code page's; one the code page lacks is typed as
// the replacement mark rather than as some other character.
TEST_P(KeyboardTest, CharactersBeyondAsciiArriveInTheCodePageWithTheirKeys) {
  const struct {
    const char* keysym;  // as XStringToKeysym names it
    std::uint16_t vk;
    const char* chars;
  } cases[] = {
      {"eacute", 0xBF, "\xE9"},
      {"Eacute", 0xBF, "\xC9"},
      {"udiaeresis", 0xBA, "\xFC"},
      {"U00FC", 0xBA, "\xFC"},
      {"ssharp", 0xDB, "\xDF"},
      {"sterling", 0xDF, "\xA3"},
      {"copyright", 0xDF, "\xA9"},
      {"EuroSign", 0xDF, "\x80"},
      {"U20AC", 0xDF, "\x80"},
      {"singlelowquotemark", 0xDF, "\x82"},
      {"function", 0xDF, "\x83"},
      {"doublelowquotemark", 0xDF, "\x84"},
      {"ellipsis", 0xDF, "\x85"},
      {"dagger", 0xDF, "\x86"},
      {"doubledagger", 0xDF, "\x87"},
      {"U02C6", 0xDF, "\x88"},
      {"permille", 0xDF, "\x89"},
      {"Scaron", 0xDF, "\x8A"},
      {"U2039", 0xDF, "\x8B"},
      {"OE", 0xDF, "\x8C"},
      {"Zcaron", 0xDF, "\x8E"},
      {"leftsinglequotemark", 0xDF, "\x91"},
      {"U2019", 0xDF, "\x92"},
      {"leftdoublequotemark", 0xDF, "\x93"},
      {"rightdoublequotemark", 0xDF, "\x94"},
      {"enfilledcircbullet", 0xDF, "\x95"},
      {"endash", 0xDF, "\x96"},
      {"U2014", 0xDF, "\x97"},
      {"U02DC", 0xDF, "\x98"},
      {"trademark", 0xDF, "\x99"},
      {"scaron", 0xDF, "\x9A"},
      {"U203A", 0xDF, "\x9B"},
      {"oe", 0xDF, "\x9C"},
      {"zcaron", 0xDF, "\x9E"},
      {"Ydiaeresis", 0xDF, "\x9F"},
      {"Greek_alpha", 0xDF, "\x81"},
      {"U4E2D", 0xDF, "\x81"},
  };
  const HostWindowId id = Focused();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keysym);
    ASSERT_TRUE(server_.MapSpareKey(250, c.keysym));
    server_.Run("xdotool key 250");
    const std::vector<Event> events = Settle(150);
    std::vector<std::uint16_t> downs, ups;
    for (const Event& e : OfType(events, EventType::KeyDown)) {
      downs.push_back(e.virtual_key);
      EXPECT_EQ(e.window, id);
    }
    for (const Event& e : OfType(events, EventType::KeyUp)) ups.push_back(e.virtual_key);
    EXPECT_EQ(downs, std::vector<std::uint16_t>{c.vk});
    EXPECT_EQ(ups, std::vector<std::uint16_t>{c.vk});
    EXPECT_EQ(Text(events), c.chars);
  }
}

// A German keyboard: its letters beyond ASCII and the extra key left of Z have codes of their
// own, and the euro on AltGr+E is the code page's.
TEST_P(KeyboardTest, AnotherCountrysLayoutGivesItsKeysAndCharacters) {
  if (server_.Run("setxkbmap -layout de") != 0)
    GTEST_SKIP() << "setxkbmap could not load the layout";
  const HostWindowId id = Focused();
  const KeyCase cases[] = {
      {"udiaeresis", 0xBA, "\xFC"},
      {"shift+udiaeresis", 0xBA, "\xDC", true},
      {"odiaeresis", 0xC0, "\xF6"},
      {"adiaeresis", 0xDE, "\xE4"},
      {"ssharp", 0xDB, "\xDF"},
      {"less", 0xE2, "<"},
      {"ISO_Level3_Shift+e", 'E', "\x80"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.keys);
    server_.Run(std::string("xdotool key ") + c.keys);
    const std::vector<Event> events = Settle(150);
    // Shift and AltGr come with their own codes.
    const auto modifier = [](std::uint16_t vk) { return vk == 0x10 || vk == 0x12; };
    std::vector<std::uint16_t> downs, ups;
    for (const Event& e : events) {
      if (e.type == EventType::KeyDown && !modifier(e.virtual_key)) {
        downs.push_back(e.virtual_key);
        EXPECT_EQ(e.window, id);
        EXPECT_EQ(e.shift, c.shift);
      }
      if (e.type == EventType::KeyUp && !modifier(e.virtual_key)) ups.push_back(e.virtual_key);
    }
    EXPECT_EQ(downs, std::vector<std::uint16_t>{c.vk});
    EXPECT_EQ(ups, std::vector<std::uint16_t>{c.vk});
    EXPECT_EQ(Text(events), c.chars);
  }
}

// Typing tools map a spare keycode to the symbol they type, press it, and map it to the next
// symbol at once. A press keeps what it was when pressed: one press and one character each,
// and its release names the same key, so no key is left held down.
TEST_P(KeyboardTest, APressKeepsItsKeyWhenItsKeycodeIsRemapped) {
  Focused();
  ASSERT_TRUE(server_.MapSpareKey(250, "semicolon"));
  server_.Run("xdotool keydown 250");
  std::vector<Event> events = Settle(150);
  ASSERT_TRUE(server_.MapSpareKey(250, "A"));
  server_.Run("xdotool keyup 250 keydown 250 keyup 250");
  const std::vector<Event> more = Settle(150);
  events.insert(events.end(), more.begin(), more.end());
  std::vector<std::uint16_t> downs, ups;
  for (const Event& e : OfType(events, EventType::KeyDown)) downs.push_back(e.virtual_key);
  for (const Event& e : OfType(events, EventType::KeyUp)) ups.push_back(e.virtual_key);
  EXPECT_EQ(downs, (std::vector<std::uint16_t>{0xBA, 'A'}));
  EXPECT_EQ(ups, (std::vector<std::uint16_t>{0xBA, 'A'}));
  EXPECT_EQ(Text(events), ";A");
}

TEST_P(KeyboardTest, HeldKeyRepeatsAreMarked) {
  Focused();
  // The server repeats a held key: presses without releases between them.
  server_.Run("xdotool keydown a sleep 1.2 keyup a");
  const std::vector<Event> events = Settle();
  const std::vector<Event> downs = OfType(events, EventType::KeyDown);
  ASSERT_GE(downs.size(), 2u);
  EXPECT_FALSE(downs[0].repeat);
  for (std::size_t i = 1; i < downs.size(); ++i) EXPECT_TRUE(downs[i].repeat) << i;
  EXPECT_EQ(OfType(events, EventType::KeyUp).size(), 1u);
  EXPECT_EQ(Text(events), std::string(downs.size(), 'a'));
  // After the release the next press is new again.
  server_.Run("xdotool key a");
  const std::vector<Event> again = OfType(Settle(), EventType::KeyDown);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_FALSE(again[0].repeat);
}

TEST_P(KeyboardTest, FocusMovesBetweenWindows) {
  const HostWindowId b = Focused(PixelRect{400, 100, 500, 200});
  const HostWindowId a = Focused();
  ASSERT_TRUE(Holds(a));
  host_->RaiseWindow(b);
  const std::vector<Event> events = Settle();
  const std::vector<Event> outs = OfType(events, EventType::FocusOut);
  const std::vector<Event> ins = OfType(events, EventType::FocusIn);
  ASSERT_FALSE(outs.empty());
  ASSERT_FALSE(ins.empty());
  EXPECT_EQ(outs.back().window, a);
  EXPECT_EQ(ins.back().window, b);
  server_.Run("xdotool key x");
  const std::vector<Event> keys = OfType(Settle(), EventType::KeyDown);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].window, b);
}

INSTANTIATE_TEST_SUITE_P(X11, KeyboardTest, ::testing::Bool(), WmName);

// A 32 x 32 cursor: a 10 x 10 square at (5, 5), white on its left half and black on its
// right, transparent elsewhere, with the hot spot at (7, 9).
CursorImage SquareCursor(int hot_x, int hot_y) {
  CursorImage c;
  c.hot_x = hot_x;
  c.hot_y = hot_y;
  c.and_mask.assign(32 * 32, 1);
  c.xor_mask.assign(32 * 32, 0);
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 15; ++x) {
      c.and_mask[y * 32 + x] = 0;
      c.xor_mask[y * 32 + x] = x < 10 ? 1 : 0;
    }
  return c;
}

TEST(CursorTest, ProgramCursorsAreShownAndSwitchedAndTheArrowComesBack) {
  XServer server;
  ASSERT_TRUE(server.Ok());
  auto host = OpenHost(server);
  ASSERT_TRUE(host);
  WindowDesc d;
  d.frame = PixelRect{0, 0, 300, 300};
  const HostWindowId id = host->CreateWindow(d);
  host->ShowWindow(id, true);
  server.Run("xdotool mousemove 100 100");
  Drain(*host);

  const CursorImage first = SquareCursor(7, 9), second = SquareCursor(12, 3);
  auto check = [&](const CursorImage& c) {
    int w, h, hx, hy;
    std::vector<std::uint32_t> argb;
    ASSERT_TRUE(server.CursorShown(w, h, hx, hy, argb));
    ASSERT_EQ(w, 32);
    ASSERT_EQ(h, 32);
    EXPECT_EQ(hx, c.hot_x);
    EXPECT_EQ(hy, c.hot_y);
    EXPECT_EQ(argb[6 * 32 + 6], 0xFFFFFFFFu);   // white
    EXPECT_EQ(argb[6 * 32 + 12], 0xFF000000u);  // black
    EXPECT_EQ(argb[0] >> 24, 0u);               // transparent
    EXPECT_EQ(argb[20 * 32 + 20] >> 24, 0u);
  };
  // Busy cursors alternate quickly; each switch must show the right one at once.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    host->SetCursor(&first);
    check(first);
    host->SetCursor(&second);
    check(second);
  }
  host->SetCursor(nullptr);
  int w, h, hx, hy;
  std::vector<std::uint32_t> argb;
  ASSERT_TRUE(server.CursorShown(w, h, hx, hy, argb));
  EXPECT_FALSE(hx == 12 && hy == 3) << "the program's cursor is still shown";
}

TEST(CursorTest, CursorsAreScaledWithThePixels) {
  XServer server;
  ASSERT_TRUE(server.Ok());
  setenv("GLINTMARK_OMBREL_SCALE", "2", 1);
  auto host = OpenHost(server);
  unsetenv("GLINTMARK_OMBREL_SCALE");
  ASSERT_TRUE(host);
  WindowDesc d;
  d.frame = PixelRect{0, 0, 200, 200};
  const HostWindowId id = host->CreateWindow(d);
  host->ShowWindow(id, true);
  server.Run("xdotool mousemove 100 100");
  Drain(*host);
  const CursorImage c = SquareCursor(7, 9);
  host->SetCursor(&c);
  int w, h, hx, hy;
  std::vector<std::uint32_t> argb;
  ASSERT_TRUE(server.CursorShown(w, h, hx, hy, argb));
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 64);
  EXPECT_EQ(hx, 14);
  EXPECT_EQ(hy, 18);
  EXPECT_EQ(argb[12 * 64 + 12], 0xFFFFFFFFu);  // platform pixel (6, 6)
  EXPECT_EQ(argb[13 * 64 + 25], 0xFF000000u);  // platform pixel (12, 6)
  EXPECT_EQ(argb[9 * 64 + 9] >> 24, 0u);       // platform pixel (4, 4), outside the square
}

TEST(DisplayTest, ProgramStartOpensTheDisplayNamedByTheEnvironment) {
  XServer server;
  ASSERT_TRUE(server.Ok());
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old ? old : "";
  std::string error;
  setenv("DISPLAY", server.Name().c_str(), 1);
  auto host = platform::host::CreateX11Host(error);
  EXPECT_NE(host, nullptr) << error;
  if (host) {
    EXPECT_EQ(host->Screen().width, 1024);
  }
  host.reset();

  // No display to be had: nothing, and one line saying why.
  setenv("DISPLAY", ":4093", 1);
  EXPECT_EQ(platform::host::CreateX11Host(error), nullptr);
  EXPECT_NE(error.find(":4093"), std::string::npos);
  EXPECT_EQ(error.find('\n'), std::string::npos);
  if (old)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

TEST(DisplayTest, ServerGoingAwayEndsTheWaitWithDisplayLost) {
  XServer server;
  ASSERT_TRUE(server.Ok());
  auto host = OpenHost(server);
  ASSERT_TRUE(host);
  WindowDesc d;
  d.frame = PixelRect{0, 0, 50, 50};
  const HostWindowId id = host->CreateWindow(d);
  host->ShowWindow(id, true);
  Drain(*host);
  // The wait has no time-out: only the lost connection can end it.
  std::thread killer([&] {
    // A moment later, so that the host is inside its wait when the server goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.Kill();
  });
  Event e;
  ASSERT_TRUE(host->WaitEvent(e, -1));
  killer.join();
  EXPECT_EQ(e.type, EventType::DisplayLost);
  // Whatever the program still does on its way out is harmless, and it keeps being told.
  Surface s = Filled(50, 50, PixelFormat::Rgb32, 0);
  host->Present(id, s, s.Bounds());
  host->SetWindowTitle(id, "gone");
  EXPECT_EQ(host->CreateWindow(d), 0u);
  host->DestroyWindow(id);
  ASSERT_TRUE(host->WaitEvent(e, 0));
  EXPECT_EQ(e.type, EventType::DisplayLost);
  host.reset();
}

}  // namespace
}  // namespace x11test
