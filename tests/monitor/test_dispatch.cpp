#include "monitor/dispatch.h"

#include <gtest/gtest.h>

namespace
{

using namespace Dispatch;

QByteArray data(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

TEST(Dispatch, ReportsBecomeMessagesOnlyForOneKeyOrAProfileToggle)
{
    struct Case {
        quint8 id;
        QByteArray bytes;
        std::optional<DeviceEventMessage> expected;
    };
    const Case cases[] = {
        {7, data({1, 0, 0, 0, 0, 0, 0}), DeviceEventMessage{0, 1}},
        {7, data({0, 1, 0, 9, 9, 9, 9}), DeviceEventMessage{8, 1}},
        {7, data({0, 0, 0x80, 0, 0, 0, 0}), DeviceEventMessage{23, 1}},
        {7, data({0x80, 0, 0, 0, 0, 0, 0}), DeviceEventMessage{7, 1}},
        {7, data({3, 0, 0, 0, 0, 0, 0}), std::nullopt},    // two bits
        {7, data({0, 0, 0, 0, 0, 0, 0}), std::nullopt},    // all released
        {7, data({1, 0, 0, 0, 0, 0}), std::nullopt},       // six data bytes
        {7, data({1, 0, 0, 0, 0, 0, 0, 0}), std::nullopt}, // eight data bytes
        {8, data({1, 0, 0, 0, 0, 0, 0}), DeviceEventMessage{FirstProfile, 0}},
        {8, data({1, 1, 0, 0, 0, 0, 0}), DeviceEventMessage{SecondProfile, 0}},
        {8, data({1, 2, 0, 0, 0, 0, 0}), std::nullopt},
        {8, data({0, 1, 0, 0, 0, 0, 0}), std::nullopt},
        {9, data({1, 0, 0, 0, 0, 0, 0}), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(messageForReport(c.id, c.bytes), c.expected)
            << int(c.id) << " " << c.bytes.toHex().toStdString();
}

TEST(Dispatch, TheButtonsCatalogueRowDecidesTheAction)
{
    auto profile = zeroedRecord<TMouseProfileInfo>();
    profile.ConfigInfo.ButtonFuncInfo[2].FunctionIndex = 28;
    profile.ConfigInfo.ButtonFuncInfo[6].FunctionIndex = 31;
    profile.ConfigInfo.ButtonFuncInfo[7].FunctionIndex = 32;
    profile.ConfigInfo.ButtonFuncInfo[14].FunctionIndex = 28;
    profile.ConfigInfo.ButtonFuncInfo[1].FunctionIndex = 30; // DPI Switch: the mouse's own
    struct Case {
        qint64 wParam;
        qint64 lParam;
        Action action;
        int profile;
    };
    const Case cases[] = {
        {2, 1, Action::MuteMicrophone, 0},
        {6, 1, Action::PlayMacro, 0},
        {7, 1, Action::ToggleRecording, 0},
        {14, 1, Action::MuteMicrophone, 0},
        {1, 1, Action::None, 0},
        {0, 1, Action::None, 0},
        {15, 1, Action::None, 0},
        {16, 1, Action::None, 0},
        {-1, 1, Action::None, 0},
        {FirstProfile, 0, Action::SelectProfile, 0},
        {SecondProfile, 0, Action::SelectProfile, 1},
        // Mask bits 21 and 22 come on the key path: keys beyond 14, nothing.
        {FirstProfile, 1, Action::None, 0},
        {SecondProfile, 1, Action::None, 0},
    };
    for (const auto &c : cases) {
        const Decision d = decide(profile, c.wParam, c.lParam);
        EXPECT_EQ(d.action, c.action) << c.wParam;
        EXPECT_EQ(d.profile, c.profile) << c.wParam;
    }
}

} // namespace
