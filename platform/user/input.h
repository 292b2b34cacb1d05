// Input: host events made into keyboard and mouse messages, the key state, the capture,
// and the desktop's requests (closing, maximising, session end) that arrive as events.
#pragma once

#include "platform/host/host.h"
#include "platform/user.h"

namespace platform::user {

void TranslateHostEvent(const host::Event& e);
void SetKeyDown(int vk, bool down);
WPARAM MouseKeyFlags();
HWND CaptureWindow();
// False when another key or a button went down while the last released Alt was held.
bool AltReleasedAlone();
// Whether a menu's loop is reading the input: the desktop's focus moving to one of its
// pop-ups does not deactivate the program then.
bool IsMenuActive();
void SetMenuActive(bool active);
// Forgets the key state and the capture (a new test session).
void ResetInput();

}  // namespace platform::user
