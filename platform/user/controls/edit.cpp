// The single-line edit control: typing with upper- or lower-case conversion and a length
// limit, a caret and a selection made with the mouse or with Shift and the arrow keys,
// horizontal scrolling that keeps the caret in view (ES_AUTOHSCROLL; without it text stops
// at the right edge), and copying, cutting and pasting text through the clipboard.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/controls/controls.h"

namespace platform::controls {
namespace {

// Text positions up to this size fit the 16-bit halves that EM_GETSEL and EM_SETSEL pack them
// into, and 0xFFFF stays free as the mark for "no selection".
constexpr int kMaxLimit = 30000;

// anchor and caret are character offsets from 0 to text.size(), in either order; equal values mean
// that nothing is selected. Code that shortens text must bring both back into range in the same
// step, because ReplaceSelection cuts the string at these offsets and substr throws beyond the
// end.
struct EditState : ControlState {
  std::string text;
  int anchor = 0;  // the fixed end of the selection
  int caret = 0;   // the moving end, where the caret stands
  int scroll = 0;  // pixels of text scrolled out at the left
  // Lowering it through EM_LIMITTEXT does not shorten text already there, so the text can be
  // longer than the limit.
  int limit = kMaxLimit;
  // Set by Changed for edits that go through ReplaceSelection; WM_SETTEXT clears it, and
  // EM_SETMODIFY sets or clears it.
  bool modified = false;
  bool focused = false;
  // True from the button press until its release or the loss of focus; mouse moves extend the
  // selection only in that time.
  bool tracking = false;
  bool caret_shown = true;  // the blinking caret's phase while the control has the focus
};

// The caret blinks while the control has the focus; any key or click shows it at once, so
// it never hides where the user is typing.
constexpr UINT kBlinkTimer = 0x7E01;
// Each tick flips the phase once, so a full cycle of shown and hidden takes 1060 ms.
constexpr UINT kBlinkMs = 530;

EditState& S(HWND hwnd) { return StateOrBlank<EditState>(hwnd); }
DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

int SelStart(const EditState& s) { return std::min(s.anchor, s.caret); }
int SelEnd(const EditState& s) { return std::max(s.anchor, s.caret); }

// Pixel width of the first n characters in the control's font.
int TextWidthOf(HWND hwnd, const std::string& text, int n) {
  // Also covers a caret at 0 or an empty text without asking for a device context.
  if (n <= 0) return 0;
  HDC dc = GetDC(hwnd);
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
  // n must not exceed text.size(), as the call reads n characters straight from the buffer. The
  // result packs the width in the low word and the height in the high word.
  DWORD ext = GetTextExtent(dc, text.data(), n);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return LOWORD(ext);
}

int ClientWidth(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc.right - rc.left;
}

// Pixels kept free on each side, so a client area 100 wide leaves 96 for text.
constexpr int kMargin = 2;

// Advances of each character in the control's font (the raster fonts do not kern, so a
// text's width is the sum of its characters').
std::vector<int> Advances(HWND hwnd, const std::string& text) {
  // Sized before anything can fail: without a device context the caller still gets one entry per
  // character, all zero.
  std::vector<int> out(text.size(), 0);
  HDC dc = GetDC(hwnd);
  if (!dc) return out;
  HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
  // Each distinct character is measured once per call. -1 marks one not yet measured, since 0
  // could be a real width, and the unsigned cast below keeps characters above 0x7F from giving a
  // negative index.
  int cache[256];
  for (int& c : cache) c = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (cache[c] < 0) cache[c] = LOWORD(GetTextExtent(dc, &text[i], 1));
    out[i] = cache[c];
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return out;
}

// Where the text starts in the client area: after the margin, less what is scrolled out;
// a text shorter than the box is centred or set right with ES_CENTER and ES_RIGHT.
int TextLeft(HWND hwnd) {
  EditState& s = S(hwnd);
  const DWORD align = Style(hwnd) & (ES_CENTER | ES_RIGHT);
  if (align) {
    const int room = ClientWidth(hwnd) - 2 * kMargin;
    const int width = TextWidthOf(hwnd, s.text, static_cast<int>(s.text.size()));
    // With a client width of 100 the room is 96; a text 40 wide starts at 2 + 28 = 30 when centred
    // and at 2 + 56 = 58 when set right. A text that fills the room falls through to the scrolled,
    // left-based start.
    if (width < room) return kMargin + (align == ES_RIGHT ? room - width : (room - width) / 2);
  }
  return kMargin - s.scroll;
}

// The character boundary nearest to an x position in the client area.
int PositionAt(HWND hwnd, int x) {
  EditState& s = S(hwnd);
  const int target = x - TextLeft(hwnd);
  const std::vector<int> adv = Advances(hwnd, s.text);
  int at = 0;
  for (std::size_t i = 0; i < adv.size(); ++i) {
    // A click on the left half of a character lands before it, on the right half after it. With
    // advances of 8 and 8, a target of 11 gives 1 (11 < 8 + 4) and a target of 12 gives 2. Targets
    // left of the text give 0, those beyond it the text's length.
    if (target < at + adv[i] / 2) return static_cast<int>(i);
    at += adv[i];
  }
  return static_cast<int>(s.text.size());
}

// Runs from Redraw before anything is painted, so Paint and PositionAt, which both start from
// TextLeft, work with the adjusted scroll.
void KeepCaretInView(HWND hwnd) {
  EditState& s = S(hwnd);
  // At least 1, so that a control narrower than its margins does not turn the sums below negative.
  const int width = std::max(1, ClientWidth(hwnd) - 2 * kMargin);
  const int x = TextWidthOf(hwnd, s.text, s.caret);
  if (!(Style(hwnd) & ES_AUTOHSCROLL)) {
    s.scroll = 0;
    return;
  }
  // When the caret leaves the view, the scroll jumps a quarter of the box further, so that
  // neighbouring text shows and the next key need not scroll again. With a width of 96 and a
  // scroll of 80, a caret at 50 gives 50 - 24 = 26, and one at 200 gives 200 - 96 + 1 + 24 = 129.
  if (x < s.scroll)
    s.scroll = std::max(0, x - width / 4);
  else if (x > s.scroll + width - 1)
    s.scroll = x - width + 1 + width / 4;
  const int total = TextWidthOf(hwnd, s.text, static_cast<int>(s.text.size()));
  // Pulls the view back after text was deleted, leaving at most about a quarter of the box blank
  // behind the end. The inner max keeps the upper bound from falling below 0, which std::clamp
  // does not allow.
  s.scroll = std::clamp(s.scroll, 0, std::max(0, total - width + 1 + width / 4));
  if (x < s.scroll) s.scroll = x;
}

// The scroll is settled first, then the whole client area is marked and painted at once. No erase
// is asked for, because Paint fills the background itself.
void Redraw(HWND hwnd) {
  KeepCaretInView(hwnd);
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

void RestartBlink(HWND hwnd) {
  EditState& s = S(hwnd);
  const bool was_hidden = !s.caret_shown;
  s.caret_shown = true;
  // Setting a timer under an id already in use restarts its interval, so the caret stays visible
  // for a full period after the latest key or click.
  if (s.focused) SetTimer(hwnd, kBlinkTimer, kBlinkMs, nullptr);
  if (was_hidden) Redraw(hwnd);
}

// modified is set before the parent hears of the change, so a handler that asks EM_GETMODIFY gets
// the new answer. The parent may destroy the control while handling EN_UPDATE, hence the check
// before EN_CHANGE.
void Changed(HWND hwnd) {
  S(hwnd).modified = true;
  Notify(hwnd, EN_UPDATE);
  if (IsWindow(hwnd)) Notify(hwnd, EN_CHANGE);
}

// AnsiUpper and AnsiLower change a zero-terminated string in place, so the character travels in a
// two-byte buffer. If both styles are set, upper case wins.
char Convert(HWND hwnd, char c) {
  const DWORD style = Style(hwnd);
  char one[2] = {c, 0};
  if (style & ES_UPPERCASE)
    AnsiUpper(one);
  else if (style & ES_LOWERCASE)
    AnsiLower(one);
  return one[0];
}

// Replaces the selection with text (cut at the length limit, and at the right edge when
// the control does not scroll). False when nothing of a non-empty text fitted.
bool ReplaceSelection(HWND hwnd, std::string insert) {
  EditState& s = S(hwnd);
  // Line breaks and tabs become spaces one for one, so the text stays on one line and the
  // insertion keeps its length for the limit check below.
  for (char& c : insert) {
    c = Convert(hwnd, c);
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  const int start = SelStart(s), end = SelEnd(s);
  // The selected characters are about to go, so their space counts as free: with a limit of 10 and
  // 9 characters, 3 of them selected, the room is 10 - 6 = 4. It is negative when the limit was
  // lowered below the kept text, hence the max below.
  const int room = s.limit - (static_cast<int>(s.text.size()) - (end - start));
  bool cut = false;
  if (static_cast<int>(insert.size()) > room) {
    insert.resize(static_cast<std::size_t>(std::max(0, room)));
    cut = true;
  }
  std::string next = s.text.substr(0, static_cast<std::size_t>(start)) + insert +
                     s.text.substr(static_cast<std::size_t>(end));
  if (!(Style(hwnd) & ES_AUTOHSCROLL)) {
    // Without scrolling the text must fit the box: as much of the insertion as fits.
    const int width = ClientWidth(hwnd) - 2 * kMargin;
    const std::string kept = s.text.substr(0, static_cast<std::size_t>(start)) +
                             s.text.substr(static_cast<std::size_t>(end));
    // Starts from the width of what stays, then adds characters while they fit: with 96 pixels for
    // text, 80 already used and 8 per character, two go in. Pure deletions have nothing to measure
    // and pass unhindered, even when the kept text is too wide.
    int used = TextWidthOf(hwnd, kept, static_cast<int>(kept.size()));
    const std::vector<int> adv = Advances(hwnd, insert);
    std::size_t fits = 0;
    while (fits < adv.size() && used + adv[fits] <= width) used += adv[fits++];
    if (fits < insert.size()) {
      insert.resize(fits);
      cut = true;
    }
    next = s.text.substr(0, static_cast<std::size_t>(start)) + insert +
           s.text.substr(static_cast<std::size_t>(end));
  }
  // Must be compared before next is moved into s.text. Replacing a selection with the same
  // characters sends no change notifications and leaves modified alone.
  const bool changed = next != s.text;
  s.text = std::move(next);
  // The selection collapses behind the inserted text. This is the last use of s: the notifications
  // below can run code that destroys the control.
  s.anchor = s.caret = start + static_cast<int>(insert.size());
  Redraw(hwnd);
  // EN_MAXTEXT also reports a partly accepted insertion; the beep is kept for when nothing was
  // taken in.
  if (cut) {
    Notify(hwnd, EN_MAXTEXT);
    if (insert.empty()) MessageBeep(0);
  }
  if (changed && IsWindow(hwnd)) Changed(hwnd);
  return !insert.empty() || !cut;
}

void Copy(HWND hwnd) {
  EditState& s = S(hwnd);
  const int start = SelStart(s), end = SelEnd(s);
  // Checked before the clipboard is opened, so a copy without a selection, or from a password
  // field, leaves the clipboard's present contents alone.
  if (end <= start || (Style(hwnd) & ES_PASSWORD)) return;
  if (!OpenClipboard(hwnd)) return;
  EmptyClipboard();
  // One byte more than the selection, for the terminating zero that CF_TEXT calls for.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(end - start + 1));
  if (char* p = mem ? static_cast<char*>(GlobalLock(mem)) : nullptr) {
    std::memcpy(p, s.text.data() + start, static_cast<std::size_t>(end - start));
    p[end - start] = '\0';
    GlobalUnlock(mem);
    // From here the clipboard owns the memory, so it must not be freed; only the branch where
    // locking failed frees it. It is unlocked before being handed over.
    SetClipboardData(CF_TEXT, mem);
  } else if (mem) {
    GlobalFree(mem);
  }
  CloseClipboard();
}

void Paste(HWND hwnd) {
  if (!OpenClipboard(hwnd)) return;
  std::string text;
  if (HANDLE mem = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
      const DWORD size = GlobalSize(mem);
      // The block's size bounds the search, in case another program left the text without a
      // terminating zero.
      text.assign(p, strnlen(p, size));
      GlobalUnlock(mem);
    }
  }
  // The text has been copied out by now, as the handle belongs to the clipboard. Closing before
  // ReplaceSelection lets the parent use the clipboard in its notification handlers.
  CloseClipboard();
  // A single line keeps only the first line of what is pasted.
  text = text.substr(0, text.find_first_of("\r\n"));
  // If the first line is empty, as in a text starting with a line break, the selection stays as it
  // is instead of being deleted.
  if (!text.empty()) ReplaceSelection(hwnd, text);
}

// Callers may pass one step beyond either end, such as caret - 1 at 0, and rely on the clamp. With
// extend the anchor stays put, so the selection grows or shrinks at the caret.
void MoveCaret(HWND hwnd, int to, bool extend) {
  EditState& s = S(hwnd);
  s.caret = std::clamp(to, 0, static_cast<int>(s.text.size()));
  if (!extend) s.anchor = s.caret;
  Redraw(hwnd);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  EditState& s = S(hwnd);
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH bg = ControlColors(hwnd, dc, CTLCOLOR_EDIT);
  FillRect(dc, &rc, bg);
  HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  std::string shown = s.text;
  // One asterisk per character, so offsets into the text also index the shown string.
  if (Style(hwnd) & ES_PASSWORD) shown.assign(shown.size(), '*');
  const int y = std::max(0, (rc.bottom - tm.tmHeight) / 2);
  const int x0 = TextLeft(hwnd);
  RECT clip{rc.left + 1, rc.top, rc.right - 1, rc.bottom};
  // Comes after ControlColors, so that grey wins over any colour chosen there.
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  ExtTextOut(dc, x0, y, ETO_CLIPPED, &clip, shown.data(), static_cast<UINT>(shown.size()), nullptr);
  const int start = SelStart(s), end = SelEnd(s);
  const bool show_sel = s.focused || (Style(hwnd) & ES_NOHIDESEL);
  // The selected run is drawn a second time over the plain text, in highlight colours. It starts
  // at its true x even when scrolled out at the left, so that the characters line up, and the
  // rectangle cuts it to the visible part. The caret is drawn only when no highlight is.
  if (show_sel && end > start) {
    const int xs = x0 + TextWidthOf(hwnd, shown, start);
    const int xe = x0 + TextWidthOf(hwnd, shown, end);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    RECT sel{std::max(xs, clip.left), y, std::min(xe, clip.right), y + tm.tmHeight};
    ExtTextOut(dc, xs, y, ETO_CLIPPED | ETO_OPAQUE, &sel, shown.data() + start,
               static_cast<UINT>(end - start), nullptr);
  } else if (s.focused && s.caret_shown) {
    const int x = x0 + TextWidthOf(hwnd, shown, s.caret);
    RECT caret{x, y, x + 1, y + tm.tmHeight};
    if (x >= clip.left && x < clip.right) FillSolid(dc, caret, GetSysColor(COLOR_WINDOWTEXT));
  }
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

// The WS_CHILD test matters because GetParent returns the owner for a popup window. If the class
// name cannot be read, name stays empty and the answer is false.
bool InComboBox(HWND hwnd) {
  char name[16] = "";
  GetClassName(GetParent(hwnd), name, sizeof name);
  return (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) && lstrcmpi(name, "ComboBox") == 0;
}

LRESULT KeyDown(HWND hwnd, WPARAM key) {
  // The field of a combo box leaves the list keys to the combo box.
  if ((key == VK_UP || key == VK_DOWN || key == VK_F4 || key == VK_PRIOR || key == VK_NEXT) &&
      InComboBox(hwnd))
    return SendMessage(GetParent(hwnd), WM_KEYDOWN, key, 0);
  EditState& s = S(hwnd);
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  const int len = static_cast<int>(s.text.size());
  switch (key) {
    // Without Shift an existing selection collapses instead of the caret stepping: with 2 to 5
    // selected, Left goes to 2 and Right to 5.
    case VK_LEFT:
      if (!shift && SelEnd(s) > SelStart(s))
        MoveCaret(hwnd, SelStart(s), false);
      else
        MoveCaret(hwnd, s.caret - 1, shift);
      return 0;
    case VK_RIGHT:
      if (!shift && SelEnd(s) > SelStart(s))
        MoveCaret(hwnd, SelEnd(s), false);
      else
        MoveCaret(hwnd, s.caret + 1, shift);
      return 0;
    case VK_HOME:
      MoveCaret(hwnd, 0, shift);
      return 0;
    case VK_END:
      MoveCaret(hwnd, len, shift);
      return 0;
    case VK_DELETE:
      if (shift) {
        Copy(hwnd);
        if (SelEnd(s) > SelStart(s)) ReplaceSelection(hwnd, "");
        return 0;
      }
      // With no selection, the character after the caret is selected and then removed by the same
      // path: a caret at 3 gives the range 3 to 4. At the end of the text nothing happens, and no
      // notification goes out.
      if (SelEnd(s) == SelStart(s)) {
        if (s.caret >= len) return 0;
        s.anchor = s.caret + 1;
      }
      ReplaceSelection(hwnd, "");
      return 0;
    case VK_INSERT:
      if (control)
        Copy(hwnd);
      else if (shift)
        Paste(hwnd);
      return 0;
    default:
      return 0;
  }
}

void Char(HWND hwnd, WPARAM ch) {
  EditState& s = S(hwnd);
  switch (ch) {
    case 0x03:
      Copy(hwnd);
      return;  // Ctrl+C
    case 0x16:
      Paste(hwnd);
      return;   // Ctrl+V
    case 0x18:  // Ctrl+X
      Copy(hwnd);
      if (SelEnd(s) > SelStart(s)) ReplaceSelection(hwnd, "");
      return;
    case '\b':
      // The mirror of Delete: a caret at 3 selects 2 to 3, and ReplaceSelection leaves the caret
      // at 2.
      if (SelEnd(s) == SelStart(s)) {
        if (s.caret == 0) return;
        s.anchor = s.caret - 1;
      }
      ReplaceSelection(hwnd, "");
      return;
    default:
      break;
  }
  // Drops the remaining control codes, such as Return and Escape, and values that do not fit in
  // one byte.
  if (ch < 0x20 || ch == 0x7F || ch > 0xFF) return;
  ReplaceSelection(hwnd, std::string(1, static_cast<char>(ch)));
}

void ShowEnabled(HWND hwnd, bool) { Redraw(hwnd); }
void FontChanged(HWND hwnd, HFONT, bool redraw) {
  if (redraw) Redraw(hwnd);
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  static constexpr SharedMessages kShared{ShowEnabled, FontChanged};
  // Must come first, as everything below reaches the control's state through S.
  if (!AttachControlState<EditState>(hwnd)) return DefWindowProc(hwnd, message, wparam, lparam);
  if (LRESULT r; SharedControlMessage(hwnd, message, wparam, lparam, kShared, r)) return r;
  switch (message) {
    case WM_CREATE: {
      EditState& s = S(hwnd);
      auto* cs = ParamAs<CREATESTRUCT>(lparam);
      if (cs && cs->lpszName) {
        // The initial text is cut and converted like later text, but sends no notifications and
        // leaves modified false.
        s.text = cs->lpszName;
        if (static_cast<int>(s.text.size()) > s.limit) s.text.resize(s.limit);
        for (char& c : s.text) c = Convert(hwnd, c);
      }
      return 0;
    }
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    // Claims the erase as done, since Paint covers the whole client area; erasing first would only
    // flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_GETDLGCODE:
      // Makes a dialog pass on arrow keys and characters, and tells it that the control
      // understands EM_SETSEL, so it can select the whole text when the user tabs in.
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT: {
      EditState& s = S(hwnd);
      const char* text = ParamAs<const char>(lparam);
      std::string t = text ? text : "";
      if (static_cast<int>(t.size()) > s.limit) t.resize(static_cast<std::size_t>(s.limit));
      for (char& c : t) c = Convert(hwnd, c);
      s.text = t;
      s.anchor = s.caret = 0;
      s.scroll = 0;
      // Text set by the program counts as unmodified, so the notifications are sent here directly
      // and not through Changed, which would set the flag.
      s.modified = false;
      Redraw(hwnd);
      Notify(hwnd, EN_UPDATE);
      if (IsWindow(hwnd)) Notify(hwnd, EN_CHANGE);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buffer = ParamAs<char>(lparam);
      if (!buffer || wparam == 0) return 0;
      const EditState& s = S(hwnd);
      // wparam counts the terminating zero: a buffer of 5 receives 4 characters and returns 4. The
      // test for 0 above keeps the subtraction from wrapping.
      std::size_t n = std::min<std::size_t>(wparam - 1u, s.text.size());
      std::memcpy(buffer, s.text.data(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(S(hwnd).text.size());
    case EM_GETSEL: {
      const EditState& s = S(hwnd);
      return MAKELONG(static_cast<WORD>(SelStart(s)), static_cast<WORD>(SelEnd(s)));
    }
    case EM_SETSEL: {
      EditState& s = S(hwnd);
      const int len = static_cast<int>(s.text.size());
      int start = LOWORD(static_cast<DWORD>(lparam));
      int end = HIWORD(static_cast<DWORD>(lparam));
      // 0xFFFF as the start takes the selection away.
      if (start == 0xFFFF) start = end = s.caret;
      // Ends beyond the text are cut back, so 0 and 32767 select everything. The caret takes the
      // second value, even when it is the smaller.
      s.anchor = std::clamp(start, 0, len);
      s.caret = std::clamp(end, 0, len);
      Redraw(hwnd);
      return 0;
    }
    case EM_REPLACESEL: {
      const char* text = ParamAs<const char>(lparam);
      ReplaceSelection(hwnd, text ? text : "");
      return 0;
    }
    case EM_LIMITTEXT: {
      EditState& s = S(hwnd);
      s.limit = wparam == 0 ? kMaxLimit : std::min<int>(wparam, kMaxLimit);
      return 0;
    }
    case EM_GETMODIFY:
      return S(hwnd).modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      S(hwnd).modified = wparam != 0;
      return 0;
    case WM_SETFOCUS:
      // Set before RestartBlink, which starts the timer only for a focused control. The Redraw
      // after it is still needed to show the selection, as RestartBlink paints only if the caret
      // was hidden.
      S(hwnd).focused = true;
      RestartBlink(hwnd);
      Redraw(hwnd);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS: {
      EditState& s = S(hwnd);
      s.focused = false;
      KillTimer(hwnd, kBlinkTimer);
      // Losing the focus in the middle of a drag ends it, or the control would keep the mouse
      // captured.
      if (s.tracking) {
        s.tracking = false;
        ReleaseCapture();
      }
      Redraw(hwnd);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    }
    case WM_TIMER:
      if (wparam != kBlinkTimer) return 0;
      // A tick that arrives after the focus has gone only stops the timer.
      if (S(hwnd).focused) {
        S(hwnd).caret_shown = !S(hwnd).caret_shown;
        Redraw(hwnd);
      } else {
        KillTimer(hwnd, kBlinkTimer);
      }
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // Taking the focus runs handlers in the parent, which may have destroyed the control.
      if (!IsWindow(hwnd)) return 0;
      RestartBlink(hwnd);
      EditState& s = S(hwnd);
      const int at = PositionAt(hwnd, MAKEPOINT(lparam).x);
      MoveCaret(hwnd, at, (wparam & MK_SHIFT) != 0);
      s.tracking = true;
      // Capture keeps mouse moves, and the release, coming here while the pointer is outside the
      // control.
      SetCapture(hwnd);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      EditState& s = S(hwnd);
      s.anchor = 0;
      s.caret = static_cast<int>(s.text.size());
      Redraw(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      // Dragging past an edge scrolls: with a scroll of 80, x = -10 gives a target of 68, a
      // character out of view at the left, and MoveCaret brings it in.
      if (S(hwnd).tracking) MoveCaret(hwnd, PositionAt(hwnd, MAKEPOINT(lparam).x), true);
      return 0;
    case WM_LBUTTONUP:
      if (S(hwnd).tracking) {
        S(hwnd).tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_KEYDOWN:
      RestartBlink(hwnd);
      return KeyDown(hwnd, wparam);
    case WM_SYSKEYDOWN:
      if ((wparam == VK_DOWN || wparam == VK_UP) && InComboBox(hwnd))
        return SendMessage(GetParent(hwnd), WM_SYSKEYDOWN, wparam, lparam);
      return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_CHAR:
      RestartBlink(hwnd);
      Char(hwnd, wparam);
      return 0;
    case WM_SIZE:
      Redraw(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wparam, lparam);
  }
}

}  // namespace platform::controls
