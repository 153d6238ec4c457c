#include "shared/records/assignment.h"
#include "shared/records/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

template <typename T> bool sameBytes(const T &a, const T &b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(Catalogue, FindCatalogueRow)
{
    const std::vector<std::pair<Integer, Integer>> cases = {
        {1, 0},
        {4, 3},
        {5, 4},
        {7, 6},
        {801, 7},
        {808, 14},
        {906, 20},
        {1001, 21},
        {1008, 28},
        {11, 29},
        {13, 31},
        {18, 36},
        // Not a catalogue command: the argument comes back.
        {1102, 1102},
        {0, 0},
        {19, 19},
        {-5, -5},
        {1101, 1101},
    };
    for (auto [command, row] : cases)
        EXPECT_EQ(FindCatalogueRow(command), row) << "command " << command;
}

TEST(Catalogue, KeystrokeAccessors)
{
    TCOMBOKEYINFO key;
    std::memset(&key, 0xAB, sizeof key);
    GetAdvancedComboKey(5, key); // Lock PC
    EXPECT_EQ(key.nKeyValue1, 0x4C);
    EXPECT_EQ(key.nKey1Extended, 0);
    EXPECT_EQ(key.nKeyValue2, 0);
    EXPECT_EQ(key.nKey2Extended, 0);
    EXPECT_EQ(key.nModifier, 8);

    GetBasicComboKey(0, key); // Cut
    EXPECT_EQ(key.nKeyValue1, 'X');
    EXPECT_EQ(key.nModifier, 2);
    GetBasicComboKey(7, key); // Save
    EXPECT_EQ(key.nKeyValue1, 'S');
    GetAdvancedComboKey(1, key); // Close Window
    EXPECT_EQ(key.nKeyValue1, 0x73);
    EXPECT_EQ(key.nModifier, 1);

    // Slots past the listed entries are all zero ...
    std::memset(&key, 0xAB, sizeof key);
    GetBasicComboKey(8, key);
    EXPECT_TRUE(sameBytes(key, TCOMBOKEYINFO{}));
    std::memset(&key, 0xAB, sizeof key);
    GetAdvancedComboKey(49, key);
    EXPECT_TRUE(sameBytes(key, TCOMBOKEYINFO{}));

    // ... and an index outside the 50 slots leaves the record alone.
    THID_CODE_INFO code;
    std::memset(&code, 0xAB, sizeof code);
    const THID_CODE_INFO untouched = code;
    GetMediaHIDCode(50, code);
    EXPECT_TRUE(sameBytes(code, untouched));
    GetMediaHIDCode(-1, code);
    EXPECT_TRUE(sameBytes(code, untouched));
    std::memset(&key, 0xAB, sizeof key);
    const TCOMBOKEYINFO untouchedKey = key;
    GetBasicComboKey(50, key);
    EXPECT_TRUE(sameBytes(key, untouchedKey));

    const Word media[8] = {0xCD, 0xB7, 0xB6, 0xB5, 0xE9, 0xEA, 0xE2, 0x183};
    for (int i = 0; i < 8; ++i) {
        std::memset(&code, 0xAB, sizeof code);
        GetMediaHIDCode(i, code);
        EXPECT_EQ(code.nKeyValue1, media[i]) << "media " << i;
        EXPECT_EQ(code.nKeyValue2, 0) << "media " << i;
        EXPECT_EQ(code.nModifier, 0) << "media " << i;
    }
}

TEST(Catalogue, ButtonMaskTableIsOneBitPerPosition)
{
    for (int n = 0; n < ButtonMaskRows; ++n) {
        const auto &row = ButtonMaskTable[static_cast<std::size_t>(n)];
        EXPECT_EQ(row[0], 7) << n;
        const unsigned mask = row[1] + 256u * row[2] + 65536u * row[3];
        EXPECT_EQ(mask, 1u << n) << n;
    }
}

TEST(Catalogue, CaptionsAreTheMenuTexts)
{
    for (int row = 0; row < FunctionCatalogueCount; ++row) {
        EXPECT_EQ(FunctionCatalogue[static_cast<std::size_t>(row)].Row, row);
        ASSERT_NE(catalogueCaption(row), nullptr) << row;
    }
    EXPECT_STREQ(catalogueCaption(0), "Click");
    EXPECT_STREQ(catalogueCaption(20), "Lock PC");
    EXPECT_STREQ(catalogueCaption(28), "Mute(Microphone)");
    EXPECT_STREQ(catalogueCaption(29), "Macro");
    EXPECT_STREQ(catalogueCaption(36), "Disable");
    EXPECT_EQ(catalogueCaption(37), nullptr);
    EXPECT_EQ(catalogueCaption(-1), nullptr);
    EXPECT_STREQ(menuItemCaption(9), "Advanced");
    EXPECT_STREQ(menuItemCaption(1101), "Macro Manager");
    EXPECT_EQ(menuItemCaption(1102), nullptr);
    EXPECT_EQ(menuItemCaption(0), nullptr);
}

// ---------------------------------------------------------------------------

class Assignment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_profile = std::make_unique<TMouseProfileInfo>();
        std::memset(m_profile.get(), 0, sizeof(TMouseProfileInfo));
        // Eight macros whose stored index deliberately differs from their
        // list position, to see that the assignment sets it.
        auto &list = m_profile->MacroKeyInfoList;
        for (int k = 0; k < 8; ++k) {
            TMACROKEYINFO &macro = list.MacroInfos[k];
            macro.MacroListCount = k + 1;
            macro.nMacroIndex = static_cast<Word>(20 - k);
            macro.nLoopCount = 2;
            macro.MacroList[0].nKeyType = 1;
            macro.MacroList[0].VALUE1 = static_cast<Byte>(0x41 + k);
            writeWide(macro.szMacroName, u"Macro " + std::u16string(1, char16_t(u'A' + k)));
        }
        list.nMacroInfoCount = 8;
        // Fields no assignment writes must survive.
        for (int i = 0; i < ButtonEntryCount; ++i) {
            TBTNFUNCINFO &e = m_profile->ConfigInfo.ButtonFuncInfo[i];
            e.ButtonIndex = static_cast<Word>(i);
            e.ExtParam1 = 0x1234;
            e.ExtParam3 = 77;
            e.reserved928[0] = 0x5A;
        }
    }

    TBTNFUNCINFO &entry(int p) { return m_profile->ConfigInfo.ButtonFuncInfo[p]; }
    AssignResult assign(int p, Integer command, const CapturedKeys &keys = {})
    {
        return assignButtonFunction(*m_profile, p, command, keys);
    }

    // The profile must be byte-identical to `before`.
    void expectUnchanged(const TMouseProfileInfo &before)
    {
        EXPECT_TRUE(sameBytes(*m_profile, before));
    }

    std::unique_ptr<TMouseProfileInfo> m_profile;
};

TEST_F(Assignment, EveryCatalogueCommandSetsItsRow)
{
    // What an entry holds before each assignment; a function that does not
    // define a field must leave it so.
    const TCOMBOKEYINFO oldCombo{0x77, 1, 0x78, 1, 0xF};
    const THID_CODE_INFO oldHid{0x6666, 0x5555, 0x44};
    const std::array<Byte, 3> oldMask{0x33, 0x22, 0x11};
    const std::array<Byte, 3> maskOfButton1{0x02, 0x00, 0x00};
    const auto combo = [](Word modifier, Word key) {
        return TCOMBOKEYINFO{key, 0, 0, 0, modifier};
    };
    const auto hid = [](Word usage) {
        return THID_CODE_INFO{usage, 0, 0};
    };
    constexpr Word Alt = 1, Ctrl = 2, Win = 8;

    struct Case {
        Integer command;
        Word row;
        Byte type;
        Integer device;
        TCOMBOKEYINFO combo;      // expected ComboKeyInfo
        THID_CODE_INFO hid;       // expected HIDCodeInfo
        std::array<Byte, 3> mask; // expected ButtonMask
    };
    // The catalogue as the menu sees it: command -> row, FunctionType, code
    // and the key data the function defines.
    const std::vector<Case> cases = {
        {1, 0, 1, 1, oldCombo, oldHid, oldMask},
        {2, 1, 1, 2, oldCombo, oldHid, oldMask},
        {3, 2, 1, 3, oldCombo, oldHid, oldMask},
        {4, 3, 1, 5, oldCombo, oldHid, oldMask},
        {5, 4, 1, 4, oldCombo, oldHid, oldMask},
        {801, 7, 3, 15, combo(Ctrl, 'X'), oldHid, oldMask},
        {802, 8, 3, 15, combo(Ctrl, 'C'), oldHid, oldMask},
        {803, 9, 3, 15, combo(Ctrl, 'V'), oldHid, oldMask},
        {804, 10, 3, 15, combo(Ctrl, 'A'), oldHid, oldMask},
        {805, 11, 3, 15, combo(Ctrl, 'F'), oldHid, oldMask},
        {806, 12, 3, 15, combo(Ctrl, 'N'), oldHid, oldMask},
        {807, 13, 3, 15, combo(Ctrl, 'P'), oldHid, oldMask},
        {808, 14, 3, 15, combo(Ctrl, 'S'), oldHid, oldMask},
        {901, 15, 3, 15, combo(Alt, 0x09), oldHid, oldMask}, // Tab
        {902, 16, 3, 15, combo(Alt, 0x73), oldHid, oldMask}, // F4
        {903, 17, 3, 15, combo(Win, 'E'), oldHid, oldMask},
        {904, 18, 3, 15, combo(Win, 'R'), oldHid, oldMask},
        {905, 19, 3, 15, combo(Win, 'D'), oldHid, oldMask},
        {906, 20, 3, 15, combo(Win, 'L'), oldHid, oldMask},
        {1001, 21, 10, 14, oldCombo, hid(0xCD), oldMask},
        {1002, 22, 10, 14, oldCombo, hid(0xB7), oldMask},
        {1003, 23, 10, 14, oldCombo, hid(0xB6), oldMask},
        {1004, 24, 10, 14, oldCombo, hid(0xB5), oldMask},
        {1005, 25, 10, 14, oldCombo, hid(0xE9), oldMask},
        {1006, 26, 10, 14, oldCombo, hid(0xEA), oldMask},
        {1007, 27, 10, 14, oldCombo, hid(0xE2), oldMask},
        {1008, 28, 11, 19, oldCombo, oldHid, maskOfButton1},
        {12, 30, 0, 8, oldCombo, oldHid, oldMask},
        {13, 31, 4, 17, oldCombo, oldHid, oldMask},
        {14, 32, 11, 19, oldCombo, oldHid, maskOfButton1},
        {15, 33, 0, 10, oldCombo, oldHid, oldMask},
        {16, 34, 0, 9, oldCombo, oldHid, oldMask},
        {17, 35, 1, 13, oldCombo, oldHid, oldMask},
        {18, 36, 10, 14, oldCombo, hid(0), oldMask},
        {1102, 29, 4, 17, oldCombo, oldHid, oldMask},
        {1109, 29, 4, 17, oldCombo, oldHid, oldMask},
    };
    const CapturedKeys none;
    for (const Case &c : cases) {
        SCOPED_TRACE("command " + std::to_string(c.command));
        entry(1).ComboKeyInfo = oldCombo;
        entry(1).HIDCodeInfo = oldHid;
        std::copy(oldMask.begin(), oldMask.end(), entry(1).ButtonMask);
        ASSERT_EQ(assign(1, c.command, none), AssignResult::Assigned);
        EXPECT_EQ(entry(1).FunctionIndex, c.row);
        EXPECT_EQ(entry(1).FunctionType, c.type);
        EXPECT_EQ(entry(1).DeviceFunction, c.device);
        EXPECT_EQ(entry(1).MenuCommand, c.command);
        EXPECT_TRUE(sameBytes(entry(1).ComboKeyInfo, c.combo));
        EXPECT_TRUE(sameBytes(entry(1).HIDCodeInfo, c.hid));
        EXPECT_TRUE(std::equal(c.mask.begin(), c.mask.end(), entry(1).ButtonMask));
        EXPECT_EQ(entry(1).ButtonIndex, 1);
        EXPECT_EQ(entry(1).ExtParam1, 0x1234);
        EXPECT_EQ(entry(1).ExtParam3, 77);
        EXPECT_EQ(entry(1).reserved928[0], 0x5A);
    }
}

TEST_F(Assignment, KeystrokeAndMaskFields)
{
    ASSERT_EQ(assign(2, 906), AssignResult::Assigned); // Lock PC
    const TCOMBOKEYINFO lockPc{0x4C, 0, 0, 0, 8};
    EXPECT_TRUE(sameBytes(entry(2).ComboKeyInfo, lockPc));
    EXPECT_EQ(entry(2).FunctionIndex, 20);
    EXPECT_EQ(entry(2).FunctionType, 3);
    EXPECT_EQ(entry(2).DeviceFunction, 15);
    EXPECT_EQ(entry(2).MenuCommand, 906);

    entry(3).HIDCodeInfo = {0x11, 0x22, 0x33};
    ASSERT_EQ(assign(3, 1006), AssignResult::Assigned); // Volume Down
    const THID_CODE_INFO volumeDown{0xEA, 0, 0};
    EXPECT_TRUE(sameBytes(entry(3).HIDCodeInfo, volumeDown));
    EXPECT_EQ(entry(3).DeviceFunction, 14);

    ASSERT_EQ(assign(7, 14), AssignResult::Assigned); // Macro Record
    EXPECT_EQ(entry(7).ButtonMask[0], 0x80);
    EXPECT_EQ(entry(7).ButtonMask[1], 0x00);
    EXPECT_EQ(entry(7).ButtonMask[2], 0x00);
    ASSERT_EQ(assign(8, 14), AssignResult::Assigned);
    EXPECT_EQ(entry(8).ButtonMask[0], 0x00);
    EXPECT_EQ(entry(8).ButtonMask[1], 0x01);
    EXPECT_EQ(entry(8).ButtonMask[2], 0x00);
    ASSERT_EQ(assign(0, 1008), AssignResult::Assigned); // Mute(Microphone)
    EXPECT_EQ(entry(0).ButtonMask[0], 0x01);
    EXPECT_EQ(entry(0).FunctionIndex, 28);
    EXPECT_EQ(entry(0).padding3751, 0);

    ASSERT_EQ(assign(3, 18), AssignResult::Assigned); // Disable
    EXPECT_TRUE(sameBytes(entry(3).HIDCodeInfo, THID_CODE_INFO{}));
}

TEST_F(Assignment, LaterAssignmentsKeepEarlierFields)
{
    ASSERT_EQ(assign(4, 906), AssignResult::Assigned);  // combo
    ASSERT_EQ(assign(4, 1005), AssignResult::Assigned); // media
    ASSERT_EQ(assign(4, 14), AssignResult::Assigned);   // mask
    ASSERT_EQ(assign(4, 1104), AssignResult::Assigned); // macro 2
    ASSERT_EQ(assign(4, 1), AssignResult::Assigned);    // Click

    const TBTNFUNCINFO &e = entry(4);
    EXPECT_EQ(e.ComboKeyInfo.nKeyValue1, 0x4C);
    EXPECT_EQ(e.HIDCodeInfo.nKeyValue1, 0xE9);
    EXPECT_EQ(e.ButtonMask[0], 0x10);
    EXPECT_EQ(e.MacroKeyInfo.nMacroIndex, 2);
    EXPECT_EQ(e.FunctionIndex, 0);
    EXPECT_EQ(e.FunctionType, 1);
    EXPECT_EQ(e.DeviceFunction, 1);
    EXPECT_EQ(e.MenuCommand, 1);
}

TEST_F(Assignment, CaptureDialogsMustConfirm)
{
    const TMouseProfileInfo before = *m_profile;
    EXPECT_EQ(assign(5, 6), AssignResult::NotConfirmed);
    EXPECT_EQ(assign(5, 7), AssignResult::NotConfirmed);
    // A key captured for the other dialog does not count.
    CapturedKeys wrongKind;
    wrongKind.comboKey = TCOMBOKEYINFO{0x41, 0, 0, 0, 2};
    EXPECT_EQ(assign(5, 6, wrongKind), AssignResult::NotConfirmed);
    expectUnchanged(before);

    CapturedKeys single;
    single.singleKey = TSINGLEKEYINFO{0x21, 1};
    ASSERT_EQ(assign(5, 6, single), AssignResult::Assigned);
    EXPECT_EQ(entry(5).SingleKeyInfo.nKeyValue1, 0x21);
    EXPECT_EQ(entry(5).SingleKeyInfo.nKey1Extended, 1);
    EXPECT_EQ(entry(5).FunctionIndex, 5);
    EXPECT_EQ(entry(5).FunctionType, 8);
    EXPECT_EQ(entry(5).DeviceFunction, 16);

    CapturedKeys combo;
    combo.comboKey = TCOMBOKEYINFO{0x5A, 0, 0x58, 0, 6};
    ASSERT_EQ(assign(5, 7, combo), AssignResult::Assigned);
    EXPECT_TRUE(sameBytes(entry(5).ComboKeyInfo, *combo.comboKey));
    EXPECT_EQ(entry(5).SingleKeyInfo.nKeyValue1, 0x21); // kept
    EXPECT_EQ(entry(5).FunctionType, 3);
    EXPECT_EQ(entry(5).DeviceFunction, 15);
    EXPECT_EQ(entry(5).MenuCommand, 7);
}

TEST_F(Assignment, MacroItemsCopyTheListEntryWithItsIndex)
{
    ASSERT_EQ(assign(6, 1102 + 3), AssignResult::Assigned);
    TMACROKEYINFO expected = m_profile->MacroKeyInfoList.MacroInfos[3];
    expected.nMacroIndex = 3;
    EXPECT_TRUE(sameBytes(entry(6).MacroKeyInfo, expected));
    EXPECT_EQ(entry(6).FunctionIndex, 29);
    EXPECT_EQ(entry(6).MenuCommand, 1105);

    // "Macro Play" takes the first macro as index 0.
    ASSERT_EQ(assign(2, 13), AssignResult::Assigned);
    expected = m_profile->MacroKeyInfoList.MacroInfos[0];
    expected.nMacroIndex = 0;
    EXPECT_TRUE(sameBytes(entry(2).MacroKeyInfo, expected));
    EXPECT_EQ(entry(2).FunctionIndex, 31);
    EXPECT_EQ(entry(2).FunctionType, 4);
    EXPECT_EQ(entry(2).DeviceFunction, 17);
}

TEST_F(Assignment, AtMostFiveDistinctMacrosOnButtonsZeroToNine)
{
    for (int k = 0; k < 5; ++k)
        ASSERT_EQ(assign(k, 1102 + k), AssignResult::Assigned) << k;
    EXPECT_EQ(CountAssignedMacros(*m_profile), 5);

    // A sixth distinct macro is refused and changes nothing.
    const TMouseProfileInfo before = *m_profile;
    EXPECT_EQ(assign(5, 1107), AssignResult::Refused5Macros);
    EXPECT_EQ(assign(9, 1107), AssignResult::Refused5Macros);
    expectUnchanged(before);

    // A macro already on another button adds no distinct index.
    EXPECT_EQ(assign(5, 1104), AssignResult::Assigned);
    EXPECT_EQ(CountAssignedMacros(*m_profile), 5);
    // "Macro Play" is macro 0, which is already there.
    EXPECT_EQ(assign(6, 13), AssignResult::Assigned);
    // Replacing the only button of macro 4 frees its slot for macro 5.
    EXPECT_EQ(assign(4, 1107), AssignResult::Assigned);
    EXPECT_EQ(CountAssignedMacros(*m_profile), 5);
    // Entries beyond button 9 are not counted.
    EXPECT_EQ(assign(10, 1106), AssignResult::Assigned);
}

TEST_F(Assignment, MacroPlayCountsTowardsTheLimit)
{
    for (int k = 1; k <= 5; ++k)
        ASSERT_EQ(assign(k, 1102 + k), AssignResult::Assigned) << k;
    const TMouseProfileInfo before = *m_profile;
    EXPECT_EQ(assign(0, 13), AssignResult::Refused5Macros);
    EXPECT_EQ(assign(0, 1102), AssignResult::Refused5Macros);
    expectUnchanged(before);
}

TEST_F(Assignment, InvalidRequestsChangeNothing)
{
    ASSERT_EQ(assign(0, 906), AssignResult::Assigned);
    const TMouseProfileInfo before = *m_profile;

    EXPECT_EQ(assign(-1, 1), AssignResult::InvalidPosition);
    EXPECT_EQ(assign(ButtonEntryCount, 1), AssignResult::InvalidPosition);
    for (Integer command :
         {0, -1, 8, 9, 10, 11, 19, 100, 800, 809, 907, 1000, 1009, 1101, 1124, 1199, 1202}) {
        EXPECT_EQ(assign(0, command), AssignResult::UnknownCommand) << command;
    }
    // Only the profile's eight macros have items.
    EXPECT_EQ(assign(0, 1102 + 8), AssignResult::NoSuchMacro);
    EXPECT_EQ(assign(0, 1102 + 20), AssignResult::NoSuchMacro);
    expectUnchanged(before);
}

TEST_F(Assignment, MacroCountBeyondTheListIsCapped)
{
    // A damaged count must not let an item read past the 21 list slots.
    m_profile->MacroKeyInfoList.nMacroInfoCount = 500;
    EXPECT_EQ(assign(0, 1102 + 20), AssignResult::Assigned);
    EXPECT_EQ(entry(0).MacroKeyInfo.nMacroIndex, 20);
    EXPECT_EQ(assign(0, 1102 + 21), AssignResult::UnknownCommand);
}

} // namespace

// After the list changed: "Macro" buttons follow their macro's name to its new
// place or become "Disable"; the nine assignment buttons and the entries
// below ButtonCount are looked at.
TEST_F(Assignment, RelinkFollowsNamesAndDisablesVanishedMacros)
{
    m_profile->ConfigInfo.ButtonCount = 7;
    ASSERT_EQ(assign(0, 1102 + 1), AssignResult::Assigned);  // Macro B
    ASSERT_EQ(assign(1, 1102 + 2), AssignResult::Assigned);  // Macro C
    ASSERT_EQ(assign(8, 1102 + 2), AssignResult::Assigned);  // beyond ButtonCount
    ASSERT_EQ(assign(10, 1102 + 2), AssignResult::Assigned); // beyond both
    ASSERT_EQ(assign(2, 906), AssignResult::Assigned);
    const TBTNFUNCINFO other = entry(2);
    const TBTNFUNCINFO beyond = entry(10);
    // Macro B is deleted: C moves to position 1.
    auto &list = m_profile->MacroKeyInfoList;
    for (int k = 1; k < 7; ++k)
        list.MacroInfos[k] = list.MacroInfos[k + 1];
    list.nMacroInfoCount = 7;

    RelinkMacroButtons(*m_profile);
    EXPECT_EQ(entry(0).FunctionIndex, RowDisable);
    EXPECT_EQ(entry(0).FunctionType, FunctionTypeHIDCode);
    EXPECT_EQ(entry(0).DeviceFunction, DeviceMediaKey);
    EXPECT_EQ(entry(0).MenuCommand, 0);
    EXPECT_EQ(entry(0).HIDCodeInfo.nKeyValue1, 0);
    EXPECT_EQ(entry(1).MenuCommand, 1102 + 1);
    EXPECT_TRUE(sameBytes(entry(1).MacroKeyInfo, list.MacroInfos[1]));
    EXPECT_TRUE(sameBytes(entry(2), other));
    EXPECT_EQ(entry(8).MenuCommand, 1102 + 1);
    EXPECT_TRUE(sameBytes(entry(8).MacroKeyInfo, list.MacroInfos[1]));
    EXPECT_TRUE(sameBytes(entry(10), beyond));
    EXPECT_EQ(IndexOfMacroName(list, entry(1).MacroKeyInfo), 1);
}

TEST_F(Assignment, MacroManagerListTakesEffectEvenWhenTheChoiceIsRefused)
{
    m_profile->ConfigInfo.ButtonCount = 10;
    ASSERT_EQ(assign(3, 13), AssignResult::Assigned); // "Macro Play": macro 0
    for (int k = 1; k <= 3; ++k)
        ASSERT_EQ(assign(k + 3, 1102 + k), AssignResult::Assigned);
    // The manager renamed macros 0 and 3 and made macro 7 current for button 0.
    TMACROKEYINFOLIST list = m_profile->MacroKeyInfoList;
    writeWide(list.MacroInfos[0].szMacroName, u"First");
    writeWide(list.MacroInfos[3].szMacroName, u"Renamed");
    EXPECT_EQ(adoptMacroManagerList(*m_profile, 0, list, 7), AssignResult::Assigned);
    EXPECT_EQ(entry(0).MenuCommand, 1102 + 7);
    EXPECT_EQ(entry(6).FunctionIndex, RowDisable); // its name is gone
    EXPECT_EQ(readWide(entry(3).MacroKeyInfo.szMacroName), u"First");

    // A sixth distinct macro: refused, the button keeps its function, the
    // list and the relinking still apply.
    ASSERT_EQ(assign(7, 1102 + 5), AssignResult::Assigned);
    const TBTNFUNCINFO kept = entry(1);
    writeWide(list.MacroInfos[1].szMacroName, u"Gone");
    EXPECT_EQ(adoptMacroManagerList(*m_profile, 1, list, 6), AssignResult::Refused5Macros);
    EXPECT_EQ(readWide(m_profile->MacroKeyInfoList.MacroInfos[1].szMacroName), u"Gone");
    EXPECT_TRUE(sameBytes(entry(1), kept));
    EXPECT_EQ(entry(4).FunctionIndex, RowDisable); // it held the old name of macro 1

    // No macro selected: the button becomes "Disable".
    EXPECT_EQ(adoptMacroManagerList(*m_profile, 2, TMACROKEYINFOLIST{}, -1),
              AssignResult::Assigned);
    EXPECT_EQ(entry(2).FunctionIndex, RowDisable);
    EXPECT_EQ(entry(0).FunctionIndex, RowDisable);
}
