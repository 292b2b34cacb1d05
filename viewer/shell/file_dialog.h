// The file dialog "DlgOpenBox" used to open and to save: a directory browser, default
// extensions, the overwrite question and the panel of save formats.
#pragma once

#include "platform/types.h"

// Runs the dialog; `style_options` holds the OpenFile style in its low word and the Fd...
// options in its high word. Returns 0 for Cancel (or a dialog that could not be made),
// else the final OpenFile's result (-1 for a new file when the name need not exist); then
// `name` (128 characters) and `format_bits` receive the choice.
int RunFileDialog(HWND owner, LPCSTR title, DWORD style_options, LPCSTR spec, LPSTR name,
                  WORD* format_bits);
BOOL DLGFNOPEN(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Lists the directory in front of the patterns (list 103, path in 104) and the files of
// each pattern (list 102); the spec text is cut at that directory. Returns where the
// patterns begin.
LPSTR ListDirectory(HWND dialog, LPSTR spec);
// Appends the spec's first extension to a name that has no "." (relative "." and ".."
// parts in front do not count).
void AddDefaultExtension(LPSTR name, LPCSTR spec);
int HasWildcard(LPCSTR text);
// Makes the drive and directory the text names current: 1 on success, 0 when it names none.
int ChangeDriveDir(LPCSTR text);
