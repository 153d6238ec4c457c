// The pointer settings factory says why a session gets no backend, and the
// recording backend keeps every call of every thread.
#include "platform/pointer/fake/fakepointersettings.h"
#include "platform/pointer/pointerchoice.h"
#include "platform/pointer/pointersettings.h"
#include "platform/services/adapterfactories.h"

#include "unusablemodules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

using Setting = FakePointerSettings::Setting;

TEST(PointerSettings, NoBackendForThisSessionIsExplained)
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv("QXMOUSE_POINTER");
    PointerReason why;
    EXPECT_EQ(createPointerSettingsAdapter(&why), nullptr);
    EXPECT_EQ(why.text(), QStringLiteral("No desktop session was found; pointer settings are left "
                                         "unchanged"));
    EXPECT_EQ(createPointerSettingsAdapter(nullptr), nullptr);

    // Switched off by the user even where a desktop would offer settings.
    ::setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    ::setenv("QXMOUSE_POINTER", "none", 1);
    EXPECT_EQ(createPointerSettingsAdapter(&why), nullptr);
    EXPECT_EQ(why.text(), QStringLiteral("Pointer settings are switched off by QXMOUSE_POINTER"));
    ::unsetenv("QXMOUSE_POINTER");
    const auto kde = createPointerSettingsAdapter(&why);
    ASSERT_NE(kde, nullptr);
    EXPECT_EQ(kde->name(), QStringLiteral("kde"));
    ::unsetenv("XDG_CURRENT_DESKTOP");
}

TEST(PointerSettings, AGSettingsModuleThatCannotServeIsExplained)
{
    const qxtest::UnusableModules unusable(QStringLiteral("libqxgsettings.so"));
    ASSERT_TRUE(unusable.isValid());
    const qxtest::ModuleReasonTexts texts = {
        QStringLiteral("The GSettings module cannot be loaded ("),
        QStringLiteral("The GSettings module "),
        QStringLiteral("; pointer settings are left unchanged")};
    ::unsetenv("XDG_CURRENT_DESKTOP");
    for (const char *desktop : {"gnome", "cinnamon", "mate"}) {
        ::setenv("QXMOUSE_POINTER", desktop, 1);
        for (const qxtest::UnusableModule &c :
             unusable.cases(QStringLiteral(QX_OTHER_GSETTINGS_MODULE))) {
            SCOPED_TRACE(std::string(desktop) + ": " + c.what);
            PointerReason why;
            EXPECT_EQ(createPointerSettingsAdapter(c.candidates, &why), nullptr);
            qxtest::expectModuleReason(why.text(), c, texts);
        }
    }

    // A desktop that does not keep its pointer settings in GSettings never needs the module.
    ::unsetenv("QXMOUSE_POINTER");
    ::setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    PointerReason why;
    const auto kde = createPointerSettingsAdapter({unusable.missing()}, &why);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ASSERT_NE(kde, nullptr) << why.text().toStdString();
    EXPECT_EQ(kde->name(), QStringLiteral("kde"));
}

TEST(FakePointerSettings, KeepsEveryCallOfConcurrentThreadsInTheirOrder)
{
    FakePointerSettings adapter;
    constexpr int Threads = 4;
    constexpr int CallsEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&adapter, t] {
            for (int i = 0; i < CallsEach; ++i)
                adapter.setMouseAcceleration(t, i, 0);
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    const auto calls = adapter.calls();
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(Threads * CallsEach));
    std::vector<int> next(Threads, 0);
    for (const auto &call : calls) {
        ASSERT_EQ(call.setting, Setting::Acceleration);
        const int t = call.values[0];
        ASSERT_GE(t, 0);
        ASSERT_LT(t, Threads);
        EXPECT_EQ(call.values[1], next[static_cast<std::size_t>(t)]++);
    }
}

TEST(FakePointerSettings, RefusesOnlyTheSettingMadeToFail)
{
    FakePointerSettings adapter;
    adapter.failSetting(Setting::DoubleClickTime);
    EXPECT_FALSE(adapter.setDoubleClickTime(500));
    EXPECT_TRUE(adapter.setMouseSpeed(10));
    EXPECT_TRUE(adapter.setWheelScrollLines(3));
    EXPECT_TRUE(adapter.setMouseAcceleration(4, 6, 2));
    const std::vector<FakePointerSettings::Call> expected = {
        {Setting::DoubleClickTime, {500, 0, 0}},
        {Setting::Speed, {10, 0, 0}},
        {Setting::WheelScrollLines, {3, 0, 0}},
        {Setting::Acceleration, {4, 6, 2}}};
    EXPECT_EQ(adapter.calls(), expected);
    adapter.clear();
    EXPECT_TRUE(adapter.calls().empty());
}

} // namespace
