// Windows virtual-key codes as Linux evdev key codes (KEY_*), for input
// synthesised through a virtual keyboard. The codes name physical key
// positions of a US keyboard, so the user's own layout gives them their
// meaning, as it does for a real keyboard. Plain C++: the codes are the
// kernel's stable numbers, written out here.
#pragma once

#include <cstdint>

// The evdev code of the key that a virtual-key code names, 0 when it names no
// key (mouse buttons, unassigned and IME codes) or is outside 0..254.
// Extended: 0 or 0xE0 ordinary, 1 or 0xE1 (any other value too) the extended
// key. The flag only picks the right-hand Ctrl and Alt and the keypad Enter;
// navigation keys always map to the dedicated keys, since a keypad key would
// type a digit while Num Lock is on.
int VKCodeToEvdevCode(std::uint32_t VKCode, std::int32_t Extended);
