#include "shared/records/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <vector>

namespace
{

template <typename T> const Byte *bytesOf(const T &record)
{
    return reinterpret_cast<const Byte *>(&record);
}

TEST(Records, FieldWritesLandAtDocumentedProfileOffsets)
{
    // Writing through the named fields must touch exactly the documented bytes,
    // little-endian, in a whole-record byte image.
    auto profile = zeroedRecord<TMouseProfileInfo>();
    profile.ProfileHeader.FFileVersion = ProfileRecordVersion;
    profile.ConfigInfo.ReportRate = 1000;
    profile.ConfigInfo.CPIState[0].CPIX = 0x1234;
    profile.ConfigInfo.CPILevel = 4;
    profile.ConfigInfo.LEDConfig.R = 0xAB;
    profile.ConfigInfo.ButtonCount = 7;
    profile.ConfigInfo.ButtonFuncInfo[3].FunctionType = 11;
    profile.MacroKeyInfoList.nMacroInfoCount = 0x0102;

    struct Expect {
        std::size_t offset;
        std::vector<Byte> bytes;
    };
    const std::vector<Expect> expected = {
        {0, {0x03, 0x01, 0x00, 0x00}},
        {72556, {0xE8, 0x03}},
        {72596, {0x34, 0x12}},
        {72662, {0x04, 0x00}},
        {82926, {0xAB}},
        {82936, {0x07, 0x00, 0x00, 0x00}},
        {15944, {11}},
        {105324, {0x02, 0x01}},
    };
    const Byte *raw = bytesOf(profile);
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < sizeof profile; ++i)
        nonZero += raw[i] != 0;
    std::size_t expectedNonZero = 0;
    for (const auto &e : expected) {
        for (std::size_t i = 0; i < e.bytes.size(); ++i) {
            EXPECT_EQ(raw[e.offset + i], e.bytes[i]) << "offset " << e.offset + i;
            expectedNonZero += e.bytes[i] != 0;
        }
    }
    EXPECT_EQ(nonZero, expectedNonZero) << "a write touched bytes outside its field";
}

TEST(Records, DelayActionValueBytes)
{
    TMACROKEY action{};
    const Byte image[6] = {6, 0, 0, 0, 0x2C, 0x01};
    std::memcpy(&action, image, sizeof action);
    EXPECT_EQ(action.nKeyType, 6);
    EXPECT_EQ(action.DELAY_L + 256 * action.DELAY_H, 300);
    EXPECT_EQ(action.VALUE1, 0x2C);
    EXPECT_EQ(action.LOOP_H, 0x01);
}

TEST(Records, WideFieldCutsAndTerminates)
{
    struct Case {
        std::u16string text;
        std::u16string readBack;
        bool terminated;
    };
    const std::u16string fifty(50, u'x');
    const std::vector<Case> cases = {
        {u"", u"", true},
        {u"Macro 1", u"Macro 1", true},
        {std::u16string(49, u'y'), std::u16string(49, u'y'), true},
        {fifty, fifty, false},
        {std::u16string(60, u'z'), std::u16string(50, u'z'), false},
    };
    for (const auto &c : cases) {
        TMACROKEYINFO macro{};
        std::memset(&macro, 0xFF, sizeof macro);
        writeWide(macro.szMacroName, c.text);
        EXPECT_EQ(readWide(macro.szMacroName), c.readBack);
        const std::size_t n = c.readBack.size();
        if (c.terminated) {
            for (std::size_t i = n; i < 50; ++i)
                EXPECT_EQ(macro.szMacroName[i], 0) << "unit " << i;
        }
        // The fields next to the name are left alone.
        EXPECT_EQ(macro.Version, 0xFFFFFFFFu);
        EXPECT_EQ(macro.MacroUse, 0xFF);
    }
}

TEST(Records, ReadWideStopsAtArrayEnd)
{
    WideChar field[4] = {u'a', u'b', u'c', u'd'};
    EXPECT_EQ(readWide(field), u"abcd");
    field[1] = 0;
    EXPECT_EQ(readWide(field), u"a");
}

TEST(Records, GetFirstMacroCopiesFirstEntryWhateverTheCount)
{
    auto profile = zeroedRecord<TMouseProfileInfo>();
    TMACROKEYINFO result;
    std::memset(&result, 0x5A, sizeof result);
    GetFirstMacro(profile, result);
    const auto zero = zeroedRecord<TMACROKEYINFO>();
    EXPECT_EQ(std::memcmp(&result, &zero, sizeof result), 0);

    profile.MacroKeyInfoList.nMacroInfoCount = 0;
    profile.MacroKeyInfoList.MacroInfos[0].MacroListCount = 3;
    writeWide(profile.MacroKeyInfoList.MacroInfos[0].szMacroName, u"kept");
    profile.MacroKeyInfoList.MacroInfos[1].MacroListCount = 9;
    GetFirstMacro(profile, result);
    EXPECT_EQ(std::memcmp(&result, &profile.MacroKeyInfoList.MacroInfos[0], sizeof result), 0);
}

TEST(Records, DateTimeCountsDaysSince1899)
{
    struct Case {
        int y, mo, d, h, mi, s, ms;
        double expected;
    };
    const std::vector<Case> cases = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},
        {1900, 1, 1, 0, 0, 0, 0, 2.0},
        {2000, 1, 1, 12, 0, 0, 0, 36526.5},
        {2026, 12, 14, 6, 0, 0, 0, 46370.25},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(toDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), c.expected);
}

TEST(Records, MakeProfileUIDIsNowInLocalTime)
{
    const std::time_t before = std::time(nullptr);
    const TProfileUIDData uid = MakeProfileUID();
    std::tm local{};
    localtime_r(&before, &local);
    const double expected = toDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                       local.tm_hour, local.tm_min, local.tm_sec, 0);
    // Same moment within a few seconds (one day = 1.0).
    EXPECT_NEAR(uid.DataTime, expected, 5.0 / 86400.0);
    EXPECT_EQ(uid.DoubleData, uid.DataTime);
}

} // namespace
