// Kernel services: memory blocks, files and the DOS-style name space, WIN.INI profile
// strings, local atoms, 8-bit string helpers and formatting, mode flags.
#pragma once

#include <cstdarg>

#include "platform/types.h"

// ---- Global and local memory -------------------------------------------------------

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
// GlobalFlags: the low byte is the lock count.
constexpr UINT GMEM_DISCARDED = 0x4000;
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);
void* GlobalLock(HGLOBAL mem);      // nullptr for a bad or discarded block
BOOL GlobalUnlock(HGLOBAL mem);     // TRUE while the block stays locked
DWORD GlobalSize(HGLOBAL mem);      // 0 for a bad or discarded block
UINT GlobalFlags(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);    // 0 on success, the handle on failure
HGLOBAL GlobalDiscard(HGLOBAL mem);
HGLOBAL GlobalHandle(const void* pointer);  // the block a locked pointer lies in, or 0

HLOCAL LocalAlloc(UINT flags, UINT bytes);
HLOCAL LocalReAlloc(HLOCAL mem, UINT bytes, UINT flags);
void* LocalLock(HLOCAL mem);
BOOL LocalUnlock(HLOCAL mem);
UINT LocalSize(HLOCAL mem);
HLOCAL LocalFree(HLOCAL mem);       // 0 on success

// ---- Files ---------------------------------------------------------------------------

using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;

constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
constexpr UINT OF_SHARE_COMPAT = 0x0000;
constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
constexpr UINT OF_SHARE_DENY_READ = 0x0030;
constexpr UINT OF_SHARE_DENY_NONE = 0x0040;
constexpr UINT OF_PARSE = 0x0100;
constexpr UINT OF_DELETE = 0x0200;
constexpr UINT OF_VERIFY = 0x0400;
constexpr UINT OF_CANCEL = 0x0800;
constexpr UINT OF_CREATE = 0x1000;
constexpr UINT OF_PROMPT = 0x2000;
constexpr UINT OF_EXIST = 0x4000;
constexpr UINT OF_REOPEN = 0x8000;

constexpr int OFS_MAXPATHNAME = 128;

// The record OpenFile fills: szPathName holds the full DOS-style path of the file.
struct OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  BYTE reserved[4];
  char szPathName[OFS_MAXPATHNAME];
};

HFILE OpenFile(LPCSTR file_name, OFSTRUCT* record, UINT style);
UINT _lread(HFILE file, void* buffer, UINT bytes);         // bytes read; (UINT)-1 on error
UINT _lwrite(HFILE file, const void* buffer, UINT bytes);  // bytes written; (UINT)-1 on error
LONG _llseek(HFILE file, LONG offset, int origin);         // new position, -1 on error
HFILE _lclose(HFILE file);                                 // 0, or HFILE_ERROR
HFILE _lopen(LPCSTR path, int mode);
HFILE _lcreat(LPCSTR path, int attribute);

// ---- DOS services ----------------------------------------------------------------------

// Drives are numbered 0 for A:, 1 for B:, 2 for C: ...
int DosGetCurrentDisk();
int DosSelectDisk(int drive);            // returns the number of logical drives
int DosChangeDirectory(LPCSTR path);     // 0 on success, a DOS error code otherwise
// The current directory of a drive (0 = current drive, 1 = A: ...) without drive or
// leading "\", as DOS reports it; 0 on success.
int DosGetCurrentDirectory(int drive, char* buffer, int size);
// Last-write date and time of an open file, in DOS packed form; 0 on success.
int DosGetFileDateTime(HFILE file, WORD* date, WORD* time);

// ---- WIN.INI ---------------------------------------------------------------------------

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, char* buffer,
                     int size);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int default_value);

// ---- Atoms -----------------------------------------------------------------------------

ATOM AddAtom(LPCSTR name);
ATOM FindAtom(LPCSTR name);
ATOM DeleteAtom(ATOM atom);  // 0 on success
UINT GetAtomName(ATOM atom, char* buffer, int size);

// ---- Strings and formatting ---------------------------------------------------------

LPSTR lstrcpy(LPSTR dest, LPCSTR src);
LPSTR lstrcat(LPSTR dest, LPCSTR src);
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
int lstrlen(LPCSTR s);
LPSTR AnsiUpper(LPSTR s);
LPSTR AnsiLower(LPSTR s);
LPSTR AnsiNext(LPCSTR s);
LPSTR AnsiPrev(LPCSTR start, LPCSTR s);

// The platform's formatter: %d %i %u %x %X %c %s %ls (and %lu %ld %lx), with width,
// '-' and '0' flags. Output is bounded at 1024 characters including the terminating zero.
int wsprintf(LPSTR out, LPCSTR format, ...);
int wvsprintf(LPSTR out, LPCSTR format, va_list args);
// Bounded forms for callers that know their buffer size.
int wsprintfN(LPSTR out, int size, LPCSTR format, ...);
int wvsprintfN(LPSTR out, int size, LPCSTR format, va_list args);

// ---- Mode and instances -------------------------------------------------------------

constexpr DWORD WF_PMODE = 0x0001;
constexpr DWORD WF_CPU286 = 0x0002;
constexpr DWORD WF_CPU386 = 0x0004;
constexpr DWORD WF_STANDARD = 0x0010;
constexpr DWORD WF_ENHANCED = 0x0020;
DWORD GetWinFlags();
// The value the programs read as __WINFLAGS.
#define __WINFLAGS (GetWinFlags())

// Procedure instances have no meaning on a flat address space: MakeProcInstance hands the
// procedure back, FreeProcInstance does nothing.
template <class Proc>
Proc MakeProcInstance(Proc proc, HINSTANCE) {
  return proc;
}
template <class Proc>
void FreeProcInstance(Proc) {}
