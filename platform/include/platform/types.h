// Basic types of the platform's public surface: the integer widths, handles, points and
// rectangles, and the word helpers that the programs use to pack message parameters.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using UINT = unsigned int;
using WPARAM = WORD;   // 16-bit first message parameter
using LPARAM = LONG;   // 32-bit second message parameter
using LRESULT = LONG;  // 32-bit message result
using ATOM = WORD;
using COLORREF = DWORD;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Every handle is a 16-bit value from the one process-wide handle table; 0 is "none".
using HANDLE = WORD;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HINSTANCE = HANDLE;
using HWND = HANDLE;
using HDC = HANDLE;
using HGDIOBJ = HANDLE;
using HBITMAP = HANDLE;
using HBRUSH = HANDLE;
using HPEN = HANDLE;
using HFONT = HANDLE;
using HPALETTE = HANDLE;
using HRGN = HANDLE;
using HMENU = HANDLE;
using HICON = HANDLE;
using HCURSOR = HANDLE;
using HRSRC = HANDLE;

struct POINT {
  int x;
  int y;
};

struct RECT {
  int left;
  int top;
  int right;
  int bottom;
};

struct SIZE {
  int cx;
  int cy;
};

using LPPOINT = POINT*;
using LPRECT = RECT*;

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(WORD v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(WORD v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
constexpr LONG MAKELONG(WORD lo, WORD hi) {
  return static_cast<LONG>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) {
  return static_cast<WORD>(lo | (static_cast<WORD>(hi) << 8));
}
// Mouse points travel as two signed 16-bit words in the second message parameter.
constexpr POINT MAKEPOINT(LPARAM l) {
  return POINT{static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(l))),
               static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(l)))};
}

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
// Palette-index and palette-relative colour values.
constexpr COLORREF PALETTEINDEX(WORD i) { return 0x01000000u | i; }
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }

// Callbacks the platform calls. Far/pascal calling conventions have no meaning here.
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using FARPROC = void (*)();
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);
