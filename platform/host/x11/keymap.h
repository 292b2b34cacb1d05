// X keysyms to the platform's virtual-key codes.
#pragma once

#include <cstdint>

namespace platform::host::x11 {

// The virtual-key code of a key given by its unshifted keysym (the symbol on level 0 of
// the key), or 0 for keys the platform has no code for.
std::uint16_t VirtualKeyFromKeysym(unsigned long keysym);

}  // namespace platform::host::x11
