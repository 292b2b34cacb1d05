// The numbers resources are known by: resource types, resource names that are numbers,
// and the flags of menu and dialog templates. Programs name their resources with them, and
// the platform's resource parsers read them.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Resource types, with their classic numbers.
inline constexpr int RT_CURSOR = 1;
inline constexpr int RT_BITMAP = 2;
inline constexpr int RT_ICON = 3;
inline constexpr int RT_MENU = 4;
inline constexpr int RT_DIALOG = 5;
inline constexpr int RT_STRING = 6;
inline constexpr int RT_RCDATA = 10;
inline constexpr int RT_GROUP_CURSOR = 12;
inline constexpr int RT_GROUP_ICON = 14;

// A resource name is either a pointer to a zero-terminated name or a number in a pointer:
// a pointer value below 0x10000 is a number. A name of the form "#123" also means 123.
inline LPCSTR MAKEINTRESOURCE(unsigned id) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id & 0xFFFFu));
}
inline bool IS_INTRESOURCE(LPCSTR name) {
  return reinterpret_cast<std::uintptr_t>(name) < 0x10000u;
}

// Menu item flags as they appear in a menu template.
inline constexpr WORD MF_GRAYED = 0x0001;
inline constexpr WORD MF_DISABLED = 0x0002;
inline constexpr WORD MF_CHECKED = 0x0008;
inline constexpr WORD MF_POPUP = 0x0010;
inline constexpr WORD MF_MENUBARBREAK = 0x0020;
inline constexpr WORD MF_MENUBREAK = 0x0040;
inline constexpr WORD MF_END = 0x0080;
inline constexpr WORD MF_SEPARATOR = 0x0800;
inline constexpr WORD MF_HELP = 0x4000;

// Dialog style that says a point size and face name follow the caption.
inline constexpr DWORD DS_SETFONT = 0x40;
