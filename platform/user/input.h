// Input: host events made into keyboard and mouse messages, the key state, the capture,
// and the desktop's requests (closing, maximising, session end) that arrive as events.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/host/host.h"
#include "platform/user.h"

namespace platform::user {

void TranslateHostEvent(const host::Event& e);
// The input messages made from host events, in the order they came; the queue hands them
// out after the posted messages.
std::deque<MSG>& InputMessages();
// The character a key message makes: the one the host gave with the key, or the one the
// key makes with the current shift state (0: none).
std::uint8_t CharacterForKey(const MSG& key);
// Remembers the host's character for a key press (time stamp and virtual key).
void AttachKeyCharacter(std::uint32_t time, WPARAM virtual_key, std::uint8_t character);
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
