// The pointer settings of an apply: the acceleration table, the order of the
// three settings, refused levels, and the hand-over to a worker thread.
#include "shared/apply/applypointer.h"

#include "platform/pointer/fake/fakepointersettings.h"
#include "shared/apply/tuithread.h"

#include <gtest/gtest.h>

#include <optional>

#include <climits>
#include <vector>

namespace
{

using Call = FakePointerSettings::Call;
using Setting = FakePointerSettings::Setting;

std::vector<Call> expectedCalls(int t1, int t2, int acc, int speed, int lines)
{
    return {{Setting::Acceleration, {t1, t2, acc}},
            {Setting::Speed, {speed, 0, 0}},
            {Setting::WheelScrollLines, {lines, 0, 0}}};
}

struct LevelCase {
    Integer level;
    int threshold1, threshold2, acceleration;
};

TEST(ApplyPointerSettings, EachLevelSetsItsValuesThenSpeedThenLines)
{
    const LevelCase cases[] = {{0, 0, 0, 0}, {1, 7, 0, 1}, {2, 4, 6, 2}, {3, 4, 0, 1}};
    for (const LevelCase &c : cases) {
        SCOPED_TRACE(c.level);
        FakePointerSettings adapter;
        const TPointerSettingsCache settings{12, 5, c.level};
        EXPECT_TRUE(ApplyPointerSettings(settings, adapter));
        EXPECT_EQ(adapter.calls(),
                  expectedCalls(c.threshold1, c.threshold2, c.acceleration, 12, 5));
    }
}

TEST(ApplyPointerSettings, LevelOutsideTheTableSetsNothing)
{
    for (const Integer level : {4, -1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(level);
        FakePointerSettings adapter;
        EXPECT_FALSE(ApplyPointerSettings({10, 3, level}, adapter));
        EXPECT_TRUE(adapter.calls().empty());
    }
}

TEST(ApplyPointerSettings, RefusedSettingDoesNotStopTheOthers)
{
    for (const Setting refused :
         {Setting::Acceleration, Setting::Speed, Setting::WheelScrollLines}) {
        FakePointerSettings adapter;
        adapter.failSetting(refused);
        PointerSettingsRefused named;
        EXPECT_FALSE(ApplyPointerSettings({20, 10, 2}, adapter, &named));
        EXPECT_EQ(adapter.calls(), expectedCalls(4, 6, 2, 20, 10));
        // Exactly the refused one is named.
        EXPECT_EQ(named.acceleration, refused == Setting::Acceleration);
        EXPECT_EQ(named.speed, refused == Setting::Speed);
        EXPECT_EQ(named.scrollLines, refused == Setting::WheelScrollLines);
    }
}

TEST(ApplyPointerSettings, WorkerThreadGetsACopyOfTheSettings)
{
    auto adapter = std::make_shared<FakePointerSettings>();
    adapter->failSetting(Setting::Speed);
    TPointerSettingsCache settings{7, 2, 3};
    // Written on the worker, read after it was joined.
    std::optional<PointerSettingsRefused> told;
    ASSERT_TRUE(startApplyPointerSettings(settings, adapter,
                                          [&](const PointerSettingsRefused &r) { told = r; }));
    settings = {1, 1, 0}; // the window keeps editing its cache
    ASSERT_TRUE(TuiThread::waitForAll(-1));
    EXPECT_EQ(adapter->calls(), expectedCalls(4, 0, 1, 7, 2));
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->speed);
    EXPECT_FALSE(told->acceleration || told->scrollLines);

    EXPECT_FALSE(startApplyPointerSettings(settings, nullptr));
}

} // namespace
