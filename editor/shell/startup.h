// Start-up of the editor: its window classes and its fixed window tree.
#pragma once

#include "platform/user.h"

int RegisterEditorClasses(HINSTANCE instance);
int CreateEditorWindows(HINSTANCE instance, int show);
// Opens the icon file named on the command line (a DOS name or a host path, possibly in
// double quotes) as File > Open does, with the same messages when it cannot be read.
// Returns 1 when an icon was read, 0 for an empty command line or a failure.
int OpenCommandLineIcon(LPCSTR command_line);
// A second start of the editor: hands the file named on its command line to the running
// editor's frame, which opens it as a dropped file. A message says so when that fails.
// Returns 1 when it was handed over, 0 for an empty command line or a failure.
int HandCommandLineIcon(HWND running, LPCSTR command_line);
