// The programs' one choice of adapters: what is made when asked for and the
// notices said once.
#include "platform/focus/focuswatcher.h"
#include "platform/hid/hidbackend.h"
#include "platform/hooklib/hooklibrary.h"
#include "platform/hotplug/hotplugsource.h"
#include "platform/services/adapterfactories.h"
#include "platform/services/platformservices.h"

#include "unusablemodules.h"

#include <gtest/gtest.h>

namespace
{

using Topic = PlatformNotice::Topic;

PlatformOptions withoutRegistry()
{
    PlatformOptions options;
    options.registry = false;
    return options;
}

TEST(PlatformServices, MakesOnlyWhatIsAskedFor)
{
    PlatformOptions options = withoutRegistry();
    options.hid = false;
    std::vector<PlatformNotice> notices;
    const PlatformServices none = createPlatformServices(options, &notices);
    EXPECT_EQ(none.registry, nullptr);
    EXPECT_EQ(none.hidBackend, nullptr);
    EXPECT_EQ(none.hotplugSource, nullptr);
    EXPECT_EQ(none.hookLibrary, nullptr);
    EXPECT_EQ(none.microphone, nullptr);
    EXPECT_EQ(none.injector, nullptr);
    EXPECT_TRUE(notices.empty());

    options = PlatformOptions();
    options.device = QStringLiteral("sim:/tmp/qx-none.sock");
    options.hotplug = true;
    const PlatformServices some = createPlatformServices(options, &notices);
    ASSERT_NE(some.registry, nullptr) << some.registryError.toStdString();
    ASSERT_NE(some.hidBackend, nullptr);
    EXPECT_EQ(some.hidBackend->name(), QStringLiteral("sim"));
    ASSERT_NE(some.hotplugSource, nullptr);
    EXPECT_EQ(some.hotplugSource->name(), QStringLiteral("sim"));
}

TEST(PlatformServices, AnUnknownDeviceIsSaidOnce)
{
    PlatformOptions options = withoutRegistry();
    options.device = QStringLiteral("usb:nothing");
    options.hotplug = true;
    std::vector<PlatformNotice> notices;
    const PlatformServices services = createPlatformServices(options, &notices);
    EXPECT_EQ(services.hidBackend, nullptr);
    EXPECT_EQ(services.hotplugSource, nullptr);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].topic, Topic::Hid);
    EXPECT_TRUE(notices[0].text.contains(QStringLiteral("usb:nothing")));
    EXPECT_EQ(noticeText(notices, Topic::Hid), notices[0].text);
    EXPECT_TRUE(noticeText(notices, Topic::Hotplug).isEmpty());
}

TEST(PlatformServices, AMissingHookLibraryStillGivesAHandle)
{
    qputenv(HookLibrary::OverrideVariable, "/nonexistent/libuiHook.so");
    PlatformOptions options = withoutRegistry();
    options.hookLibrary = true;
    const PlatformServices services = createPlatformServices(options, nullptr);
    qunsetenv(HookLibrary::OverrideVariable);
    ASSERT_NE(services.hookLibrary, nullptr);
    EXPECT_EQ(services.hookLibrary->result(), HookLibrary::LoadResult::LibraryMissing);
    EXPECT_EQ(HookLibrary::referenceCount(), 0);
}

// The focus watcher of the session, or one whose start() says why none
// works. Only the choice is tested here; the X11 watcher itself has its own
// tests under Xvfb.
TEST(PlatformServices, TheFocusWatcherFollowsTheSessionOrItsOverride)
{
    struct Case {
        const char *focus, *display, *wayland, *sessionType, *desktop;
        const char *kwinScript;
        const char *name;
        const char *reason; // part of start()'s reason; null: not started here
    };
    const Case cases[] = {
        {"none", ":0", nullptr, nullptr, nullptr, "", "none", "QXMOUSE_FOCUS"},
        {"bogus", ":0", nullptr, nullptr, nullptr, "", "none", "bogus"},
        {"x11", nullptr, "wayland-0", "wayland", nullptr, "", "x11", nullptr},
        {"wlr", ":0", nullptr, "x11", nullptr, "", "wlroots", nullptr},
        {"gnome", ":0", nullptr, "x11", nullptr, "", "gnome", nullptr},
        {"kwin", ":0", nullptr, "x11", nullptr, "/k.js", "kwin", nullptr},
        // An X11 session of any desktop: EWMH.
        {nullptr, ":0", nullptr, "x11", "KDE", "/k.js", "x11", nullptr},
        {nullptr, ":0", nullptr, "x11", "GNOME", "", "x11", nullptr},
        // Wayland, by the compositor.
        {nullptr, ":0", "wayland-0", nullptr, "sway", "", "wlroots", nullptr},
        {nullptr, ":0", nullptr, "wayland", "ubuntu:GNOME", "", "gnome", nullptr},
        {nullptr, ":0", "wayland-0", "wayland", "KDE", "/k.js", "kwin", nullptr},
        {nullptr, ":0", "wayland-0", "wayland", "KDE", "", "none", "KWin script"},
        {nullptr, nullptr, nullptr, nullptr, nullptr, "", "none", "no desktop session"},
    };
    auto set = [](const char *name, const char *value) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.focus ? c.focus : "-") + " " + (c.display ? c.display : "-") +
                     " " + (c.wayland ? c.wayland : "-") + " " +
                     (c.sessionType ? c.sessionType : "-"));
        set("QXMOUSE_FOCUS", c.focus);
        set("DISPLAY", c.display);
        set("WAYLAND_DISPLAY", c.wayland);
        set("XDG_SESSION_TYPE", c.sessionType);
        set("XDG_CURRENT_DESKTOP", c.desktop);
        PlatformOptions options = withoutRegistry();
        options.hid = false;
        options.focusWatcher = true;
        options.kwinFocusScript = QString::fromLatin1(c.kwinScript);
        const PlatformServices services = createPlatformServices(options, nullptr);
        ASSERT_NE(services.focusWatcher, nullptr);
        EXPECT_EQ(services.focusWatcher->name(), QString::fromLatin1(c.name));
        if (c.reason) {
            QString reason;
            EXPECT_FALSE(services.focusWatcher->start(&reason));
            EXPECT_TRUE(reason.contains(QString::fromLatin1(c.reason))) << reason.toStdString();
        }
    }
    EXPECT_EQ(createPlatformServices(withoutRegistry(), nullptr).focusWatcher, nullptr);
    for (const char *name :
         {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"})
        qunsetenv(name);
    qputenv("QXMOUSE_FOCUS", "none");
}

TEST(PlatformServices, AWlrFocusModuleThatCannotServeLeavesAWatcherThatSaysWhy)
{
    const qxtest::UnusableModules unusable(QStringLiteral("libqxwlrfocus.so"));
    ASSERT_TRUE(unusable.isValid());
    const qxtest::ModuleReasonTexts texts = {
        QStringLiteral("The wlroots focus module cannot be loaded ("),
        QStringLiteral("The wlroots focus module "),
        QStringLiteral("; the focused application cannot be followed")};
    for (const qxtest::UnusableModule &c : unusable.cases(QStringLiteral(QX_OTHER_MODULES))) {
        SCOPED_TRACE(c.what);
        const auto watcher = loadWlrFocusModule(c.candidates);
        ASSERT_NE(watcher, nullptr);
        EXPECT_EQ(watcher->name(), QStringLiteral("none"));
        QString reason;
        EXPECT_FALSE(watcher->start(&reason));
        qxtest::expectModuleReason(reason, c, texts);
        EXPECT_TRUE(watcher->current().isEmpty());
        EXPECT_TRUE(watcher->runningApplications().isEmpty());
    }
}

} // namespace
