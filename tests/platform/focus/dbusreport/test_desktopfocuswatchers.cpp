// The KWin and GNOME Shell watchers on a private session bus: a stand-in
// desktop (qxtest-fakedesktop) answers their calls and reports windows as
// the desktop's script or extension would; the test's own connection plays
// a foreign program that must be ignored.
#include "platform/focus/gnome/gnomefocuswatcher.h"
#include "platform/focus/kwin/kwinfocuswatcher.h"

#include "waituntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace
{

const QString KWinScript = QStringLiteral(QX_SOURCE_DIR "/data/focus/kwin/vantor-mouse-focus.js");
const QString GnomeExtension = QStringLiteral(QX_SOURCE_DIR "/data/focus/gnome-shell");

// One stand-in desktop process.
class FakeDesktop
{
public:
    ~FakeDesktop() { stop(); }

    bool start(const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(QX_FAKE_DESKTOP), arguments);
        return m_process.waitForStarted() && waitFor(QStringLiteral("ready"));
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished())
            m_process.kill();
        m_process.waitForFinished();
    }

    // Sends a call as the desktop's script would.
    void report(const QStringList &fields)
    {
        m_process.write((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
    }
    // Sends and waits for the watcher's answer; returns it ("ok" or the error).
    QString call(const QStringList &fields)
    {
        report(fields);
        const QString prefix = QStringLiteral("reply ") + fields.first() + QLatin1Char(' ');
        return waitFor(prefix) ? m_lines.takeAt(m_found).mid(prefix.size()) : QString();
    }
    // Waits for a line the desktop printed that starts with prefix.
    bool waitFor(const QString &prefix)
    {
        return qxtest::waitUntil([&] {
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine().trimmed()));
            for (m_found = 0; m_found < m_lines.size(); ++m_found) {
                if (m_lines[m_found].startsWith(prefix))
                    return true;
            }
            return false;
        });
    }
    const QStringList &lines() const { return m_lines; }

private:
    QProcess m_process;
    QStringList m_lines;
    qsizetype m_found = 0;
};

class DesktopBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";
        m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_bus.waitForStarted());
        while (!m_bus.canReadLine())
            ASSERT_TRUE(m_bus.waitForReadyRead()) << "dbus-daemon printed no address";
        m_address = QString::fromUtf8(m_bus.readLine().trimmed());
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("foreign"));
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.kill();
            m_bus.waitForFinished();
        }
    }

    void record(FocusWatcher &watcher)
    {
        QObject::connect(&watcher, &FocusWatcher::focusChanged,
                         [this](const FocusedApplication &application) {
                             m_changes.append(application.ids.join(QLatin1Char('|')));
                         });
    }

    // A call from a program that is not the desktop; its error name or "ok".
    QString foreignCall(const QString &method, const QList<QVariant> &arguments)
    {
        QDBusConnection foreign =
            QDBusConnection::connectToBus(m_address, QStringLiteral("foreign"));
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("io.github.vantor_mouse.FocusWatcher"),
            QStringLiteral("/io/github/vantor_mouse/FocusWatcher"),
            QStringLiteral("io.github.vantor_mouse.FocusWatcher"), method);
        message.setArguments(arguments);
        QDBusPendingCall pending = foreign.asyncCall(message);
        if (!qxtest::waitUntil([&] { return pending.isFinished(); }))
            return QStringLiteral("no answer");
        return pending.isError() ? pending.error().name() : QStringLiteral("ok");
    }

    QProcess m_bus;
    QString m_address;
    QStringList m_changes;
};

const QString Ok = QStringLiteral("ok");
constexpr char FocusReportServiceName[] = "io.github.vantor_mouse.FocusWatcher";

TEST_F(DesktopBusTest, KWinLoadsTheScriptFollowsItsReportsAndUnloadsIt)
{
    FakeDesktop kwin;
    ASSERT_TRUE(kwin.start({QStringLiteral("kwin"), m_address}));
    auto watcher = createKWinFocusWatcher({KWinScript, m_address});
    EXPECT_EQ(watcher->name(), QStringLiteral("kwin"));
    record(*watcher);
    QString error;
    ASSERT_TRUE(watcher->start(&error)) << error.toStdString();
    EXPECT_TRUE(kwin.waitFor(QStringLiteral("loaded ") + KWinScript + QStringLiteral(" ") +
                             QLatin1String(KWinFocusScriptName)));
    EXPECT_TRUE(kwin.waitFor(QStringLiteral("run 1")));

    // What the script sends at its start and on each activation: KWin's
    // resource name, then its class.
    EXPECT_EQ(kwin.call({QStringLiteral("Opened"), QStringLiteral("{a}"), QStringLiteral("notes"),
                         QStringLiteral("kate"), QStringLiteral("org.kde.kate")}),
              Ok);
    EXPECT_EQ(kwin.call({QStringLiteral("Opened"), QStringLiteral("{b}"), QStringLiteral("shell"),
                         QStringLiteral("konsole"), QStringLiteral("org.kde.konsole")}),
              Ok);
    EXPECT_TRUE(m_changes.isEmpty()) << "opening is no focus change";
    EXPECT_EQ(
        kwin.call({QStringLiteral("Activated"), QStringLiteral("{a}"), QStringLiteral("notes"),
                   QStringLiteral("kate"), QStringLiteral("org.kde.kate")}),
        Ok);
    EXPECT_EQ(watcher->current().title, QStringLiteral("notes"));
    // A second Kate window: same application, no signal.
    EXPECT_EQ(kwin.call({QStringLiteral("Activated"), QStringLiteral("{c}"), QStringLiteral("todo"),
                         QStringLiteral("kate"), QStringLiteral("org.kde.kate")}),
              Ok);
    EXPECT_EQ(watcher->current().title, QStringLiteral("todo"));
    EXPECT_EQ(
        kwin.call({QStringLiteral("Activated"), QStringLiteral("{b}"), QStringLiteral("shell"),
                   QStringLiteral("konsole"), QStringLiteral("org.kde.konsole")}),
        Ok);
    // Closed windows leave the list; the desktop itself focused: nothing.
    EXPECT_EQ(kwin.call({QStringLiteral("Closed"), QStringLiteral("{b}")}), Ok);
    EXPECT_EQ(kwin.call({QStringLiteral("Activated"), QString(), QString()}), Ok);
    EXPECT_EQ(m_changes, (QStringList{QStringLiteral("kate|org.kde.kate"),
                                      QStringLiteral("konsole|org.kde.konsole"), QString()}));
    const QList<FocusedApplication> running = watcher->runningApplications();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running[0].ids,
              (QStringList{QStringLiteral("kate"), QStringLiteral("org.kde.kate")}));

    watcher.reset();
    EXPECT_TRUE(kwin.waitFor(QStringLiteral("unloaded ") + QLatin1String(KWinFocusScriptName)));
}

TEST_F(DesktopBusTest, OnlyTheDesktopMayReportAndOnlyWellFormedCalls)
{
    FakeDesktop kwin;
    ASSERT_TRUE(kwin.start({QStringLiteral("kwin"), m_address}));
    const auto watcher = createKWinFocusWatcher({KWinScript, m_address});
    record(*watcher);
    QString error;
    ASSERT_TRUE(watcher->start(&error)) << error.toStdString();

    EXPECT_EQ(foreignCall(QStringLiteral("Activated"),
                          {QStringLiteral("{x}"), QStringLiteral("spoof"), QStringLiteral("game")}),
              QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    const QString invalid = QStringLiteral("error org.freedesktop.DBus.Error.InvalidArgs");
    const QList<QStringList> malformed{
        {QStringLiteral("Activated"), QStringLiteral("{x}")},       // no title
        {QStringLiteral("Opened"), QString(), QStringLiteral("t")}, // no key
        {QStringLiteral("Closed"), QStringLiteral("{x}"), QStringLiteral("more")},
        {QStringLiteral("Raise"), QStringLiteral("{x}"), QStringLiteral("t")},
        {QStringLiteral("Activated"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
         QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
         QStringLiteral("8"), QStringLiteral("9")},                 // more ids than any desktop has
        {QStringLiteral("Closed"), QString(300, QLatin1Char('k'))}, // no window key is that long
    };
    for (const QStringList &call : malformed)
        EXPECT_EQ(kwin.call(call), invalid) << call.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(m_changes.isEmpty());
    EXPECT_TRUE(watcher->current().isEmpty());
    EXPECT_TRUE(watcher->runningApplications().isEmpty());

    // The real desktop still gets through; a title of any length is cut.
    EXPECT_EQ(kwin.call({QStringLiteral("Activated"), QStringLiteral("{x}"),
                         QString(5000, QLatin1Char('t')), QStringLiteral("game")}),
              Ok);
    EXPECT_EQ(m_changes, QStringList{QStringLiteral("game")});
    EXPECT_EQ(watcher->current().title, QString(1024, QLatin1Char('t')));
}

TEST_F(DesktopBusTest, KWinRestartedLosesTheFocusAndGetsTheScriptAgain)
{
    auto kwin = std::make_unique<FakeDesktop>();
    ASSERT_TRUE(kwin->start({QStringLiteral("kwin"), m_address}));
    const auto watcher = createKWinFocusWatcher({KWinScript, m_address});
    record(*watcher);
    QString error;
    ASSERT_TRUE(watcher->start(&error)) << error.toStdString();
    EXPECT_EQ(kwin->call({QStringLiteral("Activated"), QStringLiteral("{a}"),
                          QStringLiteral("notes"), QStringLiteral("kate")}),
              Ok);
    kwin.reset();
    ASSERT_TRUE(qxtest::waitUntil([&] { return m_changes.size() == 2; }));
    EXPECT_EQ(m_changes.last(), QString());
    EXPECT_TRUE(watcher->runningApplications().isEmpty());

    // Back as Plasma 6, which names the script's object otherwise.
    FakeDesktop again;
    ASSERT_TRUE(again.start({QStringLiteral("kwin6"), m_address}));
    EXPECT_TRUE(again.waitFor(QStringLiteral("run ")));
    EXPECT_EQ(again.call({QStringLiteral("Activated"), QStringLiteral("{d}"),
                          QStringLiteral("shell"), QStringLiteral("konsole")}),
              Ok);
    EXPECT_EQ(m_changes.last(), QStringLiteral("konsole"));
}

TEST_F(DesktopBusTest, KWinStartSaysWhyItCannotWatch)
{
    QString error;
    // No KWin on the bus.
    EXPECT_FALSE(createKWinFocusWatcher({KWinScript, m_address})->start(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("KWin"))) << error.toStdString();

    FakeDesktop kwin;
    ASSERT_TRUE(kwin.start({QStringLiteral("kwin"), m_address}));
    const QString missing = QStringLiteral("/nonexistent/vantor-mouse-focus.js");
    EXPECT_FALSE(createKWinFocusWatcher({missing, m_address})->start(&error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();

    // Only one watcher can own the report name. The script this one loads is
    // KWin's first: the missing file was never offered.
    const auto first = createKWinFocusWatcher({KWinScript, m_address});
    ASSERT_TRUE(first->start(&error)) << error.toStdString();
    EXPECT_TRUE(kwin.waitFor(QStringLiteral("run 1")));
    EXPECT_FALSE(createKWinFocusWatcher({KWinScript, m_address})->start(&error));
    EXPECT_TRUE(error.contains(QLatin1String(FocusReportServiceName))) << error.toStdString();
    // The one that failed leaves the first one working, its script loaded.
    EXPECT_EQ(kwin.call({QStringLiteral("Activated"), QStringLiteral("{z}"), QStringLiteral("t"),
                         QStringLiteral("z")}),
              Ok);
    EXPECT_EQ(first->current().ids, QStringList{QStringLiteral("z")});
    EXPECT_TRUE(kwin.lines().filter(QStringLiteral("unloaded")).isEmpty());
}

TEST_F(DesktopBusTest, GnomeNeedsItsExtensionEnabledAndFollowsIt)
{
    struct Case {
        const char *state;
        const char *reason; // empty: starts
    };
    const Case cases[] = {
        {"-1", "is not installed"},
        {"2", "gnome-extensions enable focus-report@vantor-mouse.github.io"},
        {"3", "is not enabled"},
        {"1", ""},
    };
    for (const Case &c : cases) {
        FakeDesktop shell;
        ASSERT_TRUE(shell.start({QStringLiteral("gnome"), m_address, QLatin1String(c.state)}));
        const auto watcher = createGnomeFocusWatcher({m_address});
        EXPECT_EQ(watcher->name(), QStringLiteral("gnome"));
        QString error;
        const bool started = watcher->start(&error);
        EXPECT_TRUE(
            shell.waitFor(QStringLiteral("info ") + QLatin1String(GnomeFocusExtensionUuid)));
        EXPECT_EQ(started, *c.reason == 0) << c.state;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        if (!started) {
            // Stopped watching: its name is free again.
            EXPECT_EQ(shell.call({QStringLiteral("Activated"), QString(), QString()}),
                      QStringLiteral("error org.freedesktop.DBus.Error.ServiceUnknown"));
            continue;
        }
        record(*watcher);
        // The extension's ids: GTK application id, WM_CLASS instance and
        // class; repeated and empty ones drop out.
        EXPECT_EQ(
            shell.call({QStringLiteral("Activated"), QStringLiteral("7"), QStringLiteral("Home"),
                        QStringLiteral("org.gnome.Nautilus"), QStringLiteral("org.gnome.Nautilus"),
                        QStringLiteral("org.gnome.Nautilus")}),
            Ok);
        EXPECT_EQ(
            shell.call({QStringLiteral("Activated"), QStringLiteral("8"), QStringLiteral("xterm"),
                        QString(), QStringLiteral("xterm"), QStringLiteral("XTerm")}),
            Ok);
        EXPECT_EQ(m_changes, (QStringList{QStringLiteral("org.gnome.Nautilus"),
                                          QStringLiteral("xterm|XTerm")}));
        EXPECT_EQ(foreignCall(QStringLiteral("Closed"), {QStringLiteral("8")}),
                  QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
        EXPECT_EQ(watcher->runningApplications().size(), 2);

        // Another program says the extension was disabled: not believed. Its
        // signal has passed the bus once the bus answered it.
        QDBusConnection foreign =
            QDBusConnection::connectToBus(m_address, QStringLiteral("foreign"));
        QDBusMessage disabled = QDBusMessage::createSignal(
            QStringLiteral("/org/gnome/Shell"), QStringLiteral("org.gnome.Shell.Extensions"),
            QStringLiteral("ExtensionStateChanged"));
        disabled.setArguments(
            {QLatin1String(GnomeFocusExtensionUuid), QVariantMap{{QStringLiteral("state"), 2.0}}});
        ASSERT_TRUE(foreign.send(disabled));
        ASSERT_TRUE(foreign.interface()->isServiceRegistered(QStringLiteral("org.gnome.Shell")));
        // Another extension's state is no matter either.
        EXPECT_EQ(shell.call({QStringLiteral("State"), QStringLiteral("other@example.org"),
                              QStringLiteral("2")}),
                  Ok);
        EXPECT_EQ(shell.call({QStringLiteral("Activated"), QStringLiteral("9"),
                              QStringLiteral("Files"), QStringLiteral("org.gnome.Nautilus")}),
                  Ok);
        EXPECT_EQ(m_changes.size(), 3);
        EXPECT_EQ(m_changes.last(), QStringLiteral("org.gnome.Nautilus"));

        // GNOME Shell disables it: its last report no longer holds.
        EXPECT_EQ(shell.call({QStringLiteral("State"), QLatin1String(GnomeFocusExtensionUuid),
                              QStringLiteral("2")}),
                  Ok);
        EXPECT_TRUE(qxtest::waitUntil([&] { return m_changes.size() == 4; }));
        EXPECT_EQ(m_changes.last(), QString());
        EXPECT_TRUE(watcher->runningApplications().isEmpty());
    }
    QString error;
    EXPECT_FALSE(createGnomeFocusWatcher({m_address})->start(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("GNOME Shell"))) << error.toStdString();
}

TEST(GnomeExtension, MetadataNamesTheUuidTheWatcherAsksFor)
{
    QFile file(GnomeExtension + QStringLiteral("/metadata.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject metadata = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(metadata.value(QStringLiteral("uuid")).toString(),
              QLatin1String(GnomeFocusExtensionUuid));
    EXPECT_TRUE(
        metadata.value(QStringLiteral("shell-version")).toArray().contains(QStringLiteral("43")));
}

// The script and the extension parse as JavaScript and make the calls the
// watchers expect, run against stand-ins for the desktops' scripting objects
// (desktopscripts.test.js), when a JavaScript engine is here.
class DesktopScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (m_node.isEmpty())
            GTEST_SKIP() << "no JavaScript engine to run the scripts with (Debian package nodejs)";
    }
    int run(const QStringList &arguments)
    {
        QProcess node;
        node.setProcessChannelMode(QProcess::ForwardedChannels);
        node.start(m_node, arguments);
        if (!node.waitForFinished() || node.exitStatus() != QProcess::NormalExit)
            return -1;
        return node.exitCode();
    }

    QString m_node;
};

TEST_F(DesktopScripts, AreValidJavaScript)
{
    for (const QString &file : {KWinScript, GnomeExtension + QStringLiteral("/extension.js")})
        EXPECT_EQ(run({QStringLiteral("--check"), file}), 0) << file.toStdString();
}

TEST_F(DesktopScripts, ReportWhatTheWatchersExpect)
{
    EXPECT_EQ(run({QStringLiteral(QX_SOURCE_DIR
                                  "/tests/platform/focus/dbusreport/desktopscripts.test.js"),
                   KWinScript, GnomeExtension + QStringLiteral("/extension.js")}),
              0);
}

} // namespace
