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
// Queues an input message (made from a host event).
void PostInput(const MSG& m);
// The character a key message makes: the one the host gave with the key, or the one the
// key makes with the current shift state (0: none).
std::uint8_t CharacterForKey(const MSG& key);
// Remembers the host's character for a key press (time stamp and virtual key).
void AttachKeyCharacter(std::uint32_t time, WPARAM virtual_key, std::uint8_t character);
// Empties the queue and the timers (a new test session).
void ResetQueue();
// Reads host events into messages; blocks up to timeout_ms when there is nothing (-1: until
// something arrives). True when anything is queued afterwards.
bool PumpHost(int timeout_ms);
std::uint32_t Now();
// Milliseconds until the next timer is due (for letting virtual time pass).
int MsUntilNextTimerPublic();

}  // namespace platform::user
