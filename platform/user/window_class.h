// Window classes: registering them and finding them by name or atom.
#pragma once

#include <memory>
#include <vector>

#include "platform/user/window.h"

namespace platform::user {

std::shared_ptr<WindowClass> FindClass(LPCSTR name);
// Every registered class, in the order registered.
std::vector<std::shared_ptr<WindowClass>>& Classes();

}  // namespace platform::user
