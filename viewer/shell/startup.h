// The viewer's start-up: the state, the file associations in WIN.INI, the window class,
// the main window and the system palette use; then the message loop.
#pragma once

#include "platform/types.h"

// Steps before the message loop. 1 when the main window exists; 0 when the class could
// not be registered (nothing else is done then) or the window could not be made.
int StartViewer(HINSTANCE instance, HINSTANCE previous, LPCSTR command_line, int show);
// Registers the class "Ombrel"; 0 on failure.
ATOM RegisterViewerClass(HINSTANCE instance);
// Writes the "extensions" entries for .bmp and .dib when they are missing or empty.
void EnsureFileAssociations();
// Runs the message loop until the quit message; its value.
int RunViewerMessageLoop();
