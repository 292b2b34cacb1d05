// What every control shares: class registration, notifying the parent, the font a control
// draws with, colours asked of the parent, and small drawing helpers.
#include <map>

#include "platform/core/handle_table.h"
#include "platform/user/controls/controls.h"
#include "platform/user/window.h"

namespace platform::controls {

LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
void RegisterDialogClass();

namespace {

void RegisterOne(const char* name, WNDPROC proc, UINT style, LPCSTR cursor) {
  WNDCLASS wc{};
  if (GetClassInfo(0, name, &wc)) return;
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
  RegisterOne(user::kComboListClass, ComboListProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW);
  RegisterOne("ScrollBar", ScrollBarProc, CS_DBLCLKS, IDC_ARROW);
  RegisterDialogClass();
}

void Notify(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(control)),
              MAKELONG(control, code));
}

namespace {
std::map<HWND, HFONT>& Fonts() {
  static std::map<HWND, HFONT> fonts;
  return fonts;
}
}  // namespace

void SetControlFont(HWND control, HFONT font) {
  if (font)
    Fonts()[control] = font;
  else
    Fonts().erase(control);
}
void ForgetControlFont(HWND control) { Fonts().erase(control); }

HFONT ControlFont(HWND control) {
  auto it = Fonts().find(control);
  if (it != Fonts().end() && core::KindOfHandle(it->second) == core::HandleKind::Font)
    return it->second;
  return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

char MnemonicOf(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return UpperChar(text[i + 1]);
  }
  return 0;
}

char UpperChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return static_cast<char>(u >= 'a' && u <= 'z' ? u - 0x20 : u);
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
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  HWND parent = GetParent(control);
  if (parent) {
    LRESULT r = SendMessage(parent, WM_CTLCOLOR, dc, MAKELONG(control, static_cast<WORD>(kind)));
    if (r && core::KindOfHandle(static_cast<HBRUSH>(r)) == core::HandleKind::Brush)
      return static_cast<HBRUSH>(r);
  }
  return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

}  // namespace platform::controls
