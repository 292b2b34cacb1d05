// Kernel services: memory blocks, files and the DOS-style name space, WIN.INI profile
// strings, local atoms, 8-bit string helpers and formatting, mode flags.
//
// Every call fails cleanly with its classic failure value (0, FALSE, -1, HFILE_ERROR,
// (UINT)-1) on a bad handle, a null pointer where text is expected, or a request that
// cannot be met; nothing a program asks for ends the process.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/types.h"

// ---- Global and local memory -------------------------------------------------------
//
// A block is reached through its 16-bit handle; GlobalLock gives its address and counts
// the lock, GlobalUnlock releases one count. The address stays valid while the block is
// locked. All blocks, global and local, draw from one memory budget (bytes): the
// environment variable GLINTMARK_OMBREL_MEMORY_BUDGET, by default a quarter of the
// machine's physical memory. When a request would pass the budget, discardable blocks
// that are not locked are discarded, least recently used first (a lock or a reallocation
// counts as a use); a request that still does not fit, or asks for more than 1 GiB in
// one block, returns 0.
//
// A discarded block keeps its handle: GlobalFlags shows GMEM_DISCARDED, GlobalSize is 0
// and GlobalLock gives nullptr, until GlobalReAlloc with a non-zero size brings it back
// (zero-filled with GMEM_ZEROINIT, otherwise with undefined contents) or GlobalFree
// releases the handle. GlobalAlloc of 0 bytes with GMEM_MOVEABLE makes a block that is
// discarded from the start.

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
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
// GlobalFlags: the low byte is the lock count; GMEM_DISCARDABLE, GMEM_DDESHARE and
// GMEM_DISCARDED are reported as the block has them.
constexpr UINT GMEM_DISCARDED = 0x4000;
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
constexpr UINT GMEM_INVALID_HANDLE = 0x8000;  // what GlobalFlags reports for a bad handle

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LMEM_MODIFY = 0x0080;
constexpr UINT LMEM_DISCARDABLE = 0x0F00;
constexpr UINT LMEM_DISCARDED = 0x4000;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// Changes the size of a block, keeping its contents (growth is zero-filled with
// GMEM_ZEROINIT); size 0 on a movable, unlocked block discards it; with GMEM_MODIFY only
// the GMEM_DISCARDABLE flag changes and the size is ignored. A locked block grows only
// with GMEM_MOVEABLE (its address then changes). Returns the handle, or 0 when the
// request cannot be met, in which case the block is left exactly as it was.
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);
void* GlobalLock(HGLOBAL mem);   // nullptr for a bad or discarded block
BOOL GlobalUnlock(HGLOBAL mem);  // TRUE while the block stays locked
DWORD GlobalSize(HGLOBAL mem);   // 0 for a bad or discarded block
UINT GlobalFlags(HGLOBAL mem);
// 0 on success, the handle on failure (a locked block is not freed: its address is
// still in use).
HGLOBAL GlobalFree(HGLOBAL mem);
HGLOBAL GlobalDiscard(HGLOBAL mem);         // the handle, or 0 for a fixed or locked block
HGLOBAL GlobalHandle(const void* pointer);  // the block a pointer lies in, or 0

// Local blocks are reached through LocalLock too, fixed ones included (their address
// never changes). One local block holds at most 65535 bytes.
HLOCAL LocalAlloc(UINT flags, UINT bytes);
HLOCAL LocalReAlloc(HLOCAL mem, UINT bytes, UINT flags);
void* LocalLock(HLOCAL mem);
BOOL LocalUnlock(HLOCAL mem);
UINT LocalSize(HLOCAL mem);
UINT LocalFlags(HLOCAL mem);
HLOCAL LocalFree(HLOCAL mem);  // 0 on success

// ---- Files ---------------------------------------------------------------------------
//
// Names are DOS-style ("C:\ICONS\SMILE.ICO"): a drive letter names a host folder (the
// drive map below); each drive has a current directory and one drive is current; "\" and
// "/" both separate; each component is matched to an existing host entry without regard
// to case (an exact match wins), and a new name is created as given; ".." never leaves
// the drive; long names are allowed. A name that begins with "/" is a host path (as typed
// on a shell command line; "~/" stands for the home folder) and is reported on the drive
// whose folder holds it. Relative names are taken against the current directory of the
// current drive, which at start is the process's working directory.
//
// The drive map: the environment variable GLINTMARK_OMBREL_DRIVES, a list of X=folder
// entries separated by ";" (for example "C=/home/ann;D=/media/usb;Z=/"); else the
// [drives] section of WIN.INI with one X=folder entry per drive; else C: is the user's
// home folder and Z: the root of the host file system. The current drive at start is the
// one whose folder holds the working directory most closely.
//
// Safe saving: a file opened for writing (OF_WRITE, OF_READWRITE, OF_CREATE, _lcreat)
// is written to a new temporary file beside it (holding a copy of the old contents
// unless OF_CREATE truncates), and _lclose renames that over the file only when every
// _lwrite succeeded. A short or failed _lwrite marks the file failed: _lclose then
// removes the temporary file, leaves the old file as it was and returns HFILE_ERROR; a
// failed rename also returns HFILE_ERROR. A file opened for writing and closed without a
// write is left exactly as it was. The replaced file keeps its permissions (and its owner
// where the process may set it); a symbolic link stays a link to the replaced file.
// Devices and other non-regular files are written in place. _lwrite of 0 bytes cuts the
// file at the current position.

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

// The record OpenFile fills: szPathName holds the full DOS-style path of the file (when
// that does not fit, the name as given; when neither fits, OpenFile fails), nErrCode the
// DOS error code of a failure (2 file not found, 3 path not found, 4 too many open
// files, 5 access denied, 15 invalid drive).
struct OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  BYTE reserved[4];
  char szPathName[OFS_MAXPATHNAME];
};

// Returns a file handle (a positive number), or HFILE_ERROR. OF_EXIST opens and closes
// the file and returns the positive number it had; OF_PARSE only fills the record and
// returns 0; OF_DELETE removes the file and returns a positive number; OF_CREATE
// creates or truncates (and opens for reading and writing unless OF_WRITE is given);
// OF_REOPEN takes the name from the record.
HFILE OpenFile(LPCSTR file_name, OFSTRUCT* record, UINT style);
UINT _lread(HFILE file, void* buffer, UINT bytes);         // bytes read; (UINT)-1 on error
UINT _lwrite(HFILE file, const void* buffer, UINT bytes);  // bytes written; (UINT)-1 on error
LONG _llseek(HFILE file, LONG offset, int origin);  // origin 0 start, 1 current, 2 end; -1 on error
HFILE _lclose(HFILE file);                          // 0, or HFILE_ERROR
HFILE _lopen(LPCSTR path, int mode);                // mode OF_READ, OF_WRITE or OF_READWRITE
HFILE _lcreat(LPCSTR path, int attribute);          // creates or truncates, read and write

// ---- DOS services ----------------------------------------------------------------------

// Drives are numbered 0 for A:, 1 for B:, 2 for C: ...
int DosGetCurrentDisk();
// Makes a mapped drive current (an unmapped one leaves the current drive as it is);
// returns the number of logical drives.
int DosSelectDisk(int drive);
// Changes the current directory of the drive the path names (the current drive when it
// names none) without changing the current drive; 0 on success, 3 (path not found) or
// 15 (invalid drive) otherwise.
int DosChangeDirectory(LPCSTR path);
// The current directory of a drive (0 = current drive, 1 = A: ...) without drive or
// leading "\", as DOS reports it; 0 on success, 15 for an invalid drive, 111 when the
// buffer is too small (the buffer then holds an empty text).
int DosGetCurrentDirectory(int drive, char* buffer, int size);
// Last-write date and time of an open file, in DOS packed form (date: day in bits 0-4,
// month 5-8, year - 1980 9-15; time: seconds / 2 in bits 0-4, minutes 5-10, hours 11-15),
// local time; 0 on success, 6 (invalid handle) otherwise. A file replaced through
// _lclose always gets a stamp different from the one it had before.
int DosGetFileDateTime(HFILE file, WORD* date, WORD* time);

// ---- WIN.INI ---------------------------------------------------------------------------
//
// WIN.INI lives in the settings folder: $GLINTMARK_OMBREL_HOME when set, else
// $XDG_CONFIG_HOME/glintmark-ombrel, else ~/.config/glintmark-ombrel. Sections and keys
// are matched without regard to case. Comments, blank lines, order, unknown lines and
// sections and duplicate keys are kept by every write; each write replaces the file
// atomically. Reading gives the first entry of a key.

// Copies the value (or the default, "" for nullptr) into the buffer, at most size - 1
// characters and a terminating zero, and returns the number of characters copied. With
// key nullptr the buffer receives the section's key names, each followed by a zero, and
// one more zero at the end (names that do not fit whole are left out); with section
// nullptr, likewise the section names.
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, char* buffer, int size);
// Sets a key (value nullptr deletes every entry of the key; key nullptr deletes the
// section). FALSE when the file cannot be written or the text cannot be stored (a line
// break in any part, "=" in a key, "]" in a section name).
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
// The value read as a decimal number (leading blanks and a sign allowed, reading stops at
// the first non-digit; 0 when there is none), or the default when the key is absent.
UINT GetProfileInt(LPCSTR section, LPCSTR key, int default_value);
// The folder that holds WIN.INI (made when it is missing), without a trailing "\": in DOS
// form when it lies on a mapped drive, else as its host path, which the file calls take
// too. Returns its length; when the buffer is too small, the size it needs (zero included)
// and an empty buffer; 0 when it cannot be made.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);

// ---- Atoms -----------------------------------------------------------------------------
//
// Local atoms: string atoms are numbered from 0xC000, counted per AddAtom and compared
// without regard to case; "#123" (or MAKEINTATOM(123)) is the integer atom 123
// (1 to 0xBFFF), which is never stored.

inline LPCSTR MAKEINTATOM(WORD value) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(value));
}
ATOM AddAtom(LPCSTR name);
ATOM FindAtom(LPCSTR name);
ATOM DeleteAtom(ATOM atom);                           // 0 on success, the atom on failure
UINT GetAtomName(ATOM atom, char* buffer, int size);  // characters copied, 0 on failure

// ---- Strings and formatting ---------------------------------------------------------
//
// 8-bit text: ASCII plus the Latin-1 letters, which AnsiUpper, AnsiLower and lstrcmpi
// know. A null string reads as empty.

LPSTR lstrcpy(LPSTR dest, LPCSTR src);
LPSTR lstrcat(LPSTR dest, LPCSTR src);
int lstrcmp(LPCSTR a, LPCSTR b);   // -1, 0 or 1 in byte order
int lstrcmpi(LPCSTR a, LPCSTR b);  // the same without regard to case
int lstrlen(LPCSTR s);
// Converts a string in place and returns it; a value below 0x10000 is one character
// (in the low byte), converted and handed back the same way.
LPSTR AnsiUpper(LPSTR s);
LPSTR AnsiLower(LPSTR s);
LPSTR AnsiNext(LPCSTR s);
LPSTR AnsiPrev(LPCSTR start, LPCSTR s);

// The platform's formatter: %d %i %u %x %X %c %s, with the l size prefix (%ld %li %lu %lx
// %lX %ls; every integer argument is 32 bits), the flags '-' (left-justify), '0' (pad
// with zeros) and '#' (0x prefix), a width, and a precision (the most characters of a
// string, the fewest digits of a number). "%%" is a percent sign; an unknown conversion
// character is copied as it is; a null string prints as "(null)". Output is bounded at
// 1024 characters including the terminating zero; the result is the number of characters
// written without the zero.
int wsprintf(LPSTR out, LPCSTR format, ...);
int wvsprintf(LPSTR out, LPCSTR format, va_list args);
// Bounded forms for callers that know their buffer size (size includes the zero).
int wsprintfN(LPSTR out, int size, LPCSTR format, ...);
int wvsprintfN(LPSTR out, int size, LPCSTR format, va_list args);

// ---- Mode and instances -------------------------------------------------------------

constexpr DWORD WF_PMODE = 0x0001;
constexpr DWORD WF_CPU286 = 0x0002;
constexpr DWORD WF_CPU386 = 0x0004;
constexpr DWORD WF_CPU486 = 0x0008;
constexpr DWORD WF_STANDARD = 0x0010;
constexpr DWORD WF_ENHANCED = 0x0020;
// Protected mode, enhanced mode, 386 processor.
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
