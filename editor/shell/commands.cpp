/*
 * Carries out the frame's commands, from menus, palettes and other windows, on the picture in
 * WorkBitmap and the settings in EditorState. DoCommand first handles the families coded as a base
 * plus an index, then the single commands. New, the two Open commands and a dropped file go
 * through AskToSaveChanges before they replace the work, and saving of every kind goes through
 * SaveWork. Setting changes update EditorState, repaint their part of the info window and, for
 * tools and colours, tell the palette window if it is open.
 */
#include "editor/shell/commands.h"

#include "editor/canvas/colors.h"
#include "editor/canvas/image.h"
#include "editor/files/file_dialogs.h"
#include "editor/files/icon_browser.h"
#include "editor/files/icon_file.h"
#include "editor/files/program_item.h"
#include "editor/palette/toolbox.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/help_line.h"

namespace {

HWND Canvas(HWND frame) { return GetDlgItem(frame, ID_CANVAS); }

// The coordinates are those of the info window. Only this part is invalidated, without erasing,
// and UpdateWindow has it painted before the command goes on.
void RepaintInfoArea(HWND frame, int left, int top, int right, int bottom) {
  HWND info = GetDlgItem(frame, ID_INFOWINDOW);
  RECT r;
  SetRect(&r, left, top, right, bottom);
  InvalidateRect(info, &r, FALSE);
  UpdateWindow(info);
}

void ReplaceWithDefaultImage() {
  HBITMAP fresh = LoadBitmap(EditorState.AppInstance, "ID_DEFBMP");
  // The old image is deleted only once the new one is loaded, so WorkBitmap stays valid when the
  // resource cannot be had.
  if (!fresh) return;
  DeleteObject(WorkBitmap);
  WorkBitmap = fresh;
}

void DrawPreview(HWND frame) {
  HDC dc = GetDC(frame);
  HDC image = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(image, WorkBitmap);
  BitBlt(dc, 240, 15, 32, 32, image, 0, 0, SRCCOPY);
  if (old) SelectObject(image, old);
  DeleteDC(image);
  ReleaseDC(frame, dc);
}

// MakeProcInstance ties the procedure to this instance's data, and the thunk must live until the
// modal DialogBox returns. DialogBox gives -1 when the dialog cannot be created, so callers should
// compare with 1 rather than test for non-zero.
int RunDialog(HWND frame, LPCSTR name, DLGPROC procedure) {
  DLGPROC instance = MakeProcInstance(procedure, EditorState.AppInstance);
  const int result = DialogBox(EditorState.AppInstance, name, frame, instance);
  FreeProcInstance(instance);
  return result;
}

void Copy(HWND frame) {
  HDC dc = GetDC(frame);
  // The clipboard takes over the bitmap it is given, so it gets a copy and WorkBitmap stays with
  // the editor.
  HBITMAP copy = CreateCompatibleBitmap(dc, 32, 32);
  HDC from = CreateCompatibleDC(dc);
  HDC to = CreateCompatibleDC(dc);
  HGDIOBJ old_from = SelectObject(from, WorkBitmap);
  HGDIOBJ old_to = SelectObject(to, copy);
  BitBlt(to, 0, 0, 32, 32, from, 0, 0, SRCCOPY);
  // Both bitmaps are taken out of their device contexts before these are deleted; the copy must
  // not be selected anywhere when the clipboard receives it.
  SelectObject(from, old_from);
  SelectObject(to, old_to);
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(frame, dc);
  if (OpenClipboard(frame)) {
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, copy);  // the clipboard owns it now
    CloseClipboard();
  } else {
    // Nobody has taken the copy in this case, so it is still ours to delete.
    DeleteObject(copy);
  }
  EditorState.IsModified = 1;
}

void Paste(HWND frame) {
  if (OpenClipboard(frame)) {
    // This handle stays the clipboard's: it is not deleted here, and it is used only until
    // CloseClipboard. Its pixels are copied into the existing WorkBitmap instead of replacing that
    // bitmap.
    HBITMAP pasted = GetClipboardData(CF_BITMAP);
    if (!pasted) {
      CloseClipboard();
      return;
    }
    HDC dc = GetDC(frame);
    HDC from = CreateCompatibleDC(dc);
    HDC to = CreateCompatibleDC(dc);
    HGDIOBJ old_from = SelectObject(from, pasted);
    HGDIOBJ old_to = SelectObject(to, WorkBitmap);
    // Nothing is scaled: of a larger picture only the top-left 32 by 32 pixels are taken.
    BitBlt(to, 0, 0, 32, 32, from, 0, 0, SRCCOPY);
    SelectObject(from, old_from);
    SelectObject(to, old_to);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(frame, dc);
    CloseClipboard();
    DrawPreview(frame);
  }
  EditorState.IsModified = 1;
  InvalidateRect(Canvas(frame), nullptr, TRUE);
}

// Sets the right button's colour when the high word of param is not 0, as in a palette's
// right-button report, or when ShiftCount is not 0; otherwise the left button's. The pen is built
// with the current PenWidth, which is why a change of line size runs through here as well.
void SetColor(HWND frame, WORD slot, LPARAM param) {
  const COLORREF color = SlotColor(slot);
  if (HIWORD(static_cast<DWORD>(param)) != 0 || EditorState.ShiftCount != 0) {
    EditorState.RightColor = slot;
    DeleteObject(EditorState.RightPen);
    DeleteObject(EditorState.RightBrush);
    EditorState.RightPen = CreatePen(PS_SOLID, EditorState.PenWidth, color);
    EditorState.RightBrush = CreateSolidBrush(color);
    RepaintInfoArea(frame, 55, 19, 80, 44);
  } else {
    EditorState.LeftColor = slot;
    DeleteObject(EditorState.LeftPen);
    DeleteObject(EditorState.LeftBrush);
    EditorState.LeftPen = CreatePen(PS_SOLID, EditorState.PenWidth, color);
    EditorState.LeftBrush = CreateSolidBrush(color);
    RepaintInfoArea(frame, 15, 19, 40, 44);
  }
  // Keeps an open palette in step with a colour chosen elsewhere, such as from a menu. A palette
  // that reported the pick itself already has the cell marked and ignores the message.
  if (HWND palette = FindWindow(TOOLBOX_CLASS, "Color Palette"))
    PostMessage(palette, TOOLBOX_SELECT, static_cast<WPARAM>(CMD_COLOR + slot), slot);
}

void TogglePalette(HWND frame, WORD command) {
  const bool tools = command == CMD_TOOLBOX;
  HMENU menu = GetMenu(frame);
  // Whether the palette is open is not stored anywhere; it is found by class and title. These
  // titles therefore have to match the ones passed to CreateToolBox below, and "Tools" is also the
  // name the palette's help texts are chosen by.
  if (HWND palette = FindWindow(TOOLBOX_CLASS, tools ? "Tools" : "Color Palette")) {
    DestroyWindow(palette);
    CheckMenuItem(menu, command, MF_BYCOMMAND | MF_UNCHECKED);
    return;
  }
  CheckMenuItem(menu, command, MF_BYCOMMAND | MF_CHECKED);
  RECT r;
  GetWindowRect(frame, &r);
  if (tools)
    CreateToolBox(
        EditorState.AppInstance, SW_SHOW, frame, 8, TOOLBOX_TWO_COLUMNS, "Tools", TRUE, 0,
        r.top + 52, r.left + 323, 25, 25,
        "ID_TOOL0/ID_TOOL1/ID_TOOL2/ID_TOOL3/ID_TOOL4/ID_TOOL5/ID_TOOL6/ID_TOOL7/ID_TOOL8/", 2);
  else
    CreateToolBox(
        EditorState.AppInstance, SW_SHOW, frame, 16, TOOLBOX_TWO_ROWS, "Color Palette", TRUE, 2,
        r.bottom - EditorState.CaptionHeight, r.left + 14, 25, 25,
        "ID_COLOR0/ID_COLOR1/ID_COLOR2/ID_COLOR3/ID_COLOR4/ID_COLOR5/ID_COLOR6/ID_COLOR7/"
        "ID_COLOR8/ID_COLOR9/ID_COLOR10/ID_COLOR11/ID_COLOR12/ID_COLOR13/ID_COLOR14/ID_COLOR15/",
        2);
}

void ToggleHelpLine(HWND frame) {
  HWND line = GetDlgItem(frame, ID_HELPLINE);
  HMENU menu = GetMenu(frame);
  if (IsWindowVisible(line)) {
    ShowWindow(line, SW_HIDE);
    // The text names what the next choice will do, so it reads ON while the line is hidden. The
    // item keeps its command number, so later look-ups still find it.
    ModifyMenu(menu, CMD_HELP_TEXT, MF_BYCOMMAND | MF_STRING, CMD_HELP_TEXT, "Help Text ON");
  } else {
    ShowWindow(line, SW_SHOW);
    ModifyMenu(menu, CMD_HELP_TEXT, MF_BYCOMMAND | MF_STRING, CMD_HELP_TEXT, "Help Text OFF");
  }
  DrawMenuBar(frame);
}

}  // namespace

// TRUE means the caller may replace the work: nothing was changed, the user declined to save, or
// the save succeeded.
BOOL AskToSaveChanges(HWND frame) {
  if (!EditorState.IsModified) return TRUE;
  if (MessageBox(frame, "Save Current Changes?", "Changes have been made...",
                 MB_YESNO | MB_ICONQUESTION) != IDYES)
    return TRUE;
  // The user asked to keep the work: when it could not be written, the command that would
  // replace it stops here, so nothing is lost.
  return SaveWork(frame, FALSE) ? TRUE : FALSE;
}

void OpenDroppedIcon(HWND frame, HDROP drop) {
  char name[FILE_NAME_SIZE];
  // Without a buffer the call returns the full length, not counting the zero. A length of
  // FILE_NAME_SIZE or more thus shows that the name was cut when copied. Only the first of several
  // dropped files is looked at.
  const UINT length = DragQueryFile(drop, 0, nullptr, 0);
  DragQueryFile(drop, 0, name, sizeof name);
  // Releases the drop's memory ahead of all the early returns; the name has been copied by then.
  DragFinish(drop);
  if (length == 0) return;
  if (!AskToSaveChanges(frame)) return;
  if (length >= sizeof name) {
    MessageBox(frame, "Unable to open file\r\n", "File Open Error", MB_OK | MB_ICONSTOP);
    return;
  }
  // A file that does not load leaves the work and its name as they were.
  char previous[FILE_NAME_SIZE];
  lstrcpy(previous, EditorState.CurrentFileName);
  const WORD was_named = EditorState.FileIsNamed;
  // LoadIconFile is given only a window, so the path has to be in EditorState before the call and
  // is put back if the load fails.
  lstrcpy(EditorState.CurrentFileName, name);
  if (!LoadIconFile(frame)) {
    lstrcpy(EditorState.CurrentFileName, previous);
    EditorState.FileIsNamed = was_named;
    return;
  }
  EditorState.IsModified = 0;
  InvalidateRect(Canvas(frame), nullptr, TRUE);
  // The title box repaints at once when its text changes; the frame's repaint then comes
  // after it and paints the box again, rather than over it.
  UpdateTitle(EditorState.CurrentFileName);
  InvalidateRect(frame, nullptr, TRUE);
}

// Writes straight to the known file, or runs the SaveBox dialog when the work has no name yet or a
// new one is wanted. Returns non-zero only if the work was written; a cancelled dialog and one
// that could not be opened both count as not written.
int SaveWork(HWND frame, BOOL always_ask_name) {
  BuildAndMask();
  int written;
  if (EditorState.FileIsNamed && !always_ask_name)
    written = SaveIconFile(frame);
  else
    written = RunDialog(frame, "SaveBox", ICOSAVE) == 1;
  SetCursor(LoadCursor(0, IDC_ARROW));
  // A failed or cancelled save keeps the work marked as changed, so it is asked about again.
  if (written) EditorState.IsModified = 0;
  UpdateTitle(EditorState.CurrentFileName);
  return written;
}

// The range tests come before the switch, so a new single command must have a number outside all
// the families or it will never reach its case. The result 1 means handled, not successful: a
// refused or cancelled command returns it too.
LRESULT DoCommand(HWND frame, UINT message, WPARAM command, LPARAM param) {
  HMENU menu = GetMenu(frame);
  if (command >= CMD_COLOR && command <= CMD_COLOR + 15) {
    SetColor(frame, static_cast<WORD>(command - CMD_COLOR), param);
    return 1;
  }
  // The index becomes the tool number and also the cell sent to the palette: CMD_TOOL + 3 sets
  // tool 3 and marks cell 3.
  if (command >= CMD_TOOL && command <= CMD_TOOL + 7) {
    EditorState.Tool = static_cast<WORD>(command - CMD_TOOL);
    RepaintInfoArea(frame, 15, 111, 40, 136);
    if (HWND palette = FindWindow(TOOLBOX_CLASS, "Tools"))
      PostMessage(palette, TOOLBOX_SELECT, command, EditorState.Tool);
    return 1;
  }
  if (command >= CMD_LINESIZE + 1 && command <= CMD_LINESIZE + 8) {
    // The old item is found through PenWidth, so it is unchecked before the new width is stored.
    // Going from 1 to 3 unchecks CMD_LINESIZE + 1 and checks CMD_LINESIZE + 3.
    CheckMenuItem(menu, CMD_LINESIZE + EditorState.PenWidth, MF_BYCOMMAND | MF_UNCHECKED);
    EditorState.PenWidth = static_cast<WORD>(command - CMD_LINESIZE);
    // A pen's width is fixed when it is created, so both colours are chosen again to rebuild the
    // pens. The 1 in the high word of the second message directs it to the right button's pen.
    SendMessage(frame, WM_COMMAND, static_cast<WPARAM>(CMD_COLOR + EditorState.LeftColor), 0);
    SendMessage(frame, WM_COMMAND, static_cast<WPARAM>(CMD_COLOR + EditorState.RightColor),
                MAKELONG(0, 1));
    CheckMenuItem(menu, command, MF_BYCOMMAND | MF_CHECKED);
    return 1;
  }
  if (command >= CMD_CLEAR_COLOR && command <= CMD_CLEAR_COLOR + 15) {
    // As with the line size, the old index is needed to find the item to uncheck, so it is used
    // before being overwritten.
    CheckMenuItem(menu, CMD_CLEAR_COLOR + EditorState.ClearColor, MF_BYCOMMAND | MF_UNCHECKED);
    EditorState.ClearColor = static_cast<WORD>(command - CMD_CLEAR_COLOR);
    CheckMenuItem(menu, command, MF_BYCOMMAND | MF_CHECKED);
    RepaintInfoArea(frame, 15, 78, 40, 103);
    return 1;
  }
  if (command >= CMD_INVERSE_COLOR && command <= CMD_INVERSE_COLOR + 15) {
    CheckMenuItem(menu, CMD_INVERSE_COLOR + EditorState.InverseColor, MF_BYCOMMAND | MF_UNCHECKED);
    EditorState.InverseColor = static_cast<WORD>(command - CMD_INVERSE_COLOR);
    CheckMenuItem(menu, command, MF_BYCOMMAND | MF_CHECKED);
    RepaintInfoArea(frame, 55, 78, 80, 103);
    return 1;
  }
  switch (command) {
    case CMD_NEW:
      if (!AskToSaveChanges(frame)) return 1;
      ReplaceWithDefaultImage();
      // Sent, not posted, so the canvas has dealt with it before SyncWorkBitmap runs.
      SendMessage(Canvas(frame), WM_ERASEBKGND, 0, 0);
      SyncWorkBitmap();
      // With the name flag cleared, the next Save asks for a file name instead of writing over the
      // previous file.
      EditorState.FileIsNamed = 0;
      EditorState.IsModified = 0;
      UpdateTitle(nullptr);
      return 1;
    case CMD_OPEN_ICO: {
      if (!AskToSaveChanges(frame)) return 1;
      // The dialog puts every name looked at or tried into the work's name; when it is
      // cancelled the work keeps its own, so that Save does not write over another file.
      char previous[FILE_NAME_SIZE];
      lstrcpy(previous, EditorState.CurrentFileName);
      const WORD was_named = EditorState.FileIsNamed;
      if (RunDialog(frame, "FILEOPEN", ICOOPEN) != 1) {
        lstrcpy(EditorState.CurrentFileName, previous);
        EditorState.FileIsNamed = was_named;
      }
      InvalidateRect(Canvas(frame), nullptr, TRUE);
      UpdateTitle(EditorState.CurrentFileName);
      // Dialogs have surfaces of their own here, so closing one uncovers nothing: the
      // preview box is repainted as it would be when the dialog over it went away. The
      // title was set first, so that its box is painted again after the frame, not under it.
      InvalidateRect(frame, nullptr, TRUE);
      return 1;
    }
    case CMD_OPEN_EXE:
      if (!AskToSaveChanges(frame)) return 1;
      RunDialog(frame, "RIPEXEBOX", RIPEXE);
      // An image taken from a program has no icon file of its own, so a later Save must ask for a
      // name rather than overwrite the file named before.
      EditorState.FileIsNamed = 0;
      UpdateTitle(nullptr);
      InvalidateRect(frame, nullptr, TRUE);
      return 1;
    case CMD_SAVE:
      SaveWork(frame, FALSE);
      return 1;
    case CMD_SAVE_AS:
      SaveWork(frame, TRUE);
      return 1;
    case CMD_ADD_ITEM:
      RunDialog(frame, "AddIcon", ADDICON);
      return 1;
    case CMD_EXIT:
      // Closing goes through the window's own WM_CLOSE handling, the same as from the system menu,
      // and being posted it starts only after this command has returned.
      PostMessage(frame, WM_CLOSE, 0, 0);
      return 1;
    case CMD_COPY:
      Copy(frame);
      return 1;
    case CMD_PASTE:
      Paste(frame);
      return 1;
    case CMD_CLEAR_ALL:
      // Unlike New, this counts as an edit: nothing is asked, the work keeps its file name, and it
      // is marked as changed.
      ReplaceWithDefaultImage();
      SendMessage(Canvas(frame), WM_ERASEBKGND, 0, 0);
      SyncWorkBitmap();
      EditorState.IsModified = 1;
      return 1;
    case CMD_TOOLBOX:
    case CMD_COLORPALETTE:
      TogglePalette(frame, command);
      return 1;
    case CMD_GLINT_INVERSE:
      EditorState.GlintInverse = EditorState.GlintInverse ? 0 : 1;
      CheckMenuItem(menu, CMD_GLINT_INVERSE,
                    MF_BYCOMMAND | (EditorState.GlintInverse ? MF_CHECKED : MF_UNCHECKED));
      return 1;
    case CMD_ABOUT:
      MessageBox(frame, "Glintmark!\nVersion 1.00", "About Glintmark!", MB_OK);
      return 1;
    case CMD_HELP_TEXT:
      ToggleHelpLine(frame);
      return 1;
    default:
      return DefWindowProc(frame, message, command, param);
  }
}
