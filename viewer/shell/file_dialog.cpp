/*
 * Runs the dialog that picks a file to open or save. RunFileDialog puts the caller's values into
 * the one parameter block in ViewerState, the dialog procedure and its helpers work on that block,
 * and the name and format go back to the caller when the result is not 0. Because the block is
 * shared, only one such dialog can run at a time. OK either lists another directory or pattern and
 * keeps the dialog open, or settles on a file name and ends it with the result of OpenFile.
 */
#include "viewer/shell/file_dialog.h"

#include <cstring>

#include "platform/kernel.h"
#include "platform/user.h"
#include "viewer/shell/dialogs.h"
#include "viewer/shell/viewer_state.h"

namespace {

constexpr int kName = 101;
constexpr int kFiles = 102;
constexpr int kDirs = 103;
constexpr int kPath = 104;
constexpr int kFormat = 106;
constexpr int kWideMarker = 107;
constexpr int kNarrowMarker = 108;
constexpr WORD kFormatButtons[] = {FmtBpp1, FmtBpp4, FmtBpp8, FmtBpp24,
                                   FmtRle4, FmtRle8, FmtRgb,  FmtGif};
constexpr WORD kDepthButtons[] = {FmtBpp1, FmtBpp4, FmtBpp8, FmtBpp24};

FileDialogParams& Params() { return ViewerState.FileDialog; }

// `size` counts the ending zero, and a null source gives an empty string.
void CopyBounded(char* to, const char* from, int size) {
  int i = 0;
  for (; from && from[i] && i < size - 1; ++i) to[i] = from[i];
  to[i] = 0;
}

void RemoveTrailingSeparator(char* text) {
  int n = lstrlen(text);
  if (n > 0 && (text[n - 1] == '/' || text[n - 1] == '\\')) text[n - 1] = 0;
}

// The dialog's width reaches up to the left edge of a marker control.
void WidthUpTo(HWND dialog, int marker) {
  HWND control = GetDlgItem(dialog, marker);
  if (!control) return;
  RECT d, m;
  GetWindowRect(dialog, &d);
  GetWindowRect(control, &m);
  SetWindowPos(dialog, 0, 0, 0, m.left - d.left, d.bottom - d.top, SWP_NOMOVE | SWP_NOZORDER);
}

void ShowSpecOrNothing(HWND dialog) {
  SetDlgItemText(dialog, kName, (Params().Options & FdNoSpecText) ? "" : Params().Spec);
}

// Disables the depth buttons named in `mask` and enables the others. If a checked button gets
// disabled, the check moves to `allowed`; 0 there means no replacement.
void LimitDepths(HWND dialog, WORD mask, WORD allowed) {
  bool moved = false;
  for (WORD bit : kDepthButtons) {
    const int id = 0xF000 + bit;
    const bool disabled = (mask & bit) != 0;
    EnableWindow(GetDlgItem(dialog, id), !disabled);
    if (disabled && IsDlgButtonChecked(dialog, id)) {
      CheckDlgButton(dialog, id, 0);
      moved = true;
    }
  }
  if (moved && allowed) CheckDlgButton(dialog, 0xF000 + allowed, 1);
}

BOOL OnOk(HWND dialog) {
  FileDialogParams& p = Params();
  // A double click in a list posts IDOK without using the button, so the button's state has to be
  // asked for here.
  if (!IsWindowEnabled(GetDlgItem(dialog, IDOK))) return TRUE;
  GetDlgItemText(dialog, kName, p.Name, 128);
  RemoveTrailingSeparator(p.Name);
  // A name that is a directory becomes the current one, and the pattern takes its place in Name.
  // With a wildcard in that pattern, the next test then lists the new directory.
  if (ChangeDriveDir(p.Name)) CopyBounded(p.Name, p.Spec, sizeof p.Name);
  if (HasWildcard(p.Name)) {
    char listed[130];
    CopyBounded(listed, ListDirectory(dialog, p.Name), sizeof listed);
    lstrcpy(p.Spec, listed);
    ShowSpecOrNothing(dialog);
    return TRUE;
  }
  AnsiUpper(p.Name);
  AddDefaultExtension(p.Name, p.Spec);
  OFSTRUCT record;
  // This first open just finds out whether the file exists, so that a save can ask before
  // replacing it. Any answer but yes returns to the dialog.
  HFILE existing = OpenFile(p.Name, &record, OF_READ);
  if (existing != HFILE_ERROR) {
    _lclose(existing);
    if ((p.Options & FdSave) && RunModalDialog("YESNO", dialog, YesNoDialogProc) != 1) return TRUE;
  }
  int result = OpenFile(p.Name, &record, p.OpenStyle);
  // On success the full path replaces the typed name. On failure without FdMustExist the dialog
  // still ends, and its result of HFILE_ERROR stands for a new file.
  if (result != HFILE_ERROR) {
    CopyBounded(p.Name, record.szPathName, sizeof p.Name);
  } else if (p.Options & FdMustExist) {
    MessageBeep(0);
    return TRUE;
  }
  p.FormatBits = 0;
  for (WORD bit : kFormatButtons)
    if (IsDlgButtonChecked(dialog, 0xF000 + bit)) p.FormatBits |= bit;
  EndDialog(dialog, result);
  return TRUE;
}

}  // namespace

int HasWildcard(LPCSTR text) { return (std::strchr(text, '*') || std::strchr(text, '?')) ? 1 : 0; }

int ChangeDriveDir(LPCSTR text) {
  if (text[0] && text[1] == ':') {
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    const int drive = letter - 'A';
    DosSelectDisk(drive);
    // The current disk is read back to learn whether the selection worked. The drive stays
    // selected even if the directory change below fails.
    if (DosGetCurrentDisk() != drive) return 0;
    if (text[2] == 0) return 1;
    text += 2;
  }
  return DosChangeDirectory(text) == 0 ? 1 : 0;
}

void AddDefaultExtension(LPSTR name, LPCSTR spec) {
  char extension[20] = "";
  // Takes the extension of the first pattern: "*.BMP;*.DIB" gives ".BMP", so "PHOTO" becomes
  // "PHOTO.BMP".
  if (const char* dot = std::strchr(spec, '.')) {
    int i = 0;
    while (dot[i] && dot[i] != ';' && i < 19) {
      extension[i] = dot[i];
      ++i;
    }
    extension[i] = 0;
  }
  const char* rest = name;
  // Steps over leading "." and ".." path parts, whose dots are no extension: for "..\PIC" the
  // search below starts at "PIC".
  while (*rest == '.') {
    ++rest;
    if (rest[0] == '.' && rest[1] == '\\')
      rest += 2;
    else if (rest[0] == '\\')
      ++rest;
  }
  if (std::strchr(rest, '.')) return;
  const int n = lstrlen(name);
  // The 128 is the full size of the buffer that `name` must point to the start of.
  CopyBounded(name + n, extension, 128 - n);
}

// Splits `spec` at the last separator before the first semicolon and fills both lists:
// "PICS\*.BMP;*.DIB" lists the directory PICS with two patterns. The split writes a zero into
// `spec`, and the result points into that same buffer, at the patterns.
LPSTR ListDirectory(HWND dialog, LPSTR spec) {
  char* end = spec;
  while (*end && *end != ';') ++end;
  char* separator = nullptr;
  for (char* p = end; p > spec; --p)
    if (p[-1] == '/' || p[-1] == '\\') {
      separator = p - 1;
      break;
    }
  // Directories are kept whole (the host's folders have long names); patterns are short.
  char directory[128];
  char* patterns = spec;
  if (separator && separator > spec) {
    *separator = 0;
    CopyBounded(directory, spec, sizeof directory);
    patterns = separator + 1;
  } else {
    lstrcpy(directory, ".");
  }
  // This also makes `directory` the current one, so it must come before LB_DIR, whose patterns
  // carry no path of their own after a split.
  DlgDirList(dialog, directory, kDirs, kPath, DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY);
  // LB_DIR adds to what the list holds, so the list is emptied once and then collects the files of
  // each pattern. Redrawing is off meanwhile.
  SendDlgItemMessage(dialog, kFiles, LB_RESETCONTENT, 0, 0);
  SendDlgItemMessage(dialog, kFiles, WM_SETREDRAW, FALSE, 0);
  const char* p = patterns;
  while (*p) {
    while (*p == ' ') ++p;
    char pattern[20];
    int i = 0;
    while (*p && *p != ';') {
      // A pattern is cut at 19 characters, but reading goes on to the semicolon so that the next
      // one starts in the right place.
      if (i < 19) pattern[i++] = *p;
      ++p;
    }
    pattern[i] = 0;
    if (*p == ';') ++p;
    if (pattern[0]) SendDlgItemMessage(dialog, kFiles, LB_DIR, 0, PointerParam(pattern));
  }
  SendDlgItemMessage(dialog, kFiles, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(GetDlgItem(dialog, kFiles), nullptr, TRUE);
  return patterns;
}

int RunFileDialog(HWND owner, LPCSTR title, DWORD style_options, LPCSTR spec, LPSTR name,
                  WORD* format_bits) {
  FileDialogParams& p = Params();
  p.Title = title;
  p.OpenStyle = LOWORD(style_options);
  p.Options = HIWORD(style_options);
  p.FormatBits = format_bits ? *format_bits : 0;
  CopyBounded(p.Name, name, sizeof p.Name);
  CopyBounded(p.Spec, spec, sizeof p.Spec);
  // WM_INITDIALOG sets this to 1, so a 0 after the call means that the dialog never came up.
  p.Running = 0;
  int result = RunModalDialog("DLGOPENBOX", owner, DLGFNOPEN);
  // The dialog manager's -1 for a dialog that could not be made is not a new file's -1.
  if (!p.Running) return 0;
  p.Running = 0;
  // After Cancel the caller's name and format stay as they were. `name` must have room for 128
  // characters.
  if (result != 0) {
    CopyBounded(name, p.Name, 128);
    if (format_bits) *format_bits = p.FormatBits;
  }
  return result;
}

BOOL DLGFNOPEN(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  FileDialogParams& p = Params();
  switch (message) {
    case WM_INITDIALOG: {
      p.Running = 1;
      if (p.Title && p.Title[0]) SetWindowText(dialog, p.Title);
      if (p.Options & FdSave) SetDlgItemText(dialog, IDOK, "&Save");
      if (p.Options & FdOpenLabel) SetDlgItemText(dialog, IDOK, "&Open");
      if (p.Options & FdNoFormat) EnableWindow(GetDlgItem(dialog, kFormat), FALSE);
      // The dialog starts narrow, with the part beyond this marker cut off; the format button
      // widens it.
      WidthUpTo(dialog, kNarrowMarker);
      char listed[130];
      // The result points into p.Spec itself, so it goes through a separate buffer: lstrcpy must
      // not be given overlapping strings.
      CopyBounded(listed, ListDirectory(dialog, p.Spec), sizeof listed);
      lstrcpy(p.Spec, listed);
      if ((p.Options & FdSave) && p.Name[0]) {
        SetDlgItemText(dialog, kName, p.Name);
        SendDlgItemMessage(dialog, kFiles, LB_SELECTSTRING, 0, PointerParam(p.Name));
      } else {
        ShowSpecOrNothing(dialog);
      }
      // Selects the whole name, so that typing replaces it.
      SendDlgItemMessage(dialog, kName, EM_SETSEL, 0, MAKELONG(0, 32767));
      for (WORD bit : kFormatButtons)
        CheckDlgButton(dialog, 0xF000 + bit, (p.FormatBits & bit) ? 1 : 0);
      return TRUE;
    }
    case WM_COMMAND: {
      // The 16-bit form of WM_COMMAND has the notification code in the high word of lparam and the
      // control's number alone in wparam.
      const WORD code = HIWORD(static_cast<DWORD>(lparam));
      switch (wparam) {
        case IDOK:
          return OnOk(dialog);
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kName:
          if (code == EN_CHANGE)
            EnableWindow(GetDlgItem(dialog, IDOK),
                         GetWindowTextLength(GetDlgItem(dialog, kName)) > 0);
          return TRUE;
        case kFiles:
        case kDirs:
          if (code == LBN_SELCHANGE) {
            char picked[128] = "";
            DlgDirSelect(dialog, picked, wparam);
            RemoveTrailingSeparator(picked);
            int n = lstrlen(picked);
            // A drive such as "C:" becomes "C:.", the current directory on that drive. OK passes
            // the name to ChangeDriveDir, which goes there.
            if (n > 0 && picked[n - 1] == ':') lstrcat(picked, ".");
            CopyBounded(p.Name, picked, sizeof p.Name);
            SetDlgItemText(dialog, kName, p.Name);
          } else if (code == LBN_DBLCLK) {
            PostMessage(dialog, WM_COMMAND, IDOK, 0);
          }
          return TRUE;
        case kFormat: {
          RECT d, m;
          GetWindowRect(dialog, &d);
          HWND wide = GetDlgItem(dialog, kWideMarker);
          if (!wide) return TRUE;
          GetWindowRect(wide, &m);
          // The wide marker lying inside the dialog's rectangle means that the dialog is wide now,
          // so the button switches between the two widths.
          WidthUpTo(dialog, (m.left <= d.right && m.top <= d.bottom) ? kNarrowMarker : kWideMarker);
          return TRUE;
        }
        // A compression choice restricts the depths that can be picked with it; the RGB button,
        // with an empty mask, enables them all again.
        case 0xF000 + FmtRle4:
          LimitDepths(dialog, 13, FmtBpp4);
          return FALSE;
        case 0xF000 + FmtRle8:
          LimitDepths(dialog, 11, FmtBpp8);
          return FALSE;
        case 0xF000 + FmtRgb:
          LimitDepths(dialog, 0, 0);
          return FALSE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}
