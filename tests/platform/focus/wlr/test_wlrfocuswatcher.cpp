// The wlroots watcher, from its module as the programs load it, against a
// real compositor (tests/support/swaysession.h).
#include "platform/focus/focuswatcher.h"
#include "platform/focus/wlrfocusmodule.h"
#include "platform/services/adapterfactories.h"

#include "moduleentry.h"
#include "swaysession.h"
#include "waituntil.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

constexpr const char *WlrFocusModuleFile = QX_BIN_DIR "/libqxwlrfocus.so";

std::unique_ptr<FocusWatcher> createWlrFocusWatcher()
{
    return loadWlrFocusModule({QString::fromUtf8(WlrFocusModuleFile)});
}

QStringList idsOf(const QList<FocusedApplication> &applications)
{
    QStringList ids;
    for (const FocusedApplication &application : applications)
        ids += application.ids.join(QLatin1Char('|'));
    return ids;
}

class WlrFocusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString why = m_sway.start();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        m_sway.enter();
    }
    void TearDown() override
    {
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(m_savedRuntime).constData(), 1);
    }

    bool waitForRunning(const FocusWatcher &watcher, const QStringList &ids)
    {
        return qxtest::waitUntil([&] {
            QStringList running = idsOf(watcher.runningApplications());
            running.sort();
            return running == ids;
        });
    }

    qxtest::SwaySession m_sway{QStringLiteral(QX_WAYLAND_WINDOW)};
    QString m_savedRuntime;
};

TEST_F(WlrFocusTest, FollowsTheFocusedApplicationAcrossWindowsAndClosing)
{
    m_sway.openWindow(QStringLiteral("qxtest.alpha"), QStringLiteral("alpha one"));
    const auto watcher = createWlrFocusWatcher();
    EXPECT_EQ(watcher->name(), QStringLiteral("wlroots"));
    QStringList changes;
    QObject::connect(watcher.get(), &FocusWatcher::focusChanged,
                     [&](const FocusedApplication &application) {
                         changes += application.ids.join(QLatin1Char('|'));
                     });
    QString error;
    ASSERT_TRUE(watcher->start(&error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    // A window open before the start is listed, and current() knows it
    // without a signal.
    ASSERT_TRUE(waitForRunning(*watcher, {QStringLiteral("qxtest.alpha")}));
    ASSERT_TRUE(qxtest::waitUntil([&] { return !watcher->current().isEmpty(); }));
    EXPECT_EQ(watcher->current().ids, QStringList{QStringLiteral("qxtest.alpha")});
    EXPECT_EQ(watcher->current().title, QStringLiteral("alpha one"));
    // What start() found is no change; a window that mapped only after it is.
    changes.clear();

    // sway focuses each new window.
    QProcess *beta = m_sway.openWindow(QStringLiteral("qxtest.beta"), QStringLiteral("beta"));
    ASSERT_TRUE(qxtest::waitUntil([&] { return changes.size() == 1; }));
    EXPECT_EQ(changes, QStringList{QStringLiteral("qxtest.beta")});
    EXPECT_EQ(watcher->current().title, QStringLiteral("beta"));
    m_sway.openWindow(QStringLiteral("qxtest.alpha"), QStringLiteral("alpha two"));
    ASSERT_TRUE(qxtest::waitUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes.last(), QStringLiteral("qxtest.alpha"));
    // One entry per application, not per window.
    ASSERT_TRUE(
        waitForRunning(*watcher, {QStringLiteral("qxtest.alpha"), QStringLiteral("qxtest.beta")}));

    // Another window of the same application: the title follows, no signal.
    ASSERT_TRUE(m_sway.command(QStringLiteral("[title=\"alpha one\"] focus")));
    ASSERT_TRUE(
        qxtest::waitUntil([&] { return watcher->current().title == QStringLiteral("alpha one"); }));
    ASSERT_TRUE(m_sway.command(QStringLiteral("[app_id=\"qxtest.beta\"] focus")));
    ASSERT_TRUE(qxtest::waitUntil([&] { return changes.size() == 3; }))
        << changes.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(changes, (QStringList{QStringLiteral("qxtest.beta"), QStringLiteral("qxtest.alpha"),
                                    QStringLiteral("qxtest.beta")}));

    // Closing the focused application: sway focuses what is left.
    beta->kill();
    ASSERT_TRUE(qxtest::waitUntil([&] { return changes.size() == 4; }));
    EXPECT_EQ(changes.last(), QStringLiteral("qxtest.alpha"));
    ASSERT_TRUE(waitForRunning(*watcher, {QStringLiteral("qxtest.alpha")}));

    // The compositor goes away: nothing is focused any more.
    m_sway.stop();
    ASSERT_TRUE(qxtest::waitUntil([&] { return changes.size() == 5; }));
    EXPECT_EQ(changes.last(), QString());
    EXPECT_TRUE(watcher->runningApplications().isEmpty());
}

TEST(WlrFocusWatcher, StartSaysWhyWithoutACompositor)
{
    // The compositor's socket is not there: connecting fails with a reason.
    ::setenv("WAYLAND_DISPLAY", "qxtest-no-such-display", 1);
    const auto watcher = createWlrFocusWatcher();
    EXPECT_EQ(watcher->name(), QStringLiteral("wlroots"));
    QString error;
    EXPECT_FALSE(watcher->start(&error));
    EXPECT_FALSE(error.isEmpty());
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(watcher->start(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("WAYLAND_DISPLAY"))) << error.toStdString();
    EXPECT_TRUE(watcher->current().isEmpty());
    EXPECT_TRUE(watcher->runningApplications().isEmpty());
}

TEST(WlrFocusModule, AnswersOnlyItsOwnVersion)
{
    qxtest::expectModuleAnswersOnlyItsVersion<FocusWatcher>(
        WlrFocusModuleFile, WlrFocusModule::CreateSymbol, WlrFocusModule::Version,
        "_Z21createWlrFocusWatcherv", QStringLiteral("wlroots"));
}

} // namespace
