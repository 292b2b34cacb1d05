// The standard controls' window classes ("Static", "Button", "Edit", "ListBox", "ComboBox",
// "ScrollBar"): the record each control keeps with its window, what their procedures share,
// and what the dialog manager above them uses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/user.h"
#include "platform/user/control_state.h"

namespace platform::controls {

// The record a live window keeps, or nullptr (a stale handle, or a window without one).
ControlState* ControlStateOfWindow(HWND hwnd);
// Gives a live window without a record this one; false (and the record dropped) otherwise.
bool GiveControlState(HWND hwnd, std::unique_ptr<ControlState> state);

// The record of a live window that is a control of kind T, or nullptr for any other handle.
template <class T>
T* ControlStateOf(HWND hwnd) {
  return dynamic_cast<T*>(ControlStateOfWindow(hwnd));
}

// A control's procedure makes its record at the first message its window gets. nullptr for a
// handle that is gone or a window that already keeps a record of another kind.
template <class T>
T* AttachControlState(HWND hwnd) {
  if (T* s = ControlStateOf<T>(hwnd)) return s;
  auto fresh = std::make_unique<T>();
  T* s = fresh.get();
  return GiveControlState(hwnd, std::move(fresh)) ? s : nullptr;
}

// The record of a control the code in its procedure works on. When the window went away
// during the message (a parent that destroyed it on a notification), what is left of the
// message works on a blank record that nothing keeps.
template <class T>
T& StateOrBlank(HWND hwnd) {
  if (T* s = ControlStateOf<T>(hwnd)) return *s;
  static T blank;
  blank = T{};
  return blank;
}

// What a control does when the messages every control shares arrive.
struct SharedMessages {
  // WM_ENABLE: shows the control in its new state.
  void (*show_enabled)(HWND control, bool enabled);
  // WM_SETFONT, once the font is kept: shows the new font (`redraw` as the message asks).
  // nullptr for a control that draws no text: it keeps no font and answers neither message.
  void (*font_changed)(HWND control, HFONT font, bool redraw);
};

// Answers WM_ENABLE, WM_SETFONT, WM_GETFONT and WM_NCDESTROY as every control does; each
// control's procedure asks it first. True when it answered, with the answer in `result`.
bool SharedControlMessage(HWND control, UINT message, WPARAM wparam, LPARAM lparam,
                          const SharedMessages& how, LRESULT& result);

// Registers the control classes when they are not registered (a test session clears every
// class when it ends, so the dialog manager asks again each time it makes a dialog).
void RegisterControlClasses();

// Sends WM_COMMAND to the control's parent (for a pop-up, its owner) with the control's
// number, the notification code in the high word and the control in the low word.
void Notify(HWND control, WORD code);

// The font a control draws with: the one WM_SETFONT gave it, else the system font.
HFONT ControlFont(HWND control);

// Lines of text with their mnemonic: '&' marks the next character, "&&" is one '&'.
char MnemonicOf(const std::string& text);
// Any letter of the code page as its capital, as mnemonics compare: a key names a control
// whether it types the small letter or the capital.
char UpperChar(char c);

// Drawing helpers in the platform's look.
void FillSolid(HDC dc, const RECT& r, COLORREF color);
void FrameSolid(HDC dc, const RECT& r, COLORREF color);

// Colours a control asks its parent for with WM_CTLCOLOR; the brush is the one to erase
// with (the parent's, or a white one of the control's own).
HBRUSH ControlColors(HWND control, HDC dc, int kind);

// Whether a window is a dialog of the dialog manager (its record says so; it answers
// DM_GETDEFID).
bool IsDialogWindow(HWND hwnd);

// The combo box a window belongs to (itself or its field or list) when its list is down;
// 0 otherwise. Enter and Escape then close the list instead of ending the dialog.
HWND DroppedComboOf(HWND hwnd);
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT ComboListProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Presses a button as a click would: automatic boxes change their mark, the parent hears.
void ClickButton(HWND button);

// A scroll bar control's range and position. The first parameter of SBM_SETPOS is the
// position, its second whether to redraw; SBM_SETRANGE takes the range as low and high
// word of the second parameter and redraws when the first is not 0.
constexpr UINT SBM_SETPOS = WM_USER + 0x70;
constexpr UINT SBM_GETPOS = WM_USER + 0x71;
constexpr UINT SBM_SETRANGE = WM_USER + 0x72;
constexpr UINT SBM_GETRANGE = WM_USER + 0x73;

// The longest text a list item keeps; longer items are cut.
constexpr int kMaxItemText = 255;

}  // namespace platform::controls
