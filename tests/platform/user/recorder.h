// A window class whose procedure writes down every message it gets (for the windows the
// test names), so tests can compare the order of messages with what programs rely on.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/user.h"

namespace user_test {

struct Record {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct Recorder {
  std::vector<Record> log;
  // Optional handlers: return true when the message was answered (result in `result`).
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> handler;
  std::vector<UINT> ignored{WM_SETCURSOR,     WM_NCHITTEST,  WM_NCMOUSEMOVE, WM_MOUSEMOVE,
                            WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_NCPAINT,     WM_GETTEXT};

  static Recorder*& Current() {
    static Recorder* r = nullptr;
    return r;
  }
  Recorder() { Current() = this; }
  ~Recorder() { Current() = nullptr; }

  // The messages of one window (or all), in order.
  std::vector<UINT> Messages(HWND hwnd = 0) const {
    std::vector<UINT> out;
    for (const Record& r : log)
      if (hwnd == 0 || r.hwnd == hwnd) out.push_back(r.message);
    return out;
  }
  int Count(UINT message, HWND hwnd = 0) const {
    int n = 0;
    for (const Record& r : log)
      if (r.message == message && (hwnd == 0 || r.hwnd == hwnd)) ++n;
    return n;
  }
  const Record* Last(UINT message) const {
    for (auto it = log.rbegin(); it != log.rend(); ++it)
      if (it->message == message) return &*it;
    return nullptr;
  }
  void Clear() { log.clear(); }
};

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Recorder* r = Recorder::Current();
  if (r) {
    bool skip = false;
    for (UINT m : r->ignored) skip = skip || m == message;
    if (!skip) r->log.push_back(Record{hwnd, message, wparam, lparam});
    LRESULT result = 0;
    if (r->handler && r->handler(hwnd, message, wparam, lparam, result)) return result;
  }
  return DefWindowProc(hwnd, message, wparam, lparam);
}

inline ATOM RegisterRecordingClass(const char* name, UINT style = 0, HBRUSH background = 0) {
  WNDCLASS wc{};
  wc.style = style;
  wc.lpfnWndProc = RecordingProc;
  wc.cbWndExtra = 4;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClass(&wc);
}

}  // namespace user_test
