#include "platform/hooklib/x11/x11keymap.h"

#include <array>

namespace X11Keymap
{

namespace
{

struct Row {
    std::uint16_t evdev;
    std::uint8_t vk;
    std::uint8_t scan;
    bool extended;
};

// Keys whose Windows code does not depend on Num Lock. The base block's
// scan codes equal the evdev codes (both follow PC scan code set 1).
constexpr Row Rows[] = {
    {1, 0x1B, 0x01, false},   // Esc
    {2, 0x31, 0x02, false},   // 1
    {3, 0x32, 0x03, false},   // 2
    {4, 0x33, 0x04, false},   // 3
    {5, 0x34, 0x05, false},   // 4
    {6, 0x35, 0x06, false},   // 5
    {7, 0x36, 0x07, false},   // 6
    {8, 0x37, 0x08, false},   // 7
    {9, 0x38, 0x09, false},   // 8
    {10, 0x39, 0x0A, false},  // 9
    {11, 0x30, 0x0B, false},  // 0
    {12, 0xBD, 0x0C, false},  // -_
    {13, 0xBB, 0x0D, false},  // =+
    {14, 0x08, 0x0E, false},  // Backspace
    {15, 0x09, 0x0F, false},  // Tab
    {16, 0x51, 0x10, false},  // Q
    {17, 0x57, 0x11, false},  // W
    {18, 0x45, 0x12, false},  // E
    {19, 0x52, 0x13, false},  // R
    {20, 0x54, 0x14, false},  // T
    {21, 0x59, 0x15, false},  // Y
    {22, 0x55, 0x16, false},  // U
    {23, 0x49, 0x17, false},  // I
    {24, 0x4F, 0x18, false},  // O
    {25, 0x50, 0x19, false},  // P
    {26, 0xDB, 0x1A, false},  // [{
    {27, 0xDD, 0x1B, false},  // ]}
    {28, 0x0D, 0x1C, false},  // Enter
    {29, 0xA2, 0x1D, false},  // Left Ctrl
    {30, 0x41, 0x1E, false},  // A
    {31, 0x53, 0x1F, false},  // S
    {32, 0x44, 0x20, false},  // D
    {33, 0x46, 0x21, false},  // F
    {34, 0x47, 0x22, false},  // G
    {35, 0x48, 0x23, false},  // H
    {36, 0x4A, 0x24, false},  // J
    {37, 0x4B, 0x25, false},  // K
    {38, 0x4C, 0x26, false},  // L
    {39, 0xBA, 0x27, false},  // ;:
    {40, 0xDE, 0x28, false},  // '"
    {41, 0xC0, 0x29, false},  // `~
    {42, 0xA0, 0x2A, false},  // Left Shift
    {43, 0xDC, 0x2B, false},  // backslash
    {44, 0x5A, 0x2C, false},  // Z
    {45, 0x58, 0x2D, false},  // X
    {46, 0x43, 0x2E, false},  // C
    {47, 0x56, 0x2F, false},  // V
    {48, 0x42, 0x30, false},  // B
    {49, 0x4E, 0x31, false},  // N
    {50, 0x4D, 0x32, false},  // M
    {51, 0xBC, 0x33, false},  // ,<
    {52, 0xBE, 0x34, false},  // .>
    {53, 0xBF, 0x35, false},  // /?
    {54, 0xA1, 0x36, false},  // Right Shift (not extended on Windows)
    {55, 0x6A, 0x37, false},  // Keypad *
    {56, 0xA4, 0x38, false},  // Left Alt
    {57, 0x20, 0x39, false},  // Space
    {58, 0x14, 0x3A, false},  // Caps Lock
    {59, 0x70, 0x3B, false},  // F1
    {60, 0x71, 0x3C, false},  // F2
    {61, 0x72, 0x3D, false},  // F3
    {62, 0x73, 0x3E, false},  // F4
    {63, 0x74, 0x3F, false},  // F5
    {64, 0x75, 0x40, false},  // F6
    {65, 0x76, 0x41, false},  // F7
    {66, 0x77, 0x42, false},  // F8
    {67, 0x78, 0x43, false},  // F9
    {68, 0x79, 0x44, false},  // F10
    {69, 0x90, 0x45, true},   // Num Lock
    {70, 0x91, 0x46, false},  // Scroll Lock
    {74, 0x6D, 0x4A, false},  // Keypad -
    {78, 0x6B, 0x4E, false},  // Keypad +
    {86, 0xE2, 0x56, false},  // the extra key of ISO keyboards
    {87, 0x7A, 0x57, false},  // F11
    {88, 0x7B, 0x58, false},  // F12
    {89, 0xC1, 0x73, false},  // Brazilian /?
    {96, 0x0D, 0x1C, true},   // Keypad Enter
    {97, 0xA3, 0x1D, true},   // Right Ctrl
    {98, 0x6F, 0x35, true},   // Keypad /
    {99, 0x2C, 0x37, true},   // Print Screen
    {100, 0xA5, 0x38, true},  // Right Alt
    {102, 0x24, 0x47, true},  // Home
    {103, 0x26, 0x48, true},  // Up
    {104, 0x21, 0x49, true},  // Page Up
    {105, 0x25, 0x4B, true},  // Left
    {106, 0x27, 0x4D, true},  // Right
    {107, 0x23, 0x4F, true},  // End
    {108, 0x28, 0x50, true},  // Down
    {109, 0x22, 0x51, true},  // Page Down
    {110, 0x2D, 0x52, true},  // Insert
    {111, 0x2E, 0x53, true},  // Delete
    {113, 0xAD, 0x20, true},  // Mute
    {114, 0xAE, 0x2E, true},  // Volume Down
    {115, 0xAF, 0x30, true},  // Volume Up
    {119, 0x13, 0x45, false}, // Pause
    {121, 0x6E, 0x53, false}, // Keypad , (reported as the decimal key)
    {125, 0x5B, 0x5B, true},  // Left Win
    {126, 0x5C, 0x5C, true},  // Right Win
    {127, 0x5D, 0x5D, true},  // Menu
    {128, 0xA9, 0x68, true},  // Browser Stop
    {140, 0xB7, 0x21, true},  // Calculator (Launch App 2)
    {142, 0x5F, 0x5F, true},  // Sleep
    {155, 0xB4, 0x6C, true},  // Mail
    {156, 0xAB, 0x66, true},  // Browser Favorites
    {157, 0xB6, 0x6B, true},  // My Computer (Launch App 1)
    {158, 0xA6, 0x6A, true},  // Browser Back
    {159, 0xA7, 0x69, true},  // Browser Forward
    {163, 0xB0, 0x19, true},  // Next Track
    {164, 0xB3, 0x22, true},  // Play/Pause
    {165, 0xB1, 0x10, true},  // Previous Track
    {166, 0xB2, 0x24, true},  // Stop
    {172, 0xAC, 0x32, true},  // Browser Home
    {173, 0xA8, 0x67, true},  // Browser Refresh
    {183, 0x7C, 0x64, false}, // F13
    {184, 0x7D, 0x65, false}, // F14
    {185, 0x7E, 0x66, false}, // F15
    {186, 0x7F, 0x67, false}, // F16
    {187, 0x80, 0x68, false}, // F17
    {188, 0x81, 0x69, false}, // F18
    {189, 0x82, 0x6A, false}, // F19
    {190, 0x83, 0x6B, false}, // F20
    {191, 0x84, 0x6C, false}, // F21
    {192, 0x85, 0x6D, false}, // F22
    {193, 0x86, 0x6E, false}, // F23
    {194, 0x87, 0x76, false}, // F24
    {217, 0xAA, 0x65, true},  // Browser Search
    {226, 0xB5, 0x6D, true},  // Media Select (Launch Media Select)
};

// The keypad block, by evdev code: Windows code with Num Lock on / off.
struct KeypadRow {
    std::uint16_t evdev;
    std::uint8_t numLockOn;
    std::uint8_t numLockOff;
};

constexpr KeypadRow KeypadRows[] = {
    {71, 0x67, 0x24}, // 7 / Home
    {72, 0x68, 0x26}, // 8 / Up
    {73, 0x69, 0x21}, // 9 / Page Up
    {75, 0x64, 0x25}, // 4 / Left
    {76, 0x65, 0x0C}, // 5 / Clear
    {77, 0x66, 0x27}, // 6 / Right
    {79, 0x61, 0x23}, // 1 / End
    {80, 0x62, 0x28}, // 2 / Down
    {81, 0x63, 0x22}, // 3 / Page Down
    {82, 0x60, 0x2D}, // 0 / Insert
    {83, 0x6E, 0x2E}, // . / Delete
};

} // namespace

WindowsKey windowsKeyForEvdev(unsigned evdevCode, bool numLock)
{
    for (const KeypadRow &row : KeypadRows) {
        if (row.evdev == evdevCode)
            return {numLock ? row.numLockOn : row.numLockOff, row.evdev, false};
    }
    for (const Row &row : Rows) {
        if (row.evdev == evdevCode)
            return {row.vk, row.scan, row.extended};
    }
    return {};
}

WindowsKey windowsKeyForX11Keycode(unsigned keycode, bool numLock)
{
    if (keycode < KeycodeOffset)
        return {};
    return windowsKeyForEvdev(keycode - KeycodeOffset, numLock);
}

std::vector<unsigned> x11KeycodesForVk(std::uint32_t vkCode)
{
    std::vector<unsigned> keycodes;
    for (const KeypadRow &row : KeypadRows) {
        if (row.numLockOn == vkCode || row.numLockOff == vkCode)
            keycodes.push_back(row.evdev + KeycodeOffset);
    }
    for (const Row &row : Rows) {
        if (row.vk == vkCode)
            keycodes.push_back(row.evdev + KeycodeOffset);
    }
    return keycodes;
}

} // namespace X11Keymap
