// Physical keys to the codes Windows reports for them.
#include "platform/hooklib/x11/x11keymap.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

struct KeyCase {
    unsigned evdev;
    bool numLock;
    std::uint32_t vk;
    std::uint32_t scan;
    bool extended;
};

TEST(X11Keymap, MapsPhysicalKeysLikeWindows)
{
    const KeyCase cases[] = {
        {30, false, 0x41, 0x1E, false},  // A
        {2, false, 0x31, 0x02, false},   // 1
        {63, false, 0x74, 0x3F, false},  // F5
        {29, false, 0xA2, 0x1D, false},  // left Ctrl
        {97, false, 0xA3, 0x1D, true},   // right Ctrl
        {56, false, 0xA4, 0x38, false},  // left Alt
        {100, false, 0xA5, 0x38, true},  // right Alt
        {42, false, 0xA0, 0x2A, false},  // left Shift
        {54, false, 0xA1, 0x36, false},  // right Shift: no extended flag
        {125, false, 0x5B, 0x5B, true},  // left Win
        {126, false, 0x5C, 0x5C, true},  // right Win
        {102, false, 0x24, 0x47, true},  // Home (navigation cluster)
        {111, false, 0x2E, 0x53, true},  // Delete
        {96, false, 0x0D, 0x1C, true},   // keypad Enter
        {28, false, 0x0D, 0x1C, false},  // Enter
        {98, false, 0x6F, 0x35, true},   // keypad /
        {69, false, 0x90, 0x45, true},   // Num Lock
        {71, true, 0x67, 0x47, false},   // keypad 7 with Num Lock
        {71, false, 0x24, 0x47, false},  // keypad 7 without: Home, not extended
        {76, false, 0x0C, 0x4C, false},  // keypad 5 without Num Lock: Clear
        {83, true, 0x6E, 0x53, false},   // keypad .
        {83, false, 0x2E, 0x53, false},  // keypad Del
        {113, false, 0xAD, 0x20, true},  // Mute
        {164, false, 0xB3, 0x22, true},  // Play/Pause
        {86, false, 0xE2, 0x56, false},  // ISO extra key
        {119, false, 0x13, 0x45, false}, // Pause
        {99, false, 0x2C, 0x37, true},   // Print Screen
        {194, false, 0x87, 0x76, false}, // F24
        {240, false, 0, 0, false},       // no Windows counterpart
    };
    for (const KeyCase &c : cases) {
        const X11Keymap::WindowsKey key = X11Keymap::windowsKeyForEvdev(c.evdev, c.numLock);
        EXPECT_EQ(key.vkCode, c.vk) << "evdev " << c.evdev;
        EXPECT_EQ(key.scanCode, c.scan) << "evdev " << c.evdev;
        EXPECT_EQ(key.extended, c.extended) << "evdev " << c.evdev;
    }
}

TEST(X11Keymap, X11KeycodesAreEvdevCodesPlusEight)
{
    EXPECT_EQ(X11Keymap::windowsKeyForX11Keycode(38, false).vkCode, 0x41u);
    EXPECT_EQ(X11Keymap::windowsKeyForX11Keycode(5, false).vkCode, 0u);

    const auto ctrl = X11Keymap::x11KeycodesForVk(0xA2);
    EXPECT_EQ(ctrl, std::vector<unsigned>{37});
    // Home comes from the navigation key and from keypad 7 without Num Lock.
    const auto home = X11Keymap::x11KeycodesForVk(0x24);
    EXPECT_NE(std::find(home.begin(), home.end(), 110u), home.end());
    EXPECT_NE(std::find(home.begin(), home.end(), 79u), home.end());
}

} // namespace
