// Menus: building and changing them, loading a template, and tracking them by mouse and by
// keyboard with the messages programs rely on (WM_INITMENU, WM_INITMENUPOPUP,
// WM_MENUSELECT, WM_COMMAND).
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "platform/core/resources.h"
#include "platform/user/message_queue.h"
#include "platform/user/test_session.h"
#include "tests/platform/user/recorder.h"

namespace {
using namespace user_test;
using platform::host::MouseButton;
using platform::user::TestSession;

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRecordingClass("MenuWClass");
    bar = CreateMenu();
    file = CreatePopupMenu();
    recent = CreatePopupMenu();
    AppendMenu(recent, MF_STRING, 201, "&One");
    AppendMenu(file, MF_STRING, 101, "&New");
    AppendMenu(file, MF_STRING | MF_GRAYED, 102, "&Open...");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_POPUP, recent, "&Recent");
    AppendMenu(file, MF_STRING, 103, "E&xit");
    AppendMenu(bar, MF_POPUP, file, "&File");
    edit = CreatePopupMenu();
    AppendMenu(edit, MF_STRING | MF_CHECKED, 301, "&Undo\tAlt+Bksp");
    AppendMenu(bar, MF_POPUP, edit, "&Edit");
    w = CreateWindow("MenuWClass", "menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200, 0,
                     bar, 0, nullptr);
    session.Pump();
    rec.Clear();
    // Each time the host runs out of input, the next step of the script runs.
    session.Host().SetIdleHandler([this] {
      if (!script.empty()) {
        auto step = script.front();
        script.pop_front();
        step();
      }
    });
  }
  // The screen point of the title of a bar item, from the window's frame metrics.
  POINT TitlePoint(int x_offset) {
    RECT r;
    GetWindowRect(w, &r);
    return POINT{r.left + GetSystemMetrics(SM_CXFRAME) + x_offset,
                 r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + 8};
  }
  // The window of the deepest open pop-up.
  HWND OpenPopup() {
    HWND found = 0;
    for (HWND h = GetTopWindow(0); h; h = GetWindow(h, GW_HWNDNEXT)) {
      char name[64];
      GetClassName(h, name, sizeof name);
      if (std::string(name) == "PlatformMenuPopupWClass" && !found) found = h;
    }
    return found;
  }
  void ClickItem(int index) {
    HWND popup = OpenPopup();
    ASSERT_NE(popup, 0);
    RECT r;
    GetWindowRect(popup, &r);
    session.Host().Click(r.left + 20, r.top + 1 + 18 * index + 9);
  }
  std::vector<Record> Of(UINT message) {
    std::vector<Record> out;
    for (const Record& r : rec.log)
      if (r.message == message) out.push_back(r);
    return out;
  }
  TestSession session;
  Recorder rec;
  HMENU bar = 0, file = 0, recent = 0, edit = 0;
  HWND w = 0;
  std::deque<std::function<void()>> script;
};

TEST_F(MenuTest, ClickingATitleThenAnItemSendsTheMenuMessagesAndTheCommand) {
  POINT title = TitlePoint(12);
  session.Host().Click(title.x, title.y);
  script.push_back([&] { ClickItem(0); });
  session.Pump();

  auto init = Of(WM_INITMENU);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].wParam, bar);
  auto popup = Of(WM_INITMENUPOPUP);
  ASSERT_EQ(popup.size(), 1u);
  EXPECT_EQ(popup[0].wParam, file);
  EXPECT_EQ(LOWORD(static_cast<DWORD>(popup[0].lParam)), 0);
  auto selects = Of(WM_MENUSELECT);
  ASSERT_GE(selects.size(), 3u);
  EXPECT_EQ(selects.front().wParam, file) << "the pop-up title is named by its handle";
  EXPECT_NE(LOWORD(static_cast<DWORD>(selects.front().lParam)) & MF_POPUP, 0);
  EXPECT_EQ(HIWORD(static_cast<DWORD>(selects.front().lParam)), bar);
  bool saw_item = false;
  for (const Record& s : selects)
    if (s.wParam == 101 && HIWORD(static_cast<DWORD>(s.lParam)) == file) saw_item = true;
  EXPECT_TRUE(saw_item);
  EXPECT_EQ(selects.back().wParam, 0);
  EXPECT_EQ(selects.back().lParam, MAKELONG(0xFFFF, 0)) << "the menu closed";
  auto cmd = Of(WM_COMMAND);
  ASSERT_EQ(cmd.size(), 1u);
  EXPECT_EQ(cmd[0].wParam, 101);
  EXPECT_EQ(cmd[0].lParam, 0);
  EXPECT_EQ(OpenPopup(), 0) << "no pop-up is left";
}

TEST_F(MenuTest, AGrayedItemDoesNothingAndAClickOutsideCloses) {
  POINT title = TitlePoint(12);
  session.Host().Click(title.x, title.y);
  script.push_back([&] { ClickItem(1); });  // "Open...", grayed
  session.Pump();
  EXPECT_EQ(Of(WM_COMMAND).size(), 0u);
  rec.Clear();
  session.Host().Click(title.x, title.y);
  script.push_back([&] { session.Host().Click(600, 450); });
  session.Pump();
  EXPECT_EQ(Of(WM_COMMAND).size(), 0u);
  ASSERT_FALSE(Of(WM_MENUSELECT).empty());
  EXPECT_EQ(Of(WM_MENUSELECT).back().lParam, MAKELONG(0xFFFF, 0));
}

TEST_F(MenuTest, KeyboardAltArrowsAndEnterReachANestedItem) {
  SetFocus(w);
  session.Host().Key(VK_MENU);   // Alt alone: the bar
  session.Host().Key(VK_DOWN);   // File opens, New selected
  session.Host().Key(VK_DOWN);   // Open... (grayed, but selectable)
  session.Host().Key(VK_DOWN);   // the separator is skipped: Recent
  session.Host().Key(VK_RIGHT);  // its pop-up opens, One selected
  session.Host().Key(VK_RETURN);
  session.Pump();
  auto popup = Of(WM_INITMENUPOPUP);
  ASSERT_EQ(popup.size(), 2u);
  EXPECT_EQ(popup[1].wParam, recent);
  EXPECT_EQ(LOWORD(static_cast<DWORD>(popup[1].lParam)), 3) << "its position in File";
  auto cmd = Of(WM_COMMAND);
  ASSERT_EQ(cmd.size(), 1u);
  EXPECT_EQ(cmd[0].wParam, 201);
}

TEST_F(MenuTest, MnemonicsOpenAndChooseAndEscapeBacksOut) {
  SetFocus(w);
  session.Host().KeyDown(VK_MENU);
  session.Host().Key('E');  // Alt+E opens Edit
  session.Host().KeyUp(VK_MENU);
  session.Host().Key('U');  // Undo
  session.Pump();
  auto cmd = Of(WM_COMMAND);
  ASSERT_EQ(cmd.size(), 1u);
  EXPECT_EQ(cmd[0].wParam, 301);

  rec.Clear();
  session.Host().Key(VK_F10);
  session.Host().Key(VK_RETURN);  // opens File
  session.Host().Key(VK_ESCAPE);  // back to the bar
  session.Host().Key(VK_ESCAPE);  // out
  session.Pump();
  EXPECT_EQ(Of(WM_COMMAND).size(), 0u);
  EXPECT_EQ(Of(WM_INITMENUPOPUP).size(), 1u);
  EXPECT_EQ(Of(WM_MENUSELECT).back().lParam, MAKELONG(0xFFFF, 0));
}

// A key as a desktop keyboard sends it: its code, then the character it types in the
// platform's code page (none: the host leaves the character to the key's code).
struct Press {
  WORD vk;
  BYTE character;
  bool shift;
};

// Mnemonics beyond ASCII are matched by the character the key types, a small letter the
// same as its capital; letters, digits and Alt work as before, with or without the host's
// character.
TEST_F(MenuTest, MnemonicsMatchTheCharacterTheKeyTypesInEitherCase) {
  HMENU intl = CreateMenu();
  HMENU edition = CreatePopupMenu();
  struct Entry {
    WORD id;
    const char* text;
  } const items[] = {
      {501, "Gr&\xFCn"},
      {502, "&\xD6lfarbe"},
      {503,
       "&\xE6"
       "ble"},
      {504, "Sm&\xF8r"},
      {505,
       "&\xC5"
       "bne"},
      {506,
       "Fa&\xE7"
       "ade"},
      {507,
       "Ma&\xF1"
       "ana"},
      {508, "Caf&\xE9"},
      {509, "&Kopieren"},
      {510, "&2 Seiten"},
  };
  for (const Entry& e : items) AppendMenu(edition, MF_STRING, e.id, e.text);
  HMENU other = CreatePopupMenu();
  AppendMenu(other, MF_STRING, 601, "&Ja");
  HMENU view = CreatePopupMenu();
  AppendMenu(view, MF_STRING, 701, "&Zoom");
  HMENU three = CreatePopupMenu();
  AppendMenu(three, MF_STRING, 801, "&Drehen");
  AppendMenu(intl, MF_POPUP, edition,
             "&\xC9"
             "dition");
  AppendMenu(intl, MF_POPUP, other, "&\xD8vrige");
  AppendMenu(intl, MF_POPUP, view, "&Ansicht");
  AppendMenu(intl, MF_POPUP, three, "&3D");
  SetMenu(w, intl);
  session.Pump();
  SetFocus(w);

  auto send = [&](const Press& p) {
    if (p.shift) session.Host().KeyDown(VK_SHIFT);
    session.Host().KeyDown(p.vk);
    if (p.character) session.Host().TypeChar(p.character);
    session.Host().KeyUp(p.vk);
    if (p.shift) session.Host().KeyUp(VK_SHIFT);
  };
  auto alt = [&](const Press& p) {
    session.Host().KeyDown(VK_MENU);
    send(p);
    session.Host().KeyUp(VK_MENU);
  };
  auto chosen = [&]() -> WPARAM {
    auto cmd = Of(WM_COMMAND);
    return cmd.size() == 1 ? cmd[0].wParam : 0;
  };

  // Inside the open menu, each key with its small letter and its capital.
  struct PopupCase {
    WORD vk;
    BYTE lower, upper;
    WPARAM id;
  } const popup_cases[] = {
      {0xBA, 0xFC, 0xDC, 501},  // u-umlaut
      {0xC0, 0xF6, 0xD6, 502},  // o-umlaut
      {0xC0, 0xE6, 0xC6, 503},  // ae
      {0xDE, 0xF8, 0xD8, 504},  // o-slash
      {0xDD, 0xE5, 0xC5, 505},  // a-ring
      {0xBF, 0xE7, 0xC7, 506},  // c-cedilla
      {0xC0, 0xF1, 0xD1, 507},  // n-tilde
      {0xBF, 0xE9, 0xC9, 508},  // e-acute
      {'K', 'k', 'K', 509},    {'2', '2', 0, 510},
      {'K', 0, 0, 509},  // the host gives no character: the key's code
      {'2', 0, 0, 510},
  };
  for (const PopupCase& c : popup_cases) {
    for (bool capital : {false, true}) {
      if (capital && !c.upper && c.lower) continue;
      const Press p{c.vk, capital ? c.upper : c.lower, capital};
      rec.Clear();
      session.Host().Key(VK_F10);
      session.Host().Key(VK_RETURN);  // opens Edition, the first title
      send(p);
      session.Pump();
      EXPECT_EQ(chosen(), c.id) << "key " << std::hex << c.vk << " character "
                                << static_cast<int>(p.character);
      EXPECT_EQ(OpenPopup(), 0);
    }
  }

  // On the bar: with Alt, and after F10 with the bar selected and no menu open yet. Enter
  // then chooses the first item of the menu that opened.
  struct BarCase {
    Press key;
    WPARAM first_item;
  } const bar_cases[] = {
      {{0xBF, 0xE9, false}, 501}, {{0xBF, 0xC9, true}, 501}, {{0xDE, 0xF8, false}, 601},
      {{0xDE, 0xD8, true}, 601},  {{'A', 'a', false}, 701},  {{'A', 0, false}, 701},
      {{'A', 'A', true}, 701},    {{'3', '3', false}, 801},  {{'3', 0, false}, 801},
  };
  for (bool f10 : {false, true}) {
    for (const BarCase& c : bar_cases) {
      rec.Clear();
      if (f10) {
        session.Host().Key(VK_F10);
        send(c.key);
      } else {
        alt(c.key);
      }
      session.Host().Key(VK_RETURN);
      session.Pump();
      EXPECT_EQ(chosen(), c.first_item)
          << (f10 ? "F10 then" : "Alt with") << " key " << std::hex << c.key.vk << " character "
          << static_cast<int>(c.key.character);
      EXPECT_EQ(OpenPopup(), 0);
    }
  }

  // A character no title has beeps and leaves the bar as it was.
  rec.Clear();
  alt(Press{0xDE, 0xE4, false});  // a-umlaut
  session.Host().Key(VK_RETURN);
  session.Pump();
  EXPECT_EQ(Of(WM_COMMAND).size(), 0u);
  EXPECT_TRUE(Of(WM_INITMENUPOPUP).empty());
}

// A menu opened by a click answers the keyboard as one opened by Alt, even with the pointer
// resting on its title (the desktop repeats the pointer's position now and then).
TEST_F(MenuTest, AMenuOpenedByAClickAnswersTheKeyboard) {
  POINT title = TitlePoint(12);
  session.Host().Click(title.x, title.y);
  for (WORD key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_UP, VK_RETURN, VK_RETURN}) {
    script.push_back([&, key] {
      session.Host().MoveMouse(title.x, title.y);
      session.Host().Key(key);
    });
  }
  session.Pump();
  auto cmd = Of(WM_COMMAND);
  ASSERT_EQ(cmd.size(), 1u) << "New, Open, Recent, Exit, back to Recent, into it: One";
  EXPECT_EQ(cmd[0].wParam, 201);

  rec.Clear();
  session.Host().Click(title.x, title.y);
  script.push_back([&] { session.Host().Key('X'); });
  session.Pump();
  ASSERT_EQ(Of(WM_COMMAND).size(), 1u) << "the mnemonic chose nothing";
  EXPECT_EQ(Of(WM_COMMAND)[0].wParam, 103);
}

// With a menu open, a click on another title opens that one, also when the pointer has
// passed over it on its way; a click on the title a click opened closes its menu.
TEST_F(MenuTest, AClickOnAnotherTitleSwitchesMenus) {
  const POINT file_title = TitlePoint(12), edit_title = TitlePoint(55);
  for (bool pass_over_first : {false, true}) {
    SCOPED_TRACE(pass_over_first ? "moved there first" : "clicked at once");
    rec.Clear();
    session.Host().Click(file_title.x, file_title.y);
    script.push_back([&, pass_over_first] {
      if (pass_over_first) session.Host().MoveMouse(edit_title.x, edit_title.y);
      session.Host().Click(edit_title.x, edit_title.y);
    });
    script.push_back([&] { session.Host().Key(VK_DOWN); });
    script.push_back([&] { session.Host().Key(VK_RETURN); });
    session.Pump();
    auto popups = Of(WM_INITMENUPOPUP);
    ASSERT_FALSE(popups.empty());
    EXPECT_EQ(popups.back().wParam, edit);
    auto cmd = Of(WM_COMMAND);
    ASSERT_EQ(cmd.size(), 1u) << "the Edit menu did not stay open";
    EXPECT_EQ(cmd[0].wParam, 301);
  }
  rec.Clear();
  session.Host().Click(file_title.x, file_title.y);
  script.push_back([&] { session.Host().Click(file_title.x, file_title.y); });
  script.push_back([&] { session.Host().Key(VK_DOWN); });  // the bar is left: no menu
  session.Pump();
  EXPECT_EQ(Of(WM_INITMENUPOPUP).size(), 1u) << "the second click did not close the menu";
  EXPECT_EQ(Of(WM_MENUSELECT).back().lParam, MAKELONG(0xFFFF, 0));
  EXPECT_EQ(OpenPopup(), 0);

  // So does a click on the title of a menu the keyboard opened.
  rec.Clear();
  SetFocus(w);
  session.Host().KeyDown(VK_MENU);
  session.Host().Key('F');
  session.Host().KeyUp(VK_MENU);
  script.push_back([&] { session.Host().Click(file_title.x, file_title.y); });
  script.push_back([&] { session.Host().Key(VK_DOWN); });
  session.Pump();
  EXPECT_EQ(Of(WM_INITMENUPOPUP).size(), 1u) << "the click did not close the menu";
  EXPECT_EQ(Of(WM_MENUSELECT).back().lParam, MAKELONG(0xFFFF, 0));
}

// Escape from a menu opened by a click leaves its title selected for the keyboard: the
// pointer passing over the other titles with no button held opens nothing, Down opens the
// title still selected, and a second Escape leaves the bar.
TEST_F(MenuTest, AfterEscapeThePointerOverTheBarOpensNothing) {
  const POINT file_title = TitlePoint(12), edit_title = TitlePoint(55);
  session.Host().Click(file_title.x, file_title.y);
  script.push_back([&] { session.Host().Key(VK_ESCAPE); });
  script.push_back([&] {
    session.Host().MoveMouse(edit_title.x, edit_title.y);
    session.Host().MoveMouse(edit_title.x + 3, edit_title.y);
  });
  script.push_back([&] {
    EXPECT_EQ(Of(WM_INITMENUPOPUP).size(), 1u) << "the pointer opened a menu";
    EXPECT_EQ(OpenPopup(), 0);
    session.Host().Key(VK_DOWN);
  });
  script.push_back([&] { session.Host().Key(VK_RETURN); });
  session.Pump();
  auto cmd = Of(WM_COMMAND);
  ASSERT_EQ(cmd.size(), 1u);
  EXPECT_EQ(cmd[0].wParam, 101) << "Down did not open the title Escape left selected";

  rec.Clear();
  session.Host().Click(file_title.x, file_title.y);
  script.push_back([&] { session.Host().Key(VK_ESCAPE); });
  script.push_back([&] { session.Host().Key(VK_ESCAPE); });
  script.push_back([&] { session.Host().MoveMouse(edit_title.x, edit_title.y); });
  session.Pump();
  EXPECT_EQ(Of(WM_INITMENUPOPUP).size(), 1u);
  EXPECT_EQ(Of(WM_MENUSELECT).back().lParam, MAKELONG(0xFFFF, 0)) << "the bar was not left";
  EXPECT_EQ(OpenPopup(), 0);
}

TEST_F(MenuTest, TheSystemMenuCarriesTheWindowCommands) {
  SetFocus(w);
  session.Host().KeyDown(VK_MENU);
  session.Host().Key(VK_SPACE);
  session.Host().KeyUp(VK_MENU);
  session.Host().Key('N');  // Mi&nimize
  session.Pump();
  const Record* sc = rec.Last(WM_SYSCOMMAND);
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->wParam & 0xFFF0, SC_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  HMENU sys = GetSystemMenu(w, FALSE);
  EXPECT_EQ(GetMenuItemCount(sys), 7);
  EXPECT_EQ(GetMenuItemID(sys, 6), SC_CLOSE);
}

TEST_F(MenuTest, APopupMenuTrackedOnItsOwnPostsTheChosenCommand) {
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 501, "&Alpha");
  AppendMenu(popup, MF_STRING, 502, "&Beta");
  SetFocus(w);
  session.Host().Key(VK_DOWN);
  session.Host().Key(VK_DOWN);
  session.Host().Key(VK_RETURN);
  EXPECT_TRUE(TrackPopupMenu(popup, TPM_LEFTALIGN, 100, 100, 0, w, nullptr));
  session.Pump();
  auto cmd = Of(WM_COMMAND);
  ASSERT_EQ(cmd.size(), 1u);
  EXPECT_EQ(cmd[0].wParam, 502);
  EXPECT_EQ(Of(WM_INITMENUPOPUP).size(), 1u);
  EXPECT_FALSE(TrackPopupMenu(0x4321, 0, 0, 0, 0, w, nullptr)) << "not a menu";
  DestroyMenu(popup);
}

// The desktop ends the session while a menu is open: the menu closes for the quit, without
// waiting for the key that the script holds in reserve.
TEST_F(MenuTest, TheSessionEndingWhileAMenuIsOpenClosesIt) {
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 501, "&Alpha");
  SetFocus(w);
  session.Host().EndSession();
  script.push_back([this] { session.Host().Key(VK_ESCAPE); });
  TrackPopupMenu(popup, TPM_LEFTALIGN, 100, 100, 0, w, nullptr);
  EXPECT_EQ(script.size(), 1u) << "the menu stayed open until a key closed it";
  EXPECT_EQ(OpenPopup(), 0);
  EXPECT_TRUE(Of(WM_COMMAND).empty());
  bool quitting = false;
  platform::user::PendingQuitCode(quitting);
  EXPECT_TRUE(quitting);
  script.clear();
  DestroyMenu(popup);
}

TEST_F(MenuTest, ABarTooWideForItsWindowWrapsIntoRowsAndTheClientAreaShrinks) {
  RECT before;
  GetClientRect(w, &before);
  for (const char* t : {"&Options", "&Palette", "&Window", "&Extras", "&Tools"})
    AppendMenu(bar, MF_STRING, 900, t);
  DrawMenuBar(w);
  RECT after;
  GetClientRect(w, &after);
  EXPECT_EQ(after.bottom, before.bottom - GetSystemMetrics(SM_CYMENU)) << "a second row";
  AppendMenu(bar, MF_STRING | MF_MENUBARBREAK, 901, "&Last");
  DrawMenuBar(w);
  GetClientRect(w, &after);
  EXPECT_EQ(after.bottom, before.bottom - 2 * GetSystemMetrics(SM_CYMENU))
      << "a break starts a row";
  RECT frame;
  GetWindowRect(w, &frame);
  LRESULT hit =
      SendMessage(w, WM_NCHITTEST, 0, MAKELONG(frame.left + 20, frame.top + 4 + 20 + 18 + 8));
  EXPECT_EQ(hit, HTMENU) << "the second row is menu too";
}

TEST_F(MenuTest, ChangingItemsReportsTheirPreviousState) {
  EXPECT_EQ(CheckMenuItem(bar, 301, MF_BYCOMMAND | MF_UNCHECKED), static_cast<BOOL>(MF_CHECKED))
      << "found in a pop-up of the bar";
  EXPECT_EQ(GetMenuState(bar, 301, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(EnableMenuItem(file, 102, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(file, 999, MF_GRAYED), -1);
  EXPECT_EQ(CheckMenuItem(file, 9, MF_BYPOSITION | MF_CHECKED), -1);
  EXPECT_EQ(GetMenuState(file, 3, MF_BYPOSITION), (1u << 8) | MF_POPUP) << "a pop-up's item count";
  EXPECT_EQ(GetMenuState(file, 77, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_TRUE(ModifyMenu(file, 103, MF_BYCOMMAND | MF_STRING, 103, "&Quit"));
  char text[32];
  EXPECT_EQ(GetMenuString(file, 4, text, sizeof text, MF_BYPOSITION), 5);
  EXPECT_STREQ(text, "&Quit");
  EXPECT_EQ(GetSubMenu(bar, 1), edit);
  EXPECT_EQ(GetSubMenu(bar, 2), 0);
  EXPECT_EQ(GetMenu(w), bar);
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsMenu(bar)) << "a window's menu goes with it";
  EXPECT_FALSE(IsMenu(recent));
  EXPECT_EQ(CheckMenuItem(bar, 301, MF_CHECKED), -1);
}

// A menu template in the classic binary form, as the resource compiler writes it.
const BYTE kMenuTemplate[] = {
    0,           0, 0,    0,                                     // version, header size
    0x10,        0, '&',  'F', 'i', 'l', 'e', 0,                 // POPUP "&File"
    0,           0, 0x65, 0,   '&', 'N', 'e', 'w', 0,            //   101 "&New"
    0x80,        0, 0x66, 0,   'E', '&', 'x', 'i', 't', 0,       //   102 "E&xit" (last)
    0x90,        0, '&',  'H', 'e', 'l', 'p', 0,                 // POPUP "&Help" (last)
    0x80 | 0x01, 0, 0x67, 0,   '&', 'A', 'b', 'o', 'u', 't', 0,  // 103 grayed (last)
};
const platform::core::ResourceData kEntries[] = {
    {RT_MENU, "TestMenu", 0, kMenuTemplate, sizeof kMenuTemplate}};
const platform::core::ResourceTable kTable{"user_tests", kEntries, 1};

TEST_F(MenuTest, LoadMenuBuildsTheTemplateByNameWithoutRegardToCase) {
  platform::core::RegisterResourceTable(&kTable);
  HMENU m = LoadMenu(session.Instance(), "testmenu");
  ASSERT_NE(m, 0);
  EXPECT_EQ(GetMenuItemCount(m), 2);
  HMENU help = GetSubMenu(m, 1);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(m, 0), 1), 102u);
  EXPECT_EQ(GetMenuState(help, 103, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EXPECT_EQ(LoadMenu(session.Instance(), "NoMenu"), 0);
  DestroyMenu(m);
  EXPECT_FALSE(IsMenu(help));
  platform::core::UnregisterResourceTable(&kTable);
}

}  // namespace
