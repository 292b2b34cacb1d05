// Directory lists: a list box (or a combo box's list) filled with the files, the
// subdirectories ([NAME]) and the drives ([-X-]) of the current directory, the path typed
// into a dialog taken apart into the drive and directory to enter and the pattern to list,
// and the chosen entry handed back in the form a path is built from.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/kernel/name_space.h"
#include "platform/user/controls/controls.h"
#include "platform/user/dialogs/dialog_manager.h"

namespace platform::dialogs {
namespace {

// DlgDirSelect writes at most this many bytes, the zero included: the smallest name buffer
// the programs hand it.
constexpr int kSelectLimit = 120;

std::string Upper(std::string s) {
  AnsiUpper(s.data());
  return s;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Enters the drive and directory of `dir` ("C:", "C:\ICONS\", "SUB", "..\"). False, with the
// current drive and directory as they were, when either does not exist.
bool Enter(const std::string& dir) {
  if (dir.empty()) return true;
  std::string rest = dir;
  const int old_drive = kernel::CurrentDrive();
  if (rest.size() >= 2 && rest[1] == ':') {
    const char letter = controls::UpperChar(rest[0]);
    if (letter < 'A' || letter > 'Z') return false;
    if (!kernel::SelectDrive(letter - 'A')) return false;
    rest = rest.substr(2);
    if (rest.empty()) return true;
  }
  // A trailing separator names the same directory, except at the root.
  std::string target = dir.substr(0, dir.size() - rest.size()) + rest;
  while (target.size() > 1 && IsSeparator(target.back()) &&
         !(target.size() == 3 && target[1] == ':'))
    target.pop_back();
  if (kernel::ChangeDirectory(target) != 0) {
    kernel::SelectDrive(old_drive);
    return false;
  }
  return true;
}

struct ListMessages {
  UINT reset, dir, get_cursel, get_text, get_textlen;
};
constexpr ListMessages kListBox{LB_RESETCONTENT, LB_DIR, LB_GETCURSEL, LB_GETTEXT, LB_GETTEXTLEN};
constexpr ListMessages kComboBox{CB_RESETCONTENT, CB_DIR, CB_GETCURSEL, CB_GETLBTEXT,
                                 CB_GETLBTEXTLEN};

int DirList(HWND dialog, LPSTR path, int list_id, int static_id, UINT attributes,
            const ListMessages& m) {
  if (!IsWindow(dialog)) return FALSE;
  std::string given = path ? path : "";
  std::string dir, pattern;
  const kernel::Resolution whole =
      HasWildcard(given) || given.empty() ? kernel::Resolution{} : kernel::ResolveDosPath(given);
  if (whole.name && whole.name->exists && whole.name->is_directory) {
    dir = given;  // a directory named without a pattern: list everything in it
  } else {
    std::size_t cut = given.find_last_of("\\/:");
    if (cut == std::string::npos) {
      pattern = given;
    } else {
      dir = given.substr(0, cut + 1);
      pattern = given.substr(cut + 1);
    }
  }
  if (!Enter(dir)) return FALSE;
  const bool defaulted = pattern.empty();
  if (defaulted) pattern = "*.*";
  if (path) {
    // The pattern is a tail of what the caller passed, so it fits where that was; the
    // default fills in only where there was room for it.
    const std::size_t room = given.size() + 1;
    const std::string kept = defaulted && room < 4 ? std::string() : pattern;
    std::memcpy(path, kept.c_str(), kept.size() + 1);
  }
  if (list_id) {
    HWND list = GetDlgItem(dialog, list_id);
    if (list) {
      SendMessage(list, m.reset, 0, 0);
      SendMessage(list, m.dir, static_cast<WPARAM>(attributes), PointerParam(pattern.c_str()));
    }
  }
  if (static_id) SetDlgItemText(dialog, static_id, Upper(kernel::CurrentDosDirectory()).c_str());
  return TRUE;
}

BOOL DirSelect(HWND dialog, LPSTR buffer, int list_id, const ListMessages& m) {
  HWND list = GetDlgItem(dialog, list_id);
  if (!list) return FALSE;
  const int sel = static_cast<int>(SendMessage(list, m.get_cursel, 0, 0));
  if (sel < 0) return FALSE;
  const int len = static_cast<int>(SendMessage(list, m.get_textlen, static_cast<WPARAM>(sel), 0));
  if (len < 0 || len > controls::kMaxItemText) return FALSE;
  char item[controls::kMaxItemText + 1] = "";
  SendMessage(list, m.get_text, static_cast<WPARAM>(sel), PointerParam(item));
  std::string text = item, out;
  BOOL special = FALSE;
  if (text.size() >= 5 && text.compare(0, 2, "[-") == 0 &&
      text.compare(text.size() - 2, 2, "-]") == 0) {
    out = text.substr(2, text.size() - 4) + ":";
    special = TRUE;
  } else if (text.size() >= 3 && text.front() == '[' && text.back() == ']') {
    out = text.substr(1, text.size() - 2) + "\\";
    special = TRUE;
  } else {
    out = text;
  }
  if (buffer) {
    const std::size_t n = std::min<std::size_t>(out.size(), kSelectLimit - 1);
    std::memcpy(buffer, out.data(), n);
    buffer[n] = '\0';
  }
  return special;
}

}  // namespace
}  // namespace platform::dialogs

using namespace platform::dialogs;

int DlgDirList(HWND dialog, LPSTR path, int list_id, int static_id, UINT attributes) {
  return DirList(dialog, path, list_id, static_id, attributes, kListBox);
}

BOOL DlgDirSelect(HWND dialog, LPSTR buffer, int list_id) {
  return DirSelect(dialog, buffer, list_id, kListBox);
}

int DlgDirListComboBox(HWND dialog, LPSTR path, int combo_id, int static_id, UINT attributes) {
  return DirList(dialog, path, combo_id, static_id, attributes, kComboBox);
}

BOOL DlgDirSelectComboBox(HWND dialog, LPSTR buffer, int combo_id) {
  return DirSelect(dialog, buffer, combo_id, kComboBox);
}
