// Making windows: the default placement, the host window of a top-level window, and the
// messages a new window is sent; and moving a child to another parent.
#include <algorithm>

#include "platform/gdi/surface_dc.h"
#include "platform/user/focus.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
#include "platform/user/window_pos.h"

namespace platform::user {
namespace {

int cascade_step = 0;

void DefaultPlacement(DWORD style, int& x, int& y, int& width, int& height) {
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (style & WS_CHILD) {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    return;
  }
  if (x == CW_USEDEFAULT) {
    // Each new window a little lower and to the right of the last, as a desktop cascades.
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    x = y = (cascade_step % 8) * step;
    ++cascade_step;
  }
  if (width == CW_USEDEFAULT) {
    width = sw * 3 / 4;
    height = sh * 3 / 4;
  }
}

}  // namespace
}  // namespace platform::user

using namespace platform;
using namespace platform::user;

namespace {
// When a realization changes the system palette, every top-level window hears of it, with
// the active window named as the one that changed it (the window that realizes a palette in
// the foreground is, in practice, the active one).
void InstallPaletteHook() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  gdi::SetPaletteChangedHook([](HPALETTE) {
    static bool broadcasting = false;
    if (broadcasting) return;
    broadcasting = true;
    std::vector<HWND> list = TopLevelOrder();
    HWND source = ActiveWindowInternal();
    for (HWND h : list)
      if (LookupWindow(h)) CallProc(h, WM_PALETTECHANGED, source, 0);
    broadcasting = false;
  });
  // Before a realization changes the colours on screen, every top-level window hears which
  // window is about to realize (the top-level window of the context, or the active one).
  gdi::SetPaletteChangingHook([](HDC dc) {
    static bool broadcasting = false;
    if (broadcasting) return;
    broadcasting = true;
    HWND source = ActiveWindowInternal();
    if (Window* w = LookupWindow(WindowFromDC(dc))) {
      if (Window* top = TopLevelOf(*w)) source = top->handle;
    }
    const std::vector<HWND> list = TopLevelOrder();
    for (HWND h : list)
      if (LookupWindow(h)) CallProc(h, WM_PALETTEISCHANGING, source, 0);
    broadcasting = false;
  });
  // A palette is realized in the foreground only by the program the user is working in, and
  // there only for its active window (owned pop-ups count as their owner's): a program in
  // the background answering a palette change maps its colours to what is there instead of
  // taking the system palette back.
  gdi::SetForegroundQuery([](HDC dc) {
    const HWND active = ActiveWindowInternal();
    if (!active) return false;
    // Until the desktop has given this program the focus (or once it has moved it
    // elsewhere), another program is in front, whatever this one thinks is active.
    if (host::HasHost() && host::CurrentHost().ProgramHasFocus() == false) return false;
    Window* w = LookupWindow(WindowFromDC(dc));
    if (!w) return true;  // memory and screen contexts follow the program
    auto root = [](Window* x) {
      if (x) x = TopLevelOf(*x);
      for (int depth = 0; x && x->owner && depth < 64; ++depth) {
        Window* owner = LookupWindow(x->owner);
        if (!owner) break;
        x = owner;
      }
      return x;
    };
    Window* mine = root(w);
    Window* theirs = root(LookupWindow(active));
    return mine && theirs && mine->handle == theirs->handle;
  });
}
}  // namespace

HWND CreateWindowEx(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    LPVOID param) {
  if (!host::HasHost()) return 0;
  InstallPaletteHook();
  auto cls = FindClass(class_name);
  if (!cls) return 0;
  const bool child = (style & WS_CHILD) != 0;
  HWND owner = 0;
  if (child) {
    if (!LookupWindow(parent)) return 0;
  } else if (parent) {
    Window* p = LookupWindow(parent);
    Window* top = p ? TopLevelOf(*p) : nullptr;
    if (!top) return 0;
    owner = top->handle;
  }
  const bool default_position = !child && x == CW_USEDEFAULT;
  DefaultPlacement(style, x, y, width, height);

  auto object = std::make_unique<Window>();
  Window* w = object.get();
  HWND hwnd = core::AddHandle(core::HandleKind::Window, std::move(object));
  if (!hwnd) return 0;
  w->handle = hwnd;
  w->window_class = cls;
  ++cls->windows;
  w->title = title ? title : "";
  w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  w->ex_style = ex_style;
  w->proc = cls->proc;
  w->instance = instance;
  w->extra.assign(static_cast<std::size_t>(cls->window_extra), 0);
  if (child) {
    w->parent = parent;
    w->id = menu;
    if (Window* p = LookupWindow(parent)) PushFront(p->children, hwnd);
  } else {
    w->owner = owner;
    w->menu = menu;
    if (!w->menu && (!cls->menu_name.empty() || cls->menu_number))
      w->menu = LoadMenu(cls->instance, cls->menu_name.empty() ? MAKEINTRESOURCE(cls->menu_number)
                                                               : cls->menu_name.c_str());
    PushFront(TopLevelOrder(), hwnd);
  }
  if (style & WS_DISABLED) w->style |= WS_DISABLED;
  w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};

  MINMAXINFO info{};
  if (!child && (style & (WS_THICKFRAME | WS_CAPTION))) {
    MinMaxInfoFor(hwnd, info);
    w = LookupWindow(hwnd);
    if (!w) return 0;
    int cw = std::clamp(Width(w->rect), 0, std::max(0, info.ptMaxTrackSize.x));
    int ch = std::clamp(Height(w->rect), 0, std::max(0, info.ptMaxTrackSize.y));
    w->rect.right = w->rect.left + cw;
    w->rect.bottom = w->rect.top + ch;
  }
  w->normal_rect = w->rect;
  if (!child) {
    host::WindowDesc desc;
    desc.frame = ToPixelRect(w->rect);
    desc.title = w->title;
    desc.class_name = cls->name;
    if (Window* o = LookupWindow(owner)) desc.transient_for = o->host_window;
    desc.popup = (style & WS_POPUP) != 0 || owner != 0;
    // Dialogs and message boxes are dialogs to the desktop, other owned windows (the
    // floating palettes) its tool windows; both stay with their owner.
    if (((style & WS_POPUP) && (style & DS_MODALFRAME)) || SameName(cls->name, "Dialog"))
      desc.role = host::WindowRole::Dialog;
    else if (owner)
      desc.role = host::WindowRole::Utility;
    desc.default_position = default_position;
    desc.resizable = (style & WS_THICKFRAME) != 0;
    if (desc.resizable) {
      desc.min_width = std::max(0, static_cast<int>(info.ptMinTrackSize.x));
      desc.min_height = std::max(0, static_cast<int>(info.ptMinTrackSize.y));
    }
    desc.menu = cls->name == kMenuPopupClass || cls->name == kComboListClass;
    w->no_activate = desc.menu;
    w->host_window = host::CurrentHost().CreateWindow(desc);
    SyncHostFrame(*w);
    SendIconToHost(*w);
  }

  CREATESTRUCT cs{param,
                  instance,
                  menu,
                  parent,
                  Width(w->rect),
                  Height(w->rect),
                  y,
                  x,
                  static_cast<LONG>(style),
                  title,
                  class_name,
                  ex_style};
  cs.x = w->rect.left;
  cs.y = w->rect.top;
  if (!CallProc(hwnd, WM_NCCREATE, 0, PointerParam(&cs))) {
    DestroyWindow(hwnd);
    return 0;
  }
  RecalcClient(hwnd);
  if (CallProc(hwnd, WM_CREATE, 0, PointerParam(&cs)) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  w = LookupWindow(hwnd);
  if (!w) return 0;
  w->created = true;
  if (child) CallProc(parent, WM_PARENTNOTIFY, WM_CREATE, MAKELONG(hwnd, w->id));
  if (!LookupWindow(hwnd)) return 0;
  if (style & WS_MINIMIZE) {
    ShowWindow(hwnd, (style & WS_VISIBLE) ? SW_SHOWMINNOACTIVE : SW_MINIMIZE);
    if (!(style & WS_VISIBLE) && LookupWindow(hwnd)) ShowWindow(hwnd, SW_HIDE);
  } else if (style & WS_MAXIMIZE) {
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  } else if (style & WS_VISIBLE) {
    ShowWindow(hwnd, SW_SHOW);
  }
  return LookupWindow(hwnd) ? hwnd : 0;
}

HWND CreateWindow(LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, class_name, title, style, x, y, width, height, parent, menu, instance,
                        param);
}

HWND SetParent(HWND child, HWND new_parent) {
  Window* w = LookupWindow(child);
  Window* p = LookupWindow(new_parent);
  if (!w || !p || IsTopLevel(*w) || IsChild(child, new_parent) || child == new_parent) return 0;
  HWND old = w->parent;
  InvalidateWholeWindow(*w, true);
  Unlink(*w);
  w->parent = new_parent;
  PushFront(p->children, child);
  InvalidateWholeWindow(*w, true);
  if (Window* op = LookupWindow(old)) InvalidateClient(*op, nullptr, true);
  return old;
}
