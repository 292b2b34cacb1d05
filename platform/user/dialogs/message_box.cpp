// Message boxes: a caption, an icon, the text broken into centred lines, and a row of
// buttons, run as a modal dialog. Enter presses the default button, Escape the Cancel
// button where there is one, and the underlined letters their buttons.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/dialogs/dialog_manager.h"

namespace platform::dialogs {
namespace {

// MessageBox turns the type flags into an in-memory dialog template, creates the box from it at a
// placeholder size, has Arrange measure the text and place everything, then hands the box to
// RunModal. MessageBoxProc ends the dialog when a WM_COMMAND carries the id of one of its buttons,
// and RunModal returns that id as the result. ButtonsOf is the common table: template, layout and
// procedure each call it with the same type, so their buttons and order agree.
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 0xFFFE;

struct ButtonSpec {
  int id;
  const char* label;
};

// MB_OK and unknown types fall to the default case, so the list is never empty; MessageBox relies
// on that when it indexes the list by the default button.
std::vector<ButtonSpec> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default:
      return {{IDOK, "OK"}};
  }
}

// Null means no icon: MessageBox then adds no icon item and Arrange reserves no space for one.
LPCSTR IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      return IDI_HAND;
    case MB_ICONQUESTION:
      return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
      return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
      return IDI_ASTERISK;
    default:
      return nullptr;
  }
}

struct BoxInfo {
  UINT type = 0;
  std::string text;
};

// A message box keeps what it was asked to show with the dialog's record.
struct BoxState : DialogState {
  BoxInfo info;
};

// Rebuilds the button list from the type kept in BoxState, since the template is not at hand here.
BOOL MessageBoxProc(HWND box, UINT message, WPARAM wparam, LPARAM) {
  if (message != WM_COMMAND) return FALSE;
  const BoxState* s = controls::ControlStateOf<BoxState>(box);
  if (!s) return FALSE;
  const int id = wparam;
  for (const ButtonSpec& b : ButtonsOf(s->info.type))
    if (b.id == id) {
      EndDialog(box, id);
      return TRUE;
    }
  return TRUE;  // Escape without a Cancel button, or anything else: the box stays
}

// Lays the box out in pixels with the font it draws with.
void Arrange(HWND box, const BoxInfo& info, bool has_icon, int default_index) {
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  const int cw = std::max(1, tm.tmAveCharWidth), ch = std::max(1, tm.tmHeight);
  const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  // Lines wrap at five eighths of the screen less four characters, but never below twenty
  // characters: 640 pixels and cw 8 give max(160, 400 - 32) = 368.
  const int max_text = std::max(cw * 20, screen_w * 5 / 8 - 4 * cw);
  RECT text{0, 0, max_text, 0};
  DrawText(dc, info.text.c_str(), static_cast<int>(info.text.size()), &text,
           DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_CENTER);
  const std::vector<ButtonSpec> buttons = ButtonsOf(info.type);
  int button_w = cw * 9;
  for (const ButtonSpec& b : buttons) {
    RECT m{0, 0, 0, 0};
    // Without DT_NOPREFIX the & of a label is taken as the underline mark and adds no width; the
    // message text above is measured with it, matching SS_NOPREFIX on its control.
    DrawText(dc, b.label, -1, &m, DT_CALCRECT | DT_SINGLELINE);
    button_w = std::max(button_w, static_cast<int>(m.right) + 2 * cw);
  }
  SelectObject(dc, old);
  ReleaseDC(box, dc);

  const int margin = cw * 2;
  const int icon = has_icon ? GetSystemMetrics(SM_CXICON) : 0;
  // Empty text still takes one line of height.
  const int text_w = text.right - text.left, text_h = std::max<int>(text.bottom - text.top, ch);
  const int button_h = ch * 3 / 2 + 2;
  const int gap = cw * 2;
  // Buttons share the widest one's width: three of 72 pixels with gaps of 16 make 3 * 72 + 2 * 16
  // = 248.
  const int row_w =
      static_cast<int>(buttons.size()) * button_w + (static_cast<int>(buttons.size()) - 1) * gap;
  const int top_h = std::max(text_h, icon);
  char caption[256] = "";
  GetWindowText(box, caption, sizeof caption);
  const int caption_w = lstrlen(caption) * cw + 4 * cw;
  // The widest of body, button row and estimated caption decides, capped just under the screen
  // width.
  const int client_w =
      std::min(screen_w - 8, std::max({margin + (icon ? icon + margin : 0) + text_w + margin,
                                       row_w + 2 * margin, caption_w}));
  const int client_h = margin + top_h + margin + button_h + margin;

  // With a margin of 16 and a 32 pixel icon the text area starts at 64, without an icon at 16.
  const int body_left = margin + (icon ? icon + margin : 0);
  if (HWND i = GetDlgItem(box, kIconId))
    MoveWindow(i, margin, margin + (top_h - icon) / 2, icon, icon, FALSE);
  if (HWND t = GetDlgItem(box, kTextId)) {
    const int area = client_w - body_left - margin;
    MoveWindow(t, body_left + std::max(0, (area - text_w) / 2), margin + (top_h - text_h) / 2,
               std::min(area, text_w + 1), text_h, FALSE);
  }
  int x = (client_w - row_w) / 2;
  const int y = margin + top_h + margin;
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    if (HWND b = GetDlgItem(box, buttons[k].id)) {
      MoveWindow(b, x, y, button_w, button_h, FALSE);
      if (static_cast<int>(k) == default_index)
        SendMessage(box, DM_SETDEFID, static_cast<WPARAM>(buttons[k].id), 0);
    }
    x += button_w + gap;
  }
  RECT frame{0, 0, client_w, client_h};
  AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLong(box, GWL_STYLE)), FALSE);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  // The clamp to 0 keeps the top left corner on the screen when the box is larger than it.
  SetWindowPos(box, 0, std::max(0, (screen_w - w) / 2), std::max(0, (screen_h - h) / 2), w, h,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace
}  // namespace platform::dialogs

using namespace platform;
using namespace platform::dialogs;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  RegisterDialogClasses();
  if (owner && !IsWindow(owner)) owner = 0;
  HWND top = TopLevelWindow(owner);
  BoxInfo info;
  info.type = type;
  info.text = text ? text : "";
  const std::vector<ButtonSpec> buttons = ButtonsOf(type);
  // MB_DEFBUTTON2 is 0x100 and gives index 1. An index past the last button, such as MB_DEFBUTTON3
  // with MB_YESNO, falls back to the first.
  int default_index = static_cast<int>((type & MB_DEFMASK) >> 8);
  if (default_index >= static_cast<int>(buttons.size())) default_index = 0;

  core::DialogTemplate tmpl;
  tmpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN;
  tmpl.cx = 100;
  tmpl.cy = 50;
  tmpl.caption = caption ? caption : "Error";
  LPCSTR icon_name = IconOf(type);
  if (icon_name) {
    core::DialogItemTemplate icon;
    icon.cls = core::DialogClass::Static;
    icon.style = WS_VISIBLE | SS_ICON;
    icon.id = static_cast<WORD>(kIconId);
    tmpl.items.push_back(icon);
  }
  core::DialogItemTemplate label;
  label.cls = core::DialogClass::Static;
  label.style = WS_VISIBLE | SS_CENTER | SS_NOPREFIX | WS_GROUP;
  label.id = static_cast<WORD>(kTextId);
  label.text = info.text;
  tmpl.items.push_back(label);
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    core::DialogItemTemplate b;
    b.cls = core::DialogClass::Button;
    // WS_GROUP on the first button alone ends the label's group and puts all the buttons in one,
    // which the arrow keys move through.
    b.style = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (k == 0 ? WS_GROUP : 0);
    b.id = static_cast<WORD>(buttons[k].id);
    b.text = buttons[k].label;
    tmpl.items.push_back(b);
  }

  // A box without an owner, or one that asks for it, keeps every window of the program
  // out of the way; otherwise only its owner.
  std::vector<HWND> disabled;
  // Read before the box exists, because showing the box changes the active window.
  const HWND was_active = GetActiveWindow();
  const bool whole_task = (type & (MB_TASKMODAL | MB_SYSTEMMODAL)) || !top;
  if (whole_task) {
    // Collected before the box is created, so the box is not in the list. Windows already disabled
    // are left out, so they are not enabled by mistake afterwards.
    for (HWND h = GetTopWindow(0); h; h = GetWindow(h, GW_HWNDNEXT))
      if (IsWindowEnabled(h) && IsWindowVisible(h)) disabled.push_back(h);
  }
  auto state = std::make_unique<BoxState>();
  state->info = info;
  HWND box = CreateFromTemplate(0, tmpl, top, MessageBoxProc, 0, true, std::move(state));
  if (!box) return 0;
  if (icon_name) SendDlgItemMessage(box, kIconId, STM_SETICON, LoadIcon(0, icon_name), 0);
  Arrange(box, info, icon_name != nullptr, default_index);
  // RunModal gives the focus to saved_focus once the box is shown, so the default button starts
  // with it.
  if (DialogState* s = StateOf(box))
    s->saved_focus = GetDlgItem(box, buttons[static_cast<std::size_t>(default_index)].id);
  // Done only after creation succeeded, so the early return above leaves no window disabled. The
  // owner is skipped here and in the callback; RunModal receives it separately.
  for (HWND h : disabled)
    if (h != top) EnableWindow(h, FALSE);
  // The windows come back before the box goes, so that the activation returns to them.
  return RunModal(box, top, [&] {
    // A window may have been destroyed while the loop ran, hence the check.
    for (HWND h : disabled)
      if (h != top && IsWindow(h)) EnableWindow(h, TRUE);
    if (!top && IsWindow(was_active) && was_active != box) SetActiveWindow(was_active);
  });
}
