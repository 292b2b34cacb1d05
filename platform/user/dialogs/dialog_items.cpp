// The calls that reach a dialog's controls by number: their text, numbers in their text,
// messages to them, and the marks of check boxes and radio buttons.
#include <cstdio>
#include <cstdlib>

#include "platform/user/dialogs/dialog_manager.h"

using namespace platform;

// Each call finds the control with GetDlgItem and then works through its text or a message, so a
// number that names no control does nothing or gives 0. Integers pass through text and are held to
// 16 bits both ways, and the button calls go through SendDlgItemMessage.
void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  if (HWND control = GetDlgItem(dialog, id)) SetWindowText(control, text ? text : "");
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Leaves an empty string for the caller when the control is not found.
  buffer[0] = '\0';
  HWND control = GetDlgItem(dialog, id);
  if (!control) return 0;
  return GetWindowText(control, buffer, size);
}

// Only the low 16 bits count: 65535 is written as "-1" when signed and as "65535" otherwise.
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  char text[16];
  if (is_signed)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<std::int16_t>(value)));
  else
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(static_cast<WORD>(value)));
  SetDlgItemText(dialog, id, text);
}

// Accepts blanks around the digits, and a minus sign only when signed. As 0 is also a valid
// number, `translated` is what tells failure apart. A signed "-5" comes back as 65531, its 16-bit
// pattern.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
  if (translated) *translated = FALSE;
  char text[64];
  if (!GetDlgItem(dialog, id)) return 0;
  GetDlgItemText(dialog, id, text, sizeof text);
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' && is_signed) {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  long value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p - '0');
    if (value > 65535) return 0;  // too large for the 16-bit result
    ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '\0') return 0;
  if (negative) value = -value;
  if (is_signed && (value < -32768 || value > 32767)) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(static_cast<WORD>(value));
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessage(control, message, wparam, lparam) : 0;
}

void CheckDlgButton(HWND dialog, int id, UINT check) {
  SendDlgItemMessage(dialog, id, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  if (!GetDlgItem(dialog, id)) return 0;
  return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

// Clears every other number in the range, both ends included; a check_id outside it leaves none
// checked.
void CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id) {
  for (int id = first_id; id <= last_id; ++id) CheckDlgButton(dialog, id, id == check_id ? 1 : 0);
}
