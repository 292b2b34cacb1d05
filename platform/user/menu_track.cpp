// Menu tracking: the nested loop that runs while a menu is open, by mouse and keyboard as
// a 1990 user knew it (Alt or F10 to the bar, mnemonics, arrows, Enter, Escape), with
// WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT and finally WM_COMMAND or WM_SYSCOMMAND.
#include "platform/user/menu_track.h"

#include <algorithm>
#include <cstdint>

#include "platform/user/focus.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/message_queue.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
#include "platform/user/window_pos.h"

namespace platform::user {
namespace {

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      DrawPopupInto(dc, GetWindowWord(hwnd, 0), static_cast<std::int16_t>(GetWindowWord(hwnd, 2)));
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    default:
      return DefWindowProc(hwnd, message, wparam, lparam);
  }
}

void EnsurePopupClass() {
  if (FindClass(kMenuPopupClass)) return;
  WNDCLASS wc{};
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = PopupProc;
  wc.cbWndExtra = 4;
  wc.lpszClassName = kMenuPopupClass;
  RegisterClass(&wc);
}

// The window of ours a host event is about.
HWND WindowOfHostEvent(const host::Event& e) {
  if (!e.window) return 0;
  for (HWND h : TopLevelOrder())
    if (Window* w = LookupWindow(h); w && w->host_window == e.window) return h;
  return 0;
}

// The top-level window at the head of a window's chain of owners: the desktop minimises
// owned windows with the window that owns them.
Window* FamilyHead(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (w) w = TopLevelOf(*w);
  for (int depth = 0; w && w->owner && depth < 64; ++depth) {
    Window* o = LookupWindow(w->owner);
    if (!o) break;
    w = TopLevelOf(*o);
  }
  return w;
}

bool SameFamily(HWND a, HWND b) {
  Window* ha = FamilyHead(a);
  return ha && ha == FamilyHead(b);
}

struct Level {
  HMENU menu = 0;
  HWND window = 0;  // the pop-up's window; 0 for the bar
  int selected = -1;
  std::vector<ItemBox> boxes;  // screen coordinates
  bool system = false;
};

// One entry of the bar: the system-menu box or a title of the menu bar.
struct BarEntry {
  RECT rect{};  // screen
  bool system = false;
  int index = -1;  // in the bar menu
};

class Tracker {
 public:
  Tracker(HWND owner, HMENU bar, HMENU system_menu)
      : owner_(owner), bar_(bar), system_(system_menu) {
    Window* w = LookupWindow(owner);
    if (!w) return;
    POINT o = WindowScreenOrigin(*w);
    if (system_ && !w->minimized) {
      NcLayout L = ComputeNcLayout(*w, Width(w->rect), Height(w->rect));
      RECT r = L.system_box;
      OffsetRect(&r, o.x, o.y);
      entries_.push_back(BarEntry{r, true, -1});
    } else if (system_) {
      RECT r = WindowScreenRect(*w);
      entries_.push_back(BarEntry{r, true, -1});
    }
    if (bar_ && !w->minimized) {
      NcLayout L = ComputeNcLayout(*w, Width(w->rect), Height(w->rect));
      for (const ItemBox& b : LayoutMenuBar(bar_, Width(L.menu_bar))) {
        RECT r = b.rect;
        OffsetRect(&r, o.x + L.menu_bar.left, o.y + L.menu_bar.top);
        entries_.push_back(BarEntry{r, false, b.index});
      }
    }
  }

  // A pop-up tracked on its own (TrackPopupMenu).
  void StartPopup(HMENU menu, POINT at) {
    standalone_ = true;
    SendMessage(owner_, WM_INITMENU, menu, 0);
    OpenPopup(menu, at, false, 0);
  }

  void StartBar(int entry, bool open, bool select_first) {
    SendMessage(owner_, WM_INITMENU,
                entries_[static_cast<std::size_t>(entry)].system ? system_ : bar_, 0);
    SelectEntry(entry, open, select_first);
  }

  int EntryForMnemonic(char c) const {
    if (c == ' ') return SystemEntry();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].system) continue;
      MenuObject* m = LookupMenu(bar_);
      if (m && MnemonicOf(m->items[static_cast<std::size_t>(entries_[i].index)].text) == c)
        return static_cast<int>(i);
    }
    return -1;
  }
  int SystemEntry() const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].system) return static_cast<int>(i);
    return -1;
  }
  int FirstTitle() const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (!entries_[i].system) return static_cast<int>(i);
    return entries_.empty() ? -1 : 0;
  }
  bool HasEntries() const { return !entries_.empty(); }

  // Runs until a command is chosen or the menu is closed. `mouse_down`: started by a press
  // that is still held.
  void Run(bool mouse_down) {
    bool button = mouse_down;
    bool moved_into_popup = false;
    // The X server repeats the pointer's position after some key presses; only a real
    // move may change the selection, or keys would lose theirs to a pointer left on a title.
    POINT last{};
    GetCursorPos(&last);
    while (!done_ && LookupWindow(owner_)) {
      PresentAll();
      host::Event e;
      if (!NextHostEvent(e, -1)) continue;
      if (!LookupWindow(owner_)) break;
      switch (e.type) {
        case host::EventType::MouseMove: {
          if (e.x == last.x && e.y == last.y) break;
          last = POINT{e.x, e.y};
          SetCursorPos(e.x, e.y);
          Hit hit = HitAt(POINT{e.x, e.y});
          if (hit.level > 0) moved_into_popup = true;
          // With no button held the pointer follows only an open menu: after Escape the
          // selected title is the keyboard's, and passing over the bar opens nothing.
          const bool tracking = button || PopupOpen();
          if (hit.entry >= 0 && hit.entry != current_entry_ && tracking) hovered_entry_ = hit.entry;
          if (tracking) TrackMouse(hit, true);
          break;
        }
        case host::EventType::ButtonDown: {
          SetCursorPos(e.x, e.y);
          last = POINT{e.x, e.y};
          SetKeyDown(VK_LBUTTON, true);
          button = true;
          Hit hit = HitAt(POINT{e.x, e.y});
          if (hit.level < 0 && hit.entry < 0) {
            Close();
          } else if (hit.entry >= 0 && hit.entry == current_entry_ && hit.entry != hovered_entry_ &&
                     levels_.size() > 1 && !standalone_) {
            Close();  // a click on the open title closes its menu
          } else {
            // A click on another title, or on the one the pointer has just opened in
            // passing, shows that title's menu.
            TrackMouse(hit, true);
            hovered_entry_ = -1;
          }
          break;
        }
        case host::EventType::ButtonUp: {
          SetCursorPos(e.x, e.y);
          last = POINT{e.x, e.y};
          SetKeyDown(VK_LBUTTON, false);
          button = false;
          Hit hit = HitAt(POINT{e.x, e.y});
          if (hit.level > 0 || (standalone_ && hit.level == 0)) {
            Choose(hit.level, hit.item);
          } else if (hit.entry < 0 && moved_into_popup) {
            Close();
          }
          break;
        }
        case host::EventType::KeyDown:
          SetKeyDown(e.virtual_key & 0xFF, true);
          Key(e.virtual_key, e.character);
          break;
        case host::EventType::KeyUp:
          SetKeyDown(e.virtual_key & 0xFF, false);
          break;
        case host::EventType::Char:
          break;
        case host::EventType::DisplayLost:
          TranslateHostEvent(e);
          Close();
          break;
        case host::EventType::Minimized:
          // The desktop minimised the owner: its menu has nothing left to stand on.
          TranslateHostEvent(e);
          if (SameFamily(WindowOfHostEvent(e), owner_)) Close();
          break;
        case host::EventType::FocusOut:
          // A pop-up of ours may take the desktop's focus for a moment; only when another
          // program has it was the owner deactivated, and its menu closes.
          TranslateHostEvent(e);
          if (host::CurrentHost().ProgramHasFocus() == false) {
            deactivated_ = true;
            Close();
          }
          break;
        default: {
          TranslateHostEvent(e);
          // The session ended while the menu was open: the menu closes for the quit.
          bool quitting = false;
          PendingQuitCode(quitting);
          if (quitting) Close();
          break;
        }
      }
    }
    Finish();
  }

 private:
  struct Hit {
    int level = -1;  // pop-up level (index into levels_), or -1
    int item = -1;   // item index in that level's menu
    int entry = -1;  // bar entry, or -1
  };

  Hit HitAt(POINT p) const {
    Hit hit;
    for (int l = static_cast<int>(levels_.size()) - 1; l >= 0; --l) {
      const Level& lv = levels_[static_cast<std::size_t>(l)];
      if (!lv.window) continue;
      RECT wr;
      GetWindowRect(lv.window, &wr);
      if (!PtInRect(&wr, p)) continue;
      hit.level = l;
      for (const ItemBox& b : lv.boxes)
        if (PtInRect(&b.rect, p)) hit.item = b.index;
      return hit;
    }
    if (!standalone_)
      for (std::size_t i = 0; i < entries_.size(); ++i)
        if (PtInRect(&entries_[i].rect, p)) hit.entry = static_cast<int>(i);
    return hit;
  }

  void TrackMouse(const Hit& hit, bool open_popups) {
    if (hit.entry >= 0) {
      if (hit.entry != current_entry_ || levels_.size() <= (standalone_ ? 0u : 1u))
        SelectEntry(hit.entry, open_popups, false);
      else
        CloseLevelsAbove(1), Select(1, -1);
      return;
    }
    if (hit.level >= 0) {
      CloseLevelsAbove(hit.level + 1);
      Select(hit.level, hit.item);
      const MenuItem* it = ItemAt(hit.level, hit.item);
      if (it && it->IsPopup() && !it->Inactive() && open_popups) OpenSubmenu(hit.level, false);
    }
  }

  const MenuItem* ItemAt(int level, int item) const {
    if (level < 0 || static_cast<std::size_t>(level) >= levels_.size()) return nullptr;
    MenuObject* m = LookupMenu(levels_[static_cast<std::size_t>(level)].menu);
    if (!m || item < 0 || static_cast<std::size_t>(item) >= m->items.size()) return nullptr;
    return &m->items[static_cast<std::size_t>(item)];
  }

  void SendSelect(int level, int item) {
    const Level& lv = levels_[static_cast<std::size_t>(level)];
    const MenuItem* it = ItemAt(level, item);
    if (!it) return;
    UINT flags = (it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR)) |
                 MF_HILITE | (lv.system ? MF_SYSMENU : 0);
    WPARAM id = it->IsPopup() ? it->popup : static_cast<WPARAM>(it->id);
    SendMessage(owner_, WM_MENUSELECT, id, MAKELONG(static_cast<WORD>(flags), lv.menu));
  }

  void Select(int level, int item) {
    Level& lv = levels_[static_cast<std::size_t>(level)];
    if (lv.selected == item) return;
    lv.selected = item;
    if (lv.window) {
      SetWindowWord(lv.window, 2, static_cast<WORD>(item));
      InvalidateRect(lv.window, nullptr, FALSE);
      UpdateWindow(lv.window);
    }
    if (item >= 0) SendSelect(level, item);
  }

  void DrawBar() {
    Window* w = LookupWindow(owner_);
    if (!w || w->minimized) return;
    const BarEntry* e =
        current_entry_ >= 0 ? &entries_[static_cast<std::size_t>(current_entry_)] : nullptr;
    if (e && e->system)
      DrawNonClientPressed(owner_, HTSYSMENU);
    else
      DrawNonClientArea(owner_);
    if (e && !e->system && bar_) {
      NcLayout L = ComputeNcLayout(*w, Width(w->rect), Height(w->rect));
      HDC dc = GetWindowDC(owner_);
      DrawMenuBarInto(dc, bar_, L.menu_bar, e->index);
      ReleaseDC(owner_, dc);
    }
  }

  void SelectEntry(int entry, bool open, bool select_first) {
    if (entry < 0 || static_cast<std::size_t>(entry) >= entries_.size()) return;
    CloseLevelsAbove(0);
    current_entry_ = entry;
    DrawBar();
    const BarEntry& e = entries_[static_cast<std::size_t>(entry)];
    HMENU popup = 0;
    UINT flags = MF_POPUP | MF_HILITE;
    HMENU parent = bar_;
    if (e.system) {
      popup = system_;
      flags |= MF_SYSMENU;
      parent = system_;
    } else if (MenuObject* m = LookupMenu(bar_)) {
      const MenuItem& it = m->items[static_cast<std::size_t>(e.index)];
      popup = it.IsPopup() ? it.popup : 0;
      flags |= it.flags & (MF_GRAYED | MF_DISABLED);
      if (!it.IsPopup()) {
        flags &= ~MF_POPUP;
        SendMessage(owner_, WM_MENUSELECT, it.id, MAKELONG(static_cast<WORD>(flags), bar_));
        bar_command_ = static_cast<int>(it.id);
        return;
      }
    }
    bar_command_ = -1;
    SendMessage(owner_, WM_MENUSELECT, popup, MAKELONG(static_cast<WORD>(flags), parent));
    if (!open || !popup) return;
    Window* w = LookupWindow(owner_);
    if (!w) return;
    if (!e.system) {
      MenuObject* m = LookupMenu(bar_);
      if (m && m->items[static_cast<std::size_t>(e.index)].Inactive()) return;
    }
    POINT at{e.rect.left, e.rect.bottom + 1};
    if (w->minimized) {
      SIZE size;
      LayoutPopup(popup, size);
      at = POINT{e.rect.left, e.rect.top - size.cy};
    }
    OpenPopup(popup, at, e.system, e.system ? 0 : e.index);
    if (select_first) SelectNext(static_cast<int>(levels_.size()) - 1, +1);
  }

  void OpenPopup(HMENU popup, POINT at, bool system, int index) {
    SendMessage(owner_, WM_INITMENUPOPUP, popup,
                MAKELONG(static_cast<WORD>(index), system ? 1 : 0));
    if (!LookupMenu(popup) || !LookupWindow(owner_)) return;
    EnsurePopupClass();
    SIZE size;
    std::vector<ItemBox> boxes = LayoutPopup(popup, size);
    // Keep the pop-up on the screen.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    at.x = std::clamp<int>(at.x, 0, std::max<int>(0, sw - size.cx));
    at.y = std::clamp<int>(at.y, 0, std::max<int>(0, sh - size.cy));
    HWND win = CreateWindow(kMenuPopupClass, "", WS_POPUP, at.x, at.y, size.cx, size.cy, owner_, 0,
                            0, nullptr);
    if (!win) return;
    SetWindowWord(win, 0, popup);
    SetWindowWord(win, 2, 0xFFFF);
    ShowWindow(win, SW_SHOWNA);
    BringToTopInternal(win);
    UpdateWindow(win);
    Level lv;
    lv.menu = popup;
    lv.window = win;
    lv.system = system || (!levels_.empty() && levels_.back().system);
    for (ItemBox b : boxes) {
      OffsetRect(&b.rect, at.x, at.y);
      lv.boxes.push_back(b);
    }
    if (levels_.empty() && !standalone_) levels_.push_back(Level{});  // level 0 is the bar
    levels_.push_back(lv);
  }

  void OpenSubmenu(int level, bool select_first) {
    const MenuItem* it = ItemAt(level, levels_[static_cast<std::size_t>(level)].selected);
    if (!it || !it->IsPopup() || it->Inactive()) return;
    if (static_cast<std::size_t>(level) + 1 < levels_.size()) return;  // already open
    const Level& lv = levels_[static_cast<std::size_t>(level)];
    RECT item_rect{};
    for (const ItemBox& b : lv.boxes)
      if (b.index == lv.selected) item_rect = b.rect;
    RECT wr;
    GetWindowRect(lv.window, &wr);
    OpenPopup(it->popup, POINT{wr.right - 2, item_rect.top - 1}, lv.system, lv.selected);
    if (select_first) SelectNext(static_cast<int>(levels_.size()) - 1, +1);
  }

  // Keeps levels 0 to `level` open (for a bar, level 0 is the bar itself).
  void CloseLevelsAbove(int level) {
    while (static_cast<int>(levels_.size()) > level + 1) {
      Level lv = levels_.back();
      levels_.pop_back();
      if (lv.window) DestroyWindow(lv.window);
    }
  }

  void SelectNext(int level, int step) {
    MenuObject* m = LookupMenu(levels_[static_cast<std::size_t>(level)].menu);
    if (!m || m->items.empty()) return;
    const int n = static_cast<int>(m->items.size());
    int i = levels_[static_cast<std::size_t>(level)].selected;
    for (int k = 0; k < n; ++k) {
      i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
      if (!m->items[static_cast<std::size_t>(i)].IsSeparator()) {
        CloseLevelsAbove(level);
        Select(level, i);
        return;
      }
    }
  }

  void MoveEntry(int step) {
    if (entries_.empty()) return;
    const int n = static_cast<int>(entries_.size());
    const bool was_open = levels_.size() > (standalone_ ? 0u : 1u);
    int next = ((current_entry_ < 0 ? 0 : current_entry_) + step + n) % n;
    SelectEntry(next, was_open, was_open);
  }

  // A pop-up is showing (for a bar, level 0 is the bar itself).
  bool PopupOpen() const { return levels_.size() > (standalone_ ? 0u : 1u); }

  int DeepestLevel() const { return static_cast<int>(levels_.size()) - 1; }

  // `character`: what the key types, in the code page (0 when the host gave none).
  void Key(WORD vk, std::uint8_t character) {
    const int deepest = DeepestLevel();
    const bool in_popup = deepest >= (standalone_ ? 0 : 1);
    switch (vk) {
      case VK_ESCAPE:
        if (in_popup && !(standalone_ && deepest == 0)) {
          if (deepest == 1 && !standalone_) {
            CloseLevelsAbove(0);
            Window* w = LookupWindow(owner_);
            if (w && w->minimized)
              Close();
            else
              SelectEntry(current_entry_, false, false);
          } else {
            CloseLevelsAbove(deepest - 1);
          }
        } else {
          Close();
        }
        return;
      case VK_MENU:
      case VK_F10:
        Close();
        return;
      case VK_LEFT:
        if (in_popup && deepest > (standalone_ ? 0 : 1))
          CloseLevelsAbove(deepest - 1);
        else if (!standalone_)
          MoveEntry(-1);
        return;
      case VK_RIGHT:
        if (in_popup) {
          const MenuItem* it = ItemAt(deepest, levels_[static_cast<std::size_t>(deepest)].selected);
          if (it && it->IsPopup()) {
            OpenSubmenu(deepest, true);
            return;
          }
        }
        if (!standalone_) MoveEntry(+1);
        return;
      case VK_UP:
      case VK_DOWN:
        if (in_popup) {
          SelectNext(deepest, vk == VK_DOWN ? +1 : -1);
        } else if (current_entry_ >= 0) {
          SelectEntry(current_entry_, true, true);
        }
        return;
      case VK_RETURN:
        if (in_popup) {
          const MenuItem* it = ItemAt(deepest, levels_[static_cast<std::size_t>(deepest)].selected);
          if (it && it->IsPopup())
            OpenSubmenu(deepest, true);
          else
            Choose(deepest, levels_[static_cast<std::size_t>(deepest)].selected);
        } else if (bar_command_ >= 0) {
          ChooseBarCommand();
        } else if (current_entry_ >= 0) {
          SelectEntry(current_entry_, true, true);
        }
        return;
      default:
        break;
    }
    // The character the key types names an item; a letter, digit or space key also names
    // it by its code, as it always has (with Ctrl held, or when the host sends no character).
    const char typed = character >= 0x20 ? MnemonicCase(static_cast<char>(character)) : 0;
    char by_code = 0;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) by_code = static_cast<char>(vk);
    if (vk == VK_SPACE) by_code = ' ';
    if (!typed && !by_code) return;
    if (in_popup) {
      MenuObject* m = LookupMenu(levels_[static_cast<std::size_t>(deepest)].menu);
      if (!m) return;
      for (char c : {typed, by_code}) {
        if (!c) continue;
        for (std::size_t i = 0; i < m->items.size(); ++i) {
          if (MnemonicOf(m->items[i].text) != c) continue;
          Select(deepest, static_cast<int>(i));
          if (m->items[i].IsPopup())
            OpenSubmenu(deepest, true);
          else
            Choose(deepest, static_cast<int>(i));
          return;
        }
      }
      MessageBeep(0);
      return;
    }
    int entry = typed ? EntryForMnemonic(typed) : -1;
    if (entry < 0 && by_code) entry = EntryForMnemonic(by_code);
    if (entry >= 0)
      SelectEntry(entry, true, true);
    else
      MessageBeep(0);
  }

  void ChooseBarCommand() {
    command_ = bar_command_;
    command_is_system_ = false;
    done_ = true;
  }

  void Choose(int level, int item) {
    const MenuItem* it = ItemAt(level, item);
    if (!it) return;
    if (it->IsPopup() || it->IsSeparator()) return;
    if (it->Inactive()) {
      // A grayed item is highlighted but does nothing; the menu closes as on the platform.
      Close();
      return;
    }
    command_ = static_cast<int>(it->id);
    command_is_system_ = levels_[static_cast<std::size_t>(level)].system;
    done_ = true;
  }

  void Close() { done_ = true; }

  void Finish() {
    while (!levels_.empty()) {
      Level lv = levels_.back();
      levels_.pop_back();
      if (lv.window && LookupWindow(lv.window)) DestroyWindow(lv.window);
    }
    if (!LookupWindow(owner_)) return;
    current_entry_ = -1;
    DrawNonClientArea(owner_);
    SendMessage(owner_, WM_MENUSELECT, 0, MAKELONG(0xFFFF, 0));
    // The focus went to another program while the menu held the activation: the program
    // is told now that it is no longer active.
    if (deactivated_ && LookupWindow(owner_)) SetAppActive(false);
    if (command_ >= 0 && LookupWindow(owner_)) {
      PostMessage(owner_, command_is_system_ ? WM_SYSCOMMAND : WM_COMMAND,
                  static_cast<WPARAM>(command_), 0);
    }
  }

  HWND owner_;
  HMENU bar_;
  HMENU system_;
  std::vector<BarEntry> entries_;
  std::vector<Level> levels_;
  int current_entry_ = -1;
  int hovered_entry_ = -1;  // the title whose menu the pointer opened in passing
  int bar_command_ = -1;
  bool standalone_ = false;
  bool done_ = false;
  bool deactivated_ = false;
  int command_ = -1;
  bool command_is_system_ = false;
};

struct ActiveGuard {
  ActiveGuard() { SetMenuActive(true); }
  ~ActiveGuard() { SetMenuActive(false); }
};

}  // namespace

void TrackMenuFromMouse(HWND hwnd, POINT screen, bool system_menu) {
  Window* w = LookupWindow(hwnd);
  if (!w || IsMenuActive() || !host::HasHost()) return;
  ActiveGuard guard;
  HMENU bar = w->minimized ? 0 : GetMenu(hwnd);
  HMENU sys = (w->style & WS_SYSMENU) ? GetSystemMenu(hwnd, FALSE) : 0;
  Tracker t(hwnd, bar, sys);
  if (!t.HasEntries()) return;
  int entry = -1;
  if (system_menu) {
    entry = t.SystemEntry();
  } else {
    // The title under the pointer.
    Window* x = LookupWindow(hwnd);
    POINT o = WindowScreenOrigin(*x);
    NcLayout L = ComputeNcLayout(*x, Width(x->rect), Height(x->rect));
    std::vector<ItemBox> boxes = LayoutMenuBar(bar, Width(L.menu_bar));
    int index = -1;
    for (const ItemBox& b : boxes) {
      RECT r = b.rect;
      OffsetRect(&r, o.x + L.menu_bar.left, o.y + L.menu_bar.top);
      if (PtInRect(&r, screen)) index = b.index;
    }
    if (index < 0) return;
    entry = (t.SystemEntry() >= 0 ? 1 : 0) + index;
  }
  if (entry < 0) return;
  t.StartBar(entry, true, false);
  t.Run((GetKeyState(VK_LBUTTON) & 0x8000) != 0);
}

void TrackMenuFromKeyboard(HWND hwnd, WPARAM key) {
  Window* w = LookupWindow(hwnd);
  if (!w || IsMenuActive() || !host::HasHost()) return;
  ActiveGuard guard;
  HMENU bar = w->minimized ? 0 : GetMenu(hwnd);
  HMENU sys = (w->style & WS_SYSMENU) ? GetSystemMenu(hwnd, FALSE) : 0;
  Tracker t(hwnd, bar, sys);
  if (!t.HasEntries()) return;
  if (key == 0) {
    // Alt or F10: the first title is selected, nothing opens yet (a minimised window opens
    // its system menu at once).
    int entry = w->minimized ? t.SystemEntry() : t.FirstTitle();
    if (entry < 0) return;
    t.StartBar(entry, w->minimized, w->minimized);
  } else {
    int entry = t.EntryForMnemonic(MnemonicCase(static_cast<char>(key)));
    if (entry < 0) {
      MessageBeep(0);
      return;
    }
    t.StartBar(entry, true, true);
  }
  t.Run(false);
}

}  // namespace platform::user

using namespace platform::user;

BOOL TrackPopupMenu(HMENU menu, UINT /*flags*/, int x, int y, int /*reserved*/, HWND owner,
                    const RECT* /*rect*/) {
  if (!LookupMenu(menu) || !LookupWindow(owner) || IsMenuActive() || !platform::host::HasHost())
    return FALSE;
  ActiveGuard guard;
  Tracker t(owner, 0, 0);
  t.StartPopup(menu, POINT{x, y});
  t.Run((GetKeyState(VK_LBUTTON) & 0x8000) != 0 || (GetKeyState(VK_RBUTTON) & 0x8000) != 0);
  return TRUE;
}
