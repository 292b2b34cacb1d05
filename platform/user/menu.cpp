// Menu handles and the calls that build and change menus; the layout and drawing of the
// menu bar and of pop-up menus.
#include "platform/user/menu.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/core/resource_formats.h"
#include "platform/core/resources.h"
#include "platform/kernel/char_case.h"
#include "platform/user/solid_fill.h"
#include "platform/user/window.h"

namespace platform::user {
namespace {

// Blank pixels on each side of a bar title: one average character of the system font and a
// pixel, so that programs can tell where each title lies from its text.
int BarPadding() {
  // The width is measured in a throwaway memory device context, so no window is needed. The font
  // has to be SYSTEM_FONT, the one DrawMenuBarInto and TextWidthOf select, or titles would be
  // drawn out of step with their boxes.
  HDC dc = CreateCompatibleDC(0);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  DeleteDC(dc);
  return tm.tmAveCharWidth + 1;
}
constexpr int kPopupItemHeight = 18;
constexpr int kSeparatorHeight = 8;
constexpr int kCheckColumn = 16;  // room for the check mark left of the text
constexpr int kArrowColumn = 16;  // room for a sub-menu's arrow, right of the text

// Finds an item by command (searching nested pop-ups) or by position.
bool FindItem(HMENU menu, UINT item, UINT flags, MenuObject*& owner, std::size_t& index) {
  // `owner` and `index` are written only when the result is true. `owner` can be a nested pop-up
  // instead of `menu`, so callers must change the item through `owner`.
  MenuObject* m = LookupMenu(menu);
  if (!m) return false;
  // A position counts only the items of this menu; nested pop-ups are not entered.
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return false;
    owner = m;
    index = item;
    return true;
  }
  // This menu's own commands are tried before any nested ones, so when a command number occurs
  // twice, the one at this level wins. Pop-ups and separators are passed over because their id
  // stays 0 and would match a search for command 0.
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if (!it.IsPopup() && !it.IsSeparator() && it.id == item) {
      owner = m;
      index = i;
      return true;
    }
  }
  for (const MenuItem& it : m->items)
    if (it.IsPopup() && FindItem(it.popup, item, flags, owner, index)) return true;
  return false;
}

// Splits an item's text into what is shown and, after the first tab, the accelerator text.
// `underline` is a position in the returned string, not in `text`, and is -1 when no character is
// marked. "Mi&nimize" gives "Minimize" with underline 2; "&Close\tAlt+F4" gives "Close", 0 and
// "Alt+F4". `accel` may be null.
std::string Visible(const std::string& text, int& underline, std::string* accel) {
  std::string out;
  underline = -1;
  std::size_t tab = text.find('\t');
  std::string main = tab == std::string::npos ? text : text.substr(0, tab);
  if (accel) *accel = tab == std::string::npos ? "" : text.substr(tab + 1);
  for (std::size_t i = 0; i < main.size(); ++i) {
    // A doubled '&' stands for one literal '&', and a '&' at the very end has nothing to mark, so
    // it is shown as it is. "Save && E&xit" becomes "Save & Exit" with underline 8.
    if (main[i] == '&' && i + 1 < main.size()) {
      if (main[i + 1] == '&') {
        out += '&';
        ++i;
        continue;
      }
      underline = static_cast<int>(out.size());
      continue;
    }
    out += main[i];
  }
  return out;
}

int TextWidthOf(const std::string& s) {
  HDC dc = CreateCompatibleDC(0);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  // GetTextExtent packs the width in the low word and the height in the high word. Callers pass
  // text already stripped by Visible, so that markers add no width.
  int w = LOWORD(GetTextExtent(dc, s.c_str(), static_cast<int>(s.size())));
  DeleteDC(dc);
  return w;
}

// The caller must have selected the font already. `right_edge` is where the accelerator text ends;
// 0 leaves that text out.
void DrawItemText(HDC dc, const std::string& text, int x, int y, COLORREF color, int right_edge) {
  int underline = -1;
  std::string accel;
  std::string shown = Visible(text, underline, &accel);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  TextOut(dc, x, y, shown.c_str(), static_cast<int>(shown.size()));
  if (underline >= 0) {
    // The underline starts after the width of the characters before the marked one and is one
    // pixel high. It stops a pixel short of the character's full width but is never narrower than
    // one pixel: a character 8 wide at 20 is underlined from 20 up to 27.
    int ux = x + LOWORD(GetTextExtent(dc, shown.c_str(), underline));
    int uw = LOWORD(GetTextExtent(dc, shown.c_str() + underline, 1));
    Fill(dc, ux, y + 14, ux + std::max(1, uw - 1), y + 15, color);
  }
  if (!accel.empty() && right_edge > 0) {
    int aw = LOWORD(GetTextExtent(dc, accel.c_str(), static_cast<int>(accel.size())));
    TextOut(dc, right_edge - aw, y, accel.c_str(), static_cast<int>(accel.size()));
  }
}

}  // namespace

MenuObject* LookupMenu(HMENU menu) { return core::Lookup<MenuObject>(menu); }

char MnemonicCase(char c) {
  // The cast to unsigned char keeps letters above 0x7F from turning into negative values where
  // char is signed.
  return static_cast<char>(kernel::ToUpperChar(static_cast<unsigned char>(c)));
}

char MnemonicOf(const std::string& text) {
  // Follows the same '&' rules as Visible. Testing `i + 1 < size()` ensures that a character
  // follows the marker, and it also holds for empty text, where `size() - 1` would wrap around.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '&') {
      if (text[i + 1] == '&') {
        ++i;
        continue;
      }
      return MnemonicCase(text[i + 1]);
    }
  }
  return 0;
}

// Places the titles from left to right, in item order, and wraps them into rows. With a width of
// 150, titles 60, 50 and 70 wide put the third on a second row, because 110 + 70 exceeds 150.
// Drawing, the bar's height and mouse tracking all rely on this layout, so a change here moves
// them together.
std::vector<ItemBox> LayoutMenuBar(HMENU menu, int width) {
  std::vector<ItemBox> boxes;
  MenuObject* m = LookupMenu(menu);
  if (!m) return boxes;
  const int row = GetSystemMetrics(SM_CYMENU);
  int x = 0, y = 0;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    int underline;
    const int padding = BarPadding();
    int w = TextWidthOf(Visible(it.text, underline, nullptr)) + 2 * padding;
    if (it.IsSeparator()) w = padding;
    // Both reasons to wrap need x > 0. A break on the first title therefore leaves no empty row,
    // and a title wider than the whole bar stays on its own row.
    bool brk = (it.flags & (MF_MENUBARBREAK | MF_MENUBREAK)) != 0 && x > 0;
    if (brk || (x > 0 && x + w > width)) {
      x = 0;
      y += row;
    }
    // The box ends one pixel before the next row, which leaves a line between rows that belongs to
    // no title.
    boxes.push_back(ItemBox{RECT{x, y, x + w, y + row - 1}, static_cast<int>(i)});
    x += w;
  }
  return boxes;
}

int MenuBarHeight(HMENU menu, int width) {
  std::vector<ItemBox> boxes = LayoutMenuBar(menu, width);
  // Starting at one row means that an empty or unknown menu still takes up a bar's height. With
  // rows of 20 pixels, a title whose top is 40 gives 40 / 20 + 1 = 3 rows, so 60 pixels.
  int rows = 1;
  for (const ItemBox& b : boxes)
    rows = std::max(rows, b.rect.top / GetSystemMetrics(SM_CYMENU) + 1);
  return rows * GetSystemMetrics(SM_CYMENU);
}

void DrawMenuBarInto(HDC dc, HMENU menu, const RECT& bar, int highlighted) {
  MenuObject* m = LookupMenu(menu);
  if (!m) return;
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  for (const ItemBox& b : LayoutMenuBar(menu, Width(bar))) {
    const MenuItem& it = m->items[static_cast<std::size_t>(b.index)];
    RECT r{bar.left + b.rect.left, bar.top + b.rect.top, bar.left + b.rect.right,
           bar.top + b.rect.bottom};
    // Boxes come in row order, so once one starts below the bar all later ones do too.
    if (r.top >= bar.bottom) break;
    bool hi = b.index == highlighted;
    Fill(dc, r.left, r.top, r.right, r.bottom, GetSysColor(hi ? COLOR_HIGHLIGHT : COLOR_MENU));
    if (it.IsSeparator()) continue;
    // Only MF_GRAYED changes the colour, and it wins over the highlight. An item that is merely
    // MF_DISABLED looks like an active one.
    COLORREF color = it.Inactive() && (it.flags & MF_GRAYED)
                         ? GetSysColor(COLOR_GRAYTEXT)
                         : GetSysColor(hi ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    DrawItemText(dc, it.text, r.left + BarPadding(), r.top + 1, color, 0);
  }
}

// Works out the pop-up's size and one box for each item, in item order. A column's width is known
// only when its last item has been measured, so boxes first get left and right 0 and close_column
// fills them in. An unknown menu gives no boxes and a size of 0 by 0.
std::vector<ItemBox> LayoutPopup(HMENU menu, SIZE& size) {
  std::vector<ItemBox> boxes;
  size = SIZE{0, 0};
  MenuObject* m = LookupMenu(menu);
  if (!m) return boxes;
  // Columns: MF_MENUBREAK and MF_MENUBARBREAK start a new one.
  int col_x = 1, y = 1, col_width = 0, height = 0;
  std::vector<std::size_t> column;
  // Gives each box of the column the width of its widest item, then skips one pixel, which serves
  // as a dividing line or as the right border. A column 100 wide covers 1 up to 101, and the next
  // would begin at 102.
  auto close_column = [&]() {
    for (std::size_t k : column) {
      boxes[k].rect.left = col_x;
      boxes[k].rect.right = col_x + col_width;
    }
    col_x += col_width + 1;
    column.clear();
    col_width = 0;
  };
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    // A break flag on the first item is ignored, as there is no column to close yet.
    if ((it.flags & (MF_MENUBREAK | MF_MENUBARBREAK)) && !column.empty()) {
      close_column();
      y = 1;
    }
    int h = it.IsSeparator() ? kSeparatorHeight : kPopupItemHeight;
    int underline;
    std::string accel;
    std::string main = Visible(it.text, underline, &accel);
    int w = kCheckColumn + TextWidthOf(main) + kArrowColumn;
    // An accelerator text needs its own width and a gap of 16 pixels from the item's text.
    if (!accel.empty()) w += 16 + TextWidthOf(accel);
    col_width = std::max(col_width, w);
    boxes.push_back(ItemBox{RECT{0, y, 0, y + h}, static_cast<int>(i)});
    column.push_back(boxes.size() - 1);
    y += h;
    // Columns can differ in length; the pop-up is as tall as the longest.
    height = std::max(height, y);
  }
  // Accelerator texts line up at the right of their column.
  close_column();
  // `col_x` already counts the right border, while the height needs one more pixel for the bottom
  // one. Two plain items end at 1 + 18 + 18 = 37, so the pop-up is 38 high. The minimum of 2
  // leaves room for the border of an empty menu.
  size = SIZE{std::max(col_x, 2), std::max(height + 1, 2)};
  return boxes;
}

void DrawPopupInto(HDC dc, HMENU menu, int highlighted) {
  MenuObject* m = LookupMenu(menu);
  if (!m) return;
  SIZE size;
  std::vector<ItemBox> boxes = LayoutPopup(menu, size);
  // The background and border come first and the items are painted over them. Boxes start at 1 and
  // end before the last pixel, so they leave the border intact.
  Fill(dc, 0, 0, size.cx, size.cy, GetSysColor(COLOR_MENU));
  COLORREF black = RGB(0, 0, 0);
  Fill(dc, 0, 0, size.cx, 1, black);
  Fill(dc, 0, size.cy - 1, size.cx, size.cy, black);
  Fill(dc, 0, 0, 1, size.cy, black);
  Fill(dc, size.cx - 1, 0, size.cx, size.cy, black);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  for (const ItemBox& b : boxes) {
    const MenuItem& it = m->items[static_cast<std::size_t>(b.index)];
    const RECT& r = b.rect;
    // The dividing line uses the pixel that close_column left free before this column.
    // MF_MENUBREAK starts a column without a line.
    if (it.flags & MF_MENUBARBREAK) Fill(dc, r.left - 1, 0, r.left, size.cy, black);
    if (it.IsSeparator()) {
      Fill(dc, r.left, r.top + kSeparatorHeight / 2, r.right, r.top + kSeparatorHeight / 2 + 1,
           black);
      continue;
    }
    bool hi = b.index == highlighted;
    Fill(dc, r.left, r.top, r.right, r.bottom, GetSysColor(hi ? COLOR_HIGHLIGHT : COLOR_MENU));
    // As on the bar, gray wins over the highlight and MF_DISABLED alone does not change the
    // colour.
    COLORREF color = (it.flags & MF_GRAYED)
                         ? GetSysColor(COLOR_GRAYTEXT)
                         : GetSysColor(hi ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    if (it.flags & MF_CHECKED) {
      // A check mark: a short stroke down and a long one up.
      int cx = r.left + 4, cy = r.top + 9;
      // Each stroke is built from columns one pixel wide and three high. The first moves down a
      // pixel per column and the second moves up, starting at the height where the first ended, so
      // the two join.
      for (int i = 0; i < 3; ++i) Fill(dc, cx + i, cy + i - 1, cx + i + 1, cy + i + 2, color);
      for (int i = 0; i < 6; ++i) Fill(dc, cx + 3 + i, cy + 1 - i, cx + 4 + i, cy + 4 - i, color);
    }
    // Ending the accelerator text before the arrow column keeps it clear of the arrows and lines
    // it up with the others in its column.
    DrawItemText(dc, it.text, r.left + kCheckColumn, r.top + 1, color, r.right - kArrowColumn);
    if (it.IsPopup()) {
      int ax = r.right - 10, ay = r.top + kPopupItemHeight / 2;
      // Four columns of 7, 5, 3 and 1 pixels, centred on the item's middle, make a triangle
      // pointing right.
      for (int i = 0; i < 4; ++i) Fill(dc, ax + i, ay - 3 + i, ax + i + 1, ay + 4 - i, color);
    }
  }
}

namespace {
void DestroyMenuTree(HMENU menu) {
  MenuObject* m = LookupMenu(menu);
  if (!m) return;
  // The sub-menu handles are copied out first, because `m` must not be used once its handle has
  // been removed. A sub-menu that was already destroyed is skipped by the lookup at the top.
  std::vector<HMENU> subs;
  for (const MenuItem& it : m->items)
    if (it.IsPopup()) subs.push_back(it.popup);
  core::RemoveHandle(menu, core::HandleKind::Menu);
  for (HMENU s : subs) DestroyMenuTree(s);
}

// A window's menu bar and its system menu go with it.
[[maybe_unused]] const bool kDestroysMenusOfFreedWindows =
    (OnWindowEnd(WindowEnd::kFreed,
                 [](HWND hwnd) {
                   Window* w = LookupWindow(hwnd);
                   if (!w) return;
                   // Only a top-level window's `menu` is taken for a menu handle, as in GetMenu.
                   // CreateWindow passes a child's control number in that same parameter, and it
                   // must not be destroyed as if it were a menu.
                   if (IsTopLevel(*w) && w->menu) DestroyMenuTree(w->menu);
                   if (w->system_menu) DestroyMenuTree(w->system_menu);
                 }),
     true);
}  // namespace

// Items are grayed according to the window's style at the time of the call. GetSystemMenu keeps
// the result, so a later style change shows only after the menu has been rebuilt.
HMENU MakeSystemMenu(Window& w) {
  HMENU menu = CreatePopupMenu();
  MenuObject* m = LookupMenu(menu);
  if (!m) return 0;
  m->is_system = true;
  const bool sizeable = (w.style & WS_THICKFRAME) != 0;
  AppendMenu(menu, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenu(menu, MF_STRING, SC_MOVE, "&Move");
  AppendMenu(menu, MF_STRING | (sizeable ? 0 : MF_GRAYED), SC_SIZE, "&Size");
  AppendMenu(menu, MF_STRING | ((w.style & WS_MINIMIZEBOX) ? 0 : MF_GRAYED), SC_MINIMIZE,
             "Mi&nimize");
  AppendMenu(menu, MF_STRING | ((w.style & WS_MAXIMIZEBOX) ? 0 : MF_GRAYED), SC_MAXIMIZE,
             "Ma&ximize");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  return menu;
}

namespace {
HMENU BuildFromTemplate(const std::vector<core::MenuItemTemplate>& items, bool popup) {
  HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
  if (!menu) return 0;
  for (const auto& it : items) {
    // Only state and layout bits are taken from the template; the kind of item is set by the
    // branches below.
    UINT flags = it.flags &
                 (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP);
    if (it.IsPopup()) {
      // The sub-menu must exist before it is appended, since MakeItem drops MF_POPUP when the
      // handle names no live menu.
      HMENU sub = BuildFromTemplate(it.children, true);
      AppendMenu(menu, flags | MF_POPUP, sub, it.text.c_str());
    } else if (it.IsSeparator()) {
      AppendMenu(menu, MF_SEPARATOR | flags, 0, nullptr);
    } else {
      AppendMenu(menu, flags | MF_STRING, it.id, it.text.c_str());
    }
  }
  return menu;
}
}  // namespace

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

HMENU CreateMenu() {
  return core::AddHandle(core::HandleKind::Menu, std::make_unique<MenuObject>());
}

HMENU CreatePopupMenu() {
  auto m = std::make_unique<MenuObject>();
  m->is_popup = true;
  return core::AddHandle(core::HandleKind::Menu, std::move(m));
}

BOOL IsMenu(HMENU menu) { return LookupMenu(menu) ? TRUE : FALSE; }

BOOL DestroyMenu(HMENU menu) {
  if (!LookupMenu(menu)) return FALSE;
  // A menu still shown as some window's bar is detached from it first.
  for (HWND h : TopLevelOrder())
    if (Window* w = LookupWindow(h)) {
      // Without this the window would keep a dead handle, which would be looked up again when its
      // bar is laid out or the window is freed.
      if (w->menu == menu) w->menu = 0;
      if (w->system_menu == menu) w->system_menu = 0;
    }
  DestroyMenuTree(menu);
  return TRUE;
}

namespace {
MenuItem MakeItem(UINT flags, UINT id_or_popup, LPCSTR text) {
  MenuItem item;
  // Bits that only tell a call what to do or how to find an item are not part of the item's state,
  // so they are not stored.
  item.flags = flags & ~(MF_BYPOSITION | MF_CHANGE | MF_APPEND | MF_DELETE | MF_REMOVE);
  if (flags & MF_POPUP) {
    item.popup = static_cast<HMENU>(id_or_popup);
    // A handle that names no menu leaves an ordinary item with its text and command 0, so the rest
    // of the code never enters a missing pop-up through it.
    if (!LookupMenu(item.popup)) item.flags &= ~MF_POPUP;
  } else if (!(flags & MF_SEPARATOR)) {
    // Command numbers are 16 bits wide: 0x12345 is stored as 0x2345.
    item.id = id_or_popup & 0xFFFF;
  }
  // For bitmap and owner-drawn items the `text` argument need not point to a string, so it is not
  // read. A null pointer leaves the text empty.
  if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) item.text = text;
  return item;
}

void MenusChanged(HMENU /*menu*/) {
  // Bars redraw when the program calls DrawMenuBar, as it would on the platform.
}
}  // namespace

BOOL AppendMenu(HMENU menu, UINT flags, UINT id_or_popup, LPCSTR text) {
  MenuObject* m = LookupMenu(menu);
  if (!m) return FALSE;
  m->items.push_back(MakeItem(flags, id_or_popup, text));
  MenusChanged(menu);
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT id_or_popup, LPCSTR text) {
  MenuObject* m = LookupMenu(menu);
  if (!m) return FALSE;
  if (flags & MF_BYPOSITION) {
    // A position past the end is clamped to it: 9 in a menu of three items inserts at 3. 0xFFFF
    // and -1 ask for the end outright.
    std::size_t at = std::min<std::size_t>(position, m->items.size());
    if (position == 0xFFFF || position == static_cast<UINT>(-1)) at = m->items.size();
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at),
                    MakeItem(flags, id_or_popup, text));
    return TRUE;
  }
  MenuObject* owner = nullptr;
  std::size_t index = 0;
  // The new item goes in front of the one found, in whichever nested menu holds it. If the command
  // is not found, nothing is inserted.
  if (!FindItem(menu, position, MF_BYCOMMAND, owner, index)) return FALSE;
  owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index),
                      MakeItem(flags, id_or_popup, text));
  return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT id_or_popup, LPCSTR text) {
  MenuObject* owner = nullptr;
  std::size_t index = 0;
  if (!FindItem(menu, position, flags & MF_BYPOSITION, owner, index)) return FALSE;
  MenuItem& item = owner->items[index];
  if (item.IsPopup() && !(flags & MF_POPUP)) {
    // The old pop-up is replaced: it goes.
    HMENU old = item.popup;
    // The old handle is saved before the item is overwritten, and the item is replaced before the
    // old menu is destroyed, so at no point does it refer to a dead menu.
    item = MakeItem(flags, id_or_popup, text);
    DestroyMenuTree(old);
  } else {
    item = MakeItem(flags, id_or_popup, text);
  }
  return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  MenuObject* owner = nullptr;
  std::size_t index = 0;
  if (!FindItem(menu, position, flags & MF_BYPOSITION, owner, index)) return FALSE;
  // A sub-menu is only detached here and its handle stays valid, so the program can attach it
  // elsewhere or destroy it. DeleteMenu destroys it as well.
  owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  MenuObject* owner = nullptr;
  std::size_t index = 0;
  if (!FindItem(menu, position, flags & MF_BYPOSITION, owner, index)) return FALSE;
  // The handle has to be read before the erase, which ends the item's life.
  HMENU sub = owner->items[index].IsPopup() ? owner->items[index].popup : 0;
  owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  if (sub) DestroyMenuTree(sub);
  return TRUE;
}

// Splits the older combined call into the separate ones. `command` names the existing item and
// `id` the new one, so appending ignores `command` and deleting or removing ignores `id` and
// `text`. With none of the four action bits set, the call inserts.
BOOL ChangeMenu(HMENU menu, UINT command, LPCSTR text, UINT id, UINT flags) {
  if (flags & MF_APPEND) return AppendMenu(menu, flags & ~MF_APPEND, id, text);
  if (flags & MF_DELETE) return DeleteMenu(menu, command, flags & ~MF_DELETE);
  if (flags & MF_REMOVE) return RemoveMenu(menu, command, flags & ~MF_REMOVE);
  if (flags & MF_CHANGE) return ModifyMenu(menu, command, flags & ~MF_CHANGE, id, text);
  return InsertMenu(menu, command, flags, id, text);
}

HMENU LoadMenu(HINSTANCE /*instance*/, LPCSTR name) {
  const core::ResourceData* data = core::FindResourceData(RT_MENU, name);
  if (!data) return 0;
  auto parsed = core::ParseMenuTemplate(data->bytes, data->size);
  if (!parsed) return 0;
  // Each call builds a new set of menus, even for the same name. The top one is a bar, and the
  // pop-ups below it are destroyed with it.
  return BuildFromTemplate(parsed->items, false);
}

HMENU GetMenu(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w || !IsTopLevel(*w)) return 0;
  // A handle whose menu no longer exists is reported as no menu.
  return LookupMenu(w->menu) ? w->menu : 0;
}

HMENU GetSubMenu(HMENU menu, int position) {
  MenuObject* m = LookupMenu(menu);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return 0;
  const MenuItem& it = m->items[static_cast<std::size_t>(position)];
  return it.IsPopup() ? it.popup : 0;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  Window* w = LookupWindow(hwnd);
  if (!w || !(w->style & WS_SYSMENU)) return 0;
  // Reverting only discards the current menu and returns 0; the next call without `revert` builds
  // a standard one.
  if (revert) {
    if (w->system_menu) DestroyMenuTree(w->system_menu);
    w->system_menu = 0;
    return 0;
  }
  // Built on first request and then kept, so a program's changes to it last until it reverts the
  // menu.
  if (!LookupMenu(w->system_menu)) w->system_menu = MakeSystemMenu(*w);
  return w->system_menu;
}

BOOL CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuObject* owner = nullptr;
  std::size_t index = 0;
  if (!FindItem(menu, item, flags & MF_BYPOSITION, owner, index)) return -1;
  MenuItem& it = owner->items[index];
  // The earlier state is returned as 0 or MF_CHECKED; -1 means that the item was not found.
  BOOL old = static_cast<BOOL>(it.flags & MF_CHECKED);
  it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuObject* owner = nullptr;
  std::size_t index = 0;
  if (!FindItem(menu, item, flags & MF_BYPOSITION, owner, index)) return -1;
  MenuItem& it = owner->items[index];
  BOOL old = static_cast<BOOL>(it.flags & (MF_GRAYED | MF_DISABLED));
  // Both bits are replaced together, so flags of 0 (MF_ENABLED) clear graying and disabling at
  // once.
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags) {
  MenuObject* owner = nullptr;
  std::size_t index = 0;
  if (!LookupWindow(hwnd) || !FindItem(menu, item, flags & MF_BYPOSITION, owner, index))
    return FALSE;
  MenuItem& it = owner->items[index];
  // Only the stored bit changes, which GetMenuState reports. The drawing functions take the
  // highlighted item as an argument and do not read this bit.
  it.flags = (it.flags & ~MF_HILITE) | (flags & MF_HILITE);
  return TRUE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuObject* owner = nullptr;
  std::size_t index = 0;
  if (!FindItem(menu, item, flags & MF_BYPOSITION, owner, index)) return static_cast<UINT>(-1);
  const MenuItem& it = owner->items[index];
  UINT state = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR |
                           MF_MENUBARBREAK | MF_MENUBREAK | MF_HILITE | MF_BITMAP | MF_OWNERDRAW);
  if (it.IsPopup()) {
    // A pop-up's state carries its item count in the high byte.
    MenuObject* sub = LookupMenu(it.popup);
    UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
    // Only the low byte of the state is kept, to make room for the count, which is capped at 255.
    // A plain pop-up with three items gives 0x0310: 3 in the high byte and MF_POPUP (0x10) in the
    // low one.
    state = (state & 0xFF) | (std::min<UINT>(count, 0xFF) << 8);
  }
  return state;
}

int GetMenuItemCount(HMENU menu) {
  MenuObject* m = LookupMenu(menu);
  // -1 marks an unknown menu, as distinct from 0 for an empty one.
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  MenuObject* m = LookupMenu(menu);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size())
    return static_cast<UINT>(-1);
  const MenuItem& it = m->items[static_cast<std::size_t>(position)];
  // A pop-up has no command number and gives -1, while a separator gives its stored 0.
  if (it.IsPopup()) return static_cast<UINT>(-1);
  return it.id;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  MenuObject* owner = nullptr;
  std::size_t index = 0;
  if (!buffer || size <= 0 || !FindItem(menu, item, flags & MF_BYPOSITION, owner, index)) return 0;
  const std::string& t = owner->items[index].text;
  // `size` includes the closing zero. The text is copied as stored, with its '&' and tab:
  // "&Restore" into a buffer of 5 gives "&Res" and returns 4.
  int n = std::min<int>(size - 1, static_cast<int>(t.size()));
  std::memcpy(buffer, t.data(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}
