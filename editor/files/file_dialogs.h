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
