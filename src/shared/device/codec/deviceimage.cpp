#include "shared/device/codec/deviceimage.h"

#include "shared/records/catalogue.h"
#include "shared/records/keycode.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace
{

constexpr int MacroLengthOffset = DeviceMacroSlotCount * DeviceMacroSlotSize; // 1920
constexpr Word KeyboardActionType = 4;
constexpr Word DelayActionType = 6;
constexpr Byte RepeatRecordType = 7;

bool fitsByte(std::int64_t value)
{
    return value >= 0 && value <= 0xFF;
}

DeviceError outOfRange(std::string what, std::int64_t value)
{
    return makeDeviceError(DeviceErrorCode::ValueOutOfRange,
                           what + " " + std::to_string(value) + " does not fit a byte");
}

// Checks that a macro fits one slot; `where` names it in the message.
std::optional<DeviceError> checkMacroFits(const TMACROKEYINFO &macro, const std::string &where)
{
    const Integer length = MacroDeviceLength(macro);
    if (length < 0)
        return makeDeviceError(DeviceErrorCode::MacroTooLong,
                               where + ": action count " + std::to_string(macro.MacroListCount) +
                                   " outside 0.." + std::to_string(MaxMacroActions));
    if (length > DeviceMacroSlotSize)
        return makeDeviceError(DeviceErrorCode::MacroTooLong,
                               where + ": " + std::to_string(macro.MacroListCount) +
                                   " actions and a repeat record do not fit a slot");
    return std::nullopt;
}

Byte lowByte(Integer value)
{
    return static_cast<Byte>(value & 0xFF);
}

Byte highByte(Integer value)
{
    return static_cast<Byte>((value >> 8) & 0xFF);
}

// Nearest multiple of 10 ms, halves to the even neighbour, at least one unit.
Word delayUnits(unsigned milliseconds)
{
    unsigned units = milliseconds / 10;
    const unsigned rest = milliseconds % 10;
    if (rest > 5 || (rest == 5 && units % 2 == 1))
        ++units;
    return static_cast<Word>(std::max(units, 1u));
}

std::uint16_t locationAddress(std::uint16_t base, int location)
{
    return static_cast<std::uint16_t>(base + location * DeviceLocationStride);
}

std::vector<Byte> bytesOf(std::span<const Byte> bytes)
{
    return {bytes.begin(), bytes.end()};
}

} // namespace

Integer macroSlotLength(const DeviceMacroBlock &block, int slot)
{
    if (slot < 0 || slot >= DeviceMacroSlotCount)
        return 0;
    Integer length = 0;
    std::memcpy(&length, block.data() + MacroLengthOffset + 4 * slot, sizeof length);
    return length;
}

std::span<const Byte> macroSlotBytes(const DeviceMacroBlock &block, int slot)
{
    const Integer length = macroSlotLength(block, slot);
    if (length <= 0 || length > DeviceMacroSlotSize)
        return {};
    return std::span<const Byte>(block).subspan(
        static_cast<std::size_t>(slot * DeviceMacroSlotSize), static_cast<std::size_t>(length));
}

std::uint16_t settingsBlockAddress(int location)
{
    return location == 0 ? DeviceSettingsBlockAddress
                         : locationAddress(DeviceSettingsBlockAddress, 1);
}

void SwapButtonEntries(TMouseProfileInfo &profile, int a, int b)
{
    if (a < 0 || a >= ButtonEntryCount || b < 0 || b >= ButtonEntryCount)
        return;
    auto &entries = profile.ConfigInfo.ButtonFuncInfo;
    std::swap(entries[a], entries[b]);
}

TMouseProfileInfo PrepareDeviceProfile(const TMouseProfileInfo &profile)
{
    // The mouse numbers its side buttons and its DPI/record buttons the other
    // way round from the configuration window; position 9 is always its own
    // profile switch.
    TMouseProfileInfo prepared = profile;
    SwapButtonEntries(prepared, 4, 5);
    SwapButtonEntries(prepared, 7, 8);
    prepared.ConfigInfo.ButtonCount = DeviceButtonCount;
    prepared.ConfigInfo.ButtonFuncInfo[9].FunctionType = FunctionTypeDpi;
    prepared.ConfigInfo.ButtonFuncInfo[9].DeviceFunction = DeviceProfileSwitch;
    return prepared;
}

DeviceResult<std::vector<Word>> deviceMacroSlots(const TMouseProfileInfo &prepared)
{
    std::vector<Word> slots;
    for (int i = 0; i < DeviceButtonCount; ++i) {
        const TBTNFUNCINFO &entry = prepared.ConfigInfo.ButtonFuncInfo[i];
        if (entry.FunctionType != FunctionTypeMacro)
            continue;
        const Word index = entry.MacroKeyInfo.nMacroIndex;
        if (std::find(slots.begin(), slots.end(), index) != slots.end())
            continue;
        if (slots.size() == DeviceMacroSlotCount)
            return makeDeviceError(DeviceErrorCode::TooManyMacroSlots,
                                   "button " + std::to_string(i) + " adds a sixth macro (index " +
                                       std::to_string(index) + "); the mouse has five slots");
        slots.push_back(index);
    }
    return slots;
}

Integer MacroDeviceLength(const TMACROKEYINFO &macro)
{
    if (macro.MacroListCount < 0 || macro.MacroListCount > MaxMacroActions)
        return -1;
    return 3 * (macro.MacroListCount + (macro.nLoopCount > 0 ? 1 : 0));
}

DeviceResult<EncodedMacroAction> EncodeMacroAction(Word nKeyType, Word nKeyState, Byte byte1,
                                                   Byte byte2)
{
    if (nKeyState > 1)
        return EncodedMacroAction{0, 0, 0};
    if (nKeyType == DelayActionType) {
        const Word units = delayUnits(static_cast<unsigned>(byte1 | (byte2 << 8)));
        return EncodedMacroAction{static_cast<Byte>(DelayActionType), lowByte(units),
                                  highByte(units)};
    }
    // A keyboard key is encoded like every other type; its byte1 is the usage.
    const int code = nKeyType + 128 * nKeyState;
    if (!fitsByte(code))
        return outOfRange("action type " + std::to_string(nKeyType) + " with state " +
                              std::to_string(nKeyState) + " gives code",
                          code);
    return EncodedMacroAction{static_cast<Byte>(code), byte1, byte2};
}

DeviceResult<DeviceButtonTable> EncodeButtonTable(const TMouseProfileInfo &prepared)
{
    auto slots = deviceMacroSlots(prepared);
    if (!slots)
        return slots.error();

    DeviceButtonTable table{};
    table[0] = DeviceButtonCount;
    for (int i = 0; i < DeviceButtonCount; ++i) {
        const TBTNFUNCINFO &entry = prepared.ConfigInfo.ButtonFuncInfo[i];
        const std::string where = "button " + std::to_string(i);
        const Integer code = entry.DeviceFunction;
        if (!fitsByte(code))
            return outOfRange(where + ": function code", code);

        std::array<std::int64_t, 3> params{0, 0, 0};
        switch (code) {
        case DeviceReserved11:
        case DeviceReserved12:
            params = {entry.ExtParam3, 0, 0};
            break;
        case DeviceMediaKey:
            params = {0, entry.HIDCodeInfo.nKeyValue1, entry.HIDCodeInfo.nKeyValue2};
            break;
        case DeviceKeyCombination: {
            const TCOMBOKEYINFO &combo = entry.ComboKeyInfo;
            params = {ModifierToHIDModifier(static_cast<std::uint8_t>(combo.nModifier & 0xFF)),
                      VKCodeToHIDCode(combo.nKeyValue1, combo.nKey1Extended),
                      VKCodeToHIDCode(combo.nKeyValue2, combo.nKey2Extended)};
            break;
        }
        case DeviceSingleKey:
            params = {
                0,
                VKCodeToHIDCode(entry.SingleKeyInfo.nKeyValue1, entry.SingleKeyInfo.nKey1Extended),
                0};
            break;
        case DeviceMacro: {
            if (auto e = checkMacroFits(entry.MacroKeyInfo, where))
                return *e;
            const auto &list = slots.value();
            const auto found = std::find(list.begin(), list.end(), entry.MacroKeyInfo.nMacroIndex);
            // A macro that owns no slot (not a macro-type entry) plays slot 0.
            const auto slot = found == list.end() ? 0 : found - list.begin();
            const Integer length = MacroDeviceLength(entry.MacroKeyInfo);
            params = {slot, lowByte(length), highByte(length)};
            break;
        }
        case DeviceReserved18:
            params = {entry.ExtParam1, lowByte(entry.ExtParam2), highByte(entry.ExtParam2)};
            break;
        case DeviceHostFunction:
            params = {entry.ButtonMask[0], entry.ButtonMask[1], entry.ButtonMask[2]};
            break;
        default:
            break;
        }

        const std::size_t at = static_cast<std::size_t>(1 + 4 * i);
        table[at] = static_cast<Byte>(code);
        for (std::size_t p = 0; p < params.size(); ++p) {
            if (!fitsByte(params[p]))
                return outOfRange(where + ": function " + std::to_string(code) + " parameter " +
                                      std::to_string(p + 1),
                                  params[p]);
            table[at + 1 + p] = static_cast<Byte>(params[p]);
        }
    }
    return table;
}

DeviceResult<DeviceSettingsBlock> EncodeSettingsBlock(const TMouseProfileInfo &profile)
{
    const TMOUSECONFIGINFO &config = profile.ConfigInfo;
    DeviceSettingsBlock block{};
    if (!fitsByte(config.CPILevel))
        return outOfRange("CPI level count", config.CPILevel);
    if (!fitsByte(config.CurrentCPIIndex))
        return outOfRange("current CPI level", config.CurrentCPIIndex);
    block[0] = static_cast<Byte>(config.CPILevel);
    block[1] = static_cast<Byte>(config.CurrentCPIIndex);
    for (std::size_t k = 0; k < 10; ++k) {
        const TCPISTATE &level = config.CPIState[k];
        const std::string where = "CPI level " + std::to_string(k);
        const std::array<std::int64_t, 3> values{level.Enabled, level.CPIX / 50, level.CPIY / 50};
        static const char *const names[] = {": enabled flag", ": X / 50", ": Y / 50"};
        for (std::size_t f = 0; f < values.size(); ++f) {
            if (!fitsByte(values[f]))
                return outOfRange(where + names[f], values[f]);
            block[2 + 3 * k + f] = static_cast<Byte>(values[f]);
        }
    }
    return block;
}

DeviceLedBlock EncodeLedBlock(const TMouseProfileInfo &profile)
{
    // The mouse drives its LED active-low, so the colour goes out inverted.
    const TLEDCONFIG &led = profile.ConfigInfo.LEDConfig;
    return {static_cast<Byte>(255 - led.R),
            static_cast<Byte>(255 - led.G),
            static_cast<Byte>(255 - led.B),
            led.BRIGHT_LEVEL,
            led.BREATH_SPEED,
            led.BREATH_SECOND};
}

DeviceResult<DeviceMacroBlock> EncodeMacroBlock(const TMouseProfileInfo &prepared)
{
    auto slotsResult = deviceMacroSlots(prepared);
    if (!slotsResult)
        return slotsResult.error();
    const std::vector<Word> &slots = slotsResult.value();

    DeviceMacroBlock block{};
    const TMACROKEYINFOLIST &list = prepared.MacroKeyInfoList;
    // The list has 21 places whatever its count says.
    const int count = std::min<int>(list.nMacroInfoCount, MacroListSlots);
    for (int k = 0; k < count; ++k) {
        const TMACROKEYINFO &macro = list.MacroInfos[k];
        const auto found = std::find(slots.begin(), slots.end(), macro.nMacroIndex);
        if (found == slots.end())
            continue; // no button plays it
        const auto slot = static_cast<std::size_t>(found - slots.begin());
        const std::string where = "macro " + std::to_string(k);
        if (auto e = checkMacroFits(macro, where))
            return *e;

        const Integer length = MacroDeviceLength(macro);
        std::memcpy(block.data() + MacroLengthOffset + 4 * slot, &length, sizeof length);

        Byte *out = block.data() + slot * DeviceMacroSlotSize;
        for (int j = 0; j < macro.MacroListCount; ++j) {
            const TMACROKEY &action = macro.MacroList[j];
            Byte byte1 = action.VALUE1;
            if (action.nKeyType == KeyboardActionType && action.nKeyState <= 1) {
                const std::int32_t usage = VKCodeToHIDCode(action.nKeyValue, action.nKeyExtended);
                if (!fitsByte(usage))
                    return outOfRange(where + " action " + std::to_string(j) + ": HID usage",
                                      usage);
                byte1 = static_cast<Byte>(usage);
            }
            auto encoded =
                EncodeMacroAction(action.nKeyType, action.nKeyState, byte1, action.VALUE2);
            if (!encoded)
                return makeDeviceError(encoded.error().code, where + " action " +
                                                                 std::to_string(j) + ": " +
                                                                 encoded.error().message);
            std::copy(encoded->begin(), encoded->end(), out + 3 * j);
        }
        if (macro.nLoopCount > 0) {
            Byte *repeat = out + 3 * macro.MacroListCount;
            repeat[0] = RepeatRecordType;
            repeat[1] = lowByte(macro.nLoopCount);
            repeat[2] = highByte(macro.nLoopCount);
        }
    }
    return block;
}

Byte EncodeReportRate(const TMouseProfileInfo &profile)
{
    switch (profile.ConfigInfo.ReportRate) {
    case 125:
        return 8;
    case 250:
        return 4;
    case 500:
        return 2;
    case 1000:
        return 1;
    default:
        return 0;
    }
}

DeviceResult<DeviceProfileImage> encodeDeviceProfile(const TMouseProfileInfo &profile,
                                                     std::optional<Integer> currentCPIIndex)
{
    TMouseProfileInfo prepared = PrepareDeviceProfile(profile);
    if (currentCPIIndex)
        prepared.ConfigInfo.CurrentCPIIndex = *currentCPIIndex;

    DeviceProfileImage image;
    auto table = EncodeButtonTable(prepared);
    if (!table)
        return table.error();
    auto macros = EncodeMacroBlock(prepared);
    if (!macros)
        return macros.error();
    auto settings = EncodeSettingsBlock(prepared);
    if (!settings)
        return settings.error();
    image.buttonTable = table.value();
    image.macroBlock = macros.value();
    image.ledBlock = EncodeLedBlock(prepared);
    image.settingsBlock = settings.value();
    return image;
}

DeviceResult<std::vector<DeviceMemoryBlock>> deviceLocationBlocks(const DeviceProfileImage &image,
                                                                  int location, DeviceBlockSet set)
{
    if (location < 0 || location >= DeviceMemoryLocationCount)
        return makeDeviceError(DeviceErrorCode::InvalidLocation,
                               "memory location " + std::to_string(location) + " does not exist");
    std::vector<DeviceMemoryBlock> blocks;
    blocks.push_back(
        {locationAddress(DeviceButtonTableAddress, location), bytesOf(image.buttonTable)});
    for (int s = 0; s < DeviceMacroSlotCount; ++s) {
        const auto used = macroSlotBytes(image.macroBlock, s);
        if (used.empty())
            continue;
        const auto base =
            static_cast<std::uint16_t>(DeviceMacroSlotAddress + s * DeviceMacroSlotSize);
        blocks.push_back({locationAddress(base, location), bytesOf(used)});
    }
    if (set == DeviceBlockSet::Full) {
        blocks.push_back(
            {locationAddress(DeviceLedBlockAddress, location), bytesOf(image.ledBlock)});
        blocks.push_back(
            {locationAddress(DeviceSettingsBlockAddress, location), bytesOf(image.settingsBlock)});
    }
    return blocks;
}

DeviceResult<std::vector<DeviceMemoryBlock>>
encodeMemoryLocation(const TMouseProfileInfo &profile, int location,
                     std::optional<Integer> currentCPIIndex, DeviceBlockSet set)
{
    if (location < 0 || location >= DeviceMemoryLocationCount)
        return makeDeviceError(DeviceErrorCode::InvalidLocation,
                               "memory location " + std::to_string(location) + " does not exist");
    if (set == DeviceBlockSet::Full) {
        auto image = encodeDeviceProfile(profile, currentCPIIndex);
        if (!image)
            return image.error();
        return deviceLocationBlocks(image.value(), location, set);
    }
    // The partial write sends no LED or settings block, so a value there that
    // would not encode must not stop it.
    const TMouseProfileInfo prepared = PrepareDeviceProfile(profile);
    DeviceProfileImage image;
    auto table = EncodeButtonTable(prepared);
    if (!table)
        return table.error();
    auto macros = EncodeMacroBlock(prepared);
    if (!macros)
        return macros.error();
    image.buttonTable = table.value();
    image.macroBlock = macros.value();
    return deviceLocationBlocks(image, location, set);
}

DeviceMemoryBlock timeStampBlock(const TProfileUIDData &stamp)
{
    return {DeviceTimeStampAddress, bytesOf(stamp.RawData)};
}

DeviceMemoryBlock reportRateBlock(const TMouseProfileInfo &profile)
{
    return {DeviceReportRateAddress, {EncodeReportRate(profile)}};
}

DeviceResult<DeviceMemoryBlock> locationInUseBlock(Integer profileIndex)
{
    if (!fitsByte(profileIndex))
        return outOfRange("stored profile index", profileIndex);
    return DeviceMemoryBlock{DeviceLocationInUseAddress, {static_cast<Byte>(profileIndex)}};
}
