// The viewer's one routine for the texts the user must see. It is defined by the program
// that links the viewer's libraries: the viewer shows a warning box, the command-line
// converter prints the text on standard error.
#pragma once

#include "platform/types.h"

// Formats with the platform's wvsprintf (at most 127 characters) and shows the text.
// Returns 0.
int ShowWarning(LPCSTR format, ...);
