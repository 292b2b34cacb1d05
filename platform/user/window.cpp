// The window records: looking windows up, the window tree, destroying windows, window text
// and window words, and the stand-ins for other programs' windows.
#include "platform/user/window.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "platform/kernel/char_case.h"
#include "platform/user/foreign_windows.h"

namespace platform::user {

// Works on windows by handle: LookupWindow turns a handle into its record, and a handle without
// one gets a zero or FALSE answer. The tree is held in both directions, with a child naming its
// parent and the parent listing its children, while top-level windows stand in TopLevelOrder and
// name an owner instead. Destruction runs from DestroyWindow through SendDestroy down the tree and
// FreeWindow back up it, with NotifyWindowEnd telling subscribers between the steps. Window
// procedures and handlers can destroy windows themselves, so the destroying code looks a handle up
// again after calling out.
Window* LookupWindow(HWND hwnd) {
  Window* w = core::Lookup<Window>(hwnd);
  if (w && w->foreign) return nullptr;  // stand-ins answer only FindWindow and raising
  return w;
}

// The list itself is returned, not a copy. Creating or destroying a window changes it, so a loop
// that calls out to a window procedure must walk a copy, as EnumWindows does.
std::vector<HWND>& TopLevelOrder() {
  static std::vector<HWND> order;
  return order;
}

bool IsTopLevel(const Window& w) { return (w.style & WS_CHILD) == 0; }

// Climbs the parent handles until a window without WS_CHILD turns up. The result is null when a
// handle on the way no longer resolves, so callers must test it.
Window* TopLevelOf(Window& w) {
  Window* cur = &w;
  while (cur && !IsTopLevel(*cur)) cur = LookupWindow(cur->parent);
  return cur;
}

LRESULT CallProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* w = LookupWindow(hwnd);
  if (!w || !w->proc) return 0;
  // The procedure is read from the record for each message, so one set through SetWindowLong takes
  // effect from the next message on. The record must not be touched after this call.
  return w->proc(hwnd, message, wparam, lparam);
}

namespace {
std::vector<WindowEndHandler>& EndHandlers(WindowEnd step) {
  // One list for each WindowEnd value, indexed by the value itself, so a new step needs a larger
  // array. Being local to the function, the lists are built on first use and are ready for
  // subscribers that run during static initialisation.
  static std::vector<WindowEndHandler> lists[3];
  return lists[static_cast<int>(step)];
}
}  // namespace

void OnWindowEnd(WindowEnd step, WindowEndHandler handler) {
  if (handler) EndHandlers(step).push_back(handler);
}

void NotifyWindowEnd(WindowEnd step, HWND hwnd) {
  // This walks the live list, so a handler must not subscribe to the same step while it runs:
  // growing the vector would invalidate the loop.
  for (WindowEndHandler handler : EndHandlers(step)) {
    if (!LookupWindow(hwnd)) return;
    handler(hwnd);
  }
}

bool SameName(const std::string& a, const char* b) {
  return b != nullptr && kernel::CompareNoCase(a, b) == 0;
}

// Only the list that holds the window changes. Its own parent field and children stay as they are,
// and SetParent relies on that when it links the window elsewhere.
void Unlink(Window& w) {
  if (IsTopLevel(w)) {
    auto& order = TopLevelOrder();
    order.erase(std::remove(order.begin(), order.end(), w.handle), order.end());
  } else if (Window* p = LookupWindow(w.parent)) {
    p->children.erase(std::remove(p->children.begin(), p->children.end(), w.handle),
                      p->children.end());
  }
}

namespace {

// WM_DESTROY goes to a window before its children; WM_NCDESTROY to the children first.
void SendDestroy(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  // Copied before the call, because the procedure may destroy children and so change the list. A
  // child that is gone by its turn fails the lookup and is skipped.
  std::vector<HWND> kids = w->children;
  CallProc(hwnd, WM_DESTROY, 0, 0);
  for (HWND k : kids) SendDestroy(k);
}

void FreeWindow(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  // Each child unlinks itself from this window's list as it is freed, so the recursion needs a
  // copy to walk.
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) FreeWindow(k);
  w = LookupWindow(hwnd);
  if (!w) return;
  CallProc(hwnd, WM_NCDESTROY, 0, 0);
  w = LookupWindow(hwnd);
  if (!w) return;
  // Unlinking reads the style and parent from the record, so it has to come before the handle is
  // removed.
  Unlink(*w);
  // Balances the increment in CreateWindowEx. UnregisterClass refuses a class until this count is
  // back to zero.
  if (w->window_class) --w->window_class->windows;
  NotifyWindowEnd(WindowEnd::kFreed, hwnd);
  w = LookupWindow(hwnd);
  if (!w) return;
  if (IsTopLevel(*w) && w->host_window && host::HasHost())
    host::CurrentHost().DestroyWindow(w->host_window);
  // The handle goes last, since the kFreed handlers and the host window's removal above still
  // reach the record through it.
  core::RemoveHandle(hwnd, core::HandleKind::Window);
}

}  // namespace

namespace {
WindowFinderHook& FinderHook() {
  static WindowFinderHook hook;
  return hook;
}
ForeignMessageHook& MessageHook() {
  static ForeignMessageHook hook;
  return hook;
}
}  // namespace

void SetWindowFinderHook(WindowFinderHook hook) { FinderHook() = std::move(hook); }
void SetForeignMessageHook(ForeignMessageHook hook) { MessageHook() = std::move(hook); }
HWND HandleForForeignWindow(host::ForeignWindowId window) { return ForeignWindowHandle(window); }
host::ForeignWindowId ForeignWindowOf(HWND hwnd) {
  Window* w = core::Lookup<Window>(hwnd);
  return w ? w->foreign : 0;
}
bool DeliverToForeignWindow(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  host::ForeignWindowId id = ForeignWindowOf(hwnd);
  if (!id) return false;
  // The hook is tried first, and the host is asked only when there is no hook or it declines. The
  // host receives lparam as 32 bits.
  if (MessageHook() && MessageHook()(id, message, wparam, lparam)) return true;
  // Another running program of ours: the host carries the message to it.
  return host::HasHost() && host::CurrentHost().PostForeignMessage(
                                id, message, wparam, static_cast<std::int32_t>(lparam));
}

HWND ForeignWindowHandle(host::ForeignWindowId id) {
  static std::map<host::ForeignWindowId, HWND> known;
  auto it = known.find(id);
  if (it != known.end() && core::Lookup<Window>(it->second)) return it->second;
  auto w = std::make_unique<Window>();
  w->foreign = id;
  Window* raw = w.get();
  HWND h = core::AddHandle(core::HandleKind::Window, std::move(w));
  // When no handle could be had, nothing is remembered, so the next call for the same window tries
  // again.
  if (h) {
    raw->handle = h;
    known[id] = h;
  }
  return h;
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

// The order is owned windows, kStarting, hiding, the parent's notice, kLeaving, WM_DESTROY and
// finally WM_NCDESTROY with the freeing. Any of these can run code that finishes the job early,
// and finding the window gone on the way counts as success.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w) return FALSE;
  if (w->destroying) return TRUE;  // already on its way out: a nested call has nothing to do
  w->destroying = true;
  // Owned windows go first.
  if (IsTopLevel(*w)) {
    // Gathered first and destroyed afterwards, since each nested DestroyWindow removes entries
    // from the list being searched.
    std::vector<HWND> owned;
    for (HWND t : TopLevelOrder())
      if (Window* o = LookupWindow(t); o && o->owner == hwnd) owned.push_back(t);
    for (HWND o : owned) DestroyWindow(o);
  }
  if (!LookupWindow(hwnd)) return TRUE;
  NotifyWindowEnd(WindowEnd::kStarting, hwnd);
  if (!LookupWindow(hwnd)) return TRUE;
  // Hidden first, so that activation moves on before the window goes.
  if (IsWindowVisible(hwnd))
    SetWindowPos(hwnd, 0, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  w = LookupWindow(hwnd);
  if (!w) return TRUE;
  // The parent hears only of children whose creation completed. One refused at WM_NCCREATE or
  // WM_CREATE goes without this notice.
  if (!IsTopLevel(*w) && w->created) {
    HWND parent = w->parent;
    // The low word carries the child's handle and the high word its control number: handle 0x0012
    // with id 5 gives 0x00050012.
    CallProc(parent, WM_PARENTNOTIFY, WM_DESTROY, MAKELONG(hwnd, w->id));
  }
  NotifyWindowEnd(WindowEnd::kLeaving, hwnd);
  SendDestroy(hwnd);
  // Children may have gone already; the rest are told they are leaving too.
  std::function<void(HWND)> forget = [&](HWND h) {
    Window* x = LookupWindow(h);
    if (!x) return;
    NotifyWindowEnd(WindowEnd::kLeaving, h);
    std::vector<HWND> kids = x->children;
    for (HWND k : kids) forget(k);
  };
  forget(hwnd);
  FreeWindow(hwnd);
  return TRUE;
}

// This program's own windows are searched first, topmost first, then the hook is asked and then
// the host. A null class or title matches anything, and windows being destroyed are passed over.
HWND FindWindow(LPCSTR class_name, LPCSTR title) {
  for (HWND h : TopLevelOrder()) {
    Window* w = LookupWindow(h);
    if (!w || w->destroying) continue;
    if (class_name && !IS_INTRESOURCE(class_name) && !SameName(w->window_class->name, class_name))
      continue;
    if (class_name && IS_INTRESOURCE(class_name) &&
        w->window_class->atom != static_cast<WORD>(reinterpret_cast<std::uintptr_t>(class_name)))
      continue;
    // Titles must match exactly, case included, unlike class names.
    if (title && w->title != title) continue;
    return h;
  }
  if (FinderHook())
    if (HWND h = FinderHook()(class_name, title)) return h;
  if (!host::HasHost()) return 0;
  std::string c = class_name && !IS_INTRESOURCE(class_name) ? class_name : "";
  std::string t = title ? title : "";
  if (host::ForeignWindowId id = host::CurrentHost().FindForeignWindow(c, t))
    return ForeignWindowHandle(id);
  return 0;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  // Stays null for a child whose parent no longer resolves, and the sibling relations then answer
  // 0.
  const std::vector<HWND>* siblings = nullptr;
  if (IsTopLevel(*w)) {
    siblings = &TopLevelOrder();
  } else if (Window* p = LookupWindow(w->parent)) {
    siblings = &p->children;
  }
  switch (relation) {
    case GW_CHILD:
      return w->children.empty() ? 0 : w->children.front();
    case GW_OWNER:
      return w->owner;
    case GW_HWNDFIRST:
      return siblings && !siblings->empty() ? siblings->front() : 0;
    case GW_HWNDLAST:
      return siblings && !siblings->empty() ? siblings->back() : 0;
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      if (!siblings) return 0;
      auto it = std::find(siblings->begin(), siblings->end(), hwnd);
      if (it == siblings->end()) return 0;
      // Next means further down the z-order. Among siblings A, B, C with A on top, the next of B
      // is C and the previous is A, while the next of C and the previous of A are 0.
      if (relation == GW_HWNDNEXT) return (it + 1) == siblings->end() ? 0 : *(it + 1);
      return it == siblings->begin() ? 0 : *(it - 1);
    }
    default:
      return 0;
  }
}

HWND GetNextWindow(HWND hwnd, UINT relation) { return GetWindow(hwnd, relation); }
HWND GetTopWindow(HWND hwnd) {
  if (hwnd == 0) return TopLevelOrder().empty() ? 0 : TopLevelOrder().front();
  return GetWindow(hwnd, GW_CHILD);
}
// The desktop has no record and is represented by 0, which GetTopWindow(0) takes to mean the list
// of top-level windows.
HWND GetDesktopWindow() { return 0; }

HWND GetParent(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  return IsTopLevel(*w) ? w->owner : w->parent;
}

HWND GetDlgItem(HWND dialog, int id) {
  Window* w = LookupWindow(dialog);
  if (!w) return 0;
  // Only direct children are searched, and the topmost wins if two share a number. The id is cut
  // to 16 bits before comparing, so 65537 finds control 1.
  for (HWND k : w->children)
    if (Window* c = LookupWindow(k); c && c->id == static_cast<WORD>(id)) return k;
  return 0;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  return w && !IsTopLevel(*w) ? w->id : 0;
}

// The climb ends at the first top-level window, so owners do not count as parents, and a window is
// not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  while (w && !IsTopLevel(*w)) {
    if (w->parent == parent) return TRUE;
    w = LookupWindow(w->parent);
  }
  return FALSE;
}

BOOL IsWindow(HWND hwnd) { return core::Lookup<Window>(hwnd) != nullptr; }

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!LookupWindow(hwnd) || !buffer || size <= 0) return 0;
  // The text is asked for by message, so a procedure that keeps its own text can answer. The size
  // is capped at 65535, so a buffer of 70000 is announced as 65535.
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(std::min(size, 0xFFFF)),
                                      PointerParam(buffer)));
}

void SetWindowText(HWND hwnd, LPCSTR text) {
  if (!LookupWindow(hwnd)) return;
  SendMessage(hwnd, WM_SETTEXT, 0, PointerParam(text ? text : ""));
}

int GetWindowTextLength(HWND hwnd) {
  if (!LookupWindow(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

WORD GetWindowWord(HWND hwnd, int index) {
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWW_ID:
      return IsTopLevel(*w) ? 0 : w->id;
    case GWW_HINSTANCE:
      return w->instance;
    case GWW_HWNDPARENT:
      return IsTopLevel(*w) ? w->owner : w->parent;
    default:
      break;
  }
  // The negative test must come first: -1 converted to size_t plus 2 wraps round to 1 and could
  // pass the size test. With 4 extra bytes, index 2 is the last that fits a word.
  if (index < 0 || static_cast<std::size_t>(index) + 2 > w->extra.size()) return 0;
  // The low byte is stored first, so bytes 0x34, 0x12 read as 0x1234.
  return static_cast<WORD>(w->extra[index] | (w->extra[index + 1] << 8));
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  WORD old = GetWindowWord(hwnd, index);
  switch (index) {
    case GWW_ID:
      if (!IsTopLevel(*w)) w->id = value;
      return old;
    case GWW_HINSTANCE:
      w->instance = value;
      return old;
    case GWW_HWNDPARENT:
      // A handle that does not resolve clears the owner. A child's parent is left alone here,
      // since moving it also means relinking it, which SetParent does.
      if (IsTopLevel(*w)) w->owner = LookupWindow(value) ? value : 0;
      return old;
    default:
      break;
  }
  if (index < 0 || static_cast<std::size_t>(index) + 2 > w->extra.size()) return 0;
  w->extra[index] = LOBYTE(value);
  w->extra[index + 1] = HIBYTE(value);
  return old;
}

namespace {
// Window procedures are wider than the 32-bit long: GWL_WNDPROC reads and writes a token
// from a table of every procedure seen, so the classic subclassing idiom keeps working.
std::vector<WNDPROC>& ProcTable() {
  // Entries are only ever appended. A token encodes a position, so removing or reordering entries
  // would make tokens already handed out name other procedures.
  static std::vector<WNDPROC> table;
  return table;
}
LONG ProcToLong(WNDPROC p) {
  if (!p) return 0;
  auto& t = ProcTable();
  auto it = std::find(t.begin(), t.end(), p);
  if (it == t.end()) {
    t.push_back(p);
    it = t.end() - 1;
  }
  // The first procedure gets 0x7E000001, the second 0x7E000002. Zero is kept for a null procedure.
  return static_cast<LONG>(0x7E000000 + (it - t.begin()) + 1);
}
// Reverses ProcToLong: 0x7E000003 gives index 2. A token beyond the end of the table gives null.
WNDPROC LongToProc(LONG v) {
  auto& t = ProcTable();
  LONG i = v - 0x7E000000 - 1;
  if (i < 0 || i >= static_cast<LONG>(t.size())) return nullptr;
  return t[static_cast<std::size_t>(i)];
}
}  // namespace

WNDPROC WindowProcFromLong(LONG value) { return LongToProc(value); }
LONG LongFromWindowProc(WNDPROC proc) { return ProcToLong(proc); }

LONG GetWindowLong(HWND hwnd, int index) {
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC:
      return ProcToLong(w->proc);
    case GWL_STYLE: {
      // The minimised and maximised states live in flags of their own, and CreateWindowEx strips
      // their bits from the stored style, so they are merged in for the caller.
      DWORD s = w->style;
      if (w->minimized) s |= WS_MINIMIZE;
      if (w->maximized) s |= WS_MAXIMIZE;
      return static_cast<LONG>(s);
    }
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->ex_style);
    default:
      break;
  }
  if (index < 0 || static_cast<std::size_t>(index) + 4 > w->extra.size()) return 0;
  DWORD v = 0;
  // Starts from the highest byte, so stored bytes 78 56 34 12 (hex) become 0x12345678.
  for (int i = 3; i >= 0; --i) v = (v << 8) | w->extra[index + i];
  return static_cast<LONG>(v);
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  LONG old = GetWindowLong(hwnd, index);
  switch (index) {
    case GWL_WNDPROC:
      // A value that is no known token leaves the current procedure in place and returns 0.
      // LongFromWindowProc gives a new procedure its token.
      if (WNDPROC p = LongToProc(value))
        w->proc = p;
      else
        return 0;
      return old;
    case GWL_STYLE: {
      // The child bit and the state bits stay as the window manager keeps them.
      const DWORD kept = WS_CHILD | WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE;
      // Passing 0 clears the ordinary style bits, yet a visible child stays a visible child.
      w->style = (w->style & kept) | (static_cast<DWORD>(value) & ~kept);
      return old;
    }
    case GWL_EXSTYLE:
      w->ex_style = static_cast<DWORD>(value);
      return old;
    default:
      break;
  }
  if (index < 0 || static_cast<std::size_t>(index) + 4 > w->extra.size()) return 0;
  for (int i = 0; i < 4; ++i)
    w->extra[index + i] = static_cast<BYTE>(static_cast<DWORD>(value) >> (8 * i));
  return old;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  std::vector<HWND> list = TopLevelOrder();
  for (HWND h : list)
    if (LookupWindow(h) && !proc(h, param)) return FALSE;
  return TRUE;
}

namespace {
// Visits each child, then its descendants, before the next sibling. False means the callback asked
// to stop. A window that has vanished returns true, so the walk carries on with its siblings.
bool EnumChildren(HWND parent, WNDENUMPROC proc, LPARAM param) {
  Window* w = LookupWindow(parent);
  if (!w) return true;
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) {
    if (!LookupWindow(k)) continue;
    if (!proc(k, param)) return false;
    if (!EnumChildren(k, proc, param)) return false;
  }
  return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  if (!LookupWindow(parent) || !proc) return FALSE;
  return EnumChildren(parent, proc, param) ? TRUE : FALSE;
}
