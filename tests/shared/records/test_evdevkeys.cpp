// The virtual-key to evdev table, checked against the kernel's own names.
#include "shared/records/evdevkeys.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace
{

struct KeyCase {
    int virtualKey;
    int extended;
    int evdev;
};

TEST(EvdevKeys, VirtualKeysMapToTheKeysOfAUsKeyboard)
{
    const KeyCase cases[] = {
        // Letters follow the keyboard rows; digits the digit row, 0 after 9.
        {'A', 0, KEY_A},
        {'Q', 0, KEY_Q},
        {'M', 0, KEY_M},
        {'Z', 0, KEY_Z},
        {'1', 0, KEY_1},
        {'9', 0, KEY_9},
        {'0', 0, KEY_0},
        // Function keys, including the jump after F10 and F12.
        {0x70, 0, KEY_F1},
        {0x79, 0, KEY_F10},
        {0x7A, 0, KEY_F11},
        {0x7B, 0, KEY_F12},
        {0x7C, 0, KEY_F13},
        {0x87, 0, KEY_F24},
        // Keypad: digits are not in numeric order in evdev.
        {0x60, 0, KEY_KP0},
        {0x61, 0, KEY_KP1},
        {0x65, 0, KEY_KP5},
        {0x67, 0, KEY_KP7},
        {0x69, 0, KEY_KP9},
        {0x6A, 0, KEY_KPASTERISK},
        {0x6B, 0, KEY_KPPLUS},
        {0x6C, 0, KEY_KPCOMMA},
        {0x6D, 0, KEY_KPMINUS},
        {0x6E, 0, KEY_KPDOT},
        {0x6F, 1, KEY_KPSLASH},
        {0x90, 1, KEY_NUMLOCK},
        // Enter: the extended one is the keypad's, in every spelling of the flag.
        {0x0D, 0, KEY_ENTER},
        {0x0D, 0xE0, KEY_ENTER},
        {0x0D, 1, KEY_KPENTER},
        {0x0D, 0xE1, KEY_KPENTER},
        // Navigation keys are the dedicated keys with or without the flag,
        // never the keypad's (which types digits under Num Lock).
        {0x21, 0, KEY_PAGEUP},
        {0x22, 1, KEY_PAGEDOWN},
        {0x23, 0, KEY_END},
        {0x24, 1, KEY_HOME},
        {0x25, 0, KEY_LEFT},
        {0x26, 0, KEY_UP},
        {0x27, 1, KEY_RIGHT},
        {0x28, 0, KEY_DOWN},
        {0x2D, 0, KEY_INSERT},
        {0x2E, 1, KEY_DELETE},
        // Modifiers: generic (left unless extended) and sided.
        {0x10, 0, KEY_LEFTSHIFT},
        {0x11, 0, KEY_LEFTCTRL},
        {0x11, 1, KEY_RIGHTCTRL},
        {0x12, 0, KEY_LEFTALT},
        {0x12, 0xE1, KEY_RIGHTALT},
        {0xA0, 0, KEY_LEFTSHIFT},
        {0xA1, 1, KEY_RIGHTSHIFT},
        {0xA2, 0, KEY_LEFTCTRL},
        {0xA3, 1, KEY_RIGHTCTRL},
        {0xA4, 0, KEY_LEFTALT},
        {0xA5, 1, KEY_RIGHTALT},
        {0x5B, 1, KEY_LEFTMETA},
        {0x5C, 1, KEY_RIGHTMETA},
        {0x5D, 1, KEY_COMPOSE},
        {0x14, 0, KEY_CAPSLOCK},
        // Editing and system keys.
        {0x08, 0, KEY_BACKSPACE},
        {0x09, 0, KEY_TAB},
        {0x1B, 0, KEY_ESC},
        {0x20, 0, KEY_SPACE},
        {0x13, 0, KEY_PAUSE},
        {0x2C, 1, KEY_SYSRQ},
        {0x91, 0, KEY_SCROLLLOCK},
        // OEM keys by their place on a US keyboard.
        {0xBA, 0, KEY_SEMICOLON},
        {0xBB, 0, KEY_EQUAL},
        {0xBC, 0, KEY_COMMA},
        {0xBD, 0, KEY_MINUS},
        {0xBE, 0, KEY_DOT},
        {0xBF, 0, KEY_SLASH},
        {0xC0, 0, KEY_GRAVE},
        {0xDB, 0, KEY_LEFTBRACE},
        {0xDC, 0, KEY_BACKSLASH},
        {0xDD, 0, KEY_RIGHTBRACE},
        {0xDE, 0, KEY_APOSTROPHE},
        {0xE2, 0, KEY_102ND},
        // Browser and media keys (the mouse's back and forward buttons play
        // as the browser keys).
        {0xA6, 1, KEY_BACK},
        {0xA7, 1, KEY_FORWARD},
        {0xA8, 1, KEY_REFRESH},
        {0xAB, 1, KEY_BOOKMARKS},
        {0xAC, 1, KEY_HOMEPAGE},
        {0xAD, 1, KEY_MUTE},
        {0xAE, 1, KEY_VOLUMEDOWN},
        {0xAF, 1, KEY_VOLUMEUP},
        {0xB0, 1, KEY_NEXTSONG},
        {0xB1, 1, KEY_PREVIOUSSONG},
        {0xB3, 1, KEY_PLAYPAUSE},
        {0xB7, 1, KEY_CALC},
        // No key: mouse-button codes, unassigned and OEM-specific codes, out
        // of range.
        {0x00, 0, 0},
        {0x01, 0, 0},
        {0x02, 1, 0},
        {0x04, 0, 0},
        {0x07, 0, 0},
        {0x3A, 0, 0},
        {0xDF, 0, 0},
        {0xFE, 0, 0},
        {0xFF, 0, 0},
        {0x141, 0, 0},
        {-1, 0, 0},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "virtual key 0x" << std::hex << c.virtualKey
                                        << " extended 0x" << c.extended);
        EXPECT_EQ(VKCodeToEvdevCode(static_cast<std::uint32_t>(c.virtualKey), c.extended), c.evdev);
    }
}

TEST(EvdevKeys, EveryMappedCodeIsAKeyboardKeyAndTheMappingIsOneToOneButForModifiers)
{
    // A virtual keyboard declares these codes: each must be a key below the
    // mouse-button range, and two virtual keys share a code only where
    // Windows itself has a generic and a sided name for one key.
    int owner[KEY_MAX + 1] = {};
    for (int vk = 0; vk < 255; ++vk) {
        const int code = VKCodeToEvdevCode(static_cast<std::uint32_t>(vk), 0);
        if (code == 0)
            continue;
        SCOPED_TRACE(testing::Message() << "virtual key 0x" << std::hex << vk);
        EXPECT_TRUE((code > KEY_RESERVED && code < BTN_MISC) || code > BTN_GEAR_UP);
        EXPECT_LE(code, KEY_MAX);
        if (owner[code] != 0) {
            const bool genericAndSided =
                (owner[code] >= 0x10 && owner[code] <= 0x12) && (vk >= 0xA0 && vk <= 0xA5);
            EXPECT_TRUE(genericAndSided) << "shared with 0x" << owner[code];
        } else {
            owner[code] = vk;
        }
    }
}

} // namespace
