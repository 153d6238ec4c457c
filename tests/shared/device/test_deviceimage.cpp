#include "defaultimage.h"
#include "hexbytes.h"
#include "shared/device/codec/deviceimage.h"
#include "shared/records/assignment.h"
#include "shared/records/catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using hexbytes::hex;
using hexbytes::padded;
using hexbytes::toHex;

namespace
{

using Bytes = std::vector<Byte>;
using Action = std::array<int, 4>; // nKeyType, nKeyState, first byte, second byte

TMACROKEYINFO makeMacro(Word index, const std::vector<Action> &actions, Word loopCount = 0)
{
    auto macro = zeroedRecord<TMACROKEYINFO>();
    for (std::size_t j = 0; j < actions.size(); ++j) {
        TMACROKEY &key = macro.MacroList[j];
        key.nKeyType = static_cast<Word>(actions[j][0]);
        key.nKeyState = static_cast<Word>(actions[j][1]);
        key.VALUE1 = static_cast<Byte>(actions[j][2]);
        key.VALUE2 = static_cast<Byte>(actions[j][3]);
    }
    macro.MacroListCount = static_cast<Integer>(actions.size());
    macro.nLoopCount = loopCount;
    macro.nMacroIndex = index;
    macro.Version = MacroRecordVersion;
    return macro;
}

void assignMacro(TBTNFUNCINFO &entry, const TMACROKEYINFO &macro)
{
    entry.FunctionType = 4;
    entry.DeviceFunction = 17;
    entry.MacroKeyInfo = macro;
}

std::unique_ptr<TMouseProfileInfo> zeroProfile()
{
    return std::make_unique<TMouseProfileInfo>(zeroedRecord<TMouseProfileInfo>());
}

// The factory-default profile, field by field as the defaults describe it.
std::unique_ptr<TMouseProfileInfo> defaultProfile()
{
    auto profile = zeroProfile();
    TMOUSECONFIGINFO &config = profile->ConfigInfo;
    profile->ProfileHeader.FFileVersion = ProfileRecordVersion;
    config.ButtonCount = 7;

    TMACROKEYINFO macro = makeMacro(0, {{1, 1, 1, 1},
                                        {6, 0, 6, 0},
                                        {1, 0, 1, 1},
                                        {6, 0, 15, 0},
                                        {1, 1, 1, 1},
                                        {6, 0, 6, 0},
                                        {1, 0, 1, 1}});
    macro.nAutoAddDelay = 1;
    writeWide(macro.szMacroName, u"User Recorded");
    profile->MacroKeyInfoList.MacroInfos[0] = macro;
    profile->MacroKeyInfoList.nMacroInfoCount = 1;

    struct Entry {
        int functionIndex, functionType, deviceFunction, menuCommand;
    };
    const Entry entries[9] = {{0, 1, 1, 1},    {1, 1, 2, 2},     {2, 1, 3, 3},
                              {5, 8, 16, 6},   {5, 8, 16, 6},    {5, 8, 16, 6},
                              {31, 4, 17, 13}, {32, 11, 19, 14}, {30, 0, 8, 12}};
    for (int i = 0; i < 9; ++i) {
        TBTNFUNCINFO &entry = config.ButtonFuncInfo[i];
        entry.ButtonIndex = static_cast<Word>(i);
        entry.FunctionIndex = static_cast<Word>(entries[i].functionIndex);
        entry.FunctionType = static_cast<Byte>(entries[i].functionType);
        entry.DeviceFunction = entries[i].deviceFunction;
        entry.MenuCommand = entries[i].menuCommand;
    }
    config.ButtonFuncInfo[3].SingleKeyInfo = {0xA2, 0}; // left Ctrl
    config.ButtonFuncInfo[4].SingleKeyInfo = {0xA0, 0}; // left Shift
    config.ButtonFuncInfo[5].SingleKeyInfo = {0xA4, 0}; // left Alt
    config.ButtonFuncInfo[6].MacroKeyInfo = macro;
    config.ButtonFuncInfo[7].ButtonMask[0] = 0x80;

    config.VWheelSpeed = 3;
    config.DoubleClickSpeed = 550;
    config.PointerSpeed = 10;
    config.ReportRate = 125;
    config.CPILevel = 4;
    config.CurrentCPIIndex = 1;
    const Word cpi[4] = {1000, 2000, 4000, 8200};
    for (int k = 0; k < 4; ++k) {
        config.CPIState[k] = {cpi[k], cpi[k], 1};
        config.UseDiffentXY[k] = 1;
    }
    config.LEDConfig = {255, 0, 0, 2, 2, 0};
    return profile;
}

const char *const DefaultButtonTable = defaultimage::ButtonTableHex;
const char *const DefaultMacroSlot = defaultimage::MacroSlotHex;
const char *const DefaultSettings = "04 01  01 14 14  01 28 28  01 50 50  01 A4 A4";

template <typename T> T expectOk(DeviceResult<T> result, const std::string &what)
{
    EXPECT_TRUE(result.ok()) << what << ": " << (result.ok() ? "" : result.error().message);
    if (!result.ok())
        throw std::runtime_error(what + " failed");
    return std::move(result).value();
}

// --- the default profile -------------------------------------------------------

TEST(DeviceImage, DefaultProfileEncodesToTheKnownBlocks)
{
    const auto profile = defaultProfile();
    const TMouseProfileInfo prepared = PrepareDeviceProfile(*profile);

    const auto table = expectOk(EncodeButtonTable(prepared), "button table");
    EXPECT_EQ(toHex(table), toHex(padded(hex(DefaultButtonTable), 65)));

    const auto macros = expectOk(EncodeMacroBlock(prepared), "macro block");
    EXPECT_EQ(macroSlotLength(macros, 0), 21);
    EXPECT_EQ(toHex(macroSlotBytes(macros, 0)), toHex(hex(DefaultMacroSlot)));
    for (int s = 1; s < DeviceMacroSlotCount; ++s)
        EXPECT_EQ(macroSlotLength(macros, s), 0) << "slot " << s;
    // The length table sits after the five slots, little-endian.
    EXPECT_EQ(toHex(std::span<const Byte>(macros).subspan(1920)),
              toHex(padded(hex("15 00 00 00"), 20)));

    const auto settings = expectOk(EncodeSettingsBlock(*profile), "settings");
    EXPECT_EQ(toHex(settings), toHex(padded(hex(DefaultSettings), 32)));
    EXPECT_EQ(toHex(EncodeLedBlock(*profile)), "00 FF FF 02 02 00");
    EXPECT_EQ(EncodeReportRate(*profile), 8);
}

TEST(DeviceImage, LocationBlocksComeInWriteOrderAtTheirAddresses)
{
    const auto profile = defaultProfile();
    const Bytes table = padded(hex(DefaultButtonTable), 65);
    const Bytes slot = hex(DefaultMacroSlot);
    const Bytes led = hex("00 FF FF 02 02 00");
    const Bytes settings = padded(hex(DefaultSettings), 32);

    const auto location0 = expectOk(encodeMemoryLocation(*profile, 0), "location 0");
    const std::vector<DeviceMemoryBlock> expected0 = {
        {144, table}, {209, slot}, {2177, led}, {72, settings}};
    EXPECT_EQ(location0, expected0);

    // Location 1 lies 2304 bytes further; the current level read from the
    // mouse replaces the profile's own.
    const auto location1 = expectOk(encodeMemoryLocation(*profile, 1, 3), "location 1");
    Bytes settings3 = settings;
    settings3[1] = 3;
    const std::vector<DeviceMemoryBlock> expected1 = {
        {2448, table}, {2513, slot}, {4481, led}, {2376, settings3}};
    EXPECT_EQ(location1, expected1);

    const auto partial =
        expectOk(encodeMemoryLocation(*profile, 1, std::nullopt, DeviceBlockSet::ButtonsAndMacros),
                 "partial");
    const std::vector<DeviceMemoryBlock> expectedPartial = {{2448, table}, {2513, slot}};
    EXPECT_EQ(partial, expectedPartial);

    // The same layout from an image encoded separately.
    const auto image = expectOk(encodeDeviceProfile(*profile), "image");
    EXPECT_EQ(expectOk(deviceLocationBlocks(image, 0), "blocks 0"), expected0);

    for (int bad : {-1, 2}) {
        auto result = encodeMemoryLocation(*profile, bad);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().code, DeviceErrorCode::InvalidLocation);
        auto blocks = deviceLocationBlocks(image, bad);
        ASSERT_FALSE(blocks.ok());
        EXPECT_EQ(blocks.error().code, DeviceErrorCode::InvalidLocation);
    }
}

TEST(DeviceImage, ProfileWithoutMacrosWritesNoSlot)
{
    auto profile = defaultProfile();
    profile->ConfigInfo.ButtonFuncInfo[6].FunctionType = 0;
    profile->ConfigInfo.ButtonFuncInfo[6].DeviceFunction = 8;
    const auto blocks = expectOk(encodeMemoryLocation(*profile, 0), "no macros");
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].address, 144);
    EXPECT_EQ(blocks[1].address, 2177);
    EXPECT_EQ(blocks[2].address, 72);
}

// --- preparation ----------------------------------------------------------------

TEST(DeviceImage, PrepareSwapsSideAndRecordButtonsAndFixesPositionNine)
{
    auto profile = zeroProfile();
    for (int i = 0; i < ButtonEntryCount; ++i) {
        profile->ConfigInfo.ButtonFuncInfo[i].MenuCommand = 100 + i;
        profile->ConfigInfo.ButtonFuncInfo[i].FunctionType = 4;
        profile->ConfigInfo.ButtonFuncInfo[i].DeviceFunction = 17;
    }
    profile->ConfigInfo.ButtonCount = 7;
    const auto original = std::make_unique<TMouseProfileInfo>(*profile);

    const TMouseProfileInfo prepared = PrepareDeviceProfile(*profile);
    const int expectedOrder[ButtonEntryCount] = {0, 1, 2, 3, 5, 4, 6, 8, 7, 9, 10, 11, 12, 13, 14};
    for (int i = 0; i < ButtonEntryCount; ++i)
        EXPECT_EQ(prepared.ConfigInfo.ButtonFuncInfo[i].MenuCommand, 100 + expectedOrder[i])
            << "entry " << i;
    EXPECT_EQ(prepared.ConfigInfo.ButtonCount, 10);
    EXPECT_EQ(prepared.ConfigInfo.ButtonFuncInfo[9].FunctionType, 0);
    EXPECT_EQ(prepared.ConfigInfo.ButtonFuncInfo[9].DeviceFunction, 13);
    EXPECT_EQ(prepared.ConfigInfo.ButtonFuncInfo[8].DeviceFunction, 17);
    EXPECT_EQ(std::memcmp(profile.get(), original.get(), sizeof(TMouseProfileInfo)), 0)
        << "the caller's profile changed";
}

TEST(DeviceImage, SwapButtonEntriesExchangesWholeEntries)
{
    auto profile = zeroProfile();
    auto &entries = profile->ConfigInfo.ButtonFuncInfo;
    std::memset(&entries[2], 0x11, sizeof(TBTNFUNCINFO));
    std::memset(&entries[12], 0x22, sizeof(TBTNFUNCINFO));
    SwapButtonEntries(*profile, 2, 12);
    const auto *two = reinterpret_cast<const Byte *>(&entries[2]);
    const auto *twelve = reinterpret_cast<const Byte *>(&entries[12]);
    for (std::size_t b = 0; b < sizeof(TBTNFUNCINFO); ++b) {
        ASSERT_EQ(two[b], 0x22) << "byte " << b;
        ASSERT_EQ(twelve[b], 0x11) << "byte " << b;
    }

    const auto before = std::make_unique<TMouseProfileInfo>(*profile);
    for (auto [a, b] :
         std::initializer_list<std::pair<int, int>>{{-1, 2}, {2, 15}, {15, 15}, {3, 3}}) {
        SwapButtonEntries(*profile, a, b);
        EXPECT_EQ(std::memcmp(profile.get(), before.get(), sizeof(TMouseProfileInfo)), 0)
            << a << ", " << b;
    }
}

// --- macros ---------------------------------------------------------------------

TEST(DeviceImage, MacroActionEncodings)
{
    struct Case {
        const char *name;
        Action action;
        const char *bytes;
    };
    const std::vector<Case> cases = {
        {"mouse button 1 down", {1, 1, 1, 1}, "81 01 01"},
        {"mouse button 1 up", {1, 0, 1, 1}, "01 01 01"},
        {"key A down (usage passed)", {4, 1, 0x04, 0}, "84 04 00"},
        {"key A up", {4, 0, 0x04, 0}, "04 04 00"},
        {"delay 0 ms raised to one unit", {6, 0, 0, 0}, "06 01 00"},
        {"delay 4 ms", {6, 0, 4, 0}, "06 01 00"},
        {"delay 5 ms (half to even 0, raised)", {6, 0, 5, 0}, "06 01 00"},
        {"delay 6 ms", {6, 0, 6, 0}, "06 01 00"},
        {"delay 14 ms", {6, 0, 14, 0}, "06 01 00"},
        {"delay 15 ms", {6, 0, 15, 0}, "06 02 00"},
        {"delay 25 ms", {6, 0, 25, 0}, "06 02 00"},
        {"delay 35 ms", {6, 0, 35, 0}, "06 04 00"},
        {"delay 36 ms", {6, 0, 36, 0}, "06 04 00"},
        {"delay 2560 ms", {6, 0, 0x00, 0x0A}, "06 00 01"},
        {"delay 65535 ms", {6, 0, 0xFF, 0xFF}, "06 9A 19"},
        {"delay with state 1 keeps code 6", {6, 1, 100, 0}, "06 0A 00"},
        {"state 2", {1, 2, 1, 1}, "00 00 00"},
        {"state 2 of an unencodable type", {200, 2, 9, 9}, "00 00 00"},
        {"state 0xFFFF delay", {6, 0xFFFF, 50, 0}, "00 00 00"},
        {"type 127 down", {127, 1, 2, 3}, "FF 02 03"},
        {"type 255 up", {255, 0, 2, 3}, "FF 02 03"},
        {"wheel", {3, 0, 0xFF, 0x01}, "03 FF 01"},
    };
    for (const auto &c : cases) {
        auto encoded =
            EncodeMacroAction(static_cast<Word>(c.action[0]), static_cast<Word>(c.action[1]),
                              static_cast<Byte>(c.action[2]), static_cast<Byte>(c.action[3]));
        ASSERT_TRUE(encoded.ok()) << c.name << ": " << encoded.error().message;
        EXPECT_EQ(toHex(encoded.value()), c.bytes) << c.name;
    }

    for (auto [type, state] :
         std::initializer_list<std::pair<Word, Word>>{{128, 1}, {255, 1}, {256, 0}}) {
        auto encoded = EncodeMacroAction(type, state, 0, 0);
        ASSERT_FALSE(encoded.ok()) << type << "/" << state;
        EXPECT_EQ(encoded.error().code, DeviceErrorCode::ValueOutOfRange);
    }
}

TEST(DeviceImage, MacroDeviceLength)
{
    struct Case {
        Integer count;
        Word loop;
        Integer length;
    };
    const std::vector<Case> cases = {{0, 0, 0},     {7, 0, 21},    {1, 3, 6},
                                     {0, 1, 3},     {128, 0, 384}, {127, 9, 384},
                                     {128, 1, 387}, {129, 0, -1},  {-1, 0, -1}};
    for (const auto &c : cases) {
        auto macro = zeroedRecord<TMACROKEYINFO>();
        macro.MacroListCount = c.count;
        macro.nLoopCount = c.loop;
        EXPECT_EQ(MacroDeviceLength(macro), c.length) << c.count << " actions, loop " << c.loop;
    }
}

TEST(DeviceImage, RepeatRecordFollowsTheActions)
{
    auto profile = zeroProfile();
    const TMACROKEYINFO macro = makeMacro(0, {{1, 1, 1, 1}}, 3);
    profile->MacroKeyInfoList.MacroInfos[0] = macro;
    profile->MacroKeyInfoList.nMacroInfoCount = 1;
    assignMacro(profile->ConfigInfo.ButtonFuncInfo[0], macro);

    const auto image = expectOk(encodeDeviceProfile(*profile), "loop macro");
    EXPECT_EQ(toHex(macroSlotBytes(image.macroBlock, 0)), "81 01 01 07 03 00");
    EXPECT_EQ(toHex(std::span<const Byte>(image.buttonTable).subspan(1, 4)), "11 00 06 00");

    profile->MacroKeyInfoList.MacroInfos[0].nLoopCount = 0x0102;
    const auto again = expectOk(encodeDeviceProfile(*profile), "loop 258");
    EXPECT_EQ(toHex(macroSlotBytes(again.macroBlock, 0)), "81 01 01 07 02 01");
}

TEST(DeviceImage, KeyboardActionsCarryTheirHidUsage)
{
    auto profile = zeroProfile();
    const TMACROKEYINFO macro = makeMacro(0, {{4, 1, 0x41, 0},   // A down
                                              {4, 0, 0x41, 0},   // A up
                                              {4, 1, 0x21, 1},   // Page Up (extended)
                                              {4, 1, 0x21, 0},   // keypad 9
                                              {4, 0, 0xA0, 0},   // left Shift up
                                              {4, 2, 0xB5, 1}}); // bad state: zeros, no lookup
    profile->MacroKeyInfoList.MacroInfos[0] = macro;
    profile->MacroKeyInfoList.nMacroInfoCount = 1;
    assignMacro(profile->ConfigInfo.ButtonFuncInfo[0], macro);

    const auto image = expectOk(encodeDeviceProfile(*profile), "keyboard macro");
    EXPECT_EQ(toHex(macroSlotBytes(image.macroBlock, 0)),
              "84 04 00 04 04 00 84 4B 01 84 61 00 04 E1 00 00 00 00");
}

TEST(DeviceImage, SlotsFollowFirstUseOnTheButtons)
{
    auto profile = zeroProfile();
    auto &list = profile->MacroKeyInfoList;
    for (Word k = 0; k < 4; ++k)
        list.MacroInfos[k] = makeMacro(k, std::vector<Action>(k + 1u, Action{2, 1, k, 0}));
    list.nMacroInfoCount = 4;
    auto &entries = profile->ConfigInfo.ButtonFuncInfo;
    assignMacro(entries[0], list.MacroInfos[3]);
    assignMacro(entries[1], list.MacroInfos[1]);
    assignMacro(entries[2], list.MacroInfos[3]);
    // A macro function on an entry that is not of the macro type owns no slot.
    entries[3].DeviceFunction = 17;
    entries[3].FunctionType = 8;
    entries[3].MacroKeyInfo = list.MacroInfos[2];

    auto slots = deviceMacroSlots(PrepareDeviceProfile(*profile));
    ASSERT_TRUE(slots.ok());
    EXPECT_EQ(slots.value(), (std::vector<Word>{3, 1}));

    const auto blocks = expectOk(encodeMemoryLocation(*profile, 1), "two slots");
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0].address, 2448);
    EXPECT_EQ(toHex(std::span<const Byte>(blocks[0].bytes).subspan(1, 16)),
              "11 00 0C 00 11 01 06 00 11 00 0C 00 11 00 09 00");
    EXPECT_EQ(blocks[1].address, 2513);
    EXPECT_EQ(toHex(blocks[1].bytes), "82 03 00 82 03 00 82 03 00 82 03 00");
    EXPECT_EQ(blocks[2].address, 2513 + 384);
    EXPECT_EQ(toHex(blocks[2].bytes), "82 01 00 82 01 00");
    EXPECT_EQ(blocks[3].address, 4481);
    EXPECT_EQ(blocks[4].address, 2376);

    // A count beyond the list's 21 places reads no further than the list.
    list.nMacroInfoCount = 500;
    EXPECT_EQ(expectOk(encodeMemoryLocation(*profile, 1), "count 500"), blocks);
}

TEST(DeviceImage, EntryNineNeverTakesASlot)
{
    auto profile = defaultProfile(); // macro 0 on entry 6
    auto &entries = profile->ConfigInfo.ButtonFuncInfo;
    for (Word k = 1; k <= 4; ++k)
        assignMacro(entries[k - 1], makeMacro(k, {}));
    // Five distinct indexes so far; position 9 is replaced by the profile switch.
    assignMacro(entries[9], makeMacro(9, {}));
    const auto image = expectOk(encodeDeviceProfile(*profile), "five macros");
    EXPECT_EQ(toHex(std::span<const Byte>(image.buttonTable).subspan(37, 4)), "0D 00 00 00");

    assignMacro(entries[8], makeMacro(5, {}));
    auto six = encodeDeviceProfile(*profile);
    ASSERT_FALSE(six.ok());
    EXPECT_EQ(six.error().code, DeviceErrorCode::TooManyMacroSlots);
}

// The macro manager deleted macro j while window button b played macro i (a
// factory profile: ButtonCount 7). After relinking, the mouse's table points
// the button at a slot that holds macro i, or turns the button off when macro
// i itself went; no button may point at a slot nothing is written to.
TEST(DeviceImage, RelinkedMacroButtonsPointAtTheSlotOfTheirMacro)
{
    // The window's buttons 5/6 and 8/9 sit the other way round on the mouse.
    const int devicePosition[9] = {0, 1, 2, 3, 5, 4, 6, 8, 7};
    for (int b = 0; b < 9; ++b) {
        for (Word i = 1; i <= 2; ++i) {
            for (Word j = 1; j <= 2; ++j) {
                const std::string where = "button " + std::to_string(b) + " macro " +
                                          std::to_string(i) + " deleted " + std::to_string(j);
                auto profile = defaultProfile();
                auto &entries = profile->ConfigInfo.ButtonFuncInfo;
                entries[6] = entries[0]; // only button b plays a macro
                // Macros A, B, C: macro k has k + 1 actions naming k + 1.
                auto &list = profile->MacroKeyInfoList;
                for (Word k = 0; k < 3; ++k) {
                    list.MacroInfos[k] =
                        makeMacro(k, std::vector<Action>(k + 1u, Action{2, 1, k + 1, 0}));
                    const char16_t name[2] = {char16_t(u'A' + k), 0};
                    writeWide(list.MacroInfos[k].szMacroName, name);
                }
                list.nMacroInfoCount = 3;
                ASSERT_EQ(assignButtonFunction(*profile, b, FirstMacroItemCommand + i),
                          AssignResult::Assigned)
                    << where;

                // Deleted as the manager deletes: the rest move up and are
                // renumbered.
                for (int k = j; k < 2; ++k) {
                    list.MacroInfos[k] = list.MacroInfos[k + 1];
                    list.MacroInfos[k].nMacroIndex = static_cast<Word>(k);
                }
                list.MacroInfos[2] = zeroedRecord<TMACROKEYINFO>();
                list.nMacroInfoCount = 2;
                RelinkMacroButtons(*profile);

                const auto image = expectOk(encodeDeviceProfile(*profile), where);
                const auto entry = std::span<const Byte>(image.buttonTable)
                                       .subspan(1 + 4 * std::size_t(devicePosition[b]), 4);
                if (i == j) {
                    EXPECT_EQ(toHex(entry), "0E 00 00 00") << where; // "Disable"
                    EXPECT_EQ(macroSlotLength(image.macroBlock, 0), 0) << where;
                    continue;
                }
                const int actions = i + 1;
                EXPECT_EQ(toHex(entry), toHex(std::vector<Byte>{17, 0, Byte(3 * actions), 0}))
                    << where;
                std::vector<Byte> slot;
                for (int a = 0; a < actions; ++a)
                    slot.insert(slot.end(), {0x82, Byte(i + 1), 0});
                EXPECT_EQ(toHex(macroSlotBytes(image.macroBlock, 0)), toHex(slot)) << where;
            }
        }
    }
}

// --- settings, LED, polling -------------------------------------------------------

TEST(DeviceImage, SettingsLedAndPollingCodes)
{
    auto profile = zeroProfile();
    auto &config = profile->ConfigInfo;
    config.CPILevel = 2;
    config.CurrentCPIIndex = 0;
    config.CPIState[0] = {5000, 800, 1};
    config.CPIState[1] = {149, 50, 0};
    config.CPIState[9] = {12799, 12750, 1};
    config.CPIState[10] = {60000, 60000, 9}; // the eleventh level is not sent
    const auto settings = expectOk(EncodeSettingsBlock(*profile), "settings");
    EXPECT_EQ(toHex(std::span<const Byte>(settings).first(8)), "02 00 01 64 10 00 02 01");
    EXPECT_EQ(toHex(std::span<const Byte>(settings).last(3)), "01 FF FF");

    config.LEDConfig = {0, 128, 255, 3, 4, 9};
    EXPECT_EQ(toHex(EncodeLedBlock(*profile)), "FF 7F 00 03 04 09");

    const std::vector<std::pair<Word, Byte>> rates = {{125, 8}, {250, 4}, {500, 2}, {1000, 1},
                                                      {300, 0}, {0, 0},   {2000, 0}};
    for (const auto &[rate, code] : rates) {
        config.ReportRate = rate;
        EXPECT_EQ(EncodeReportRate(*profile), code) << rate;
        EXPECT_EQ(reportRateBlock(*profile), (DeviceMemoryBlock{69, {code}})) << rate;
    }
}

TEST(DeviceImage, SharedSingleWrites)
{
    TProfileUIDData stamp{};
    for (Byte b = 0; b < 8; ++b)
        stamp.RawData[b] = static_cast<Byte>(0xA0 + b);
    EXPECT_EQ(timeStampBlock(stamp), (DeviceMemoryBlock{16, hex("A0 A1 A2 A3 A4 A5 A6 A7")}));

    EXPECT_EQ(expectOk(locationInUseBlock(4), "index 4"), (DeviceMemoryBlock{64, {4}}));
    for (Integer bad : {-1, 256}) {
        auto block = locationInUseBlock(bad);
        ASSERT_FALSE(block.ok()) << bad;
        EXPECT_EQ(block.error().code, DeviceErrorCode::ValueOutOfRange);
    }
    EXPECT_EQ(settingsBlockAddress(0), 72);
    EXPECT_EQ(settingsBlockAddress(1), 2376);
    EXPECT_EQ(settingsBlockAddress(7), 2376);
}

// --- errors stop the whole profile --------------------------------------------------

TEST(DeviceImage, EveryEncodingErrorStopsTheWholeProfile)
{
    using Mutation = std::function<void(TMouseProfileInfo &)>;
    const auto entry = [](TMouseProfileInfo &p, int i) -> TBTNFUNCINFO & {
        return p.ConfigInfo.ButtonFuncInfo[i];
    };
    std::vector<Action> full(128, Action{1, 1, 1, 1});
    struct Case {
        const char *name;
        Mutation mutate;
        DeviceErrorCode code;
        bool stopsPartialWrite;
    };
    const std::vector<Case> cases = {
        {"six distinct macros",
         [&](TMouseProfileInfo &p) {
             for (Word k = 1; k <= 5; ++k)
                 assignMacro(entry(p, k - 1), makeMacro(k, {}));
         },
         DeviceErrorCode::TooManyMacroSlots, true},
        {"CPI X of 12800", [](TMouseProfileInfo &p) { p.ConfigInfo.CPIState[2].CPIX = 12800; },
         DeviceErrorCode::ValueOutOfRange, false},
        {"CPI Y of level 9 at 12800",
         [](TMouseProfileInfo &p) { p.ConfigInfo.CPIState[9].CPIY = 12800; },
         DeviceErrorCode::ValueOutOfRange, false},
        {"enabled flag 256", [](TMouseProfileInfo &p) { p.ConfigInfo.CPIState[0].Enabled = 256; },
         DeviceErrorCode::ValueOutOfRange, false},
        {"level count 256", [](TMouseProfileInfo &p) { p.ConfigInfo.CPILevel = 256; },
         DeviceErrorCode::ValueOutOfRange, false},
        {"current level -1", [](TMouseProfileInfo &p) { p.ConfigInfo.CurrentCPIIndex = -1; },
         DeviceErrorCode::ValueOutOfRange, false},
        {"single key with a consumer usage over 255",
         [&](TMouseProfileInfo &p) {
             entry(p, 3).SingleKeyInfo = {0xB5, 1};
         },
         DeviceErrorCode::ValueOutOfRange, true},
        {"combination whose second key has a usage over 255",
         [&](TMouseProfileInfo &p) {
             entry(p, 0).DeviceFunction = 15;
             entry(p, 0).ComboKeyInfo = {0x41, 0, 0xB5, 1, 2};
         },
         DeviceErrorCode::ValueOutOfRange, true},
        {"media usage 0x183",
         [&](TMouseProfileInfo &p) {
             entry(p, 1).DeviceFunction = 14;
             entry(p, 1).HIDCodeInfo = {0x183, 0, 0};
         },
         DeviceErrorCode::ValueOutOfRange, true},
        {"second media byte 256",
         [&](TMouseProfileInfo &p) {
             entry(p, 1).DeviceFunction = 14;
             entry(p, 1).HIDCodeInfo = {0xE9, 256, 0};
         },
         DeviceErrorCode::ValueOutOfRange, true},
        {"function code 256", [&](TMouseProfileInfo &p) { entry(p, 0).DeviceFunction = 256; },
         DeviceErrorCode::ValueOutOfRange, true},
        {"function code -1", [&](TMouseProfileInfo &p) { entry(p, 0).DeviceFunction = -1; },
         DeviceErrorCode::ValueOutOfRange, true},
        {"function 11 with ExtParam3 256",
         [&](TMouseProfileInfo &p) {
             entry(p, 2).DeviceFunction = 11;
             entry(p, 2).ExtParam3 = 256;
         },
         DeviceErrorCode::ValueOutOfRange, true},
        {"function 12 with ExtParam3 -1",
         [&](TMouseProfileInfo &p) {
             entry(p, 2).DeviceFunction = 12;
             entry(p, 2).ExtParam3 = -1;
         },
         DeviceErrorCode::ValueOutOfRange, true},
        {"function 18 with ExtParam1 256",
         [&](TMouseProfileInfo &p) {
             entry(p, 2).DeviceFunction = 18;
             entry(p, 2).ExtParam1 = 256;
         },
         DeviceErrorCode::ValueOutOfRange, true},
        {"keyboard action with a usage over 255",
         [](TMouseProfileInfo &p) {
             p.MacroKeyInfoList.MacroInfos[0].MacroList[2] = {4, 0, {{0xB5, 1}}};
         },
         DeviceErrorCode::ValueOutOfRange, true},
        {"action type 128 going down",
         [](TMouseProfileInfo &p) {
             p.MacroKeyInfoList.MacroInfos[0].MacroList[6] = {128, 1, {{0, 0}}};
         },
         DeviceErrorCode::ValueOutOfRange, true},
        {"full macro with a repeat count in the list",
         [&](TMouseProfileInfo &p) { p.MacroKeyInfoList.MacroInfos[0] = makeMacro(0, full, 2); },
         DeviceErrorCode::MacroTooLong, true},
        {"full macro with a repeat count on the button",
         [&](TMouseProfileInfo &p) { entry(p, 6).MacroKeyInfo = makeMacro(0, full, 2); },
         DeviceErrorCode::MacroTooLong, true},
        {"action count 129",
         [](TMouseProfileInfo &p) { p.MacroKeyInfoList.MacroInfos[0].MacroListCount = 129; },
         DeviceErrorCode::MacroTooLong, true},
        {"negative action count on the button",
         [&](TMouseProfileInfo &p) { entry(p, 6).MacroKeyInfo.MacroListCount = -1; },
         DeviceErrorCode::MacroTooLong, true},
    };
    for (const auto &c : cases) {
        auto profile = defaultProfile();
        c.mutate(*profile);
        for (int location : {0, 1}) {
            auto blocks = encodeMemoryLocation(*profile, location);
            ASSERT_FALSE(blocks.ok()) << c.name;
            EXPECT_EQ(blocks.error().code, c.code) << c.name << ": " << blocks.error().message;
        }
        EXPECT_FALSE(encodeDeviceProfile(*profile).ok()) << c.name;
        auto partial =
            encodeMemoryLocation(*profile, 0, std::nullopt, DeviceBlockSet::ButtonsAndMacros);
        EXPECT_EQ(partial.ok(), !c.stopsPartialWrite) << c.name;
    }

    // The level read from the mouse is checked like the profile's own.
    auto profile = defaultProfile();
    auto overridden = encodeMemoryLocation(*profile, 0, 256);
    ASSERT_FALSE(overridden.ok());
    EXPECT_EQ(overridden.error().code, DeviceErrorCode::ValueOutOfRange);
}

TEST(DeviceImage, LargestValuesThatFitStillEncode)
{
    auto profile = defaultProfile();
    auto &entries = profile->ConfigInfo.ButtonFuncInfo;
    profile->ConfigInfo.CPIState[0] = {12799, 12799, 255};
    entries[0].DeviceFunction = 11;
    entries[0].ExtParam3 = 255;
    entries[1].DeviceFunction = 18;
    entries[1].ExtParam1 = 255;
    entries[1].ExtParam2 = 0xBEEF;
    entries[2].DeviceFunction = 255;
    entries[2].ExtParam3 = 77; // parameters of an unknown code stay 0
    const std::vector<Action> full(128, Action{1, 1, 1, 1});
    profile->MacroKeyInfoList.MacroInfos[0] = makeMacro(0, full);
    entries[6].MacroKeyInfo = makeMacro(0, full);
    for (Word k = 1; k <= 4; ++k) {
        const TMACROKEYINFO macro = makeMacro(k, std::vector<Action>(127, Action{2, 0, 1, 0}), 1);
        profile->MacroKeyInfoList.MacroInfos[k] = macro;
        assignMacro(entries[k + 2 == 6 ? 7 : k + 2], macro);
    }
    profile->MacroKeyInfoList.nMacroInfoCount = 5;

    const auto image = expectOk(encodeDeviceProfile(*profile), "largest values");
    EXPECT_EQ(toHex(std::span<const Byte>(image.settingsBlock).subspan(2, 3)), "FF FF FF");
    EXPECT_EQ(toHex(std::span<const Byte>(image.buttonTable).subspan(1, 12)),
              "0B FF 00 00 12 FF EF BE FF 00 00 00");
    for (int s = 0; s < DeviceMacroSlotCount; ++s)
        EXPECT_EQ(macroSlotLength(image.macroBlock, s), 384) << "slot " << s;
    EXPECT_EQ(toHex(macroSlotBytes(image.macroBlock, 1).last(3)), "07 01 00");
}

} // namespace
