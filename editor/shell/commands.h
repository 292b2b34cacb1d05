// DoCommand carries out every command number of the editor: menu picks, palette picks, the
// working-info window's steps and the commands the editor sends itself.
#pragma once

#include "platform/drop_files.h"
#include "platform/user.h"

constexpr WORD CMD_NEW = 100;
constexpr WORD CMD_OPEN_ICO = 105;
constexpr WORD CMD_OPEN_EXE = 107;
constexpr WORD CMD_SAVE = 110;
constexpr WORD CMD_SAVE_AS = 115;
constexpr WORD CMD_ADD_ITEM = 117;
constexpr WORD CMD_EXIT = 130;
constexpr WORD CMD_COPY = 210;
constexpr WORD CMD_PASTE = 215;
constexpr WORD CMD_CLEAR_ALL = 220;
constexpr WORD CMD_COLOR = 300;  // + palette slot
constexpr WORD CMD_TOOL = 400;   // + tool
constexpr WORD CMD_TOOLBOX = 500;
constexpr WORD CMD_COLORPALETTE = 505;
constexpr WORD CMD_LINESIZE = 510;  // + width 1 to 8
constexpr WORD CMD_GLINT_INVERSE = 522;
constexpr WORD CMD_ABOUT = 600;
constexpr WORD CMD_HELP_TEXT = 620;
constexpr WORD CMD_CLEAR_COLOR = 800;    // + StandardColors index
constexpr WORD CMD_INVERSE_COLOR = 900;  // + StandardColors index

LRESULT DoCommand(HWND frame, UINT message, WPARAM command, LPARAM param);

// The save question of New and the Open commands. Returns TRUE when the command may go on:
// nothing was changed, the answer was No, or Yes and the work was written. A Yes whose save
// failed or whose Save dialog was cancelled returns FALSE, and the work stays as it was.
BOOL AskToSaveChanges(HWND frame);
// Opens the first file of a drop as an icon, as Open does (asking about unsaved changes
// first, with the same messages), and releases the drop.
void OpenDroppedIcon(HWND frame, HDROP drop);
// Builds the mask and writes the work to its file, or through the Save dialog when it has
// none yet. Returns 1 when the icon was written; IsModified is cleared only then.
int SaveWork(HWND frame, BOOL always_ask_name);
