// Menu tracking: the loop that runs while a menu bar item or a pop-up menu is open.
#pragma once

#include "platform/user.h"

namespace platform::user {

void TrackMenuFromMouse(HWND hwnd, POINT screen, bool system_menu);
void TrackMenuFromKeyboard(HWND hwnd, WPARAM key);

}  // namespace platform::user
