// Hooks for windows that live outside this program: a desktop bridge (the X11 host's
// window lookup, the shell's stand-in) can answer FindWindow for names this program does
// not have, and take messages posted to such a window.
#pragma once

#include <functional>

#include "platform/host/host.h"
#include "platform/user.h"

namespace platform::user {

// Consulted by FindWindow after this program's own windows and before the host's lookup
// of other programs' windows; returns a window handle or 0.
using WindowFinderHook = std::function<HWND(LPCSTR class_name, LPCSTR title)>;
void SetWindowFinderHook(WindowFinderHook hook);

// Receives PostMessage and SendMessage to a window of another program (a handle that
// FindWindow made for a host::ForeignWindowId). Returns whether the message was taken.
using ForeignMessageHook =
    std::function<bool(host::ForeignWindowId window, UINT message, WPARAM wparam, LPARAM lparam)>;
void SetForeignMessageHook(ForeignMessageHook hook);

// The handle standing for another program's window (made once per window), and back.
HWND HandleForForeignWindow(host::ForeignWindowId window);
host::ForeignWindowId ForeignWindowOf(HWND hwnd);  // 0 for this program's windows

}  // namespace platform::user
