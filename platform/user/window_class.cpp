// Window classes: registered by name (compared without regard to case), looked up when a
// window is made, and their words read and changed through any window of the class.
#include "platform/user/window_class.h"

#include <algorithm>
#include <cstring>

#include "platform/user/paint.h"
#include "platform/user/window.h"

namespace platform::user {

// Keeps the registered classes in one list of shared records, which FindClass searches by name or
// atom. Windows point at the same record, so a class word changed through one window is seen
// through the others of that class. Indexes the class word functions do not recognise are taken as
// byte offsets into the class's extra bytes, and the long functions know only such offsets.
// RegisterClass adds a record, and UnregisterClass drops it once its count of live windows is
// zero.
std::vector<std::shared_ptr<WindowClass>>& Classes() {
  static std::vector<std::shared_ptr<WindowClass>> classes;
  return classes;
}

std::shared_ptr<WindowClass> FindClass(LPCSTR name) {
  if (!name) return nullptr;
  // A pointer whose value fits in 16 bits is an atom, not an address: the value 0xC001 looks for
  // atom 0xC001. It must be sorted out here, before anything reads it as a string.
  if (IS_INTRESOURCE(name)) {
    WORD atom = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    for (auto& c : Classes())
      if (c->atom == atom) return c;
    return nullptr;
  }
  for (auto& c : Classes())
    if (SameName(c->name, name)) return c;
  return nullptr;
}

}  // namespace platform::user

using namespace platform::user;

ATOM RegisterClass(const WNDCLASS* wc) {
  // The null and atom tests come before the look at the first character, because an atom cannot be
  // read as text.
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc ||
      wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 4096 || wc->cbWndExtra > 4096 ||
      wc->lpszClassName[0] == '\0')
    return 0;
  // Names are unique across the whole program whatever the instance, and since case is ignored,
  // "Viewer" blocks a later "VIEWER".
  if (FindClass(wc->lpszClassName)) return 0;
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  if (wc->lpszMenuName) {
    if (IS_INTRESOURCE(wc->lpszMenuName))
      c->menu_number = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(wc->lpszMenuName));
    else
      c->menu_name = wc->lpszMenuName;
  }
  c->window_extra = wc->cbWndExtra;
  c->extra.assign(static_cast<std::size_t>(wc->cbClsExtra), 0);
  static WORD next_atom = 0xC000;
  c->atom = next_atom++;
  // Atoms run from 0xC000 to 0xFFFF. The 16-bit counter then wraps to 0, which is the failure
  // result, so it starts again at 0xC000.
  if (next_atom == 0) next_atom = 0xC000;
  Classes().push_back(c);
  return c->atom;
}

BOOL UnregisterClass(LPCSTR class_name, HINSTANCE /*instance*/) {
  auto c = FindClass(class_name);
  // Windows still using the class block its removal. The instance plays no part in the choice.
  if (!c || c->windows > 0) return FALSE;
  auto& v = Classes();
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE /*instance*/, LPCSTR class_name, WNDCLASS* wc) {
  auto c = FindClass(class_name);
  if (!c || !wc) return FALSE;
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = static_cast<int>(c->extra.size());
  wc->cbWndExtra = c->window_extra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  // The menu name and class name handed out point into the class record, so the caller may use
  // them only while the class stays registered. A class without a menu gives null.
  wc->lpszMenuName = c->menu_name.empty()
                         ? (c->menu_number ? MAKEINTRESOURCE(c->menu_number) : nullptr)
                         : c->menu_name.c_str();
  wc->lpszClassName = c->name.c_str();
  return TRUE;
}

WORD GetClassWord(HWND hwnd, int index) {
  Window* w = LookupWindow(hwnd);
  if (!w || !w->window_class) return 0;
  WindowClass& c = *w->window_class;
  switch (index) {
    case GCW_HICON:
      return c.icon;
    case GCW_HCURSOR:
      return c.cursor;
    case GCW_HBRBACKGROUND:
      return c.background;
    case GCW_HMODULE:
      return c.instance;
    case GCW_STYLE:
      return static_cast<WORD>(c.style);
    case GCW_CBWNDEXTRA:
      return static_cast<WORD>(c.window_extra);
    case GCW_CBCLSEXTRA:
      return static_cast<WORD>(c.extra.size());
    default:
      break;
  }
  if (index < 0 || static_cast<std::size_t>(index) + 2 > c.extra.size()) return 0;
  return static_cast<WORD>(c.extra[index] | (c.extra[index + 1] << 8));
}

// The extra sizes and the module have no case here, so they cannot be changed: their GCW_ indexes
// are negative and the offset check returns 0.
WORD SetClassWord(HWND hwnd, int index, WORD value) {
  Window* w = LookupWindow(hwnd);
  if (!w || !w->window_class) return 0;
  WindowClass& c = *w->window_class;
  WORD old = GetClassWord(hwnd, index);
  switch (index) {
    case GCW_HICON:
      // Stored before the redraw, which is given the class record and must find the new icon in
      // it.
      c.icon = value;
      // Minimised windows of the class show the new picture.
      RedrawIconsOfClass(c);
      return old;
    case GCW_HCURSOR:
      c.cursor = value;
      return old;
    case GCW_HBRBACKGROUND:
      c.background = value;
      return old;
    case GCW_STYLE:
      // The whole style is replaced by a 16-bit value, so any higher bits it had become zero.
      c.style = value;
      return old;
    default:
      break;
  }
  if (index < 0 || static_cast<std::size_t>(index) + 2 > c.extra.size()) return 0;
  c.extra[index] = LOBYTE(value);
  c.extra[index + 1] = HIBYTE(value);
  return old;
}

LONG GetClassLong(HWND hwnd, int index) {
  Window* w = LookupWindow(hwnd);
  if (!w || !w->window_class) return 0;
  WindowClass& c = *w->window_class;
  // All four bytes must lie inside the extra bytes: with 8 of them, index 4 is the last accepted
  // and 5 returns 0.
  if (index < 0 || static_cast<std::size_t>(index) + 4 > c.extra.size()) return 0;
  DWORD v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | c.extra[index + i];
  return static_cast<LONG>(v);
}

LONG SetClassLong(HWND hwnd, int index, LONG value) {
  Window* w = LookupWindow(hwnd);
  if (!w || !w->window_class) return 0;
  WindowClass& c = *w->window_class;
  if (index < 0 || static_cast<std::size_t>(index) + 4 > c.extra.size()) return 0;
  LONG old = GetClassLong(hwnd, index);
  // Writes the low byte first, the order GetClassLong and GetClassWord read back.
  for (int i = 0; i < 4; ++i)
    c.extra[index + i] = static_cast<BYTE>(static_cast<DWORD>(value) >> (8 * i));
  return old;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
  Window* w = LookupWindow(hwnd);
  if (!w || !w->window_class || !buffer || size <= 0) return 0;
  // One byte is kept for the terminator. A buffer of 5 given "ComboLBox" receives "Comb" and a
  // zero, and the result is 4, the terminator not counted.
  int n = std::min<int>(size - 1, static_cast<int>(w->window_class->name.size()));
  std::memcpy(buffer, w->window_class->name.data(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}
