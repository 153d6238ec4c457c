// The key code table: Windows virtual-key codes with an extended flag, their
// names, descriptions and USB HID usages. Plain C++.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TKeyboardInfoTable {
    std::string VKName;
    std::int32_t VKCode;
    std::int32_t ScanCode;
    std::int32_t Extended; // 0xE0 ordinary, 0xE1 reported with the extended flag
    std::int32_t HIDCode;  // bare usage ID; -1 = none
    std::string KeyDescription;
};

// Rows per table: virtual-key codes 0..254 (255 has no row).
inline constexpr int KeyboardInfoTableSize = 255;

// Builds both 255-row tables. The lookups and the table accessors build them
// on first use; calling it again does nothing. Safe from any thread.
void InitKeyboardInfoTables();
const std::vector<TKeyboardInfoTable> &KeyboardInfoTable();
const std::vector<TKeyboardInfoTable> &ExtendedKeyboardInfoTable();

// The row's HID usage, or 0 when it has none or VKCode is outside 0..254.
// Extended: 0 or 0xE0 reads the ordinary table; 1 or 0xE1 the extended table
// unless the key exists only as an extended key; any other value the extended
// table.
std::int32_t VKCodeToHIDCode(std::uint32_t VKCode, std::int32_t Extended);
// The row's description (source text, translated by the caller when shown),
// or empty text when VKCode is outside 0..254. Same table choice as above.
std::string VKCodeToKeyDescription(std::uint32_t VKCode, std::int32_t Extended);
// "Alt+", "Ctrl+", "Shift+", "WIN+" in this order for the bits 1, 2, 4, 8.
std::string ModifierToText(std::uint8_t modifier);
// Windows hot-key modifier bits to the HID keyboard report modifier byte.
std::uint8_t ModifierToHIDModifier(std::uint8_t modifier);
