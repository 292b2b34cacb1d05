/*
 * Turns the saved icon into a Program Manager item by posting bracketed DDE execute commands, each
 * as text in its own global memory block. ADDICON runs the dialog: it has the frame save the work
 * first, lists the existing groups, and on OK hands over to AddItem. AddItem checks the fields,
 * then posts the group command before the item command, because the item command names no group
 * and lands in the one just created or activated. The two Send functions check the lengths and
 * format the text, and PostExecute deals with the memory and the posting.
 */
#include "editor/files/program_item.h"

#include <cstring>

#include "editor/shell/commands.h"
#include "editor/shell/editor_state.h"
#include "platform/shell/command_mapping.h"

namespace {

constexpr DWORD kGroupBlock = 101;
// The fixed parts of the item command, "[AddItem(", three commas and ")]", take 14 characters.
// SendAddItem lets the three strings total at most 376, so with index 0 the longest text is 391
// characters and its zero.
constexpr DWORD kItemBlock = 401;
// "[CreateGroup(" and ")]" around the name must fit the group block with its zero.
constexpr int kLongestGroup = 85;

// Posts one execute command; the Program Manager owns the block once the post went through.
int PostExecute(HWND owner, const char* text, DWORD block_size) {
  // A text of exactly block_size characters is refused too, since the zero needs a byte: 100
  // characters is the most for a block of 101.
  if (static_cast<DWORD>(lstrlen(text)) >= block_size) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, block_size);
  if (!block) return 0;
  char* p = static_cast<char*>(GlobalLock(block));
  if (!p) {
    GlobalFree(block);
    return 0;
  }
  lstrcpy(p, text);
  GlobalUnlock(block);
  HWND manager = FindWindow("Progman", nullptr);
  // The execute message carries the block's handle in the high word. The block is freed here only
  // when there is no window to post to or the post failed.
  if (!manager || !PostMessage(manager, WM_DDE_EXECUTE, owner, MAKELONG(0, block)))
    GlobalFree(block);
  return 1;
}

// The refused characters are the syntax of the execute commands: a description such as "Draw,
// small" would be read as two parameters. An empty string passes.
bool Carriable(const char* value) {
  for (const char* p = value; *p; ++p)
    if (std::strchr(",()[]\"", *p)) return false;
  return true;
}

void ListGroups(HWND dialog) {
  HWND manager = FindWindow("Progman", nullptr);
  if (!manager) return;
  // The group windows are grandchildren of the Program Manager's frame: its child is the MDI
  // client, whose first child is the topmost group. That one is listed first and preselected.
  HWND group = GetWindow(GetWindow(manager, GW_CHILD), GW_CHILD);
  if (!group) return;
  char name[100];
  name[0] = 0;
  GetWindowText(group, name, sizeof name);
  SendDlgItemMessage(dialog, ID_ITEM_GROUP, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                     PointerParam(name));
  SendDlgItemMessage(dialog, ID_ITEM_GROUP, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                     PointerParam(name));
  for (group = GetWindow(group, GW_HWNDNEXT); group; group = GetWindow(group, GW_HWNDNEXT)) {
    name[0] = 0;
    GetWindowText(group, name, sizeof name);
    // A window without a title cannot be named in a CreateGroup command, so it is left out of the
    // list.
    if (name[0])
      SendDlgItemMessage(dialog, ID_ITEM_GROUP, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                         PointerParam(name));
  }
}

// Each refusal returns with the dialog still open, so the user can correct the field; only the
// path warning can be overridden, with OK.
void AddItem(HWND dialog) {
  char group[100], description[100], command[128];
  group[0] = description[0] = command[0] = 0;
  GetDlgItemText(dialog, ID_ITEM_GROUP, group, sizeof group);
  GetDlgItemText(dialog, ID_ITEM_DESCRIPTION, description, sizeof description);
  GetDlgItemText(dialog, ID_ITEM_COMMAND, command, sizeof command);
  // The desktop starts the item's program, so the warning is for a program that cannot be
  // found: neither one of ours (GLINTMARK.EXE, OMBREL.EXE) nor an existing file; arguments
  // after the program do not matter.
  if (!platform::shell::CommandLineResolves(command) &&
      MessageBox(dialog,
                 "The specified path is invalid. \r\nPlease check your command line,\reither the "
                 "file does "
                 "not exist\ror it is not in that directory.",
                 "Invalid Path", MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
    return;
  if (!Carriable(group) || !Carriable(description) || !Carriable(command) ||
      !Carriable(EditorState.CurrentFileName)) {
    MessageBox(
        dialog,
        "The Program Manager cannot take a comma, a parenthesis,\r\na square bracket or a double "
        "quote in the group,\r\nthe description, the command line or the icon's path.",
        "Invalid Character", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // SendCreateGroup applies the same limit but only returns 0; testing it here gives the user a
  // message.
  if (lstrlen(group) > kLongestGroup) {
    MessageBox(dialog, "The group name is too long.", "Invalid Group", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  HWND frame = FindWindow(FRAME_CLASS, nullptr);
  SendCreateGroup(frame, group);
  SendAddItem(frame, command, description, EditorState.CurrentFileName, 0);
  EndDialog(dialog, 1);
}

}  // namespace

int SendCreateGroup(HWND owner, LPCSTR group) {
  char text[kGroupBlock + 32];
  if (lstrlen(group) > kLongestGroup) return 0;
  wsprintf(text, "[CreateGroup(%s)]", group);
  return PostExecute(owner, text, kGroupBlock);
}

int SendAddItem(HWND owner, LPCSTR command_line, LPCSTR description, LPCSTR icon_path,
                int icon_index) {
  if (lstrlen(command_line) + lstrlen(description) + lstrlen(icon_path) + 24 >=
      static_cast<int>(kItemBlock))
    return 0;
  char text[kItemBlock];
  wsprintf(text, "[AddItem(%s,%s,%s,%d)]", command_line, description, icon_path, icon_index);
  return PostExecute(owner, text, kItemBlock);
}

BOOL ADDICON(HWND dialog, UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  switch (message) {
    case WM_INITDIALOG:
      // Sent rather than posted, so the save, with its name dialog for unnamed work, is over
      // before the groups are listed and before AddItem reads CurrentFileName.
      SendMessage(FindWindow(FRAME_CLASS, nullptr), WM_COMMAND, CMD_SAVE, 0);
      ListGroups(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (wparam) {
        case ID_ITEM_OK:
          AddItem(dialog);
          return TRUE;
        case ID_ITEM_CANCEL:
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}
