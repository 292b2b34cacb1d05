#include "platform/user/session_end.h"

#include <vector>

#include "platform/user/window.h"

namespace platform::user {
namespace {

bool g_forced = false;
void (*g_program_end)(int) = nullptr;

}  // namespace

void SendEndSession() {
  if (g_forced) return;
  std::vector<HWND> list = TopLevelOrder();
  bool ok = true;
  for (HWND h : list) {
    if (LookupWindow(h) && !CallProc(h, WM_QUERYENDSESSION, 0, 0)) {
      ok = false;
      break;
    }
  }
  for (HWND h : list)
    if (LookupWindow(h)) CallProc(h, WM_ENDSESSION, ok ? TRUE : FALSE, 0);
  if (host::HasHost()) host::CurrentHost().SessionEndAnswered(ok);
  if (ok) PostQuitMessage(0);
}

void EndSessionForSignal(int signal_number) {
  if (g_forced) return;
  g_forced = true;
  // The signal may come while a window holds the mouse or a menu is open, several loops
  // deep: the windows are told from here, and the program ends from here.
  std::vector<HWND> list = TopLevelOrder();
  for (HWND h : list)
    if (LookupWindow(h)) CallProc(h, WM_QUERYENDSESSION, 0, ENDSESSION_CRITICAL);
  for (HWND h : list)
    if (LookupWindow(h)) CallProc(h, WM_ENDSESSION, TRUE, ENDSESSION_CRITICAL);
  if (g_program_end) g_program_end(signal_number);
  PostQuitMessage(128 + signal_number);
}

bool SessionEndIsForced() { return g_forced; }

void SetProgramEnd(void (*end)(int signal_number)) { g_program_end = end; }

void ResetSessionEnd() { g_forced = false; }

}  // namespace platform::user
