// The Program Manager item: the saved icon becomes the picture of a new program item in a
// group, through the two execute commands posted to the window of class "Progman".
#pragma once

#include "platform/user.h"

BOOL ADDICON(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int SendCreateGroup(HWND owner, LPCSTR group);
int SendAddItem(HWND owner, LPCSTR command_line, LPCSTR description, LPCSTR icon_path,
                int icon_index);

constexpr int ID_ITEM_DESCRIPTION = 3000;
constexpr int ID_ITEM_COMMAND = 3010;
constexpr int ID_ITEM_GROUP = 3020;
constexpr int ID_ITEM_OK = 3030;
constexpr int ID_ITEM_CANCEL = 3040;
