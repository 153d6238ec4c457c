// The mouse's configuration memory image: where each block lies and how a
// profile record is encoded into those blocks. Pure functions of a profile;
// an encoding either yields every block of the profile or an error, so a
// profile is never written in part.
#pragma once

#include "shared/device/codec/deviceresult.h"
#include "shared/records/records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// --- memory map ----------------------------------------------------------------

inline constexpr int DeviceButtonCount = 10; // buttons described in a table
inline constexpr int DeviceButtonTableEntries = 16;
inline constexpr int DeviceMacroSlotCount = 5;
inline constexpr int DeviceMacroSlotSize = 384; // bytes of one slot
inline constexpr int DeviceMemoryLocationCount = 2;
inline constexpr std::uint16_t DeviceLocationStride = 2304; // location 1 = location 0 + this

// Bytes that belong to the whole mouse.
inline constexpr std::uint16_t DeviceTimeStampAddress = 16;
inline constexpr std::uint16_t DeviceLocationInUseAddress = 64;
inline constexpr std::uint16_t DeviceReportRateAddress = 69;
// Blocks of memory location 0; add DeviceLocationStride for location 1.
inline constexpr std::uint16_t DeviceSettingsBlockAddress = 72;
inline constexpr std::uint16_t DeviceButtonTableAddress = 144;
inline constexpr std::uint16_t DeviceMacroSlotAddress = 209;
inline constexpr std::uint16_t DeviceLedBlockAddress = 2177;

using DeviceButtonTable = std::array<Byte, 1 + 4 * DeviceButtonTableEntries>; // 65
using DeviceSettingsBlock = std::array<Byte, 32>;
using DeviceLedBlock = std::array<Byte, 6>;
// Host-side buffer: five 384-byte slots, then five Integer used lengths.
using DeviceMacroBlock =
    std::array<Byte, DeviceMacroSlotCount * DeviceMacroSlotSize + 4 * DeviceMacroSlotCount>;
using EncodedMacroAction = std::array<Byte, 3>;
static_assert(sizeof(DeviceButtonTable) == 65);
static_assert(sizeof(DeviceMacroBlock) == 1940);

// Used length of a slot of the macro block (0 = empty), or 0 for a slot
// outside 0..4.
Integer macroSlotLength(const DeviceMacroBlock &block, int slot);
// The used bytes of a slot; empty for an empty slot or one outside 0..4.
std::span<const Byte> macroSlotBytes(const DeviceMacroBlock &block, int slot);

// Address of the settings block of a location as the mouse reports it: 72 for
// 0, 2376 for anything else.
std::uint16_t settingsBlockAddress(int location);

// --- encoders -------------------------------------------------------------------

// The copy the button table and macros are encoded from: entries 4/5 and 7/8
// exchanged, ButtonCount 10, entry 9 the mouse's own profile switch.
TMouseProfileInfo PrepareDeviceProfile(const TMouseProfileInfo &profile);

// Distinct nMacroIndex values of the macro buttons 0..9 of a prepared profile,
// in order of first use; slot s belongs to element s. More than five refused.
DeviceResult<std::vector<Word>> deviceMacroSlots(const TMouseProfileInfo &prepared);

DeviceResult<DeviceButtonTable> EncodeButtonTable(const TMouseProfileInfo &prepared);
DeviceResult<DeviceSettingsBlock> EncodeSettingsBlock(const TMouseProfileInfo &profile);
DeviceLedBlock EncodeLedBlock(const TMouseProfileInfo &profile);
DeviceResult<DeviceMacroBlock> EncodeMacroBlock(const TMouseProfileInfo &prepared);

// One macro action. For a keyboard key (type 4) byte1 is already the HID
// usage. An action whose state is neither 0 nor 1 encodes as three zeros.
DeviceResult<EncodedMacroAction> EncodeMacroAction(Word nKeyType, Word nKeyState, Byte byte1,
                                                   Byte byte2);

// Bytes the macro takes on the mouse: 3 per action plus 3 for the repeat
// record when nLoopCount > 0. -1 when MacroListCount lies outside 0..128.
Integer MacroDeviceLength(const TMACROKEYINFO &macro);

// Polling rate code: 125 -> 8, 250 -> 4, 500 -> 2, 1000 -> 1, else 0.
Byte EncodeReportRate(const TMouseProfileInfo &profile);

// Exchanges two whole button entries; an index outside 0..14 does nothing.
void SwapButtonEntries(TMouseProfileInfo &profile, int a, int b);

// --- blocks as written ------------------------------------------------------------

struct DeviceProfileImage {
    DeviceButtonTable buttonTable{};
    DeviceMacroBlock macroBlock{};
    DeviceLedBlock ledBlock{};
    DeviceSettingsBlock settingsBlock{};
};

// Every block of one profile. `currentCPIIndex`, when given, replaces the
// profile's CurrentCPIIndex in the settings block (the apply sequence keeps
// the level the user last picked on the mouse).
DeviceResult<DeviceProfileImage>
encodeDeviceProfile(const TMouseProfileInfo &profile,
                    std::optional<Integer> currentCPIIndex = std::nullopt);

struct DeviceMemoryBlock {
    std::uint16_t address = 0;
    std::vector<Byte> bytes;
    bool operator==(const DeviceMemoryBlock &) const = default;
};

enum class DeviceBlockSet {
    Full,             // a whole memory location, as "Apply" writes it
    ButtonsAndMacros, // the monitor's write after a macro recording
};

// The writes of one memory location, in the order they are sent: button
// table, the used macro slots (an empty slot is not written, the mouse keeps
// what it held), then, for Full, the LED block and the settings block.
DeviceResult<std::vector<DeviceMemoryBlock>>
deviceLocationBlocks(const DeviceProfileImage &image, int location,
                     DeviceBlockSet set = DeviceBlockSet::Full);

// Encodes the profile and lays out its writes for the location in one step.
// ButtonsAndMacros encodes only what it writes.
DeviceResult<std::vector<DeviceMemoryBlock>>
encodeMemoryLocation(const TMouseProfileInfo &profile, int location,
                     std::optional<Integer> currentCPIIndex = std::nullopt,
                     DeviceBlockSet set = DeviceBlockSet::Full);

// The single writes that belong to the whole mouse.
DeviceMemoryBlock timeStampBlock(const TProfileUIDData &stamp);
DeviceMemoryBlock reportRateBlock(const TMouseProfileInfo &profile);
// The stored-profile index in use; refused when it does not fit a byte.
DeviceResult<DeviceMemoryBlock> locationInUseBlock(Integer profileIndex);
