// What windows hear when a palette realization changes the screen's colours: first that a
// window is about to realize (so they may hide what would show wrongly), then that it did.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/user/test_session.h"
#include "tests/platform/user/recorder.h"

namespace {
using namespace user_test;
using platform::user::TestSession;

platform::host::ScreenInfo PaletteScreen() {
  platform::host::ScreenInfo s = TestSession::DefaultScreen();
  s.format = platform::PixelFormat::Indexed8;
  return s;
}

HPALETTE MakePalette(BYTE green) {
  std::vector<BYTE> bytes(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(bytes.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 4;
  for (int i = 0; i < 4; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(10 + i), green, 77, 0};
  return CreatePalette(lp);
}

TEST(PaletteMessagesTest, WindowsHearThatAPaletteIsAboutToChangeTheColoursAndThenThatItDid) {
  TestSession session(PaletteScreen());
  Recorder rec;
  RegisterRecordingClass("PaletteWClass");
  HWND viewer = CreateWindow("PaletteWClass", "viewer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                             150, 0, 0, 0, nullptr);
  HWND other = CreateWindow("PaletteWClass", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 200,
                            150, 0, 0, 0, nullptr);
  session.Pump();
  HPALETTE palette = MakePalette(150);
  // What the screen shows of the palette's first colour when each message arrives.
  std::vector<std::pair<UINT, bool>> heard;
  rec.handler = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (h == viewer && (m == WM_PALETTEISCHANGING || m == WM_PALETTECHANGED)) {
      EXPECT_EQ(w, static_cast<WPARAM>(other)) << "the window that realizes is named";
      bool shown = false;
      for (const auto& c : session.Host().Palette())
        shown = shown || (c.red == 10 && c.green == 150 && c.blue == 77);
      heard.emplace_back(m, shown);
    }
    return false;
  };
  SetActiveWindow(other);
  session.Pump();
  rec.Clear();
  HDC dc = GetDC(other);
  HPALETTE old = SelectPalette(dc, palette, FALSE);
  ASSERT_GT(RealizePalette(dc), 0u);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], std::make_pair(static_cast<UINT>(WM_PALETTEISCHANGING), false))
      << "told before the screen changes";
  EXPECT_EQ(heard[1], std::make_pair(static_cast<UINT>(WM_PALETTECHANGED), true));

  // Realizing it again changes nothing: nobody is told.
  heard.clear();
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_TRUE(heard.empty());
  SelectPalette(dc, old, FALSE);
  ReleaseDC(other, dc);
  rec.handler = nullptr;
  DeleteObject(palette);
}

// Another program's change arrives from the host the same way, neither message naming one of
// this program's windows.
TEST(PaletteMessagesTest, AnotherProgramsChangeArrivesAsBothMessages) {
  TestSession session(PaletteScreen());
  Recorder rec;
  RegisterRecordingClass("PaletteWClass");
  HWND viewer = CreateWindow("PaletteWClass", "viewer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                             150, 0, 0, 0, nullptr);
  session.Pump();
  rec.Clear();
  for (auto type :
       {platform::host::EventType::PaletteIsChanging, platform::host::EventType::PaletteChanged}) {
    platform::host::Event e;
    e.type = type;
    session.Host().Inject(e);
  }
  session.Pump();
  std::vector<Record> palette_messages;
  for (const Record& r : rec.log)
    if (r.hwnd == viewer && (r.message == WM_PALETTEISCHANGING || r.message == WM_PALETTECHANGED))
      palette_messages.push_back(r);
  ASSERT_EQ(palette_messages.size(), 2u);
  EXPECT_EQ(palette_messages[0].message, static_cast<UINT>(WM_PALETTEISCHANGING));
  EXPECT_EQ(palette_messages[1].message, static_cast<UINT>(WM_PALETTECHANGED));
  EXPECT_EQ(palette_messages[0].wParam, 0u);
}

}  // namespace
