// Physical keys of a standard PC keyboard as Linux numbers them (evdev codes;
// an X keycode is the evdev code plus 8) and the Windows virtual-key code,
// scan code and extended flag that Windows reports for the same key. Plain
// C++.
#pragma once

#include <cstdint>
#include <vector>

namespace X11Keymap
{

inline constexpr unsigned KeycodeOffset = 8;

struct WindowsKey {
    std::uint32_t vkCode = 0; // 0: the key has no Windows counterpart
    std::uint32_t scanCode = 0;
    bool extended = false;
};

// The keypad's digit keys report the digit with Num Lock on and the
// navigation key (without the extended flag) with Num Lock off, as on
// Windows.
WindowsKey windowsKeyForEvdev(unsigned evdevCode, bool numLock);
WindowsKey windowsKeyForX11Keycode(unsigned keycode, bool numLock);

// Every X keycode that can report vkCode, under either Num Lock state.
std::vector<unsigned> x11KeycodesForVk(std::uint32_t vkCode);

} // namespace X11Keymap
