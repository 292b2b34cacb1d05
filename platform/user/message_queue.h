// The message queue's own calls, for the loops inside the window manager (menu tracking,
// drags, the dialog manager's modal loops) and for tests.
#pragma once

#include <cstdint>

#include "platform/host/host.h"
#include "platform/user.h"

namespace platform::user {

// Looks for the next message as GetMessage would, without waiting.
bool FindMessage(MSG& out, HWND filter, UINT first, UINT last, bool remove);
// Presents changed surfaces and waits for host input or the next timer.
void WaitForMessage();
// Whether a message is ready without waiting.
bool HasPendingWork();
// The exit code of a WM_QUIT waiting in the queue (pending says whether there is one).
int PendingQuitCode(bool& pending);
// The next host event, for loops that read input themselves (menus, drags): the same
// stream the queue reads, so no event is skipped or taken out of order.
bool NextHostEvent(host::Event& event, int timeout_ms);
// Empties the queue and the timers (a new test session).
void ResetQueue();
// Reads host events into messages; blocks up to timeout_ms when there is nothing (-1: until
// something arrives). True when anything is queued afterwards.
bool PumpHost(int timeout_ms);
std::uint32_t Now();
// Milliseconds until the next timer is due (for letting virtual time pass).
int MsUntilNextTimerPublic();

}  // namespace platform::user
