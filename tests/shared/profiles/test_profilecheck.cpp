// The check of profiles from outside: values the window's controls could not
// have set, and the field that stops the device encoder.
#include "profiletestenv.h"
#include "shared/device/codec/deviceimage.h"
#include "shared/profiles/profilecheck.h"
#include "shared/profiles/profileedits.h"

#include <functional>
#include <memory>

using namespace ProfileTest;
using ProfileCheck::Field;

namespace
{

std::unique_ptr<TMouseProfileInfo> factoryProfile()
{
    auto profile = std::make_unique<TMouseProfileInfo>(zeroedRecord<TMouseProfileInfo>());
    ProfileDefaults::restoreProfile(*profile, fixedUid(), QStringLiteral("User Recorded"));
    return profile;
}

struct Case {
    const char *name;
    std::function<void(TMouseProfileInfo &)> mutate;
    Field field;
    int index;
    qint64 value;
    bool stopsEncoding;
    const char *text; // a part of the finding's text
};

void expectOnly(const TMouseProfileInfo &profile, const Case &c)
{
    const auto findings = ProfileCheck::checkProfile(profile);
    ASSERT_EQ(findings.size(), 1u) << c.name << ": " << findings.front().text.toStdString();
    const ProfileCheck::Finding &f = findings.front();
    EXPECT_EQ(f.field, c.field) << c.name;
    EXPECT_EQ(f.index, c.index) << c.name;
    EXPECT_EQ(f.value, c.value) << c.name;
    EXPECT_EQ(f.stopsEncoding, c.stopsEncoding) << c.name;
    EXPECT_TRUE(f.text.contains(QString::fromUtf8(c.text)))
        << c.name << ": " << f.text.toStdString();
    EXPECT_EQ(ProfileCheck::encodingStop(profile).has_value(), c.stopsEncoding) << c.name;
}

TEST(ProfileCheck, EveryProfileTheEditsMakeIsClean)
{
    auto profile = factoryProfile();
    EXPECT_TRUE(ProfileCheck::checkProfile(*profile).empty());
    using namespace ProfileEdits;
    ASSERT_EQ(setDpi(*profile, 3, MaxCpi), Result::Done);
    ASSERT_EQ(setDpi(*profile, 0, MinCpi), Result::Done);
    ASSERT_EQ(setPointerSpeed(*profile, PointerSpeedRange.high), Result::Done);
    ASSERT_EQ(setScrollLines(*profile, ScrollLinesRange.low), Result::Done);
    ASSERT_EQ(setDoubleClickTime(*profile, DoubleClickRange.high), Result::Done);
    ASSERT_EQ(setBrightness(*profile, LedLevelRange.high), Result::Done);
    EXPECT_TRUE(ProfileCheck::checkProfile(*profile).empty());
}

// One field each: what the window would not allow is named with the range;
// what the mouse cannot store is named as the field that stops the encoding.
TEST(ProfileCheck, NamesTheFieldItsValueAndWhy)
{
    auto &&button = [](TMouseProfileInfo &p, int i) -> TBTNFUNCINFO & {
        return p.ConfigInfo.ButtonFuncInfo[i];
    };
    const Case cases[] = {
        {"DPI X off the 50 grid", [](auto &p) { p.ConfigInfo.CPIState[1].CPIX = 1630; },
         Field::DpiX, 1, 1630, false,
         "DPI level 2 X is 1630; the window allows 50..8200 in steps of 50"},
        {"DPI Y of 0", [](auto &p) { p.ConfigInfo.CPIState[3].CPIY = 0; }, Field::DpiY, 3, 0, false,
         "DPI level 4 Y is 0"},
        {"level flag 2", [](auto &p) { p.ConfigInfo.CPIState[0].Enabled = 2; }, Field::DpiEnabled,
         0, 2, false, "0..1"},
        {"current level 5", [](auto &p) { p.ConfigInfo.CurrentCPIIndex = 4; },
         Field::CurrentDpiLevel, -1, 5, false, "Current DPI level is 5; the window allows 1..4"},
        {"polling rate 300", [](auto &p) { p.ConfigInfo.ReportRate = 300; }, Field::PollingRate, -1,
         300, false, "125, 250, 500, 1000"},
        {"pointer speed 25", [](auto &p) { p.ConfigInfo.PointerSpeed = 25; }, Field::PointerSpeed,
         -1, 25, false, "Pointer speed is 25; the window allows 1..20"},
        {"acceleration 4", [](auto &p) { p.ConfigInfo.PointerAcceleration = 4; },
         Field::Acceleration, -1, 4, false, "0..3"},
        {"scroll 0", [](auto &p) { p.ConfigInfo.VWheelSpeed = 0; }, Field::ScrollLines, -1, 0,
         false, "1..10"},
        {"double-click 100", [](auto &p) { p.ConfigInfo.DoubleClickSpeed = 100; },
         Field::DoubleClickTime, -1, 100, false, "200..900"},
        {"brightness 9", [](auto &p) { p.ConfigInfo.LEDConfig.BRIGHT_LEVEL = 9; },
         Field::Brightness, -1, 9, false, "LED brightness"},
        {"breathing 4", [](auto &p) { p.ConfigInfo.LEDConfig.BREATH_SPEED = 4; }, Field::Breathing,
         -1, 4, false, "LED breathing"},
        {"22 macros", [](auto &p) { p.MacroKeyInfoList.nMacroInfoCount = 22; }, Field::MacroCount,
         -1, 22, false, "0..21"},
        // Beyond the four levels the window shows, only the mouse's limit counts.
        {"hidden level 9 Y 12800", [](auto &p) { p.ConfigInfo.CPIState[9].CPIY = 12800; },
         Field::DpiY, 9, 12800, true, "DPI level 10 Y is 12800, which the mouse cannot store"},
        {"level count 256", [](auto &p) { p.ConfigInfo.CPILevel = 256; }, Field::DpiLevelCount, -1,
         256, true, "Number of DPI levels"},
        // Buttons are named by the window's positions, before the device's
        // exchange of 4/5 and 7/8.
        {"function code 256 on position 4", [&](auto &p) { button(p, 4).DeviceFunction = 256; },
         Field::Button, 4, 256, true, "Button 5 is 256, which the mouse cannot store"},
        {"media usage 0x183 on position 8",
         [&](auto &p) {
             button(p, 8).DeviceFunction = 14;
             button(p, 8).HIDCodeInfo = {0x183, 0, 0};
         },
         Field::Button, 8, 0x183, true, "Button 9: parameter 2 of its function is 387"},
        {"macro of 129 actions on its button",
         [&](auto &p) { button(p, 6).MacroKeyInfo.MacroListCount = 129; }, Field::Button, 6, 129,
         true, "Button 7 has 129 actions"},
        {"macro of the list with 129 actions",
         [](auto &p) { p.MacroKeyInfoList.MacroInfos[0].MacroListCount = 129; }, Field::Macro, 0,
         129, true, "Macro \"User Recorded\" has 129 actions"},
        {"action type 128 going down",
         [](auto &p) {
             p.MacroKeyInfoList.MacroInfos[0].MacroList[6] = {128, 1, {{0, 0}}};
         },
         Field::Macro, 0, 128, true, "Macro \"User Recorded\", action 7 holds 128"},
    };
    for (const Case &c : cases) {
        auto profile = factoryProfile();
        c.mutate(*profile);
        expectOnly(*profile, c);
    }
}

TEST(ProfileCheck, OneValueCanBeBothOutOfRangeAndUnencodable)
{
    auto profile = factoryProfile();
    profile->ConfigInfo.CPIState[0].CPIX = 13000;
    const auto findings = ProfileCheck::checkProfile(*profile);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_FALSE(findings[0].stopsEncoding);
    EXPECT_TRUE(findings[1].stopsEncoding);
    EXPECT_TRUE(ProfileCheck::concerns(findings, Field::DpiX, 0));
    EXPECT_FALSE(ProfileCheck::concerns(findings, Field::DpiX, 1));
    EXPECT_FALSE(ProfileCheck::concerns(findings, Field::DpiY));
}

// A sixth distinct macro is named on the button that adds it.
TEST(ProfileCheck, SixthMacroIsNamedOnItsButton)
{
    auto profile = factoryProfile();
    for (int pos : {0, 1, 2, 3, 4, 5}) {
        TBTNFUNCINFO &entry = profile->ConfigInfo.ButtonFuncInfo[pos];
        entry.FunctionType = 4;
        entry.DeviceFunction = 17;
        entry.MacroKeyInfo.nMacroIndex = static_cast<Word>(10 + pos);
    }
    const auto stop = ProfileCheck::encodingStop(*profile);
    ASSERT_TRUE(stop);
    // The device walks positions 0, 1, 2, 3, 5, 4: position 4 adds the sixth.
    EXPECT_EQ(stop->field, Field::Button);
    EXPECT_EQ(stop->index, 4);
    EXPECT_TRUE(stop->text.contains(QStringLiteral("sixth macro"))) << stop->text.toStdString();
}

// Errors that do not come from a value of the record are still named: the
// level read back from the mouse and a memory location that does not exist.
TEST(ProfileCheck, ErrorsFromOutsideTheRecordAreNamed)
{
    auto profile = factoryProfile();
    const auto level = encodeDeviceProfile(*profile, 256);
    ASSERT_FALSE(level.ok());
    EXPECT_EQ(ProfileCheck::findingFor(*profile, level.error()).text,
              QStringLiteral("Current DPI level is 257, which the mouse cannot store."));
    const auto location = encodeMemoryLocation(*profile, 2);
    ASSERT_FALSE(location.ok());
    EXPECT_EQ(ProfileCheck::findingFor(*profile, location.error()).text,
              QStringLiteral("Memory location is 2, which the mouse cannot store."));
}

} // namespace
