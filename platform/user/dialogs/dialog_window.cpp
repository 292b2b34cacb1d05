// Dialog windows: made from a template laid out in dialog units, with the dialog's own
// procedure asked first about every message and the default handling after it; EndDialog;
// modeless dialogs.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/core/resources.h"
#include "platform/gdi/font/raster_font.h"
#include "platform/user/dialogs/dialog_manager.h"

namespace platform::dialogs {
namespace {

// CreateFromTemplate measures the font, turns dialog units into pixels, makes the window and its
// controls, and then sends WM_INITDIALOG. The DialogState record is handed over during
// WM_NCCREATE, and from then on the window procedure finds it by handle. Messages go to the
// dialog's own procedure first and to DefDlgProc when it answers 0. Any of these calls can destroy
// the dialog, so handles are checked and the record is fetched again after them.
constexpr const char* kDialogClass = "Dialog";

// Handed from CreateFromTemplate to WM_NCCREATE through the creation parameter.
struct Creation {
  // Ownership passes to the window when WM_NCCREATE takes it; still filled after creation, it
  // means the window's class did not.
  std::unique_ptr<DialogState> state;
};

// Finds the first child that reports itself as the default push button, or 0.
HWND DefaultButton(HWND dialog) {
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return h;
  }
  return 0;
}

// The brush the dialog's background is erased with: what its procedure answers for the
// dialog itself, or the window colour.
void EraseBackground(HWND dialog, HDC dc) {
  HBRUSH brush = 0;
  if (DialogState* s = StateOf(dialog); s && s->proc)
    brush = static_cast<HBRUSH>(s->proc(dialog, WM_CTLCOLOR, dc, MAKELONG(dialog, CTLCOLOR_DLG)));
  RECT box;
  GetClipBox(dc, &box);
  if (brush) {
    FillRect(dc, &box, brush);
  } else {
    HBRUSH own = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &box, own);
    // Only the brush made here is deleted; one given by the dialog's procedure stays the
    // program's.
    DeleteObject(own);
  }
}

LRESULT DialogWindowProcInner(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Erasing the dialog paints over the controls in the erased area; a control that painted
// itself before (to show a change at once) would stay covered, so they paint again after.
void RepaintControlsUnder(HWND dialog, HDC dc) {
  RECT box;
  if (!GetClipBox(dc, &box)) return;
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (!IsWindowVisible(h)) continue;
    RECT r;
    GetWindowRect(h, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    // Window rectangles are in screen coordinates and the clip box in the dialog's own, so both
    // corners are converted before they are compared.
    ScreenToClient(dialog, &tl);
    ScreenToClient(dialog, &br);
    RECT local{tl.x, tl.y, br.x, br.y}, hit;
    // FALSE asks for no new erase, which would lead back here again.
    if (IntersectRect(&hit, &local, &box)) InvalidateRect(dialog, &hit, FALSE);
  }
}

// Adds one step to the inner procedure: after an erase, whoever did it, the controls in the erased
// area are marked for painting.
LRESULT DialogWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) {
    LRESULT r = DialogWindowProcInner(hwnd, message, wparam, lparam);
    if (IsWindow(hwnd)) RepaintControlsUnder(hwnd, static_cast<HDC>(wparam));
    return r;
  }
  return DialogWindowProcInner(hwnd, message, wparam, lparam);
}

LRESULT DialogWindowProcInner(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* cs = ParamAs<CREATESTRUCT>(lparam);
    auto* creation = cs ? static_cast<Creation*>(cs->lpCreateParams) : nullptr;
    // A record already attached is kept. A dialog window made without CreateFromTemplate gets a
    // plain one, so later messages find a record too.
    if (!StateOf(hwnd))
      controls::GiveControlState(hwnd, creation && creation->state
                                           ? std::move(creation->state)
                                           : std::make_unique<DialogState>());
  }
  DialogState* s = StateOf(hwnd);
  // The dialog's procedure never sees the first and last messages of the window, when the record
  // is being attached or given up.
  if (s && s->proc && message != WM_NCDESTROY && message != WM_NCCREATE) {
    DLGPROC proc = s->proc;
    // A nonzero answer is the result of the message and ends the handling.
    if (BOOL r = proc(hwnd, message, wparam, lparam)) return r;
  }
  return DefDlgProc(hwnd, message, wparam, lparam);
}

// Multiplies before dividing to lose less: 3 units at a base of 7 give 3 * 7 / 4 = 5, where 7 / 4
// * 3 would give 3.
int Scale(int units, int base, int per) { return units * base / per; }

// A text given by number becomes "#" and the number, so 101 turns into "#101", the usual way to
// write a resource number as a name.
std::string ItemText(const core::DialogItemTemplate& item) {
  if (item.text_is_id) return "#" + std::to_string(item.text_id);
  return item.text;
}

// The dialog class is there from the start, as the control classes are.
struct RegisterAtStart {
  RegisterAtStart() { RegisterDialogClasses(); }
} register_at_start;

}  // namespace

void RegisterDialogClasses() {
  controls::RegisterControlClasses();
  WNDCLASS wc{};
  // Makes repeated calls harmless, since the class is registered only when it is not found.
  if (GetClassInfo(0, kDialogClass, &wc)) return;
  wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
  wc.lpfnWndProc = DialogWindowProc;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = kDialogClass;
  RegisterClass(&wc);
}

// `out` is written only on success.
bool LoadDialogTemplate(LPCSTR name, core::DialogTemplate& out) {
  const core::ResourceData* data = core::FindResourceData(RT_DIALOG, name);
  if (!data) return false;
  auto parsed = core::ParseDialogTemplate(data->bytes, data->size);
  if (!parsed) return false;
  out = std::move(*parsed);
  return true;
}

// Climbs while the window has WS_CHILD, so a popup is its own top level even when it has an owner.
HWND TopLevelWindow(HWND hwnd) {
  while (hwnd && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) hwnd = GetParent(hwnd);
  return hwnd;
}

HWND CreateFromTemplate(HINSTANCE instance, const core::DialogTemplate& tmpl, HWND owner,
                        DLGPROC proc, LPARAM init_param, bool modal,
                        std::unique_ptr<DialogState> state) {
  RegisterDialogClasses();
  if (!state) state = std::make_unique<DialogState>();
  state->proc = proc;
  if (tmpl.has_font) {
    // Points at 96 dots per inch, as a character height.
    const int height = -((tmpl.point_size * 96 + 36) / 72);
    // 8 points give (8 * 96 + 36) / 72 = 11; the 36 rounds to the nearest pixel. The negative
    // height asks for the size of the characters rather than of the whole line.
    state->font = CreateFont(height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, tmpl.face_name.c_str());
    state->own_font = state->font != 0;
  }
  // The stock font is the fallback, and own_font stays false for it so that it is not deleted with
  // the dialog.
  if (!state->font) state->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  // The units follow the font: its average width stands for 4 horizontal units and its height for
  // 8 vertical ones. The defaults of 8 and 16 stay if it cannot be measured.
  if (HDC dc = GetDC(0)) {
    HGDIOBJ old = SelectObject(dc, state->font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(0, dc);
    if (tm.tmAveCharWidth > 0) state->base_x = tm.tmAveCharWidth;
    if (tm.tmHeight > 0) state->base_y = tm.tmHeight;
  }
  // Copied now because the record is moved away before the controls are laid out.
  const int bx = state->base_x, by = state->base_y;
  HFONT font = state->font;
  const bool own_font = state->own_font;

  DWORD style = tmpl.style;
  if (!(style & WS_CHILD)) style |= WS_POPUP;
  if ((style & DS_MODALFRAME) && (style & WS_CAPTION) == 0) style |= WS_DLGFRAME;
  const bool visible = (style & WS_VISIBLE) != 0;
  // Created hidden, so the dialog is not seen before its controls exist and WM_INITDIALOG has been
  // answered.
  style &= ~WS_VISIBLE;

  RECT r{0, 0, Scale(tmpl.cx, bx, 4), Scale(tmpl.cy, by, 8)};
  HMENU menu = 0;
  if (tmpl.menu_is_id)
    menu = LoadMenu(instance, MAKEINTRESOURCE(tmpl.menu_id));
  else if (!tmpl.menu_name.empty())
    menu = LoadMenu(instance, tmpl.menu_name.c_str());
  // The template gives the client area; this grows it by the frame, caption and menu.
  AdjustWindowRect(&r, style, menu != 0);
  POINT at{Scale(tmpl.x, bx, 4), Scale(tmpl.y, by, 8)};
  // Positions count from the owner's client area (from the screen with DS_ABSALIGN).
  if (owner && !(tmpl.style & DS_ABSALIGN)) ClientToScreen(owner, &at);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (!(style & WS_CHILD)) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Keeps the whole dialog on the screen: at 320 wide on a 640 screen, x = 500 becomes 320. For
    // a dialog wider than the screen the inner max holds the upper limit at 0, as clamp needs
    // limits in order.
    at.x = std::clamp<int>(at.x, 0, std::max(0, sw - width));
    at.y = std::clamp<int>(at.y, 0, std::max(0, sh - height));
  }

  Creation creation{std::move(state)};
  const char* cls = tmpl.class_name.empty() ? kDialogClass : tmpl.class_name.c_str();
  HWND dialog = CreateWindowEx(0, cls, tmpl.caption.c_str(), style, at.x, at.y, width, height,
                               owner, menu, instance, &creation);
  if (!dialog) {
    if (own_font) DeleteObject(font);
    return 0;
  }
  if (!StateOf(dialog)) {
    // A dialog of a class of the program's own: its procedure hands on to DefDlgProc.
    controls::GiveControlState(
        dialog, creation.state ? std::move(creation.state) : std::make_unique<DialogState>());
  }

  for (const core::DialogItemTemplate& item : tmpl.items) {
    const char* item_class = item.cls == core::DialogClass::Named ? item.class_name.c_str()
                                                                  : core::DialogClassName(item.cls);
    const std::string text = ItemText(item);
    HWND control = CreateWindowEx(0, item_class, text.c_str(), item.style | WS_CHILD,
                                  Scale(item.x, bx, 4), Scale(item.y, by, 8), Scale(item.cx, bx, 4),
                                  Scale(item.cy, by, 8), dialog, item.id, instance, nullptr);
    // Making a control can send messages to the dialog, whose procedure may destroy it.
    if (!IsWindow(dialog)) return 0;
    if (!control) continue;  // a missing class: the dialog goes on without it
    // Controls keep the template's order, which is the order Tab visits them in.
    SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    SendMessage(control, WM_SETFONT, font, FALSE);
  }
  DialogState* s = StateOf(dialog);
  if (!s) return 0;
  // The record may be a fresh one made for a class of the program's own, so the font and units are
  // stored again.
  s->font = font;
  s->own_font = own_font;
  if (HWND def = DefaultButton(dialog)) s->def_id = GetDlgCtrlID(def);
  s->base_x = bx;
  s->base_y = by;

  HWND first = FirstTabItem(dialog);
  // The procedure is told which control would get the focus. A nonzero answer accepts the
  // manager's choice; 0 means it has set the focus itself.
  const LRESULT wants_focus = SendMessage(dialog, WM_INITDIALOG, first, init_param);
  if (!IsWindow(dialog)) return 0;
  s = StateOf(dialog);
  if (wants_focus && s)
    s->saved_focus = FirstTabItem(dialog);
  else if (s && GetFocus() && IsChild(dialog, GetFocus()))
    s->saved_focus = GetFocus();
  // EndDialog called during WM_INITDIALOG keeps a modeless dialog from appearing.
  if (visible && !modal && s && !s->ended) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    if (IsWindow(dialog) && (s = StateOf(dialog)) && s->saved_focus)
      FocusControl(dialog, s->saved_focus);
  }
  return dialog;
}

}  // namespace platform::dialogs

using namespace platform;
using namespace platform::dialogs;

// The default handling behind a dialog's own procedure. Some cases work without a record, which
// `s` being null stands for; what is not handled here goes on to DefWindowProc.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  DialogState* s = StateOf(dialog);
  switch (message) {
    case WM_ERASEBKGND:
      EraseBackground(dialog, static_cast<HDC>(wparam));
      return 1;
    case WM_CTLCOLOR:
      return 0;
    case WM_CLOSE: {
      // Closing acts as the Cancel command and destroys nothing itself, so the dialog's procedure
      // decides. A disabled Cancel button refuses it with a beep.
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      PostMessage(dialog, WM_COMMAND, IDCANCEL, MAKELONG(cancel, BN_CLICKED));
      return 0;
    }
    case WM_ACTIVATE:
      if (!s) break;
      if (wparam == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(dialog, f)) s->saved_focus = f;
      } else {
        // The remembered control may have been destroyed since, so it is checked before it gets
        // the focus back.
        HWND f = IsWindow(s->saved_focus) && IsChild(dialog, s->saved_focus) ? s->saved_focus
                                                                             : FirstTabItem(dialog);
        if (f) FocusControl(dialog, f);
      }
      return 0;
    case WM_SETFOCUS:
      if (s) {
        // The dialog does not keep the focus for itself but hands it to a control at once.
        HWND f = IsWindow(s->saved_focus) && IsChild(dialog, s->saved_focus) ? s->saved_focus
                                                                             : FirstTabItem(dialog);
        if (f) FocusControl(dialog, f);
      }
      return 0;
    case WM_NEXTDLGCTL: {
      // With lparam nonzero, wparam is the control itself; otherwise it is the direction, nonzero
      // for the previous tab stop.
      HWND to = lparam ? static_cast<HWND>(wparam)
                       : GetNextDlgTabItem(dialog, ControlOf(dialog, GetFocus()), wparam != 0);
      if (to && IsChild(dialog, to)) FocusControl(dialog, to);
      return 0;
    }
    case DM_GETDEFID:
      // The number is in the low word and DC_HASDEFID in the high word, which tells a set button
      // from none.
      if (s && s->def_id) return MAKELONG(static_cast<WORD>(s->def_id), DC_HASDEFID);
      return 0;
    case DM_SETDEFID: {
      if (!s) return FALSE;
      // The old button is found before its number is overwritten, so that its heavy border can be
      // taken away.
      HWND old = s->def_id ? GetDlgItem(dialog, s->def_id) : 0;
      s->def_id = wparam;
      if (old && (SendMessage(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
        SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      HWND b = GetDlgItem(dialog, wparam);
      // Only a plain push button is restyled; giving the style to a check box would change what
      // kind of control it is.
      if (b && (SendMessage(b, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
        SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    case WM_GETFONT:
      return s ? s->font : 0;
    case WM_NCDESTROY:
      // The record goes with the window; the font made for the template goes now.
      if (s && s->own_font) {
        DeleteObject(s->font);
        // Cleared so that the font is deleted only once.
        s->own_font = false;
      }
      return DefWindowProc(dialog, message, wparam, lparam);
    default:
      break;
  }
  return DefWindowProc(dialog, message, wparam, lparam);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc,
                       LPARAM init_param) {
  core::DialogTemplate tmpl;
  if (!LoadDialogTemplate(template_name, tmpl)) return 0;
  if (owner && !IsWindow(owner)) owner = 0;
  // A child window given as owner is replaced by its top-level window.
  return CreateFromTemplate(instance, tmpl, TopLevelWindow(owner), proc, init_param, false);
}

HWND CreateDialog(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc) {
  return CreateDialogParam(instance, template_name, owner, proc, 0);
}

// Destroys nothing: it leaves the mark and the result for the modal loop to pick up.
void EndDialog(HWND dialog, int result) {
  DialogState* s = StateOf(dialog);
  if (!s) return;
  s->ended = true;
  s->result = result;
}

// Measured from the system font, so a dialog with a font of its own may use other units;
// MapDialogRect takes those.
LONG GetDialogBaseUnits() {
  const gdi::font::RasterFont& f = gdi::font::SystemFont();
  return MAKELONG(static_cast<WORD>(gdi::font::AverageWidth(f)),
                  static_cast<WORD>(gdi::font::Height(f)));
}

// At a base of 8 by 16, the rectangle (4, 8, 40, 80) becomes (8, 16, 80, 160).
void MapDialogRect(HWND dialog, LPRECT rect) {
  DialogState* s = StateOf(dialog);
  if (!s || !rect) return;
  rect->left = rect->left * s->base_x / 4;
  rect->right = rect->right * s->base_x / 4;
  rect->top = rect->top * s->base_y / 8;
  rect->bottom = rect->bottom * s->base_y / 8;
}
