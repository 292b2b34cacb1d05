/*
 * Lets the user browse drives and directories and turns what is typed or clicked into a path in
 * EditorState.CurrentFileName. A name with a wildcard refills the lists and keeps the dialog open;
 * any other name goes to SaveIconFile or to the open routine passed in, and success ends the Save
 * and Open dialogs. Names are read into larger buffers, and TakeName checks their length before
 * copying. CurrentFileName is also working space: selecting a file or entering a pattern
 * overwrites it before anything is opened.
 */
#include "editor/files/file_dialogs.h"

#include <cstring>

#include "editor/files/icon_file.h"
#include "editor/shell/editor_state.h"

namespace {

// Room for what a list or an edit may hand over before it is checked against the 120
// bytes of CurrentFileName.
constexpr int kLongName = 512;

void SelectWhole(HWND dialog, int edit) {
  SendDlgItemMessage(dialog, edit, EM_SETSEL, 0, MAKELONG(0, 32767));
}

bool HasPattern(const char* name) { return std::strchr(name, '*') || std::strchr(name, '?'); }

// The text of the path static with a backslash at its end.
void PathPrefix(HWND dialog, int path_static, char* prefix) {
  // prefix needs FILE_NAME_SIZE + 1 bytes, one of them for the added backslash. "C:\ICONS" becomes
  // "C:\ICONS\", while "C:\" stays as it is.
  prefix[0] = 0;
  GetDlgItemText(dialog, path_static, prefix, FILE_NAME_SIZE);
  const int length = lstrlen(prefix);
  if (length == 0 || prefix[length - 1] != '\\') lstrcat(prefix, "\\");
}

void RefuseLongName(HWND dialog) {
  MessageBox(dialog,
             "The file name and its path are too long.\r\nChoose a shorter name or directory.",
             "File Name Error", MB_OK | MB_ICONSTOP);
}

// Copies a built name into CurrentFileName, or refuses it when it would not fit.
bool TakeName(HWND dialog, const char* name) {
  // An equal length is refused too, since the terminator needs a byte.
  if (lstrlen(name) >= FILE_NAME_SIZE) {
    RefuseLongName(dialog);
    return false;
  }
  lstrcpy(EditorState.CurrentFileName, name);
  return true;
}

// Reads an edit control whole, whatever its length; false when it does not fit `out`.
bool ReadEdit(HWND dialog, int edit, char* out, int size) {
  HWND control = GetDlgItem(dialog, edit);
  // out is left unset here, so a caller must not read it after false.
  if (GetWindowTextLength(control) >= size) return false;
  out[0] = 0;
  GetWindowText(control, out, size);
  return true;
}

// Everything after the last backslash or colon of a name.
const char* LastComponent(const char* name) {
  // "C:\ICONS\A.ICO" gives "A.ICO"; a name ending in a backslash gives the empty string at its
  // end.
  const char* last = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == ':') last = p + 1;
  return last;
}

void SaveChosen(HWND dialog) {
  char prefix[FILE_NAME_SIZE + 2];
  PathPrefix(dialog, ID_SAVE_PATH, prefix);
  char typed[kLongName];
  if (!ReadEdit(dialog, ID_SAVE_NAME, typed, sizeof typed) || !TakeName(dialog, typed)) {
    SelectWhole(dialog, ID_SAVE_NAME);
    return;
  }
  // A pattern only changes the directory shown; the field goes back to "*.ICO" and nothing is
  // saved.
  if (HasPattern(EditorState.CurrentFileName)) {
    SetDlgItemText(dialog, ID_SAVE_NAME, "*.ICO");
    DlgDirList(dialog, EditorState.CurrentFileName, ID_SAVE_DIRS, ID_SAVE_PATH, DIRS_AND_DRIVES);
    SelectWhole(dialog, ID_SAVE_NAME);
    return;
  }
  // Without a drive the name is put behind the shown path: "A.ICO" under "C:\ICONS" becomes
  // "C:\ICONS\A.ICO". The joined name can be too long though the typed one was not, so TakeName
  // checks again.
  if (!std::strchr(EditorState.CurrentFileName, ':')) {
    char full[FILE_NAME_SIZE * 2 + 2];
    lstrcpy(full, prefix);
    lstrcat(full, EditorState.CurrentFileName);
    if (!TakeName(dialog, full)) {
      SelectWhole(dialog, ID_SAVE_NAME);
      return;
    }
  }
  if (SaveIconFile(dialog))
    EndDialog(dialog, 1);
  else
    SelectWhole(dialog, ID_SAVE_NAME);
}

void OpenChosen(HWND dialog, const char* pattern) {
  if (ChooseFile(dialog, pattern, LoadIconFile) == 1) EndDialog(dialog, 1);
}

}  // namespace

int ChooseFile(HWND dialog, const char* pattern, int (*open)(HWND)) {
  char typed[kLongName];
  if (!ReadEdit(dialog, ID_OPEN_NAME, typed, sizeof typed) || lstrlen(typed) >= FILE_NAME_SIZE) {
    RefuseLongName(dialog);
    return -1;
  }
  char name[kLongName * 2];
  lstrcpy(name, typed);
  // For a double-clicked directory only the path part of the field counts: "SUB\A.ICO" with
  // "*.ICO" becomes "SUB\*.ICO", which then lists that directory.
  if (pattern) {
    char* last = const_cast<char*>(LastComponent(name));
    lstrcpy(last, pattern);
  }
  if (!std::strchr(name, ':') && !std::strchr(name, '\\')) {
    char prefix[FILE_NAME_SIZE + 2];
    PathPrefix(dialog, ID_OPEN_PATH, prefix);
    char full[kLongName * 2];
    lstrcpy(full, prefix);
    lstrcat(full, name);
    lstrcpy(name, full);
  }
  if (!TakeName(dialog, name)) return -1;
  if (HasPattern(EditorState.CurrentFileName)) {
    // The first call moves to the directory in the path and cuts the path off the string, so the
    // second lists files there from the bare pattern. The second gets a copy because DlgDirList
    // may rewrite its argument and CurrentFileName is shown next.
    DlgDirList(dialog, EditorState.CurrentFileName, ID_OPEN_DIRS, ID_OPEN_PATH, DIRS_AND_DRIVES);
    char files[FILE_NAME_SIZE];
    lstrcpy(files, EditorState.CurrentFileName);
    DlgDirList(dialog, files, ID_OPEN_FILES, 0, 0);
    SetDlgItemText(dialog, ID_OPEN_NAME, EditorState.CurrentFileName);
    return -1;
  }
  return open(dialog);
}

int FileListCommand(HWND dialog, WPARAM id, LPARAM lparam, const char* dir_pattern,
                    int (*open)(HWND)) {
  const WORD notification = HIWORD(static_cast<DWORD>(lparam));
  if (id == ID_OPEN_FILES) {
    if (notification == LBN_SELCHANGE) {
      char entry[kLongName];
      entry[0] = 0;
      DlgDirSelect(dialog, entry, ID_OPEN_FILES);
      if (!TakeName(dialog, entry)) return -1;
      SetDlgItemText(dialog, ID_OPEN_NAME, EditorState.CurrentFileName);
      SelectWhole(dialog, ID_OPEN_NAME);
    } else if (notification == LBN_DBLCLK) {
      // The first click of the pair has already put the entry in the name field, which ChooseFile
      // reads.
      return ChooseFile(dialog, nullptr, open);
    }
  } else if (id == ID_OPEN_DIRS) {
    if (notification == LBN_SELCHANGE) {
      char entry[kLongName];
      entry[0] = 0;
      DlgDirSelect(dialog, entry, ID_OPEN_DIRS);
      char typed[kLongName];
      if (!ReadEdit(dialog, ID_OPEN_NAME, typed, sizeof typed)) typed[0] = 0;
      const char* last = LastComponent(typed);
      // DlgDirSelect gives a directory with its backslash, so "SUB\" and the field's "*.ICO" join
      // to "SUB\*.ICO". A result too long for the buffer leaves the field alone.
      if (lstrlen(entry) + lstrlen(last) < kLongName) {
        lstrcat(entry, last);
        SetDlgItemText(dialog, ID_OPEN_NAME, entry);
      }
    } else if (notification == LBN_DBLCLK) {
      return ChooseFile(dialog, dir_pattern, open);
    }
  }
  return -1;
}

void StartFileLists(HWND dialog, const char* pattern) {
  SetDlgItemText(dialog, ID_OPEN_NAME, pattern);
  SelectWhole(dialog, ID_OPEN_NAME);
  char buffer[FILE_NAME_SIZE];
  lstrcpy(buffer, pattern);
  DlgDirList(dialog, buffer, ID_OPEN_DIRS, ID_OPEN_PATH, DIRS_AND_DRIVES);
  // Filled again because the call above may have rewritten the buffer.
  lstrcpy(buffer, pattern);
  DlgDirList(dialog, buffer, ID_OPEN_FILES, 0, 0);
}

BOOL ICOSAVE(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetDlgItemText(dialog, ID_SAVE_NAME, "*.ICO");
      SelectWhole(dialog, ID_SAVE_NAME);
      // An array, not a literal, because DlgDirList may write to it.
      char pattern[FILE_NAME_SIZE] = "*.";
      DlgDirList(dialog, pattern, ID_SAVE_DIRS, ID_SAVE_PATH, DIRS_AND_DRIVES);
      return TRUE;
    }
    case WM_COMMAND:
      switch (wparam) {
        case IDOK:
          SaveChosen(dialog);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case ID_SAVE_DIRS:
          if (HIWORD(static_cast<DWORD>(lparam)) == LBN_DBLCLK) {
            char entry[kLongName];
            entry[0] = 0;
            DlgDirSelect(dialog, entry, ID_SAVE_DIRS);
            DlgDirList(dialog, entry, ID_SAVE_DIRS, ID_SAVE_PATH, DIRS_AND_DRIVES);
            SelectWhole(dialog, ID_SAVE_NAME);
          }
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

BOOL ICOOPEN(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      StartFileLists(dialog, "*.ICO");
      return TRUE;
    case WM_COMMAND:
      switch (wparam) {
        case IDOK:
          OpenChosen(dialog, nullptr);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case ID_OPEN_FILES:
        case ID_OPEN_DIRS:
          // -1 means that browsing goes on and 0 that the file could not be loaded; both keep the
          // dialog open.
          if (FileListCommand(dialog, wparam, lparam, "*.ICO", LoadIconFile) == 1)
            EndDialog(dialog, 1);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}
