// The wlroots watcher against a real compositor: sway on its headless
// backend in a private runtime folder, Qt Wayland windows as applications,
// swaymsg moving the focus.
#include "platform/focus/wlr/wlrfocuswatcher.h"

#include "waituntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace
{

// Sway refuses to run as root; in a root container it runs as nobody, whose
// runtime folder root can still reach.
constexpr uid_t Nobody = 65534;

class SwaySession
{
public:
    // Empty when sway is up, else why not.
    QString start()
    {
        const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
        if (sway.isEmpty())
            return QStringLiteral("sway is not installed (Debian package sway)");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString run = m_dir.filePath(QStringLiteral("run"));
        QDir().mkpath(run);
        ::chmod(QFile::encodeName(run).constData(), 0700);
        // The compositor says where it listens once its start-up is done.
        QFile config(run + QStringLiteral("/config"));
        if (!config.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the sway configuration");
        config.write("xwayland disable\n"
                     "exec sh -c 'printf \"%s\\n%s\\n\" \"$WAYLAND_DISPLAY\" \"$SWAYSOCK\" "
                     ">\"$XDG_RUNTIME_DIR/ready.part\" && "
                     "mv \"$XDG_RUNTIME_DIR/ready.part\" \"$XDG_RUNTIME_DIR/ready\"'\n");
        config.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        environment.insert(QStringLiteral("HOME"), run);
        environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        m_sway.setProcessEnvironment(environment);
        m_sway.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_sway.setStandardOutputFile(QProcess::nullDevice());
        QStringList arguments{sway, QStringLiteral("-c"), config.fileName()};
        if (::geteuid() == 0) {
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                return QStringLiteral("running as root, and setpriv is missing to run sway as "
                                      "another user");
            // nobody passes through the private parent folder into its own.
            if (::chmod(QFile::encodeName(m_dir.path()).constData(), 0711) != 0 ||
                ::chown(QFile::encodeName(run).constData(), Nobody, Nobody) != 0 ||
                ::chown(QFile::encodeName(config.fileName()).constData(), Nobody, Nobody) != 0)
                return QStringLiteral("cannot hand the runtime folder to nobody");
            arguments =
                QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups")} +
                arguments;
            m_sway.setProgram(setpriv);
        } else {
            m_sway.setProgram(arguments.takeFirst());
        }
        m_sway.setArguments(arguments);
        m_sway.start();
        if (!m_sway.waitForStarted())
            return QStringLiteral("sway did not start");
        QFile ready(run + QStringLiteral("/ready"));
        if (!qxtest::waitUntil(
                [&] { return ready.exists() || m_sway.state() == QProcess::NotRunning; }) ||
            !ready.open(QIODevice::ReadOnly))
            return QStringLiteral("sway did not come up (see its messages above)");
        const QList<QByteArray> lines = ready.readAll().split('\n');
        if (lines.size() < 2 || lines[0].isEmpty() || lines[1].isEmpty())
            return QStringLiteral("sway did not say where it listens");
        m_runtimeDir = run;
        m_waylandDisplay = QString::fromLocal8Bit(lines[0]);
        m_swaySocket = QString::fromLocal8Bit(lines[1]);
        return {};
    }

    ~SwaySession()
    {
        for (const auto &window : m_windows) {
            window->kill();
            window->waitForFinished();
        }
        stop();
    }

    void stop()
    {
        if (m_sway.state() != QProcess::NotRunning) {
            m_sway.terminate();
            if (!m_sway.waitForFinished())
                m_sway.kill();
            m_sway.waitForFinished();
        }
    }

    // This process talks to the compositor from now on.
    void enter() const
    {
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir).constData(), 1);
        ::setenv("WAYLAND_DISPLAY", QFile::encodeName(m_waylandDisplay).constData(), 1);
    }

    // Opens a window of application appId; the handle closes it.
    QProcess *openWindow(const QString &appId, const QString &title)
    {
        auto window = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
        window->setProcessEnvironment(environment);
        window->setProcessChannelMode(QProcess::ForwardedChannels);
        window->start(QStringLiteral(QX_WAYLAND_WINDOW), {appId, title});
        m_windows.push_back(std::move(window));
        return m_windows.back().get();
    }

    // Runs swaymsg; true when sway accepted the command.
    bool command(const QString &text) const
    {
        QProcess swaymsg;
        swaymsg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        swaymsg.setStandardOutputFile(QProcess::nullDevice());
        swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-s"), m_swaySocket, text});
        return swaymsg.waitForFinished() && swaymsg.exitStatus() == QProcess::NormalExit &&
               swaymsg.exitCode() == 0;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_sway;
    QString m_runtimeDir, m_waylandDisplay, m_swaySocket;
    std::vector<std::unique_ptr<QProcess>> m_windows;
};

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

    SwaySession m_sway;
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
    QString error;
    EXPECT_FALSE(watcher->start(&error));
    EXPECT_FALSE(error.isEmpty());
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(watcher->start(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("WAYLAND_DISPLAY"))) << error.toStdString();
    EXPECT_TRUE(watcher->current().isEmpty());
    EXPECT_TRUE(watcher->runningApplications().isEmpty());
}

} // namespace
