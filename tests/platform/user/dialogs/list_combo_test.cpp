// List boxes and combo boxes: sorted and unsorted items, searching, selection by mouse and
// keyboard with the notifications it gives, scrolling, and the combo box's field and
// drop-down list.
#include <cstring>

#include "tests/platform/user/dialogs/dialog_test_support.h"

namespace dialog_test {
namespace {

// Drives list and combo boxes in a real dialog with messages, keys and clicks, then checks their
// state and the notifications that came back. The fixture opens the dialog before each test and
// keeps its window in d, which the helpers address by control id. Simulated input is followed by
// Pump(d) before its effect is read, and recorder gathers the notifications counted afterwards.
// Changes made by message are expected to stay silent, so a count reflects only what the simulated
// user did.
constexpr BYTE kListBox = 0x83, kComboBox = 0x85, kButton = 0x80;

// Tests name the controls by bare id: 1 is the sorted list that notifies, 2 an unsorted list that
// does not, 3 a combo box with an edit field, 4 one without, and 5 a button.
class ListTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    recorder.on_command = [](HWND, int, WORD) { return false; };
    Template t;
    t.cy = 140;
    // The order of the items is the tab order, and one test relies on 4 following 3. A combo box's
    // height counts its dropped list: box 4 spans 60 to 110, past the button's top at 100, yet
    // covers the button only while dropped.
    t.items = {
        {5, 5, 60, 40, 1, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_SORT | LBS_NOTIFY,
         kListBox, "", ""},
        {70, 5, 60, 40, 2, WS_VISIBLE | WS_BORDER | WS_TABSTOP, kListBox, "", ""},
        {5, 60, 80, 50, 3, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | WS_VSCROLL, kComboBox, "", ""},
        {90, 60, 60, 50, 4, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, kComboBox, "", ""},
        {90, 100, 40, 14, 5, WS_VISIBLE | WS_TABSTOP, kButton, "Under", ""},
    };
    resources.Add("LISTS", t);
    d = Open("LISTS");
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a dead
    // window.
    ASSERT_TRUE(IsWindow(d));
  }
  // Without text lParam is 0, so messages that pack numbers into lParam, such as CB_SETEDITSEL,
  // have to call SendDlgItemMessage directly.
  LRESULT L(int id, UINT message, WPARAM w = 0, const char* text = nullptr) {
    return SendDlgItemMessage(d, id, message, w, text ? PointerParam(text) : 0);
  }
  // The buffer starts empty, so a request that writes nothing yields "". Combo boxes need
  // CB_GETLBTEXT passed as get, since their message numbers differ from those of list boxes.
  std::string Item(int id, int index, UINT get = LB_GETTEXT) {
    char buffer[300] = "";
    SendDlgItemMessage(d, id, get, static_cast<WPARAM>(index), PointerParam(buffer));
    return buffer;
  }
  // An insert message takes an index in wParam, and -1 there means the end, so the items keep the
  // order given. The add messages have no index and get 0.
  void Fill(int id, std::initializer_list<const char*> items, UINT add = LB_ADDSTRING) {
    const bool insert = add == LB_INSERTSTRING || add == CB_INSERTSTRING;
    for (const char* s : items) L(id, add, insert ? static_cast<WPARAM>(-1) : 0, s);
  }
  // A combo box's drop-down list: a pop-up window that the combo box owns.
  static HWND DropList(HWND combo) {
    // Walks the top-level windows from the top of the z-order. The owner check tells the lists of
    // the two combo boxes apart, as both have the same class.
    for (HWND h = GetTopWindow(0); h; h = GetWindow(h, GW_HWNDNEXT)) {
      char cls[16];
      GetClassName(h, cls, sizeof cls);
      if (lstrcmpi(cls, "ComboLBox") == 0 && GetWindow(h, GW_OWNER) == combo) return h;
    }
    return 0;
  }
  // A list that does not exist and one that is merely hidden both count as closed, because
  // IsWindowVisible gives FALSE for a null handle.
  static bool Dropped(HWND combo) { return IsWindowVisible(DropList(combo)) != FALSE; }
  HWND d = 0;
};

TEST_F(ListTest, SortedAndUnsortedInsertion) {
  Fill(1, {"pear", "Apple", "fig", "banana"});
  Fill(2, {"pear", "Apple", "fig"});
  const char* sorted[] = {"Apple", "banana", "fig", "pear"};
  ASSERT_EQ(L(1, LB_GETCOUNT), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Item(1, i), sorted[i]);
  EXPECT_EQ(Item(2, 0), "pear");
  // The unsorted list goes from pear, Apple, fig to pear, kiwi, Apple, fig, and "end" then lands
  // at index 4, making five items.
  EXPECT_EQ(L(2, LB_INSERTSTRING, 1, "kiwi"), 1);
  EXPECT_EQ(L(2, LB_INSERTSTRING, static_cast<WPARAM>(-1), "end"), 4);
  EXPECT_EQ(Item(2, 1), "kiwi");
  EXPECT_EQ(L(2, LB_INSERTSTRING, 99, "far"), LB_ERR);
  // Deleting returns the number of items left: 5 - 1 = 4, which also shows that the refused insert
  // at 99 added nothing. "kiwi" is now first, hence the length of 4 below.
  EXPECT_EQ(L(2, LB_DELETESTRING, 0), 4);
  EXPECT_EQ(L(2, LB_DELETESTRING, 9), LB_ERR);
  EXPECT_EQ(L(2, LB_GETTEXTLEN, 0), 4);
  EXPECT_EQ(L(2, LB_GETTEXTLEN, 40), LB_ERR);
  L(2, LB_RESETCONTENT);
  EXPECT_EQ(L(2, LB_GETCOUNT), 0);
  EXPECT_EQ(L(2, LB_GETCURSEL), LB_ERR);
}

TEST_F(ListTest, FindAndSelectByPrefixWithoutRegardToCase) {
  Fill(1, {"alpha", "Beta", "beige", "gamma"});
  // Sorting ignores case, so the indexes are alpha 0, beige 1, Beta 2, gamma 3. From start 2 the
  // search passes gamma, wraps to alpha and stops at beige, 1. An empty prefix matches the first
  // item, while "alphabet" is longer than "alpha" and matches nothing.
  struct Case {
    int start;
    const char* prefix;
    int found;
  } const table[] = {
      {-1, "be", 1},     {1, "BE", 2}, {2, "be", 1},  // searches after start, wrapping round
      {-1, "z", LB_ERR}, {-1, "", 0},  {-1, "alphabet", LB_ERR},
  };
  for (const Case& c : table)
    EXPECT_EQ(L(1, LB_FINDSTRING, static_cast<WPARAM>(c.start), c.prefix), c.found) << c.prefix;
  EXPECT_EQ(L(1, LB_SELECTSTRING, static_cast<WPARAM>(-1), "GA"), 3);
  EXPECT_EQ(L(1, LB_GETCURSEL), 3);
  EXPECT_EQ(recorder.Count(1, LBN_SELCHANGE), 0);  // only the user's changes are told
  // An index out of range does more than fail: it also clears the selection, which was 3.
  EXPECT_EQ(L(1, LB_SETCURSEL, 7), LB_ERR);
  EXPECT_EQ(L(1, LB_GETCURSEL), LB_ERR);
}

TEST_F(ListTest, KeyboardNavigationAndFirstLetterSearch) {
  for (const char* s : {"a1", "a2", "b1", "b2", "c1", "c2", "d1", "d2", "e1", "e2"})
    L(1, LB_ADDSTRING, 0, s);
  SetFocus(GetDlgItem(d, 1));
  // Each step sends either a key or, when key is 0, a character, and builds on the selection left
  // by the step before. The first Down selects item 0 because nothing was selected; 'c' goes 4, 5
  // and then wraps back to 4, and 'z' finds nothing and leaves 4.
  struct Step {
    WORD key;
    char ch;
    int sel;
  } const table[] = {
      {VK_DOWN, 0, 0}, {VK_DOWN, 0, 1}, {VK_END, 0, 9}, {VK_HOME, 0, 0}, {VK_UP, 0, 0},
      {0, 'c', 4},     {0, 'c', 5},     {0, 'C', 4},    {0, 'z', 4},
  };
  for (const Step& s : table) {
    if (s.key)
      Key(s.key);
    else
      Type(std::string(1, s.ch));
    Pump(d);
    EXPECT_EQ(L(1, LB_GETCURSEL), s.sel) << "key " << s.key << " char " << s.ch;
  }
  // This holds the top index, which may not exceed the selected item 4, or the selection would
  // have scrolled out of view above.
  const int visible = static_cast<int>(L(1, LB_GETTOPINDEX));
  EXPECT_LE(visible, 4);
  Key(VK_NEXT);
  Pump(d);
  EXPECT_GT(L(1, LB_GETCURSEL), 4);
  // Seven of the table's steps move the selection and the page key moves it once more, so the
  // bound of five leaves some slack.
  EXPECT_GT(recorder.Count(1, LBN_SELCHANGE), 5);
}

TEST_F(ListTest, MouseSelectsAndDoubleClickNotifies) {
  Fill(1, {"one", "three", "two"});
  HWND list = GetDlgItem(d, 1);
  HDC dc = GetDC(list);
  // The metrics have to come from the list's own font, since the click positions are worked out
  // from its row height.
  SelectObject(dc, static_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0)));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  ReleaseDC(list, dc);
  // One and a half rows down is the middle of row 1. A second click on the same spot, with no
  // clock advance between, makes the double click.
  ClickAt(list, 5, tm.tmHeight + tm.tmHeight / 2);  // the second item
  Pump(d);
  EXPECT_EQ(L(1, LB_GETCURSEL), 1);
  EXPECT_EQ(recorder.Count(1, LBN_SELCHANGE), 1);
  ClickAt(list, 5, tm.tmHeight + tm.tmHeight / 2);
  Pump(d);
  EXPECT_EQ(recorder.Count(1, LBN_DBLCLK), 1);
  // Without LBS_NOTIFY nothing is told.
  Fill(2, {"x", "y"});
  host().AdvanceClock(1000);
  ClickAt(GetDlgItem(d, 2), 5, 2);
  Pump(d);
  EXPECT_EQ(L(2, LB_GETCURSEL), 0);
  EXPECT_EQ(recorder.Count(2, LBN_SELCHANGE), 0);
}

TEST_F(ListTest, ScrollBarFollowsTheItemsAndTopIndex) {
  HWND list = GetDlgItem(d, 1);
  // The template asked for WS_VSCROLL, but the control drops the bit from its live style while all
  // items fit.
  EXPECT_FALSE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);  // nothing to scroll yet
  for (int i = 0; i < 20; ++i) {
    char name[8];
    // Padding to two digits makes the sorted order the numeric one, i00 to i19.
    wsprintf(name, "i%02d", i);
    L(1, LB_ADDSTRING, 0, name);
  }
  EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
  int lo = 0, hi = 0;
  GetScrollRange(list, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  // The range ends at the highest possible top index, not at the last item, as the SB_BOTTOM check
  // below confirms.
  EXPECT_GT(hi, 10);
  EXPECT_EQ(L(1, LB_SETTOPINDEX, 5), 0);
  EXPECT_EQ(L(1, LB_GETTOPINDEX), 5);
  SendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(L(1, LB_GETTOPINDEX), 6);
  SendMessage(list, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(L(1, LB_GETTOPINDEX), hi);
  // The bar's own arrow, clicked with the mouse.
  L(1, LB_SETTOPINDEX, 0);
  RECT frame;
  GetWindowRect(list, &frame);
  // Screen coordinates just inside the bottom right corner, where the bar's down arrow lies.
  host().Click(frame.right - 8, frame.bottom - 6);
  Pump(d);
  EXPECT_EQ(L(1, LB_GETTOPINDEX), 1);
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 1);
  L(1, LB_RESETCONTENT);
  EXPECT_FALSE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ListTest, OverlongItemsAreCut) {
  const std::string huge(1000, 'q');
  L(1, LB_ADDSTRING, 0, huge.c_str());
  // The item is cut to 255 characters when stored, so it fits Item's 300-byte buffer with its
  // terminator.
  EXPECT_EQ(L(1, LB_GETTEXTLEN, 0), 255);
  EXPECT_EQ(Item(1, 0).size(), 255u);
}

TEST_F(ListTest, RedrawOffKeepsItemsComing) {
  HWND list = GetDlgItem(d, 1);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  Fill(1, {"b", "a"});
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  // Turning redraw back on does not repaint by itself, so the list is invalidated explicitly.
  InvalidateRect(list, nullptr, TRUE);
  Pump(d);
  EXPECT_EQ(Item(1, 0), "a");
}

TEST_F(ListTest, ComboFieldShowsTheSelectionAndReportsEdits) {
  Fill(3, {"Alpha", "Beta", "Gamma"}, CB_INSERTSTRING);
  EXPECT_EQ(L(3, CB_GETCOUNT), 3);
  EXPECT_EQ(Item(3, 0, CB_GETLBTEXT), "Alpha");  // CB_INSERTSTRING keeps the order given
  EXPECT_EQ(L(3, CB_SELECTSTRING, static_cast<WPARAM>(-1), "alp"), 0);
  char text[32];
  GetDlgItemText(d, 3, text, sizeof text);
  EXPECT_STREQ(text, "Alpha");
  EXPECT_EQ(recorder.Count(3, CBN_EDITCHANGE), 0);
  // Keys in the field: arrows step through the list, letters edit the text.
  SetFocus(GetDlgItem(d, 3));
  Pump(d);
  Key(VK_DOWN);
  Pump(d);
  EXPECT_EQ(L(3, CB_GETCURSEL), 1);
  EXPECT_EQ(recorder.Count(3, CBN_SELCHANGE), 1);
  GetDlgItemText(d, 3, text, sizeof text);
  EXPECT_STREQ(text, "Beta");
  L(3, CB_LIMITTEXT, 6);
  // Puts the caret after "Beta" with nothing selected, so that typing appends instead of
  // replacing. With the limit of 6, x and y fit and z is refused, which gives two edit
  // notifications.
  SendDlgItemMessage(d, 3, CB_SETEDITSEL, 0, MAKELONG(4, 4));
  Type("xyz");
  Pump(d);
  GetDlgItemText(d, 3, text, sizeof text);
  EXPECT_STREQ(text, "Betaxy");
  EXPECT_EQ(recorder.Count(3, CBN_EDITCHANGE), 2);
  L(3, CB_RESETCONTENT);
  EXPECT_EQ(L(3, CB_GETCOUNT), 0);
  GetDlgItemText(d, 3, text, sizeof text);
  EXPECT_STREQ(text, "");
}

TEST_F(ListTest, ComboListDropsDownAndAPickClosesIt) {
  Fill(3, {"one", "two", "three"}, CB_ADDSTRING);
  HWND combo = GetDlgItem(d, 3);
  RECT closed;
  // Taken before the list drops, as the reference for the list's position and for the check that
  // the combo box itself ends at its old height.
  GetWindowRect(combo, &closed);
  RECT client;
  GetClientRect(combo, &client);
  ClickAt(combo, client.right - 3, client.bottom / 2);  // the arrow button
  Pump(d);
  EXPECT_TRUE(Dropped(combo));
  EXPECT_EQ(recorder.Count(3, CBN_DROPDOWN), 1);
  // The list lies under the field, its items in the order they came.
  HWND list = DropList(combo);
  ASSERT_TRUE(list);
  RECT lr;
  GetWindowRect(list, &lr);
  // The list overlaps the field by one pixel, so their borders coincide.
  EXPECT_EQ(lr.top, closed.bottom - 1);
  EXPECT_EQ(lr.left, closed.left);
  HDC dc = GetDC(list);
  SelectObject(dc, static_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0)));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  ReleaseDC(list, dc);
  host().AdvanceClock(1000);
  // Two full rows plus 2 pixels lands in the third row, index 2.
  ClickAt(list, 5, 2 * tm.tmHeight + 2);
  Pump(d);
  EXPECT_EQ(L(3, CB_GETCURSEL), 2);
  EXPECT_EQ(recorder.Count(3, CBN_SELCHANGE), 1);
  char text[32];
  GetDlgItemText(d, 3, text, sizeof text);
  EXPECT_STREQ(text, "three");
  EXPECT_FALSE(Dropped(combo));
  RECT open;
  GetWindowRect(combo, &open);
  EXPECT_EQ(open.bottom - open.top, closed.bottom - closed.top);
  // Still in its place in the tab order, before the button under it.
  EXPECT_EQ(GetNextDlgTabItem(d, combo, FALSE), GetDlgItem(d, 4));
}

// The drop-down list shows whole over the dialog's bottom edge, and above its field where
// the screen has no room below.
TEST_F(ListTest, ComboListShowsWholeBeyondTheDialogAndFlipsAtTheScreensEdge) {
  Fill(4, {"red", "green", "blue"}, CB_ADDSTRING);
  HWND combo = GetDlgItem(d, 4);
  const int screen_h = GetSystemMetrics(SM_CYSCREEN);
  // Samples the composed screen rather than the window's rectangle, because a clipped list would
  // still report its full size. A point off the screen counts as not shown.
  auto list_shows = [&](const RECT& lr) {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb = host().ComposeRgb(width, height);
    // Just inside the list's bottom-right corner: its white ground, right of the items.
    const int x = lr.right - 6, y = lr.bottom - 4;
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return (rgb[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF) == 0xFFFFFF;
  };
  for (bool at_screen_bottom : {false, true}) {
    SCOPED_TRACE(at_screen_bottom ? "field at the screen's bottom"
                                  : "field at the dialog's bottom");
    RECT field, dialog;
    GetWindowRect(combo, &field);
    GetWindowRect(d, &dialog);
    // The dialog ends a few pixels under the field; at the screen's bottom with it.
    const int height = field.bottom + 6 - dialog.top;
    const int top = at_screen_bottom ? screen_h - height : dialog.top;
    SetWindowPos(d, 0, dialog.left, top, dialog.right - dialog.left, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    Pump(d);
    // The dialog may have moved, so both rectangles are read again before the list is compared
    // with them.
    GetWindowRect(combo, &field);
    GetWindowRect(d, &dialog);
    SetFocus(combo);
    // Alt must still be down when Down arrives, since Alt+Down is what opens the list.
    host().KeyDown(VK_MENU);
    Key(VK_DOWN);
    host().KeyUp(VK_MENU);
    Pump(d);
    ASSERT_TRUE(Dropped(combo));
    RECT lr;
    GetWindowRect(DropList(combo), &lr);
    // Three items at no less than 8 pixels each.
    EXPECT_GT(lr.bottom - lr.top, 3 * 8) << "the list is too short for its items";
    if (at_screen_bottom) {
      EXPECT_EQ(lr.bottom, field.top + 1) << "the list did not open above the field";
    } else {
      EXPECT_EQ(lr.top, field.bottom - 1);
      EXPECT_GT(lr.bottom, dialog.bottom) << "the list does not reach past the dialog";
    }
    EXPECT_TRUE(list_shows(lr)) << "the list's end is cut off";
    Key(VK_ESCAPE);
    Pump(d);
    EXPECT_FALSE(Dropped(combo));
  }
  // A press elsewhere in the dialog, on its caption or its ground, closes the list, which
  // would else stay behind when the dialog is moved.
  RECT dialog;
  // Read afresh, since the loop left the dialog at the bottom of the screen.
  GetWindowRect(d, &dialog);
  for (POINT at :
       {POINT{dialog.left + 30, dialog.top + 8}, POINT{dialog.right - 8, dialog.bottom - 8}}) {
    SetFocus(combo);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(Dropped(combo));
    host().AdvanceClock(1000);
    host().Click(at.x, at.y);
    Pump(d);
    EXPECT_FALSE(Dropped(combo)) << "a press at " << at.x - dialog.left << "," << at.y - dialog.top;
  }
}

TEST_F(ListTest, AltDownDropsTheListAndEnterOrEscapeCloseIt) {
  Fill(3, {"one", "two"}, CB_ADDSTRING);
  HWND combo = GetDlgItem(d, 3);
  // The notification counts run on across both keys, so zero after the second covers the first as
  // well.
  for (WORD closing : {VK_RETURN, VK_ESCAPE}) {
    SetFocus(combo);
    host().KeyDown(VK_MENU);
    Key(VK_DOWN);
    host().KeyUp(VK_MENU);
    Pump(d);
    EXPECT_TRUE(Dropped(combo));
    Key(closing);
    Pump(d);
    EXPECT_FALSE(Dropped(combo));
    // The key closed the list only: the dialog heard no OK or Cancel.
    EXPECT_EQ(recorder.Count(IDOK, BN_CLICKED) + recorder.Count(IDCANCEL, BN_CLICKED), 0);
  }
}

// Return in a combo box presses the dialog's default button however its text got there:
// typed, picked from the list with the mouse, or picked with the keyboard (where the first
// Return only closes the list).
TEST_F(ListTest, ReturnInAComboBoxPressesTheDefaultButton) {
  Fill(3, {"one", "two"}, CB_ADDSTRING);
  Fill(4, {"red", "green"}, CB_ADDSTRING);
  HWND field = GetDlgItem(d, 3), list_only = GetDlgItem(d, 4);
  // Drops the list with the arrow button and clicks item 0 (the chosen one, or another).
  auto pick_by_mouse = [&](HWND combo, bool already_chosen, bool drop_by_keys = false) {
    // The click always lands on item 0, so selecting 0 beforehand makes it a repeat pick and
    // selecting 1 makes it a change.
    SendMessage(combo, CB_SETCURSEL, already_chosen ? 0 : 1, 0);
    RECT client;
    GetClientRect(combo, &client);
    if (drop_by_keys) {
      SetFocus(combo);
      host().KeyDown(VK_MENU);
      Key(VK_DOWN);
      host().KeyUp(VK_MENU);
    } else {
      ClickAt(combo, client.right - 3, client.bottom / 2);
    }
    Pump(d);
    host().AdvanceClock(1000);
    ClickAt(DropList(combo), 5, 3);
    Pump(d);
    EXPECT_FALSE(Dropped(combo)) << "the pick left the list open";
  };
  auto pick_by_keys = [&](HWND combo) {
    SetFocus(combo);
    host().KeyDown(VK_MENU);
    Key(VK_DOWN);
    host().KeyUp(VK_MENU);
    Key(VK_DOWN);
    Key(VK_RETURN);  // closes the list only
    Pump(d);
  };
  const struct {
    const char* how;
    HWND combo;
    std::function<void(HWND)> reach;
  } cases[] = {
      {"typed in the field", field,
       [&](HWND c) {
         SetFocus(c);
         Type("six");
         Pump(d);
       }},
      {"another item picked with the mouse", field, [&](HWND c) { pick_by_mouse(c, false); }},
      {"the chosen item picked with the mouse", field, [&](HWND c) { pick_by_mouse(c, true); }},
      {"picked with the mouse, no field", list_only, [&](HWND c) { pick_by_mouse(c, false); }},
      {"the chosen item picked, no field", list_only, [&](HWND c) { pick_by_mouse(c, true); }},
      {"the chosen item picked after Alt+Down", field,
       [&](HWND c) { pick_by_mouse(c, true, true); }},
      {"picked with the keys", field, pick_by_keys},
      {"picked with the keys, no field", list_only, pick_by_keys},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // The cases share one dialog, so the record is emptied to count OK presses for each case
    // alone.
    recorder.commands.clear();
    c.reach(c.combo);
    // Reaching the state must not press OK already; in the keyboard cases this shows that the
    // first Return was spent on closing the list.
    ASSERT_EQ(recorder.Count(IDOK, BN_CLICKED), 0);
    Key(VK_RETURN);
    Pump(d);
    EXPECT_EQ(recorder.Count(IDOK, BN_CLICKED), 1) << "Return did not press OK";
  }
}

TEST_F(ListTest, DropDownListShowsItsItemAsText) {
  Fill(4, {"red", "green"}, CB_ADDSTRING);
  EXPECT_EQ(L(4, CB_SETCURSEL, 1), 1);
  char text[16];
  GetDlgItemText(d, 4, text, sizeof text);
  EXPECT_STREQ(text, "green");
  EXPECT_EQ(L(4, CB_LIMITTEXT, 3), CB_ERR);  // no field to limit
  SetFocus(GetDlgItem(d, 4));
  // Without a field to edit, a letter picks the next item starting with it, here moving from green
  // to red. This is the one change notified, as CB_SETCURSEL above sent none.
  Type("r");
  Pump(d);
  GetDlgItemText(d, 4, text, sizeof text);
  EXPECT_STREQ(text, "red");
  EXPECT_EQ(recorder.Count(4, CBN_SELCHANGE), 1);
}

}  // namespace
}  // namespace dialog_test
