#include "shared/records/keycode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

struct Lookup {
    std::uint32_t vk;
    std::int32_t extended;
    std::int32_t hid;
    std::string description;
};

TEST(KeyCode, LookupsChooseTheRightTable)
{
    const std::vector<Lookup> cases = {
        // Keypad with Num Lock off versus the dedicated navigation keys.
        {0x21, 0, 0x61, "PAGE UP"},
        {0x21, 1, 0x4B, "PAGE UP"},
        {0x21, 0xE1, 0x4B, "PAGE UP"},
        {0x21, 0xE0, 0x61, "PAGE UP"},
        {0x28, 1, 0x51, "DOWN ARROW"},
        {0x2D, 0, 0x62, "Keypad 0 Insert"},
        {0x2D, 1, 0x49, "INS"},
        {0x2E, 0, 0x63, "Keypad DEL"},
        {0x2E, 1, 0x4C, "DEL"},
        {0x0D, 0, 0x28, "ENTER"},
        {0x0D, 1, 0x58, "ENTER"},
        // Keys that exist only as extended keys come from the ordinary table
        // whatever the flag says.
        {0x5B, 0, 0xE3, "L WIN"},
        {0x5B, 1, 0xE3, "L WIN"},
        {0x5B, 0xE1, 0xE3, "L WIN"},
        {0xAD, 1, 0xE2, "VOLUME_MUTE"},
        {0xB5, 1, 0x183, "LAUNCH_MEDIA_SELECT"},
        // An ordinary key with the extended flag falls on a default row.
        {0x41, 0, 0x04, "A"},
        {0x41, 1, 0, "UNDEFINED_041"},
        // Values other than 0/1/0xE0/0xE1 read the extended table directly,
        // even for keys that only exist in the ordinary table.
        {0x21, 2, 0x4B, "PAGE UP"},
        {0x5B, 2, 0, "UNDEFINED_05B"},
        {0x41, -1, 0, "UNDEFINED_041"},
        // No HID usage gives 0.
        {0x10, 0, 0, "SHIFT"},
        {0xA0, 0, 0xE1, "L SHIFT"},
        {0x00, 0, 0, ""},
        {0x05, 0, 0, "Undefined"},
        {0xB8, 0, 0, "UNDEFINED_0B8"},
        {0xFE, 0, 0, "UNDEFINED_0FE"},
        // No row at all.
        {0xFF, 0, 0, ""},
        {0xFF, 1, 0, ""},
        {0x100, 0, 0, ""},
        {0xFFFFFFFFu, 0, 0, ""}, // -1 as a signed number
        {0x80000000u, 1, 0, ""},
    };
    for (const Lookup &c : cases) {
        SCOPED_TRACE("vk " + std::to_string(c.vk) + " extended " + std::to_string(c.extended));
        EXPECT_EQ(VKCodeToHIDCode(c.vk, c.extended), c.hid);
        EXPECT_EQ(VKCodeToKeyDescription(c.vk, c.extended), c.description);
    }
}

TEST(KeyCode, ModifierConversions)
{
    struct Case {
        std::uint8_t modifier;
        std::string text;
        std::uint8_t hid;
    };
    const std::vector<Case> cases = {
        {0, "", 0},
        {1, "Alt+", 4},
        {2, "Ctrl+", 1},
        {4, "Shift+", 2},
        {8, "WIN+", 8},
        {15, "Alt+Ctrl+Shift+WIN+", 15},
        {9, "Alt+WIN+", 12},
        {6, "Ctrl+Shift+", 3},
        // Bits above Win mean nothing and are dropped.
        {0xF0, "", 0},
        {0xF3, "Alt+Ctrl+", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("modifier " + std::to_string(c.modifier));
        EXPECT_EQ(ModifierToText(c.modifier), c.text);
        EXPECT_EQ(ModifierToHIDModifier(c.modifier), c.hid);
    }
}

// The full tables, checked against the key list from three directions: every
// row's invariant fields, which codes keep the default row, and a spot row of
// every range with all six fields.
TEST(KeyCode, TablesHoldExactlyTheListedRows)
{
    InitKeyboardInfoTables();
    const auto *ordinaryData = KeyboardInfoTable().data();
    InitKeyboardInfoTables(); // a second call changes nothing
    EXPECT_EQ(KeyboardInfoTable().data(), ordinaryData);

    const auto &ordinary = KeyboardInfoTable();
    const auto &extended = ExtendedKeyboardInfoTable();
    ASSERT_EQ(ordinary.size(), 255u);
    ASSERT_EQ(extended.size(), 255u);

    auto inRanges = [](int vk, std::vector<std::pair<int, int>> ranges) {
        for (auto [first, last] : ranges) {
            if (vk >= first && vk <= last)
                return true;
        }
        return false;
    };
    const std::vector<std::pair<int, int>> defaultCodes = {
        {0xB8, 0xB9}, {0xC1, 0xDA}, {0xE3, 0xFE}};
    const std::vector<std::pair<int, int>> undefinedCodes = {
        {0x05, 0x07}, {0x0A, 0x0B}, {0x0E, 0x0F}, {0x15, 0x1A}, {0x1C, 0x1F},
        {0x3A, 0x40}, {0x5E, 0x5F}, {0x88, 0x8F}, {0x92, 0x9F}, {0xE0, 0xE0}};
    const std::set<int> extendedOnly = {0x2C, 0x5B, 0x5C, 0x5D, 0x6F, 0x90, 0xA1, 0xA3, 0xA5};
    const std::set<int> extendedRows = {0x0D, 0x21, 0x22, 0x23, 0x24, 0x25,
                                        0x26, 0x27, 0x28, 0x2D, 0x2E};
    char hex[8];
    for (int vk = 0; vk < 255; ++vk) {
        SCOPED_TRACE("vk " + std::to_string(vk));
        const TKeyboardInfoTable &o = ordinary[static_cast<std::size_t>(vk)];
        const TKeyboardInfoTable &e = extended[static_cast<std::size_t>(vk)];
        EXPECT_EQ(o.VKCode, vk);
        EXPECT_EQ(e.VKCode, vk);
        EXPECT_EQ(o.ScanCode, 0);
        EXPECT_EQ(e.ScanCode, 0);
        EXPECT_EQ(e.Extended, 0xE1);
        const bool e1 = extendedOnly.count(vk) > 0 || (vk >= 0xA6 && vk <= 0xB7);
        EXPECT_EQ(o.Extended, e1 ? 0xE1 : 0xE0);

        std::snprintf(hex, sizeof hex, "%03X", vk);
        const std::string defaultName = std::string("VK_UNDEFINED_") + hex;
        const std::string defaultText = std::string("UNDEFINED_") + hex;
        if (inRanges(vk, defaultCodes)) {
            EXPECT_EQ(o.VKName, defaultName);
            EXPECT_EQ(o.KeyDescription, defaultText);
            EXPECT_EQ(o.HIDCode, -1);
        } else if (inRanges(vk, undefinedCodes)) {
            std::snprintf(hex, sizeof hex, "%02X", vk);
            EXPECT_EQ(o.VKName, std::string("VK_UNDEFINED_") + hex);
            EXPECT_EQ(o.KeyDescription, "Undefined");
            EXPECT_EQ(o.HIDCode, -1);
        } else {
            EXPECT_NE(o.VKName.rfind("VK_UNDEFINED_", 0), 0u) << o.VKName;
        }
        if (extendedRows.count(vk) == 0) {
            EXPECT_EQ(e.VKName, defaultName);
            EXPECT_EQ(e.KeyDescription, defaultText);
            EXPECT_EQ(e.HIDCode, -1);
        } else {
            EXPECT_NE(e.HIDCode, -1);
        }
    }

    struct Row {
        int vk;
        const char *name;
        int extended;
        int hid;
        const char *description;
    };
    const std::vector<Row> ordinaryRows = {
        {0x00, "VK_NULL", 0xE0, -1, ""},
        {0x03, "VK_CANCEL", 0xE0, -1, "Control Break"},
        {0x08, "VK_BACK", 0xE0, 0x2A, "BACKSPACE"},
        {0x0C, "VK_CLEAR", 0xE0, 0x9C, "CLEAR"},
        {0x12, "VK_MENU", 0xE0, -1, "ALT"},
        {0x14, "VK_CAPITAL", 0xE0, 0x39, "CAPS LOCK"},
        {0x1B, "VK_ESCAPE", 0xE0, 0x29, "ESC"},
        {0x24, "VK_HOME", 0xE0, 0x5F, "HOME"},
        {0x2C, "VK_SNAPSHOT", 0xE1, 0x46, "PRINT SCREEN"},
        {0x2D, "VK_NUMPAD0_INSERT", 0xE0, 0x62, "Keypad 0 Insert"},
        {0x2F, "VK_HELP", 0xE0, -1, "HELP"},
        {0x30, "VK_0", 0xE0, 0x27, "0"},
        {0x31, "VK_1", 0xE0, 0x1E, "1"},
        {0x39, "VK_9", 0xE0, 0x26, "9"},
        {0x41, "VK_A", 0xE0, 0x04, "A"},
        {0x4D, "VK_M", 0xE0, 0x10, "M"},
        {0x5A, "VK_Z", 0xE0, 0x1D, "Z"},
        {0x5D, "VK_APP", 0xE1, 0x65, "APP"},
        {0x60, "VK_NUMPAD0", 0xE0, 0x62, "NUMPAD 0"},
        {0x61, "VK_NUMPAD1", 0xE0, 0x59, "NUMPAD 1"},
        {0x69, "VK_NUMPAD9", 0xE0, 0x61, "NUMPAD 9"},
        {0x6C, "VK_SEPARATOR", 0xE0, 0x97, "Separator"},
        {0x6F, "VK_DIVIDE", 0xE1, 0x54, "Divide"},
        {0x70, "VK_F1", 0xE0, 0x3A, "F1"},
        {0x7B, "VK_F12", 0xE0, 0x45, "F12"},
        {0x7C, "VK_F13", 0xE0, 0x68, "F13"},
        {0x87, "VK_F24", 0xE0, 0x73, "F24"},
        {0x90, "VK_NUMLOCK", 0xE1, 0x53, "NUM LOCK"},
        {0x91, "VK_SCROLL", 0xE0, 0x47, "Scroll Lock"},
        {0xA3, "VK_RCONTROL", 0xE1, 0xE4, "R CTRL"},
        {0xA4, "VK_LMENU", 0xE0, 0xE2, "L ALT"},
        {0xA6, "VK_BROWSER_BACK", 0xE1, 0x224, "BROWSER_BACK"},
        {0xAB, "VK_BROWSER_FAVORITES", 0xE1, 0x22A, "BROWSER_FAVORITES"},
        {0xAE, "VK_VOLUME_DOWN", 0xE1, 0xEA, "VOLUME_DOWN"},
        {0xB3, "VK_MEDIA_PLAY_PAUSE", 0xE1, 0xCD, "MEDIA_PLAY_PAUSE"},
        {0xB7, "VK_LAUNCH_APP2", 0xE1, 0x192, "LAUNCH_APP2"},
        {0xBA, "VK_OEM_1", 0xE0, 0x33, ";:"},
        {0xC0, "VK_OEM_3", 0xE0, 0x35, "~`"},
        {0xDB, "VK_OEM_4", 0xE0, 0x2F, "[{"},
        {0xDC, "VK_OEM_5", 0xE0, 0x31, "\\|"},
        {0xDE, "VK_OEM_7", 0xE0, 0x34, "'\""},
        {0xDF, "VK_OEM_8", 0xE0, -1, "None"},
        {0xE1, "VK_OEM_AX", 0xE0, -1, "AX"},
        {0xE2, "VK_OEM_102", 0xE0, -1, "\\|"},
    };
    const std::vector<Row> extendedSpot = {
        {0x0D, "VK_RETURN", 0xE1, 0x58, "ENTER"},    {0x22, "VK_NEXT", 0xE1, 0x4E, "PAGE DOWN"},
        {0x25, "VK_LEFT", 0xE1, 0x50, "LEFT ARROW"}, {0x27, "VK_RIGHT", 0xE1, 0x4F, "RIGHT ARROW"},
        {0x2D, "VK_INSERT", 0xE1, 0x49, "INS"},
    };
    auto check = [](const std::vector<TKeyboardInfoTable> &table, const Row &r) {
        SCOPED_TRACE(r.name);
        const TKeyboardInfoTable &row = table[static_cast<std::size_t>(r.vk)];
        EXPECT_EQ(row.VKName, r.name);
        EXPECT_EQ(row.VKCode, r.vk);
        EXPECT_EQ(row.ScanCode, 0);
        EXPECT_EQ(row.Extended, r.extended);
        EXPECT_EQ(row.HIDCode, r.hid);
        EXPECT_EQ(row.KeyDescription, r.description);
    };
    for (const Row &r : ordinaryRows)
        check(ordinary, r);
    for (const Row &r : extendedSpot)
        check(extended, r);
}

} // namespace
