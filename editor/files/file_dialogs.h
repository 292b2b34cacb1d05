// The Save and Open dialogs: they browse drives and directories, build the chosen path in
// CurrentFileName and call the icon file routines themselves.
#pragma once

#include "platform/user.h"

// Ends with 1 when the icon was written, 0 when cancelled.
BOOL ICOSAVE(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Ends with 1 when an icon was read, 0 when cancelled.
BOOL ICOOPEN(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Control numbers of the two dialogs.
constexpr int ID_SAVE_NAME = 401;
constexpr int ID_SAVE_PATH = 411;
constexpr int ID_SAVE_DIRS = 412;
constexpr int ID_OPEN_NAME = 1502;
constexpr int ID_OPEN_FILES = 1511;
constexpr int ID_OPEN_DIRS = 1521;
constexpr int ID_OPEN_PATH = 1522;

// Directories and drives only.
constexpr UINT DIRS_AND_DRIVES = 0xC010;

// The choose step shared by the Open dialog and the icon browser: builds the path from the
// name field (with `pattern` in place of its last component, when given), refills the lists
// for a pattern, or hands the file to `open`. Returns open's result, or -1 when nothing was
// opened (a pattern, or a refused name).
int ChooseFile(HWND dialog, const char* pattern, int (*open)(HWND));
// The file and directory lists' notifications; -1, or open's result after a double-click.
int FileListCommand(HWND dialog, WPARAM id, LPARAM lparam, const char* dir_pattern,
                    int (*open)(HWND));
// Fills the name field and both lists from a pattern.
void StartFileLists(HWND dialog, const char* pattern);
