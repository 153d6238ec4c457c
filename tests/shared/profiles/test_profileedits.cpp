#include "profiletestenv.h"
#include "shared/profiles/profileedits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using namespace ProfileEdits;

TMouseProfileInfo factoryProfile()
{
    auto profile = zeroedRecord<TMouseProfileInfo>();
    ProfileDefaults::restoreProfile(profile, TProfileUIDData{}, QStringLiteral("User Recorded"));
    return profile;
}

TEST(ProfileEdits, RangesAreThoseOfTheWindowControls)
{
    struct Case {
        const char *name;
        std::function<Result(TMouseProfileInfo &, int)> edit;
        int low, high;
    };
    const Case cases[] = {
        {"pointer", setPointerSpeed, 1, 20},
        {"accel", setAcceleration, 0, 3},
        {"scroll", setScrollLines, 1, 10},
        {"dblclick", setDoubleClickTime, 200, 900},
        {"brightness", setBrightness, 0, 3},
        {"breath", setBreathing, 0, 3},
        {"dpi x", [](TMouseProfileInfo &p, int v) { return setDpi(p, 0, v); }, 50, 8200},
    };
    for (const auto &c : cases) {
        for (int v : {c.low - 1, c.high + 1}) {
            auto profile = factoryProfile();
            const auto before = ProfileTest::bytesOf(profile);
            EXPECT_EQ(c.edit(profile, v), Result::OutOfRange) << c.name << " " << v;
            EXPECT_EQ(ProfileTest::bytesOf(profile), before)
                << c.name << ": refused edit changed bytes";
        }
        for (int v : {c.low, c.high}) {
            auto profile = factoryProfile();
            EXPECT_EQ(c.edit(profile, v), Result::Done) << c.name << " " << v;
        }
    }
    auto profile = factoryProfile();
    ASSERT_EQ(setDoubleClickTime(profile, 900), Result::Done);
    EXPECT_EQ(profile.ConfigInfo.DoubleClickSpeed, 900);
    ASSERT_EQ(setScrollLines(profile, 7), Result::Done);
    EXPECT_EQ(profile.ConfigInfo.VWheelSpeed, 7);
}

TEST(ProfileEdits, DpiRoundsToStepsAndFollowsTheLink)
{
    struct Case {
        bool linked;
        int x;
        std::optional<int> y;
        Result result;
        int expectX, expectY;
    };
    // The factory level 1 is 2000/2000.
    const Case cases[] = {
        {true, 1600, std::nullopt, Result::Done, 1600, 1600},
        {true, 1630, std::nullopt, Result::Done, 1650, 1650},
        {true, 1624, std::nullopt, Result::Done, 1600, 1600},
        {true, 1600, 1600, Result::Done, 1600, 1600},
        {true, 1600, 800, Result::LinkedAxes, 2000, 2000},
        {false, 1600, std::nullopt, Result::Done, 1600, 2000},
        {false, 1600, 775, Result::Done, 1600, 800},
        {false, 8200, 50, Result::Done, 8200, 50},
    };
    for (const auto &c : cases) {
        auto profile = factoryProfile();
        ASSERT_EQ(setLinkXY(profile, 1, c.linked), Result::Done);
        EXPECT_EQ(setDpi(profile, 1, c.x, c.y), c.result) << c.x;
        EXPECT_EQ(profile.ConfigInfo.CPIState[1].CPIX, c.expectX) << c.x;
        EXPECT_EQ(profile.ConfigInfo.CPIState[1].CPIY, c.expectY) << c.x;
        EXPECT_EQ(profile.ConfigInfo.UseDiffentXY[1], c.linked ? 1 : 0);
    }
    auto profile = factoryProfile();
    EXPECT_EQ(setDpi(profile, 4, 800), Result::OutOfRange);
    EXPECT_EQ(setDpi(profile, -1, 800), Result::OutOfRange);
}

TEST(ProfileEdits, TheLastLevelStaysOnAndTheCurrentLevelIsTheFirstOn)
{
    auto profile = factoryProfile();
    profile.ConfigInfo.CPILevel = 0;
    ASSERT_EQ(setDpiEnabled(profile, 0, false), Result::Done);
    EXPECT_EQ(profile.ConfigInfo.CurrentCPIIndex, 1);
    EXPECT_EQ(profile.ConfigInfo.CPILevel, 4);
    ASSERT_EQ(setDpiEnabled(profile, 1, false), Result::Done);
    ASSERT_EQ(setDpiEnabled(profile, 3, false), Result::Done);
    EXPECT_EQ(profile.ConfigInfo.CurrentCPIIndex, 2);
    // Level 3 (index 2) is the only one on.
    const auto before = ProfileTest::bytesOf(profile);
    EXPECT_EQ(setDpiEnabled(profile, 2, false), Result::LastLevel);
    EXPECT_EQ(ProfileTest::bytesOf(profile), before);
    ASSERT_EQ(setDpiEnabled(profile, 0, true), Result::Done);
    EXPECT_EQ(profile.ConfigInfo.CurrentCPIIndex, 0);
}

TEST(ProfileEdits, EveryLightingChangeClearsBreathSecondAndPreviewInvertsTheColour)
{
    auto profile = factoryProfile();
    profile.ConfigInfo.LEDConfig.BREATH_SECOND = 9;
    ASSERT_EQ(setBrightness(profile, 3), Result::Done);
    EXPECT_EQ(profile.ConfigInfo.LEDConfig.BRIGHT_LEVEL, 3);
    EXPECT_EQ(profile.ConfigInfo.LEDConfig.BREATH_SECOND, 0);
    EXPECT_EQ(profile.ConfigInfo.LEDConfig.R, 255); // colour kept

    profile.ConfigInfo.LEDConfig.BREATH_SECOND = 9;
    ASSERT_EQ(setLedColor(profile, 0xFF, 0x6B, 0x01), Result::Done);
    EXPECT_EQ(profile.ConfigInfo.LEDConfig.BREATH_SECOND, 0);
    EXPECT_EQ(profile.ConfigInfo.LEDConfig.BREATH_SPEED, 2); // speed kept
    Byte preview[5];
    ledPreviewBytes(profile, preview);
    const Byte expected[5] = {0x00, 0x94, 0xFE, 3, 2};
    EXPECT_TRUE(std::equal(preview, preview + 5, expected));
}

class ReportRate : public ProfileTest::ProfileFixture
{
};

TEST_F(ReportRate, IsOneValueForAllFiveProfiles)
{
    auto dm = startManager();
    EXPECT_EQ(setReportRate(*dm, 300), Result::OutOfRange);
    ASSERT_EQ(setReportRate(*dm, 500), Result::Done);
    for (int i = 0; i < StoredProfileCount; ++i) {
        auto stored = zeroedRecord<TMouseProfileInfo>();
        ASSERT_TRUE(dm->ReadProfileInfo(stored, i));
        EXPECT_EQ(stored.ConfigInfo.ReportRate, 500) << "profile " << i;
    }
    ASSERT_TRUE(dm->SwitchToProfileGroup(1));
    EXPECT_EQ(dm->FCurrentProfileInfo.ConfigInfo.ReportRate, 500);
}

} // namespace

TEST(ProfileEdits, DpiTrackMovesOneAxisOrBothWhenLinked)
{
    struct Case {
        bool linked;
        int axis, value;
        Result result;
        int expectX, expectY;
    };
    // The factory level 1 is 2000/2000.
    const Case cases[] = {
        {true, 0, 1600, Result::Done, 1600, 1600},
        {true, 1, 1630, Result::Done, 1650, 1650},
        {false, 0, 1600, Result::Done, 1600, 2000},
        {false, 1, 775, Result::Done, 2000, 800},
        {false, 1, 8200, Result::Done, 2000, 8200},
        {false, 1, 49, Result::OutOfRange, 2000, 2000},
        {true, 0, 8201, Result::OutOfRange, 2000, 2000},
        {false, 2, 800, Result::OutOfRange, 2000, 2000},
    };
    for (const auto &c : cases) {
        auto profile = factoryProfile();
        ASSERT_EQ(setLinkXY(profile, 1, c.linked), Result::Done);
        EXPECT_EQ(setDpiAxis(profile, 1, c.axis, c.value), c.result) << c.axis << " " << c.value;
        EXPECT_EQ(profile.ConfigInfo.CPIState[1].CPIX, c.expectX) << c.axis << " " << c.value;
        EXPECT_EQ(profile.ConfigInfo.CPIState[1].CPIY, c.expectY) << c.axis << " " << c.value;
    }
}

TEST(ProfileEdits, RefreshedDpiValuesAreRoundedAndClamped)
{
    struct Case {
        int stored, shown;
    };
    const Case cases[] = {{1630, 1650}, {1624, 1600},  {0, 50},   {49, 50},
                          {8224, 8200}, {65535, 8200}, {800, 800}};
    for (const auto &c : cases) {
        EXPECT_EQ(trackCpi(c.stored), c.shown) << c.stored;
        auto profile = factoryProfile();
        profile.ConfigInfo.CPIState[2].CPIY = static_cast<Word>(c.stored);
        const auto x = profile.ConfigInfo.CPIState[2].CPIX;
        EXPECT_EQ(normaliseDpiLevels(profile), c.stored != c.shown) << c.stored;
        EXPECT_EQ(profile.ConfigInfo.CPIState[2].CPIY, c.shown);
        EXPECT_EQ(profile.ConfigInfo.CPIState[2].CPIX, x);
    }
}

TEST(ProfileEdits, TheLightingCacheBecomesTheLedBlock)
{
    auto profile = factoryProfile();
    profile.ConfigInfo.LEDConfig.BREATH_SECOND = 9;
    const TLEDCONFIG cache{0xFF, 0x6B, 0x01, 3, 1, 7};
    ASSERT_EQ(setLedConfig(profile, cache), Result::Done);
    const TLEDCONFIG &led = profile.ConfigInfo.LEDConfig;
    EXPECT_EQ(std::vector<int>(
                  {led.R, led.G, led.B, led.BRIGHT_LEVEL, led.BREATH_SPEED, led.BREATH_SECOND}),
              std::vector<int>({0xFF, 0x6B, 0x01, 3, 1, 0}));
    for (const TLEDCONFIG bad : {TLEDCONFIG{1, 2, 3, 4, 0, 0}, TLEDCONFIG{1, 2, 3, 0, 4, 0}}) {
        const auto before = ProfileTest::bytesOf(profile);
        EXPECT_EQ(setLedConfig(profile, bad), Result::OutOfRange);
        EXPECT_EQ(ProfileTest::bytesOf(profile), before);
    }
}
