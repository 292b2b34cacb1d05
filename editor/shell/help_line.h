// The help line at the bottom of the frame, and the file name in the title box and caption.
#pragma once

#include "platform/user.h"

int SetHelpText(LPCSTR text);
// The help text of a menu item ("" for items without one).
LPCSTR MenuItemHelpText(WORD command);
int ShowMenuItemHelp(WORD command);
// The snapshot tool's help: `usual`, or where the screen shows only this program's windows
// when read, a line that says so.
LPCSTR SnapshotHelpText(LPCSTR usual);
int ShowNonClientHelp(int hit_test, POINT screen_point);
int ShowMenuBarHelp(POINT screen_point);
// With FileIsNamed 0 shows "Untitled"; otherwise the name part of `path`.
int UpdateTitle(LPCSTR path);
