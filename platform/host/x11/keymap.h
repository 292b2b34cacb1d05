// X keysyms to the platform's virtual-key codes.
#pragma once

#include <cstdint>

namespace platform::host::x11 {

// The virtual-key code of a key given by its unshifted keysym (the symbol on level 0 of
// the key), or 0 for keys the platform has no code for.
// Keys that type a character beyond ASCII get the codes of the keys that type it on the
// layouts that have it, or one shared code for the rest, so every key that types gives a
// key-down.
std::uint16_t VirtualKeyFromKeysym(unsigned long keysym);

// The Unicode character a keysym types; 0 for keysyms that type none (function keys,
// modifiers, dead keys) and for control characters; U+FFFD for a character this table does
// not number (one the code page has no place for anyway).
char32_t UnicodeFromKeysym(unsigned long keysym);

// The platform's code-page character a keysym types: -1 for none, the replacement mark for a
// character the code page lacks.
int CodePageCharacterFromKeysym(unsigned long keysym);

}  // namespace platform::host::x11
