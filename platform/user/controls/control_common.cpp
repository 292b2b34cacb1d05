// What every control shares: class registration, notifying the parent, the font a control
// draws with, colours asked of the parent, and small drawing helpers.
#include "platform/core/handle_table.h"
#include "platform/kernel/char_case.h"
#include "platform/user/controls/controls.h"
#include "platform/user/window.h"

namespace platform::controls {

LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);

namespace {

void RegisterOne(const char* name, WNDPROC proc, UINT style, LPCSTR cursor) {
  WNDCLASS wc{};
  // A class that is already there is left alone, so registering can be repeated at no harm.
  if (GetClassInfo(0, name, &wc)) return;
  // CS_GLOBALCLASS lets every module create windows of the class, not just the one that registered
  // it.
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.hCursor = LoadCursor(0, cursor);
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

// Programs make control windows with CreateWindow before any dialog exists (the editor's
// help line is a "Static"), so the classes are there from the start as well.
struct RegisterAtStart {
  RegisterAtStart() { RegisterControlClasses(); }
} register_at_start;

}  // namespace

void RegisterControlClasses() {
  RegisterOne("Static", StaticProc, CS_DBLCLKS, IDC_ARROW);
  RegisterOne("Button", ButtonProc, CS_DBLCLKS, IDC_ARROW);
  RegisterOne("Edit", EditProc, CS_DBLCLKS, IDC_IBEAM);
  RegisterOne("ListBox", ListBoxProc, CS_DBLCLKS, IDC_ARROW);
  RegisterOne("ComboBox", ComboBoxProc, CS_DBLCLKS, IDC_ARROW);
  // CS_SAVEBITS keeps the screen under the list, so that closing it need not repaint the windows
  // below.
  RegisterOne(user::kComboListClass, ComboListProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW);
  RegisterOne("ScrollBar", ScrollBarProc, CS_DBLCLKS, IDC_ARROW);
}

void Notify(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  // SendMessage returns after the parent has handled the code, and the parent may have destroyed
  // the control by then; callers check IsWindow before going on.
  SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(control)),
              MAKELONG(control, code));
}

// The window owns the record, so the pointer is good just as long as the window lives.
ControlState* ControlStateOfWindow(HWND hwnd) {
  user::Window* w = user::LookupWindow(hwnd);
  return w ? w->control.get() : nullptr;
}

bool GiveControlState(HWND hwnd, std::unique_ptr<ControlState> state) {
  user::Window* w = user::LookupWindow(hwnd);
  // An existing record is not replaced, as code may hold references into it.
  if (!w || w->control) return false;
  w->control = std::move(state);
  return true;
}

bool SharedControlMessage(HWND control, UINT message, WPARAM wparam, LPARAM lparam,
                          const SharedMessages& how, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_ENABLE:
      how.show_enabled(control, wparam != 0);
      return true;
    case WM_SETFONT:
      // Unanswered, the message goes on to the control's own procedure.
      if (!how.font_changed) return false;
      // Stored before the callback, which measures and draws through ControlFont.
      if (ControlState* s = ControlStateOfWindow(control)) s->font = static_cast<HFONT>(wparam);
      how.font_changed(control, static_cast<HFONT>(wparam), lparam != 0);
      return true;
    case WM_GETFONT:
      if (!how.font_changed) return false;
      result = ControlFont(control);
      return true;
    case WM_NCDESTROY:
      // The record goes with the window.
      return true;
    default:
      return false;
  }
}

bool IsDialogWindow(HWND hwnd) {
  const ControlState* s = ControlStateOfWindow(hwnd);
  return s && s->IsDialog();
}

HFONT ControlFont(HWND control) {
  const ControlState* s = ControlStateOfWindow(control);
  // The program owns the font and may have deleted it since WM_SETFONT; a handle that is no longer
  // a font gives the system font.
  if (s && s->font && core::KindOfHandle(s->font) == core::HandleKind::Font) return s->font;
  return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Returns the capital of the marked character, or 0 when there is none. "Save && E&xit" gives 'X',
// "R&&D" gives 0, and an '&' at the very end marks nothing.
char MnemonicOf(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      // Skips the second '&' of the pair, which would otherwise be read as a mark for the
      // character after it.
      ++i;
      continue;
    }
    return UpperChar(text[i + 1]);
  }
  return 0;
}

char UpperChar(char c) {
  // The cast to unsigned char keeps letters above 0x7F from turning into negative codes.
  return static_cast<char>(kernel::ToUpperChar(static_cast<unsigned char>(c)));
}

void FillSolid(HDC dc, const RECT& r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void FrameSolid(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FrameRect(dc, &r, b);
  DeleteObject(b);
}

HBRUSH ControlColors(HWND control, HDC dc, int kind) {
  // Defaults are set before the parent is asked, so that its WM_CTLCOLOR handler can override them
  // in dc.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  HWND parent = GetParent(control);
  if (parent) {
    LRESULT r = SendMessage(parent, WM_CTLCOLOR, dc, MAKELONG(control, static_cast<WORD>(kind)));
    // A parent may answer with something that is no brush; the white stock brush is used then.
    // Callers do not own the returned brush and must not delete it.
    if (r && core::KindOfHandle(static_cast<HBRUSH>(r)) == core::HandleKind::Brush)
      return static_cast<HBRUSH>(r);
  }
  return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

}  // namespace platform::controls
