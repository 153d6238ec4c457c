// The X11 focus watcher under Xvfb with openbox: activations reach it as the
// window manager announces them, windows of one application count as one,
// a window that vanishes while in front is survived, and without an EWMH
// window manager or a display start() says why.
#include "platform/focus/x11/x11focuswatcher.h"
#include "x11desktop.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using qxtest::waitUntil;
using qxtest::X11Desktop;

QStringList ids(const char *instance, const char *windowClass)
{
    return {QString::fromLatin1(instance), QString::fromLatin1(windowClass)};
}

class X11FocusWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!X11Desktop::installed())
            GTEST_SKIP() << "Xvfb or openbox not installed";
    }
    // Xvfb, with openbox when asked.
    bool startDesktop(bool windowManager)
    {
        std::string problem;
        const bool started = desktop.start(&problem, windowManager);
        EXPECT_TRUE(started) << problem;
        return started;
    }
    // A watcher whose signals are noted in seen; empty when start() failed,
    // with the reason in error.
    bool startWatcher()
    {
        watcher = createX11FocusWatcher();
        QObject::connect(
            watcher.get(), &FocusWatcher::focusChanged,
            [this](const FocusedApplication &application) { seen.append(application.ids); });
        return watcher->start(&error);
    }

    X11Desktop desktop;
    std::unique_ptr<FocusWatcher> watcher;
    QList<QStringList> seen;
    QString error;
};

TEST_F(X11FocusWatcherTest, FollowsTheActiveWindowsApplication)
{
    ASSERT_TRUE(startDesktop(true));
    const xcb_window_t alpha = desktop.createWindow("alpha", "Alpha");
    ASSERT_TRUE(desktop.bringToFront(alpha));

    ASSERT_TRUE(startWatcher()) << error.toStdString();
    EXPECT_EQ(watcher->name(), QStringLiteral("x11"));
    EXPECT_EQ(watcher->current().ids, ids("alpha", "Alpha"));
    EXPECT_EQ(watcher->current().title, QStringLiteral("alpha"));

    // The manager may announce "no window" for a moment while it maps one;
    // the watcher passes that on as an empty application.
    auto inFront = [&](const QStringList &expected) {
        return waitUntil([&] { return !seen.isEmpty() && seen.last() == expected; });
    };
    const xcb_window_t beta = desktop.createWindow("beta", "Beta");
    ASSERT_TRUE(desktop.bringToFront(beta));
    ASSERT_TRUE(inFront(ids("beta", "Beta")));
    EXPECT_TRUE(waitUntil([&] {
        QList<QStringList> running;
        for (const FocusedApplication &application : watcher->runningApplications())
            running.append(application.ids);
        return running.contains(ids("alpha", "Alpha")) && running.contains(ids("beta", "Beta"));
    }));

    ASSERT_TRUE(desktop.bringToFront(alpha));
    ASSERT_TRUE(inFront(ids("alpha", "Alpha")));

    // The window in front goes away; the watcher keeps following.
    desktop.destroyWindow(beta);
    const xcb_window_t gamma = desktop.createWindow("gamma", "Gamma");
    ASSERT_TRUE(desktop.bringToFront(gamma));
    ASSERT_TRUE(inFront(ids("gamma", "Gamma")));
    EXPECT_EQ(watcher->current().ids, ids("gamma", "Gamma"));
    // Never the same application twice in a row.
    for (qsizetype i = 1; i < seen.size(); ++i)
        EXPECT_NE(seen[i], seen[i - 1]) << i;
}

// The announcements one by one, from a window manager the test plays:
// windows of one application count as one, and an announced window that has
// gone already reads as no application.
TEST_F(X11FocusWatcherTest, EachAnnouncementIsReadAsItComes)
{
    ASSERT_TRUE(startDesktop(false));
    desktop.actAsWindowManager();
    const xcb_window_t alpha = desktop.createWindow("alpha", "Alpha");
    const xcb_window_t alphaToo = desktop.createWindow("alpha", "Alpha");
    const xcb_window_t beta = desktop.createWindow("beta", "Beta");
    const xcb_window_t gone = desktop.createWindow("gone", "Gone");
    desktop.setActiveWindow(alpha);

    ASSERT_TRUE(startWatcher()) << error.toStdString();
    ASSERT_EQ(watcher->current().ids, ids("alpha", "Alpha"));

    auto announce = [&](xcb_window_t window, qsizetype count) {
        desktop.setActiveWindow(window);
        // The property is read back through the watcher's own connection.
        return waitUntil([&] { return seen.size() == count; });
    };
    desktop.setActiveWindow(alphaToo); // same application: nothing
    ASSERT_TRUE(announce(beta, 1));
    ASSERT_TRUE(announce(alpha, 2));
    desktop.destroyWindow(gone);
    ASSERT_TRUE(announce(gone, 3));
    ASSERT_TRUE(announce(beta, 4));
    EXPECT_EQ(seen, (QList<QStringList>{ids("beta", "Beta"), ids("alpha", "Alpha"), QStringList(),
                                        ids("beta", "Beta")}));
}

TEST_F(X11FocusWatcherTest, StartSaysWhyWithoutAnEwmhWindowManagerOrADisplay)
{
    ASSERT_TRUE(startDesktop(false));
    EXPECT_FALSE(startWatcher());
    EXPECT_TRUE(error.contains(QStringLiteral("EWMH"))) << error.toStdString();
    qputenv("DISPLAY", ":9999");
    EXPECT_FALSE(createX11FocusWatcher()->start(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be opened"))) << error.toStdString();
    qunsetenv("DISPLAY");
}

} // namespace
