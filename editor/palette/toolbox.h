// The palette window class: a grid of bitmap cells with one selected, reporting every pick
// to its owner with TOOLBOX_SELECT and following selections the owner posts back.
#pragma once

#include "platform/user.h"

// Both directions: palette to owner (name atom, cell | button << 16) and owner to palette
// (cell in the low word of the second parameter).
constexpr UINT TOOLBOX_SELECT = WM_USER + 1;

// Layout codes of the "ToolBoxShape" property.
constexpr WORD TOOLBOX_ROW = 13;
constexpr WORD TOOLBOX_TWO_ROWS = 26;
constexpr WORD TOOLBOX_COLUMN = 69;
constexpr WORD TOOLBOX_TWO_COLUMNS = 138;

ATOM RegisterToolBoxClass(HINSTANCE instance);
int CreateToolBox(HINSTANCE instance, int show, HWND owner, int cells, int layout, LPCSTR title,
                  BOOL has_title_bar, int initial_cell, int y, int x, int cell_height,
                  int cell_width, LPCSTR bitmap_names, int selection_style);
LRESULT TOOLBOXWNDPROC(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The top-left corner of cell k of a palette in its layout.
POINT ToolBoxCellOrigin(WORD layout, int k, int width, int height);
