// Windows virtual-key codes as X keysyms, for a US layout.
#pragma once

#include <cstdint>

// The keysym of the key that a virtual-key code names, 0 when it names no
// key (mouse buttons, unassigned and IME codes). The extended flag only picks
// the right-hand Ctrl and Alt and the keypad Enter; navigation keys always
// map to the dedicated keys, since a keypad keysym would type a digit while
// Num Lock is on.
std::uint32_t x11KeysymForVirtualKey(int virtualKey, bool extended);
