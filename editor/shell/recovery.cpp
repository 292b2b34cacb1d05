#include "editor/shell/recovery.h"

#include "editor/canvas/image.h"
#include "editor/files/icon_file.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/help_line.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace {

constexpr const char* kSection = "Glintmark";
constexpr const char* kCopyKey = "RecoveryCopy";
constexpr const char* kOfKey = "RecoveryOf";
constexpr const char* kSuffix = "-RECOVERED.ICO";

// "C:\ICONS\SMILE.ICO" -> "C:\ICONS\SMILE-RECOVERED.ICO". False when it does not fit.
bool BesideName(const char* original, char* out, int size) {
  const char* name = original;
  for (const char* p = original; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  const char* dot = nullptr;
  for (const char* p = name; *p; ++p)
    if (*p == '.') dot = p;
  const int stem = static_cast<int>((dot ? dot : name + lstrlen(name)) - original);
  if (stem == static_cast<int>(name - original) || stem + lstrlen(kSuffix) >= size) return false;
  for (int i = 0; i < stem; ++i) out[i] = original[i];
  out[stem] = 0;
  lstrcat(out, kSuffix);
  return true;
}

// The copy of untitled work, in the settings folder.
bool SettingsName(char* out, int size) {
  char folder[FILE_NAME_SIZE];
  const UINT n = GetWindowsDirectory(folder, sizeof folder);
  if (n == 0 || n >= sizeof folder) return false;
  const char* separator = folder[n - 1] == '\\' || folder[n - 1] == '/' ? "" : "\\";
  if (static_cast<int>(n) + lstrlen(separator) + lstrlen("UNTITLED") + lstrlen(kSuffix) >= size)
    return false;
  wsprintf(out, "%s%sUNTITLED%s", folder, separator, kSuffix);
  return true;
}

// SaveIconFile under another name, leaving the work's own name as it was.
bool WriteCopy(HWND frame, const char* copy) {
  char own[FILE_NAME_SIZE];
  lstrcpy(own, EditorState.CurrentFileName);
  const WORD named = EditorState.FileIsNamed;
  lstrcpy(EditorState.CurrentFileName, copy);
  EditorState.FileIsNamed = 1;  // an older copy is replaced without a question
  const int written = SaveIconFile(frame);
  lstrcpy(EditorState.CurrentFileName, own);
  EditorState.FileIsNamed = named;
  return written != 0;
}

void Forget() {
  WriteProfileString(kSection, kCopyKey, nullptr);
  WriteProfileString(kSection, kOfKey, nullptr);
}

}  // namespace

int KeepRecoveryCopy(HWND frame) {
  char copy[FILE_NAME_SIZE];
  BuildAndMask();
  const bool named = EditorState.FileIsNamed && EditorState.CurrentFileName[0];
  // Beside the icon when its folder takes it, else with the settings.
  bool written =
      named && BesideName(EditorState.CurrentFileName, copy, sizeof copy) && WriteCopy(frame, copy);
  if (!written) written = SettingsName(copy, sizeof copy) && WriteCopy(frame, copy);
  if (!written) return 0;
  WriteProfileString(kSection, kCopyKey, copy);
  WriteProfileString(kSection, kOfKey, named ? EditorState.CurrentFileName : "");
  return 1;
}

void OfferRecoveryCopy(HWND frame) {
  char copy[FILE_NAME_SIZE];
  char of[FILE_NAME_SIZE];
  GetProfileString(kSection, kCopyKey, "", copy, sizeof copy);
  GetProfileString(kSection, kOfKey, "", of, sizeof of);
  if (!copy[0]) return;
  // Asked once: whatever the answer, the note goes.
  Forget();
  OFSTRUCT record;
  if (OpenFile(copy, &record, OF_EXIST) == HFILE_ERROR) return;
  char text[2 * FILE_NAME_SIZE + 120];
  if (of[0])
    wsprintfN(text, sizeof text,
              "Changes to %s were not saved when GLINTMARK! was last ended.\r\nOpen the "
              "recovered copy?",
              of);
  else
    lstrcpy(text,
            "Changes to an untitled icon were not saved when GLINTMARK! was last ended.\r\n"
            "Open the recovered copy?");
  if (MessageBox(frame, text, "Recovered changes...", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    OpenFile(copy, &record, OF_DELETE);
    return;
  }
  lstrcpy(EditorState.CurrentFileName, copy);
  if (!LoadIconFile(frame)) {
    // The copy stays where it is, for the user to look at.
    EditorState.CurrentFileName[0] = 0;
    EditorState.FileIsNamed = 0;
    UpdateTitle(nullptr);
    return;
  }
  lstrcpy(EditorState.CurrentFileName, of);
  EditorState.FileIsNamed = of[0] ? 1 : 0;
  EditorState.IsModified = 1;
  InvalidateRect(GetDlgItem(frame, ID_CANVAS), nullptr, TRUE);
  // The title box repaints at once when its text changes; the frame's repaint then comes
  // after it and paints the box again, rather than over it.
  UpdateTitle(EditorState.CurrentFileName);
  InvalidateRect(frame, nullptr, TRUE);
  OpenFile(copy, &record, OF_DELETE);
}
