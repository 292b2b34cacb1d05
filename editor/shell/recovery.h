// Unsaved work kept when the editor is ended without being asked (a signal at logout, a
// service stopping it): a recovery copy beside the icon, or in the settings folder for an
// untitled one, which the next start offers to open.
#pragma once

#include "platform/types.h"

// Writes the work (BuildAndMask first) and notes the copy in WIN.INI. 0 when it could not
// be written anywhere.
int KeepRecoveryCopy(HWND frame);
// At start-up: when a recovery copy is noted and still there, asks whether to open it; yes
// makes it the work (unsaved, under the icon's own name), no deletes it.
void OfferRecoveryCopy(HWND frame);
