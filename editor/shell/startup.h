// Start-up of the editor: its window classes and its fixed window tree.
#pragma once

#include "platform/user.h"

int RegisterEditorClasses(HINSTANCE instance);
int CreateEditorWindows(HINSTANCE instance, int show);
