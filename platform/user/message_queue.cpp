// The one message queue: posted messages, input made from host events, WM_QUIT, and the
// WM_PAINT and WM_TIMER messages that are made only when nothing else is waiting.
#include "platform/user/message_queue.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "platform/user/session_end.h"
#include "platform/user/window.h"

namespace platform::user {
namespace {

struct Timer {
  HWND hwnd = 0;
  UINT id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  std::uint32_t due = 0;
};

struct Queue {
  std::deque<MSG> posted;
  bool quit = false;
  int quit_code = 0;
  std::vector<Timer> timers;
  UINT next_timer_id = 0x7F00;
  MSG last{};  // the message last retrieved, for GetMessagePos and GetMessageTime
  int send_depth = 0;
};

Queue& Q() {
  static Queue q;
  return q;
}

bool Matches(const MSG& m, HWND filter, UINT first, UINT last) {
  if (first || last) {
    if (m.message < first || m.message > last) return false;
  }
  if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
  return true;
}

bool TakeFrom(std::deque<MSG>& q, MSG& out, HWND filter, UINT first, UINT last, bool remove) {
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!Matches(*it, filter, first, last)) continue;
    out = *it;
    if (remove) q.erase(it);
    return true;
  }
  return false;
}

MSG Stamp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG m{hwnd, message, wparam, lparam, Now(), POINT{}};
  GetCursorPos(&m.pt);
  return m;
}

// A due timer's message, or false. A timer's next tick counts from when it was delivered.
bool DueTimer(MSG& out, HWND filter, bool remove) {
  std::uint32_t now = Now();
  for (Timer& t : Q().timers) {
    if (filter && t.hwnd != filter && !IsChild(filter, t.hwnd)) continue;
    if (static_cast<std::int32_t>(now - t.due) < 0) continue;
    out = Stamp(t.hwnd, WM_TIMER, static_cast<WPARAM>(t.id), t.proc ? 1 : 0);
    if (remove) t.due = now + t.elapse;
    return true;
  }
  return false;
}

int MsUntilNextTimer() {
  if (Q().timers.empty()) return -1;
  std::uint32_t now = Now();
  std::int64_t best = -1;
  for (const Timer& t : Q().timers) {
    std::int64_t wait = static_cast<std::int32_t>(t.due - now);
    if (wait < 0) wait = 0;
    if (best < 0 || wait < best) best = wait;
  }
  return static_cast<int>(best);
}

}  // namespace

std::uint32_t Now() { return host::HasHost() ? host::CurrentHost().NowMs() : 0; }

namespace {
void RemoveMessagesFor(HWND hwnd) {
  auto drop = [hwnd](std::deque<MSG>& q) {
    q.erase(std::remove_if(q.begin(), q.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
            q.end());
  };
  drop(Q().posted);
  drop(InputMessages());
}

void KillTimersOf(HWND hwnd) {
  auto& t = Q().timers;
  t.erase(std::remove_if(t.begin(), t.end(), [hwnd](const Timer& x) { return x.hwnd == hwnd; }),
          t.end());
}

// Nothing is delivered to a window after it is gone: its timers and queued messages go too.
[[maybe_unused]] const bool kForgetsFreedWindows = (OnWindowEnd(WindowEnd::kFreed,
                                                                [](HWND hwnd) {
                                                                  KillTimersOf(hwnd);
                                                                  RemoveMessagesFor(hwnd);
                                                                }),
                                                    true);
}  // namespace

namespace {
// One event read ahead: a key press looks at what follows it for the host's character.
std::optional<host::Event>& Lookahead() {
  static std::optional<host::Event> e;
  return e;
}
}  // namespace

bool NextHostEvent(host::Event& event, int timeout_ms) {
  if (Lookahead()) {
    event = *Lookahead();
    Lookahead().reset();
  } else if (!host::HasHost() || !host::CurrentHost().WaitEvent(event, timeout_ms)) {
    return false;
  }
  if (event.type == host::EventType::KeyDown && !event.character && host::HasHost()) {
    // A host that sends a press's character as the next event means it for that press: it
    // becomes the press's WM_CHAR through TranslateMessage, as the platform makes them. A
    // press read ahead behind another event (a modifier's) is looked behind in the same way.
    host::Event next;
    if (host::CurrentHost().WaitEvent(next, 0)) {
      if (next.type == host::EventType::Char)
        event.character = next.character;
      else
        Lookahead() = next;
    }
  }
  return true;
}

bool PumpHost(int timeout_ms) {
  if (!host::HasHost()) return false;
  host::Event e;
  bool any = false;
  while (!Q().quit && NextHostEvent(e, 0)) {
    TranslateHostEvent(e);
    any = true;
  }
  if (!any && timeout_ms != 0 && !Q().quit) {
    PresentAll();
    if (NextHostEvent(e, timeout_ms)) {
      TranslateHostEvent(e);
      any = true;
    }
  }
  return any;
}

bool FindMessage(MSG& out, HWND filter, UINT first, UINT last, bool remove) {
  Queue& q = Q();
  // Host events become messages one at a time, only as far as needed: input that arrives
  // while a nested loop (a menu, a drag) runs must stay in the host's queue for that loop.
  for (;;) {
    if (TakeFrom(q.posted, out, filter, first, last, remove)) return true;
    if (TakeFrom(InputMessages(), out, filter, first, last, remove)) return true;
    // Once the program is quitting (the display may be gone), WM_QUIT comes next.
    if (q.quit) break;
    host::Event e;
    if (!NextHostEvent(e, 0)) break;
    TranslateHostEvent(e);
  }
  if (q.quit && (!(first || last) || (first <= WM_QUIT && WM_QUIT <= last))) {
    out = Stamp(0, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0);
    if (remove) q.quit = false;
    return true;
  }
  if (!(first || last) || (first <= WM_PAINT && WM_PAINT <= last)) {
    if (HWND p = NextWindowToPaint(filter)) {
      out = Stamp(p, WM_PAINT, 0, 0);
      return true;
    }
  }
  if (!(first || last) || (first <= WM_TIMER && WM_TIMER <= last)) {
    if (DueTimer(out, filter, remove)) return true;
  }
  return false;
}

void WaitForMessage() {
  PresentAll();
  PumpHost(MsUntilNextTimer());
}

bool HasPendingWork() {
  MSG m;
  return FindMessage(m, 0, 0, 0, false);
}

int PendingQuitCode(bool& pending) {
  pending = Q().quit;
  return Q().quit_code;
}

int MsUntilNextTimerPublic() { return MsUntilNextTimer(); }

void ResetQueue() {
  Lookahead().reset();
  Queue& q = Q();
  q.posted.clear();
  InputMessages().clear();
  q.quit = false;
  q.quit_code = 0;
  q.timers.clear();
  ResetSessionEnd();
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (!msg) return FALSE;
  if (hwnd && !LookupWindow(hwnd)) return FALSE;
  if (!FindMessage(*msg, hwnd, first, last, (remove & PM_REMOVE) != 0)) {
    PresentAll();
    return FALSE;
  }
  Q().last = *msg;
  return TRUE;
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last) {
  if (!msg) return FALSE;
  for (;;) {
    if (hwnd && !LookupWindow(hwnd)) return -1;
    if (FindMessage(*msg, hwnd, first, last, true)) {
      Q().last = *msg;
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    WaitForMessage();
  }
}

void WaitMessage() {
  MSG m;
  if (FindMessage(m, 0, 0, 0, false)) return;
  WaitForMessage();
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (hwnd == 0xFFFF) {
    for (HWND h : TopLevelOrder()) Q().posted.push_back(Stamp(h, message, wparam, lparam));
    return TRUE;
  }
  if (hwnd != 0 && !LookupWindow(hwnd))
    return DeliverToForeignWindow(hwnd, message, wparam, lparam) ? TRUE : FALSE;
  Q().posted.push_back(Stamp(hwnd, message, wparam, lparam));
  return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (hwnd == 0xFFFF) {
    std::vector<HWND> list = TopLevelOrder();
    for (HWND h : list) CallProc(h, message, wparam, lparam);
    return 0;
  }
  if (!LookupWindow(hwnd)) {
    DeliverToForeignWindow(hwnd, message, wparam, lparam);
    return 0;
  }
  ++Q().send_depth;
  LRESULT r = CallProc(hwnd, message, wparam, lparam);
  --Q().send_depth;
  return r;
}

BOOL InSendMessage() { return Q().send_depth > 0 ? TRUE : FALSE; }

void PostQuitMessage(int exit_code) {
  Q().quit = true;
  Q().quit_code = exit_code;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) {
    if (msg && msg->message == WM_TIMER && msg->lParam) {
      for (const Timer& t : Q().timers)
        if (t.hwnd == 0 && t.id == msg->wParam && t.proc) {
          TIMERPROC p = t.proc;
          p(0, WM_TIMER, t.id, Now());
          break;
        }
    }
    return 0;
  }
  if (msg->message == WM_TIMER && msg->lParam) {
    // The timer may have been killed since its message was made: then nothing happens.
    for (const Timer& t : Q().timers)
      if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc) {
        TIMERPROC p = t.proc;
        UINT id = t.id;
        p(msg->hwnd, WM_TIMER, id, Now());
        return 0;
      }
    return 0;
  }
  if (!LookupWindow(msg->hwnd)) return 0;
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!proc) return 0;
  return proc(hwnd, message, wparam, lparam);
}

DWORD GetMessagePos() {
  const MSG& m = Q().last;
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(m.pt.x), static_cast<WORD>(m.pt.y)));
}

LONG GetMessageTime() { return static_cast<LONG>(Q().last.time); }

DWORD GetTickCount() { return Now(); }
DWORD GetCurrentTime() { return Now(); }

UINT SetTimer(HWND hwnd, UINT id, UINT elapse_ms, TIMERPROC proc) {
  if (hwnd && !LookupWindow(hwnd)) return 0;
  if (!hwnd && !proc) return 0;
  auto& timers = Q().timers;
  if (!hwnd) {
    id = Q().next_timer_id++;
    if (Q().next_timer_id == 0) Q().next_timer_id = 0x7F00;
  }
  Timer t{hwnd, id, std::max<UINT>(1, elapse_ms), proc, Now() + std::max<UINT>(1, elapse_ms)};
  for (Timer& x : timers)
    if (x.hwnd == hwnd && x.id == id) {
      x = t;
      return hwnd ? std::max<UINT>(id, 1) : id;
    }
  timers.push_back(t);
  return hwnd ? std::max<UINT>(id, 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  auto& timers = Q().timers;
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return FALSE;
  timers.erase(it);
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  std::uint8_t c = CharacterForKey(*msg);
  if (!c) return FALSE;
  UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  MSG m = *msg;
  m.message = message;
  m.wParam = c;
  Q().posted.push_front(m);
  return TRUE;
}
