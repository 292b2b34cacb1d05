// The window manager's public surface: window classes and windows, messages, painting,
// the non-client area, scroll bars, menus, window properties, cursors and icons, resources
// and the clipboard, under the classic names and return values the programs call.
#pragma once

#include "platform/dde.h"  // the exchange messages between programs
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/resource_ids.h"  // MAKEINTRESOURCE, the resource types, menu item flags
#include "platform/types.h"

// ---------------------------------------------------------------------------------------
// Records.

struct MSG {
  HWND hwnd;
  UINT message;
  // WPARAM is a 16-bit WORD here, so a larger value is cut when it is stored: 0x12345 arrives as
  // 0x2345. Anything wider has to travel in lParam.
  WPARAM wParam;
  // Signed and 32 bits wide. Two packed words are taken apart with LOWORD and HIWORD; an address
  // does not fit and goes through PointerParam.
  LPARAM lParam;
  DWORD time;
  // Screen position as two full ints, unlike the packed 16-bit pairs that mouse messages carry in
  // lParam.
  POINT pt;
};
using LPMSG = MSG*;

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  // Extra bytes per window, reached with non-negative byte offsets in GetWindowWord and
  // GetWindowLong. A WORD at offset 0 followed by a LONG at offset 2 needs at least 6 bytes here.
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // a brush, or COLOR_xxx + 1
  // May be a number made with MAKEINTRESOURCE instead of text, so test it with IS_INTRESOURCE
  // before reading it as a string.
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

// What WM_NCCREATE and WM_CREATE hand to the window procedure. lParam holds only a token for it,
// so the receiver reads it with ParamAs<CREATESTRUCT>(lParam) and not with a plain cast.
struct CREATESTRUCT {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  // The height comes before the width and y before x, the reverse of CreateWindow's parameters. An
  // initializer written by position must follow this order or it swaps the axes.
  int cy;
  int cx;
  int y;
  int x;
  // Signed, while the WS_ constants are DWORD: a WS_POPUP window gives a negative value here.
  // Convert it to DWORD before comparing or shifting.
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

// BeginPaint fills this record and EndPaint needs the same one back, so it has to live for the
// whole of the WM_PAINT handling.
struct PAINTSTRUCT {
  HDC hdc;
  // Non-zero when the background still has to be erased by the painter, which happens when
  // WM_ERASEBKGND was answered with 0.
  BOOL fErase;
  // The area to repaint, in client coordinates; right and bottom lie just outside it, so the width
  // is right - left.
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
};

// Passed by token with WM_GETMINMAXINFO, already filled with defaults. The window procedure
// changes fields in place, and those it leaves alone keep their default.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  // SWP_ bits that say which of the other fields count: with SWP_NOMOVE x and y are to be ignored,
  // with SWP_NOSIZE cx and cy, with SWP_NOZORDER hwndInsertAfter.
  UINT flags;
};

struct NCCALCSIZE_PARAMS {
  // On entry the first rectangle is the proposed window rectangle; the handler of WM_NCCALCSIZE
  // shrinks it in place to the client area. The other two matter only when the message's first
  // parameter is TRUE.
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

// ---------------------------------------------------------------------------------------
// Window styles.

constexpr DWORD WS_OVERLAPPED = 0x00000000;
// This is the top bit, so a style read through the signed GetWindowLong is negative for a popup.
// Test it with & and not with a greater-than comparison.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Equal to WS_BORDER | WS_DLGFRAME (0x00800000 + 0x00400000). A plain non-zero test is also true
// for a window with just a border, so compare (style & WS_CAPTION) == WS_CAPTION.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
// Shares its bit with WS_MINIMIZEBOX, as WS_TABSTOP does with WS_MAXIMIZEBOX. The dialog meaning
// applies to child controls and the box meaning to windows with a caption, so check the kind of
// window before reading either bit.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Adds up to 0x00CF0000. WS_OVERLAPPED contributes no bit, so a window is recognised as overlapped
// by the absence of WS_POPUP and WS_CHILD.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Adds up to 0x80880000. It holds WS_BORDER but not WS_DLGFRAME, so there is no full caption, and
// the system menu box shows only once WS_CAPTION is added.
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;
constexpr DWORD WS_ICONIC = WS_MINIMIZE;
constexpr DWORD WS_TILEDWINDOW = WS_OVERLAPPEDWINDOW;

// The classic 16-bit value 0x8000 widened with its sign. In a 32-bit int a bare 0x8000 would be
// +32768, a different number that does not compare equal to this one.
constexpr int CW_USEDEFAULT = static_cast<int>(0xFFFF8000u);  // -32768

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
// Without this class style a second quick click arrives as another WM_LBUTTONDOWN; the
// WM_xBUTTONDBLCLK messages go only to windows whose class has it.
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// Class and window words.
constexpr int GCW_HBRBACKGROUND = -10;
constexpr int GCW_HCURSOR = -12;
constexpr int GCW_HICON = -14;
constexpr int GCW_HMODULE = -16;
constexpr int GCW_CBWNDEXTRA = -18;
constexpr int GCW_CBCLSEXTRA = -20;
// Class styles fit a WORD (the highest bit here is 0x4000), so the word calls are enough. The GCL_
// and GWL_ indexes name 32-bit values and need the Long calls.
constexpr int GCW_STYLE = -26;
constexpr int GCL_WNDPROC = -24;
constexpr int GCL_MENUNAME = -8;
// Negative indexes name built-in fields, and class and window indexes are separate sets that reuse
// numbers: -12 is GCW_HCURSOR for a class but GWW_ID for a window, and -20 is GCW_CBCLSEXTRA or
// GWL_EXSTYLE. Pair GCx_ with the class calls and GWx_ with the window calls.
constexpr int GWL_WNDPROC = -4;
constexpr int GWW_HINSTANCE = -6;
constexpr int GWW_HWNDPARENT = -8;
constexpr int GWW_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

// GetWindow.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
// Gives the topmost child. A walk over the children starts with this and goes on with GW_HWNDNEXT
// until the result is 0.
constexpr UINT GW_CHILD = 5;

// ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos.
constexpr UINT SWP_NOSIZE = 0x0001;
// These bits switch parts of SetWindowPos off, so flags of 0 move, resize, reorder and activate.
// To have just the frame worked out again, combine SWP_NOSIZE, SWP_NOMOVE, SWP_NOZORDER,
// SWP_NOACTIVATE and SWP_FRAMECHANGED: 0x0037.
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOREPOSITION = 0x0200;
// The same value as "no window". An insert_after of 0 therefore means the top of the order, not
// "leave the order alone"; that takes SWP_NOZORDER.
constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_BOTTOM = 1;

// WM_SIZE kinds.
constexpr WPARAM SIZENORMAL = 0;
constexpr WPARAM SIZEICONIC = 1;
constexpr WPARAM SIZEFULLSCREEN = 2;
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_ACTIVATE.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// WM_MOUSEACTIVATE results.
constexpr LRESULT MA_ACTIVATE = 1;
// Activates the window and throws the click away, so the press that brings a window forward does
// not also act on what lies under it.
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;

// ---------------------------------------------------------------------------------------
// Messages.

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
// The first parameter is a SIZE_ kind; the second packs the new client width in the low word and
// the height in the high word. A minimized window reports 0 by 0, so guard any division by the
// size.
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
// Makes GetMessage return 0, which ends the message loop, with the exit code in wParam. It belongs
// to no window, so a window procedure does not see it through DispatchMessage.
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_QUERYOPEN = 0x0013;
// The first parameter is the device context. A non-zero answer says the background is done; 0
// leaves it to the painter through PAINTSTRUCT's fErase.
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_ENDSESSION = 0x0016;
// The second parameter of WM_QUERYENDSESSION and WM_ENDSESSION when the program is being
// ended (a signal) rather than asked: the end cannot be refused, nobody is there to answer
// a question, and the program ends when WM_ENDSESSION returns.
constexpr LPARAM ENDSESSION_CRITICAL = 0x40000000;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_PAINTICON = 0x0026;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
// Comes before WM_CREATE, and an answer of 0 stops the creation. A handler that takes this message
// over must normally pass it on to DefWindowProc and return its result.
constexpr UINT WM_NCCREATE = 0x0081;
// The last message a window gets, after its children are gone. Data attached to the window is best
// freed here, since messages can still arrive after WM_DESTROY.
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
// The second parameter packs a point in screen coordinates. Unpack it with MAKEPOINT, which keeps
// the sign: a low word of 0xFFFB is x = -5, where LOWORD alone would give 65531.
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
// WM_KEYFIRST and WM_KEYLAST are not messages of their own but the bounds of a GetMessage or
// PeekMessage filter, as are WM_MOUSEFIRST and WM_MOUSELAST.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_KEYLAST = 0x0108;
// An answer of TRUE lets the dialog manager set the focus; a procedure that has called SetFocus
// itself answers FALSE, or its choice is lost.
constexpr UINT WM_INITDIALOG = 0x0110;
// The first parameter is the item's id. The second packs the control's handle in the low word and
// its notification code in the high word, so a control's message is told apart by HIWORD(lParam),
// for example EN_CHANGE.
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
// The first parameter is an SB_ code. The second holds the thumb position in the low word
// (meaningful for the two thumb codes) and the scroll bar control's handle in the high word, 0 for
// a window's own bar.
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSELAST = 0x0209;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_MDIACTIVATE = 0x0222;
// Asks the clipboard owner for a format it promised earlier by passing 0 as the data to
// SetClipboardData. The owner answers by calling SetClipboardData with the real handle, without
// opening the clipboard first.
constexpr UINT WM_RENDERFORMAT = 0x0305;
constexpr UINT WM_RENDERALLFORMATS = 0x0306;
constexpr UINT WM_DESTROYCLIPBOARD = 0x0307;
constexpr UINT WM_DRAWCLIPBOARD = 0x0308;
constexpr UINT WM_PAINTCLIPBOARD = 0x0309;
constexpr UINT WM_SIZECLIPBOARD = 0x030B;
constexpr UINT WM_CHANGECBCHAIN = 0x030D;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTEISCHANGING = 0x0310;
constexpr UINT WM_PALETTECHANGED = 0x0311;
// Numbers from here on belong to each window class, so the same number means different things:
// STM_SETICON, BM_GETCHECK, EM_GETSEL, CB_GETEDITSEL and DM_GETDEFID are all 0x0400. Know the
// class of the target before sending one.
constexpr UINT WM_USER = 0x0400;

// Key-state flags of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
// The flags combine, so test each with &: a left-button drag with Shift held gives 0x0005, which
// equals neither MK_LBUTTON nor MK_SHIFT.
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// PeekMessage.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// Hit-test codes.
constexpr int HTERROR = -2;
// Says the point belongs to a window underneath, so the search goes on. It is negative, as HTERROR
// is, so hit codes must be kept in a signed type.
constexpr int HTTRANSPARENT = -1;
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTSYSMENU = 3;
constexpr int HTSIZE = 4;
constexpr int HTGROWBOX = 4;
constexpr int HTMENU = 5;
constexpr int HTHSCROLL = 6;
constexpr int HTVSCROLL = 7;
constexpr int HTREDUCE = 8;
constexpr int HTMINBUTTON = 8;
constexpr int HTZOOM = 9;
constexpr int HTMAXBUTTON = 9;
// The eight sizing edges and corners run without a gap from 10 to 17, so one range test from
// HTLEFT to HTBOTTOMRIGHT finds a sizing border.
constexpr int HTLEFT = 10;
constexpr int HTRIGHT = 11;
constexpr int HTTOP = 12;
constexpr int HTTOPLEFT = 13;
constexpr int HTTOPRIGHT = 14;
constexpr int HTBOTTOM = 15;
constexpr int HTBOTTOMLEFT = 16;
constexpr int HTBOTTOMRIGHT = 17;
constexpr int HTBORDER = 18;

// System commands.
constexpr WPARAM SC_SIZE = 0xF000;
// The low four bits of WM_SYSCOMMAND's first parameter are used internally, so mask before
// comparing: 0xF012 & 0xFFF0 is 0xF010, SC_MOVE.
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_ICON = SC_MINIMIZE;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_ZOOM = SC_MAXIMIZE;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_VSCROLL = 0xF070;
constexpr WPARAM SC_HSCROLL = 0xF080;
constexpr WPARAM SC_MOUSEMENU = 0xF090;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_ARRANGE = 0xF110;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_TASKLIST = 0xF130;

// Scroll bars.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
// Meant for ShowScrollBar. The position and range calls work on one bar at a time and take
// SB_HORZ, SB_VERT or SB_CTL.
constexpr int SB_BOTH = 3;
// Horizontal bars use the same codes: SB_LINEUP is a step to the left and SB_PAGEDOWN a page to
// the right.
constexpr WPARAM SB_LINEUP = 0;
constexpr WPARAM SB_LINEDOWN = 1;
constexpr WPARAM SB_PAGEUP = 2;
constexpr WPARAM SB_PAGEDOWN = 3;
constexpr WPARAM SB_THUMBPOSITION = 4;
// Sent repeatedly while the thumb is dragged; SB_THUMBPOSITION comes once, when it is let go. The
// thumb stays at the new place only if the handler calls SetScrollPos.
constexpr WPARAM SB_THUMBTRACK = 5;
constexpr WPARAM SB_TOP = 6;
constexpr WPARAM SB_BOTTOM = 7;
constexpr WPARAM SB_ENDSCROLL = 8;

// System metrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYKANJIWINDOW = 18;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_DEBUG = 22;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICONSPACING = 38;
constexpr int SM_CYICONSPACING = 39;
constexpr int SM_MENUDROPALIGNMENT = 40;
// One past the highest index, not the number of metrics: 24 to 27 have no name here.
constexpr int SM_CMETRICS = 41;

// Virtual keys.
constexpr WORD VK_LBUTTON = 0x01;
constexpr WORD VK_RBUTTON = 0x02;
constexpr WORD VK_CANCEL = 0x03;
constexpr WORD VK_MBUTTON = 0x04;
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_CLEAR = 0x0C;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
// The Alt key. A key pressed with it held arrives as WM_SYSKEYDOWN rather than WM_KEYDOWN.
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_PAUSE = 0x13;
constexpr WORD VK_CAPITAL = 0x14;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_PRIOR = 0x21;
constexpr WORD VK_NEXT = 0x22;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_SELECT = 0x29;
constexpr WORD VK_PRINT = 0x2A;
constexpr WORD VK_EXECUTE = 0x2B;
constexpr WORD VK_SNAPSHOT = 0x2C;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_HELP = 0x2F;
// The ten digits of the number pad take 0x60 to 0x69, so digit n is VK_NUMPAD0 + n: 7 is 0x67. The
// main-row digits and the letters use their ASCII codes ('0' to '9', 'A' to 'Z') and need no
// names.
constexpr WORD VK_NUMPAD0 = 0x60;
constexpr WORD VK_MULTIPLY = 0x6A;
constexpr WORD VK_ADD = 0x6B;
constexpr WORD VK_SEPARATOR = 0x6C;
constexpr WORD VK_SUBTRACT = 0x6D;
constexpr WORD VK_DECIMAL = 0x6E;
constexpr WORD VK_DIVIDE = 0x6F;
// Function key n is VK_F1 + n - 1, so F10 is 0x70 + 9 = 0x79.
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F2 = 0x71;
constexpr WORD VK_F3 = 0x72;
constexpr WORD VK_F4 = 0x73;
constexpr WORD VK_F5 = 0x74;
constexpr WORD VK_F6 = 0x75;
constexpr WORD VK_F7 = 0x76;
constexpr WORD VK_F8 = 0x77;
constexpr WORD VK_F9 = 0x78;
constexpr WORD VK_F10 = 0x79;
constexpr WORD VK_F11 = 0x7A;
constexpr WORD VK_F12 = 0x7B;
constexpr WORD VK_NUMLOCK = 0x90;
constexpr WORD VK_SCROLL = 0x91;

// ---------------------------------------------------------------------------------------
// Menus.

constexpr UINT MF_INSERT = 0x0000;
// The operation bits for ChangeMenu reuse bits that mean something else elsewhere: MF_CHANGE is
// also MF_HILITE and the template's MF_END, MF_APPEND is MF_OWNERDRAW, and MF_DELETE is
// MF_USECHECKBITMAPS. Which one is meant depends on the call.
constexpr UINT MF_CHANGE = 0x0080;
constexpr UINT MF_APPEND = 0x0100;
constexpr UINT MF_DELETE = 0x0200;
constexpr UINT MF_REMOVE = 0x1000;
constexpr UINT MF_BYCOMMAND = 0x0000;
// The item number is then a place counted from 0. Without this bit it is a command id, because
// MF_BYCOMMAND is 0 and so the default.
constexpr UINT MF_BYPOSITION = 0x0400;
// Zero, like MF_UNCHECKED, MF_STRING and MF_UNHILITE, so it cannot be tested with &. An item is
// enabled when both MF_GRAYED and MF_DISABLED are clear.
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_USECHECKBITMAPS = 0x0200;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_UNHILITE = 0x0000;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MF_MOUSESELECT = 0x8000;

// TrackPopupMenu.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;

// ---------------------------------------------------------------------------------------
// Cursors, icons and the clipboard.

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
// The same number as IDC_ARROW. Icons and cursors are different resource types, so LoadIcon and
// LoadCursor keep them apart; both take instance 0 for these predefined ones.
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)

// The data is a global memory handle holding zero-terminated text with CR LF line ends. CF_BITMAP
// and CF_PALETTE carry a drawing object's handle instead, so GlobalLock is not the way to read
// those.
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_SYLK = 4;
constexpr UINT CF_DIF = 5;
constexpr UINT CF_TIFF = 6;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_OWNERDISPLAY = 0x0080;
constexpr UINT CF_DSPTEXT = 0x0081;
constexpr UINT CF_DSPBITMAP = 0x0082;
// Data in the private range is not freed when the clipboard is emptied; its owner does that when
// it gets WM_DESTROYCLIPBOARD.
constexpr UINT CF_PRIVATEFIRST = 0x0200;
constexpr UINT CF_GDIOBJFIRST = 0x0300;

// MessageBeep / MessageBox icon kinds.
constexpr UINT MB_OK = 0x0000;
// The icon kinds are numbers in bits 4 to 7, not separate flags: MB_ICONHAND | MB_ICONQUESTION
// would be 0x0030, which is MB_ICONEXCLAMATION. Compare the value under MB_ICONMASK.
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;

// ---------------------------------------------------------------------------------------
// Pointers in message parameters. The second message parameter is 32 bits wide, narrower
// than an address here, so the messages that carry a pointer (WM_CREATE and WM_NCCREATE,
// WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_SETTEXT, WM_GETTEXT, ...) pass a token that stands
// for it. A token stays valid for the next 65536 pointers passed; a stale or made-up token
// reads as nullptr. Null passes as 0.

LPARAM PointerParam(const void* pointer);
void* ParamPointer(LPARAM param);
template <class T>
T* ParamAs(LPARAM param) {
  // The cast checks nothing, so T must be the type the message really carries. A stale token still
  // comes out as nullptr, so test the result before using it.
  return static_cast<T*>(ParamPointer(param));
}

// ---------------------------------------------------------------------------------------
// Calls.

// The program's entry, defined by each program and called by the platform's main().
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

// Window classes.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR class_name, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR class_name, WNDCLASS* wc);
WORD GetClassWord(HWND hwnd, int index);
// Changes the class, so every window of that class is affected and not just hwnd, which serves
// only to name the class. Returns the old value.
WORD SetClassWord(HWND hwnd, int index, WORD value);
LONG GetClassLong(HWND hwnd, int index);
LONG SetClassLong(HWND hwnd, int index, LONG value);
int GetClassName(HWND hwnd, LPSTR buffer, int size);

// Windows.
HWND CreateWindow(LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// WM_NCCREATE and WM_CREATE are sent before this returns, so the window procedure runs before the
// caller has the handle. `param` reaches it as lpCreateParams. For a WS_CHILD window `menu` is the
// child's id instead of a menu, and as an HMENU it holds 16 bits.
HWND CreateWindowEx(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    LPVOID param);
BOOL DestroyWindow(HWND hwnd);
HWND FindWindow(LPCSTR class_name, LPCSTR title);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND new_parent);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND GetDesktopWindow();
HWND GetTopWindow(HWND hwnd);
HWND GetNextWindow(HWND hwnd, UINT relation);
int GetWindowText(HWND hwnd, LPSTR buffer, int size);
void SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowTextLength(HWND hwnd);
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
LONG GetWindowLong(HWND hwnd, int index);
// Returns the old value, which for GWL_WNDPROC is the token of the procedure replaced. Keep it, so
// that the new procedure can pass messages on and the old one can be put back.
LONG SetWindowLong(HWND hwnd, int index, LONG value);
// GWL_WNDPROC reads and writes a 32-bit token for a procedure (an address is wider here):
// these turn a token back into the procedure and a procedure into its token.
WNDPROC WindowProcFromLong(LONG value);
// To put a procedure in front of a window's own: old = WindowProcFromLong(SetWindowLong(hwnd,
// GWL_WNDPROC, LongFromWindowProc(mine))), and `mine` then passes what it does not handle to
// CallWindowProc(old, ...).
LONG LongFromWindowProc(WNDPROC proc);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// Calls `proc` for each top-level window until it returns FALSE. `param` has 32 bits, so an
// address for the callback goes through PointerParam and comes back with ParamAs.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);

// Position, size and state.
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // whether the window was disabled before
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags);
void MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
void BringWindowToTop(HWND hwnd);
void GetWindowRect(HWND hwnd, LPRECT rect);
// Left and top are 0, so right and bottom are the client width and height. GetWindowRect gives
// screen coordinates; ClientToScreen links the two.
void GetClientRect(HWND hwnd, LPRECT rect);
void ClientToScreen(HWND hwnd, LPPOINT point);
void ScreenToClient(HWND hwnd, LPPOINT point);
// Turns a wanted client rectangle into the window rectangle to ask for. The style does not tell
// whether there is a menu, hence the separate flag, and one menu row is reckoned even if the menu
// wraps. Left and top can become negative; the size is what matters.
void AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
void AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style);
int GetSystemMetrics(int index);
BOOL OpenIcon(HWND hwnd);
BOOL CloseWindow(HWND hwnd);

// Focus and activation.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();

// Messages.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last);
// Returns at once, FALSE when nothing waits. Unlike GetMessage it does not report WM_QUIT by its
// result, so a loop built on it must look for that message itself.
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
void WaitMessage();
// Returns before the message is handled. A pointer token posted this way needs its target to
// outlive the wait, and the token itself goes stale once 65536 more pointers have been passed.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Returns the procedure's answer only after it has run, so a local variable of the caller may be
// passed by token.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);
// Makes WM_CHAR out of key messages by posting it, so it belongs before DispatchMessage in the
// loop; without it no characters arrive. The key message itself is not changed.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
DWORD GetMessagePos();
LONG GetMessageTime();
BOOL InSendMessage();
// Milliseconds in 32 bits, which wrap after about 49.7 days. Subtract as DWORD and compare the
// difference: from 0xFFFFFFF0 to 0x00000010 gives 0x20, 32 ms, while comparing the two times
// directly fails.
DWORD GetTickCount();
DWORD GetCurrentTime();

// Timers.
UINT SetTimer(HWND hwnd, UINT id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);

// Mouse and keyboard.
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();
void ClipCursor(const RECT* rect);
void GetClipCursor(LPRECT rect);
void GetCursorPos(LPPOINT point);
void SetCursorPos(int x, int y);
HCURSOR SetCursor(HCURSOR cursor);
// Moves a counter up or down, and the cursor shows while it is 0 or more. Each hide therefore
// needs its own show.
int ShowCursor(BOOL show);
// The key's state as of the last message taken from the queue, so it fits the message being
// handled. GetAsyncKeyState asks for the state at this moment.
int GetKeyState(int virtual_key);
int GetAsyncKeyState(int virtual_key);
UINT GetDoubleClickTime();
void SetDoubleClickTime(UINT ms);
void MessageBeep(UINT kind);

// Painting.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
// Sends WM_PAINT straight to the window procedure without waiting for the queue, and does nothing
// when no area is invalid.
void UpdateWindow(HWND hwnd);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Marks the update area as valid and gives a context clipped to it. A WM_PAINT handler that
// neither calls this nor validates the area gets WM_PAINT again without end. Each call needs its
// EndPaint.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
void EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
// Gives back what GetDC or GetWindowDC handed out, once for each call. A context from BeginPaint
// goes to EndPaint instead.
int ReleaseDC(HWND hwnd, HDC dc);
// TRUE when the screen, as GetDC(0) reads it, shows only the windows of this platform's
// programs and black elsewhere (the desktop does not let its other windows be read).
BOOL ScreenReadIsPartial();
HWND WindowFromDC(HDC dc);
void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

// Scroll bars.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
void SetScrollRange(HWND hwnd, int bar, int min_pos, int max_pos, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, int* min_pos, int* max_pos);
void ShowScrollBar(HWND hwnd, int bar, BOOL show);

// Menus.
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
// With MF_POPUP `id_or_popup` is the handle of a popup menu, which from then on belongs to this
// menu and is destroyed with it.
BOOL AppendMenu(HMENU menu, UINT flags, UINT id_or_popup, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT id_or_popup, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT id_or_popup, LPCSTR text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// Takes the item out but leaves its popup menu alive, so the popup can be used again or must be
// destroyed by the caller. DeleteMenu destroys the popup as well.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL ChangeMenu(HMENU menu, UINT command, LPCSTR text, UINT id, UINT flags);
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
HMENU GetMenu(HWND hwnd);
// The menu that was there before is not destroyed; the caller keeps its handle or frees it. The
// menu in place goes with the window when that is destroyed.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetSubMenu(HMENU menu, int position);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL CheckMenuItem(HMENU menu, UINT item, UINT flags);   // the previous state, or -1
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);  // the previous state, or -1
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
// Needed after changing the top-level items of a window's menu, because the change alone does not
// redraw the bar.
void DrawMenuBar(HWND hwnd);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* rect);
BOOL IsMenu(HMENU menu);

// Window properties.
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data);
// Gives 0 when there is no such property, so a stored 0 cannot be told from an absent one.
HANDLE GetProp(HWND hwnd, LPCSTR name);
// Returns the stored handle without freeing what it stands for. A window should remove its
// properties before it is gone, at the latest in WM_DESTROY.
HANDLE RemoveProp(HWND hwnd, LPCSTR name);

// Resources, cursors and icons.
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
HICON CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bits_per_pixel,
                 const void* and_bits, const void* xor_bits);
HCURSOR CreateCursor(HINSTANCE instance, int hot_x, int hot_y, int width, int height,
                     const void* and_bits, const void* xor_bits);

// The clipboard.
BOOL OpenClipboard(HWND hwnd);
BOOL CloseClipboard();
// Makes the window that opened the clipboard its owner, so it comes after OpenClipboard and before
// the first SetClipboardData.
BOOL EmptyClipboard();
// On success the clipboard owns the handle: the caller must no longer change or free it, and a
// memory block must be unlocked beforehand.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The handle still belongs to the clipboard. Copy the data before CloseClipboard and do not free
// it.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// Start with 0 and pass each result back in; a result of 0 ends the list.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
UINT RegisterClipboardFormat(LPCSTR name);
int GetClipboardFormatName(UINT format, LPSTR buffer, int size);

// =======================================================================================
// Dialogs, controls, message boxes and directory lists (the dialog manager's section).

// Dialog styles and messages.
constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_LOCALEDIT = 0x20;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_NOIDLEMSG = 0x100;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
// Tells a real id from none: for a default button IDOK the result is 0x534B0001, so check HIWORD
// before using LOWORD.
constexpr WORD DC_HASDEFID = 0x534B;  // high word of DM_GETDEFID's result when there is one

// Command numbers of the standard buttons, and what MessageBox returns.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// WM_GETDLGCODE answers: which keys a control keeps for itself inside a dialog.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// Static controls.
constexpr DWORD SS_LEFT = 0x00;
// The kinds of static control are numbers, not flags: SS_CENTER | SS_RIGHT would be 3, SS_ICON.
// SS_NOPREFIX is a true flag and may be added to a kind.
constexpr DWORD SS_CENTER = 0x01;
constexpr DWORD SS_RIGHT = 0x02;
constexpr DWORD SS_ICON = 0x03;
constexpr DWORD SS_BLACKRECT = 0x04;
constexpr DWORD SS_GRAYRECT = 0x05;
constexpr DWORD SS_WHITERECT = 0x06;
constexpr DWORD SS_BLACKFRAME = 0x07;
constexpr DWORD SS_GRAYFRAME = 0x08;
constexpr DWORD SS_WHITEFRAME = 0x09;
constexpr DWORD SS_SIMPLE = 0x0B;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x0C;
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr UINT STM_SETICON = WM_USER + 0;
constexpr UINT STM_GETICON = WM_USER + 1;

// Buttons.
constexpr DWORD BS_PUSHBUTTON = 0x00;
// Button kinds are likewise one number in the low four bits, so a kind is compared after masking
// with 0x0F, which drops BS_LEFTTEXT.
constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
constexpr DWORD BS_CHECKBOX = 0x02;
constexpr DWORD BS_AUTOCHECKBOX = 0x03;
constexpr DWORD BS_RADIOBUTTON = 0x04;
constexpr DWORD BS_3STATE = 0x05;
constexpr DWORD BS_AUTO3STATE = 0x06;
constexpr DWORD BS_GROUPBOX = 0x07;
constexpr DWORD BS_USERBUTTON = 0x08;
constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
constexpr DWORD BS_OWNERDRAW = 0x0B;
constexpr DWORD BS_LEFTTEXT = 0x20;
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
constexpr UINT BM_GETSTATE = WM_USER + 2;
constexpr UINT BM_SETSTATE = WM_USER + 3;
constexpr UINT BM_SETSTYLE = WM_USER + 4;
constexpr WORD BN_CLICKED = 0;
constexpr WORD BN_PAINT = 1;
constexpr WORD BN_HILITE = 2;
constexpr WORD BN_UNHILITE = 3;
constexpr WORD BN_DISABLE = 4;
constexpr WORD BN_DOUBLECLICKED = 5;

// Edit controls (single line).
constexpr DWORD ES_LEFT = 0x00;
constexpr DWORD ES_CENTER = 0x01;
constexpr DWORD ES_RIGHT = 0x02;
constexpr DWORD ES_MULTILINE = 0x04;
constexpr DWORD ES_UPPERCASE = 0x08;
constexpr DWORD ES_LOWERCASE = 0x10;
constexpr DWORD ES_PASSWORD = 0x20;
constexpr DWORD ES_AUTOVSCROLL = 0x40;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_NOHIDESEL = 0x100;
constexpr UINT EM_GETSEL = WM_USER + 0;
constexpr UINT EM_SETSEL = WM_USER + 1;  // second parameter: start in the low word, end in the high
constexpr UINT EM_GETMODIFY = WM_USER + 8;
constexpr UINT EM_SETMODIFY = WM_USER + 9;
constexpr UINT EM_REPLACESEL = WM_USER + 18;
constexpr UINT EM_LIMITTEXT = WM_USER + 21;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
// Sent before the changed text is shown, while EN_CHANGE follows once it has been.
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_ERRSPACE = 0x0500;
constexpr WORD EN_MAXTEXT = 0x0501;
constexpr WORD EN_HSCROLL = 0x0601;

// List boxes.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
// Adds up to 0x00A00003. LBS_NOTIFY is the part that makes the box tell its parent about selection
// changes and double clicks.
constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;
constexpr UINT LB_ADDSTRING = WM_USER + 1;
constexpr UINT LB_INSERTSTRING = WM_USER + 2;
constexpr UINT LB_DELETESTRING = WM_USER + 3;
constexpr UINT LB_RESETCONTENT = WM_USER + 5;
constexpr UINT LB_SETCURSEL = WM_USER + 7;
constexpr UINT LB_GETCURSEL = WM_USER + 9;
constexpr UINT LB_GETTEXT = WM_USER + 10;
constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
constexpr UINT LB_GETCOUNT = WM_USER + 12;
constexpr UINT LB_SELECTSTRING = WM_USER + 13;
constexpr UINT LB_DIR = WM_USER + 14;
constexpr UINT LB_GETTOPINDEX = WM_USER + 15;
constexpr UINT LB_FINDSTRING = WM_USER + 16;
constexpr UINT LB_SETTOPINDEX = WM_USER + 24;
// An item keeps at most 255 characters (longer ones are cut), so LB_GETTEXT and
// CB_GETLBTEXT, which are given no buffer size, write at most 256 bytes.
constexpr LRESULT LB_OKAY = 0;
// Negative, so keep the result in a signed type. An index of 0 is the first item and a valid
// answer; test against LB_ERR, not for zero.
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;
// Notification codes are unsigned words, so this is 0xFFFE. The cast makes it match
// HIWORD(lParam); a plain -2 would not. The combo box's code is another one, 0xFFFF.
constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2);
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// Combo boxes.
constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
// Equals CBS_SIMPLE | CBS_DROPDOWN, so the kind is the value of the low two bits and must be
// compared whole: a plain test for CBS_DROPDOWN is true for this kind too.
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr UINT CB_GETEDITSEL = WM_USER + 0;
constexpr UINT CB_LIMITTEXT = WM_USER + 1;
constexpr UINT CB_SETEDITSEL = WM_USER + 2;
// List and combo messages are numbered differently: this is 0x0403, which a list box reads as
// LB_DELETESTRING. The notification codes differ too: 4 is LBN_SETFOCUS but CBN_KILLFOCUS.
constexpr UINT CB_ADDSTRING = WM_USER + 3;
constexpr UINT CB_DELETESTRING = WM_USER + 4;
constexpr UINT CB_DIR = WM_USER + 5;
constexpr UINT CB_GETCOUNT = WM_USER + 6;
constexpr UINT CB_GETCURSEL = WM_USER + 7;
constexpr UINT CB_GETLBTEXT = WM_USER + 8;
constexpr UINT CB_GETLBTEXTLEN = WM_USER + 9;
constexpr UINT CB_INSERTSTRING = WM_USER + 10;
constexpr UINT CB_RESETCONTENT = WM_USER + 11;
constexpr UINT CB_FINDSTRING = WM_USER + 12;
constexpr UINT CB_SELECTSTRING = WM_USER + 13;
constexpr UINT CB_SETCURSEL = WM_USER + 14;
constexpr UINT CB_SHOWDROPDOWN = WM_USER + 15;
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;
constexpr WORD CBN_ERRSPACE = static_cast<WORD>(-1);
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;

// Scroll bar controls.
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;

// What a control asks its parent's colours for (the high word of WM_CTLCOLOR's second
// parameter; the first is the control's device context). A parent that returns a brush
// erases the control with it, having set the text colours in the context.
constexpr WORD CTLCOLOR_MSGBOX = 0;
constexpr WORD CTLCOLOR_EDIT = 1;
constexpr WORD CTLCOLOR_LISTBOX = 2;
constexpr WORD CTLCOLOR_BTN = 3;
constexpr WORD CTLCOLOR_DLG = 4;
constexpr WORD CTLCOLOR_SCROLLBAR = 5;
constexpr WORD CTLCOLOR_STATIC = 6;

// Directory lists.
constexpr UINT DDL_READWRITE = 0x0000;
constexpr UINT DDL_READONLY = 0x0001;
constexpr UINT DDL_HIDDEN = 0x0002;
constexpr UINT DDL_SYSTEM = 0x0004;
constexpr UINT DDL_DIRECTORY = 0x0010;
constexpr UINT DDL_ARCHIVE = 0x0020;
constexpr UINT DDL_POSTMSGS = 0x2000;
constexpr UINT DDL_DRIVES = 0x4000;
// Lists just the kinds asked for. Without it ordinary files are listed as well, whatever else is
// requested.
constexpr UINT DDL_EXCLUSIVE = 0x8000;

// Message boxes (MB_OK and the icon kinds are above, with MessageBeep).
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
// The four masks split a type into its parts: MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is
// 0x0124, giving 4 for the buttons, 0x20 for the icon, 0x100 for the default button and 0 for the
// mode.
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_DEFMASK = 0x0F00;
constexpr UINT MB_MODEMASK = 0x3000;

// Modal dialogs return what EndDialog gave, or -1 when the dialog could not be made.
int DialogBox(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc);
// `init_param` reaches the dialog procedure as the second parameter of WM_INITDIALOG. It has 32
// bits, so an address goes through PointerParam.
int DialogBoxParam(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc,
                   LPARAM init_param);
// Modeless dialogs: the caller's loop hands their messages to IsDialogMessage.
HWND CreateDialog(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc,
                       LPARAM init_param);
// For modal dialogs only; a modeless one is closed with DestroyWindow. The dialog ends after the
// dialog procedure returns, so code after this call still runs.
void EndDialog(HWND dialog, int result);
// TRUE means the message has been dealt with, and the loop must then skip TranslateMessage and
// DispatchMessage or it would be handled twice.
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
// For windows with a class of their own that act as dialogs. A dialog procedure returns FALSE
// instead of calling this, since this calls the dialog procedure and would recurse.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Average character width (low word) and character height (high word) of the system font:
// a dialog unit is a quarter of the one and an eighth of the other.
LONG GetDialogBaseUnits();
// Turns dialog units into pixels in place, by the dialog's own font. With a font 8 wide and 16
// high, 40 units across are 40 * 8 / 4 = 80 pixels and 10 down are 10 * 16 / 8 = 20.
void MapDialogRect(HWND dialog, LPRECT rect);

void SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
// A result of 0 can be a real 0 or a failure; `translated` tells which. With is_signed the result
// is a negative number's bits in a UINT, so convert it to int.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Clears every button from first_id to last_id and checks one, so the ids of a group must be
// consecutive with no other control's id among them.
void CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Fills list box `list_id` with the entries of a directory that match the pattern in `path`
// (which may start with a drive and directories: those become current and `path` keeps only
// the pattern); shows the current directory in static `static_id` (0: none). FALSE when the
// drive or directory does not exist.
int DlgDirList(HWND dialog, LPSTR path, int list_id, int static_id, UINT attributes);
// The selected entry of a directory list: "NAME\" for a directory, "X:" for a drive (TRUE),
// or a file name (FALSE). It writes at most 120 bytes, the zero included (longer names are
// cut), the smallest name buffer the programs hand it; nothing when no entry is selected.
BOOL DlgDirSelect(HWND dialog, LPSTR buffer, int list_id);
int DlgDirListComboBox(HWND dialog, LPSTR path, int combo_id, int static_id, UINT attributes);
BOOL DlgDirSelectComboBox(HWND dialog, LPSTR buffer, int combo_id);
