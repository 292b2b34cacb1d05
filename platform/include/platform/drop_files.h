// Files dropped on a window from the desktop's file manager. A window that takes them says
// so with DragAcceptFiles; each drop then arrives as WM_DROPFILES, whose first parameter is
// the drop: the programs read its names with DragQueryFile (and where it landed with
// DragQueryPoint) and release it with DragFinish.
#pragma once

#include "platform/types.h"

using HDROP = HANDLE;

constexpr UINT WM_DROPFILES = 0x0233;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;

// Lets the window (and so its top-level window) take dropped files, or stops it.
void DragAcceptFiles(HWND window, BOOL accept);
// With index 0xFFFF: the number of files dropped. Otherwise the index'th name, as a full
// DOS name where it lies on a drive: copied into `buffer` (at most size - 1 characters and a
// zero), and its length returned; with a null buffer, the length it needs (without the
// zero). 0 for a bad drop or index.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
// Where the drop landed, in the window's client coordinates; TRUE when that is inside the
// client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Releases the drop.
void DragFinish(HDROP drop);
// Hands a file to another running program's window (one FindWindow found) as if it had
// been dropped there: a second copy of a program passes on the file it was started with.
// `file` is a DOS name or a host path. TRUE once that program has taken it; FALSE for a
// window of this program, a name that cannot be resolved, or a program that did not
// answer in time.
BOOL DragHandFile(HWND window, LPCSTR file);
