// The catalogue of button functions, the fixed keystrokes of the "Basic",
// "Advanced" and "Media" functions and the one-hot button masks. Plain C++.
#pragma once

#include "shared/records/records.h"

#include <array>

// One catalogue row: its own index, the function code the mouse receives and
// the command ID of the button menu item.
struct TFunctionCatalogueRow {
    Integer Row;
    Integer DeviceFunction;
    Integer MenuCommand;
};

inline constexpr int FunctionCatalogueCount = 37;
inline constexpr int KeystrokeTableSlots = 50; // BasicComboKeys, AdvancedComboKeys, MediaHIDCodes
inline constexpr int ButtonMaskRows = 24;

// Catalogue rows, as stored in a button entry's FunctionIndex.
enum CatalogueRow : Integer {
    RowClick = 0,
    RowRightClick = 1,
    RowMiddleButton = 2,
    RowForward = 3,
    RowBackward = 4,
    RowSingleKey = 5,
    RowComboKey = 6,
    RowFirstBasic = 7, // "Cut" .. "Save"
    RowLastBasic = 14,
    RowFirstAdvanced = 15, // "Switch Window" .. "Lock PC"
    RowLastAdvanced = 20,
    RowFirstMedia = 21, // "Play/Pause" .. "Mute"
    RowLastMedia = 27,
    RowMicrophoneMute = 28,
    RowMacro = 29, // every macro item of the "Macro" submenu
    RowDpiSwitch = 30,
    RowMacroPlay = 31,
    RowMacroRecord = 32,
    RowDpiUp = 33,
    RowDpiDown = 34,
    RowProfileSwitch = 35,
    RowDisable = 36,
};

// A button entry's FunctionType. Only Macro and Host are acted on (the
// mouse's macro slots, the monitor's functions); the others classify.
enum ButtonFunctionType : Byte {
    FunctionTypeDpi = 0,       // "DPI Switch", "DPI +", "DPI -"
    FunctionTypeButton = 1,    // mouse buttons, "Profile Switch"
    FunctionTypeCombo = 3,     // key combinations
    FunctionTypeMacro = 4,     // a macro in one of the mouse's slots
    FunctionTypeSingleKey = 8, // one key
    FunctionTypeHIDCode = 10,  // media keys, "Disable"
    FunctionTypeHost = 11,     // the mouse reports the button's mask; the monitor acts
};

// Function codes as the mouse receives them in its button table.
enum DeviceFunctionCode : Integer {
    DeviceLeftButton = 1,
    DeviceRightButton = 2,
    DeviceMiddleButton = 3,
    DeviceBackward = 4,
    DeviceForward = 5,
    DeviceDpiSwitch = 8,
    DeviceDpiDown = 9,
    DeviceDpiUp = 10,
    DeviceReserved11 = 11, // 11, 12 and 18: never produced by the catalogue,
    DeviceReserved12 = 12, // the encoding still carries their parameters
    DeviceProfileSwitch = 13,
    DeviceMediaKey = 14, // "Disable" sends the code 0
    DeviceKeyCombination = 15,
    DeviceSingleKey = 16,
    DeviceMacro = 17,
    DeviceReserved18 = 18,
    DeviceHostFunction = 19, // reports the button's mask to the host
};

// Menu commands the code refers to by meaning.
inline constexpr Integer SingleKeyCommand = 6;         // captures one key
inline constexpr Integer ComboKeyCommand = 7;          // captures a combination
inline constexpr Integer MacroMenuCommand = 11;        // "Macro", the parent of the macro items
inline constexpr Integer FirstBasicCommand = 801;      // BasicComboKeys[command - 801]
inline constexpr Integer FirstAdvancedCommand = 901;   // AdvancedComboKeys[command - 901]
inline constexpr Integer FirstMediaCommand = 1001;     // MediaHIDCodes[command - 1001]
inline constexpr Integer MacroManagerCommand = 1101;   // opens the macro manager
inline constexpr Integer FirstMacroItemCommand = 1102; // macro k of the profile is 1102 + k

// clang-format off
inline constexpr std::array<TFunctionCatalogueRow, FunctionCatalogueCount> FunctionCatalogue{{
    {0, 1, 1},       {1, 2, 2},       {2, 3, 3},       {3, 5, 4},       {4, 4, 5},
    {5, 16, 6},      {6, 15, 7},
    {7, 15, 801},    {8, 15, 802},    {9, 15, 803},    {10, 15, 804},   {11, 15, 805},
    {12, 15, 806},   {13, 15, 807},   {14, 15, 808},
    {15, 15, 901},   {16, 15, 902},   {17, 15, 903},   {18, 15, 904},   {19, 15, 905},
    {20, 15, 906},
    {21, 14, 1001},  {22, 14, 1002},  {23, 14, 1003},  {24, 14, 1004},  {25, 14, 1005},
    {26, 14, 1006},  {27, 14, 1007},  {28, 19, 1008},
    {29, 17, 11},    {30, 8, 12},     {31, 17, 13},    {32, 19, 14},    {33, 10, 15},
    {34, 9, 16},     {35, 13, 17},    {36, 14, 18},
}};
// clang-format on

// Row n = (7, mask bytes of bit n, low byte first); 7 is the report ID with
// which the mouse sends the mask.
inline constexpr std::array<std::array<Byte, 4>, ButtonMaskRows> ButtonMaskTable = [] {
    std::array<std::array<Byte, 4>, ButtonMaskRows> table{};
    for (int n = 0; n < ButtonMaskRows; ++n) {
        const unsigned mask = 1u << n;
        table[static_cast<std::size_t>(n)] = {7, static_cast<Byte>(mask & 0xFF),
                                              static_cast<Byte>((mask >> 8) & 0xFF),
                                              static_cast<Byte>((mask >> 16) & 0xFF)};
    }
    return table;
}();

// The keystroke tables, built on first use (thread-safe); slots beyond the
// listed entries are all zero.
const std::array<TCOMBOKEYINFO, KeystrokeTableSlots> &BasicComboKeys();
const std::array<TCOMBOKEYINFO, KeystrokeTableSlots> &AdvancedComboKeys();
const std::array<THID_CODE_INFO, KeystrokeTableSlots> &MediaHIDCodes();

// Copy the entry at index; an index outside 0..49 leaves the record unchanged.
void GetBasicComboKey(Integer index, TCOMBOKEYINFO &key);
void GetAdvancedComboKey(Integer index, TCOMBOKEYINFO &key);
void GetMediaHIDCode(Integer index, THID_CODE_INFO &code);

// The first row whose MenuCommand equals the argument; the argument itself
// when there is none.
Integer FindCatalogueRow(Integer MenuCommand);

// Source texts (translate before showing). catalogueCaption: the caption of a
// row, nullptr outside 0..36. menuItemCaption: the caption of a fixed item of
// the button menu, including the submenus "Basic", "Advanced", "Media" and
// the macro manager entry; nullptr for the per-macro items and unknown IDs.
const char *catalogueCaption(Integer row);
const char *menuItemCaption(Integer menuCommand);
