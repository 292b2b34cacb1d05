// Window properties: 16-bit values stored under names on a window, compared without regard
// to case (a name may also be an atom in the low word).
#include <algorithm>

#include "platform/kernel/char_case.h"
#include "platform/user/window.h"

namespace {
using namespace platform::user;

std::string PropertyKey(LPCSTR name) {
  if (!name) return {};
  if (IS_INTRESOURCE(name)) {
    // An atom: its name is the key, so that a string and its atom find the same property.
    char buffer[256];
    WORD atom = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    if (GetAtomName(atom, buffer, sizeof buffer)) return buffer;
    return "#" + std::to_string(atom);
  }
  return name;
}

auto FindProp(Window& w, const std::string& key) {
  return std::find_if(w.properties.begin(), w.properties.end(), [&](const auto& p) {
    return platform::kernel::CompareNoCase(p.first, key) == 0;
  });
}
}  // namespace

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
  Window* w = LookupWindow(hwnd);
  std::string key = PropertyKey(name);
  if (!w || key.empty()) return FALSE;
  auto it = FindProp(*w, key);
  if (it != w->properties.end())
    it->second = data;
  else
    w->properties.emplace_back(key, data);
  return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
  Window* w = LookupWindow(hwnd);
  std::string key = PropertyKey(name);
  if (!w || key.empty()) return 0;
  auto it = FindProp(*w, key);
  return it == w->properties.end() ? 0 : it->second;
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
  Window* w = LookupWindow(hwnd);
  std::string key = PropertyKey(name);
  if (!w || key.empty()) return 0;
  auto it = FindProp(*w, key);
  if (it == w->properties.end()) return 0;
  HANDLE data = it->second;
  w->properties.erase(it);
  return data;
}
