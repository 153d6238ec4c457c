// qxmon end to end: a private sound server with a microphone, the simulated
// mouse, the monitor on the offscreen platform, and qxctl to set things up.
// Waits are bounded polls of observable state, never timings.
#include "platform/ipc/windowmessenger.h"
#include "platform/registry/registrystore.h"
#include "platform/services/adapterfactories.h"
#include "testhome.h"
#include "waituntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace
{

const QString Bin = QStringLiteral(QX_BIN_DIR);
const QString PulseScript = QStringLiteral(QX_SOURCE_DIR "/tests/support/start-private-pulse.sh");

using qxtest::waitUntil;

class MonitorEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
            GTEST_SKIP() << "pulseaudio/pactl not installed: the microphone path cannot be tested";
        ASSERT_TRUE(m_dir.isValid());
        qxtest::useHomeFolder(m_dir.path());
        qputenv("LANG", "C.UTF-8");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_socket = m_dir.filePath(QStringLiteral("sim.sock"));
        qputenv("QXMOUSE_DEVICE", (QStringLiteral("sim:") + m_socket).toLocal8Bit());

        m_pulse.start(QStringLiteral("bash"),
                      {PulseScript, QStringLiteral("--source"), QStringLiteral("qxmic")});
        ASSERT_TRUE(m_pulse.waitForReadyRead(30000)) << "private pulse server did not start";
        const QString server = QString::fromUtf8(m_pulse.readLine()).trimmed();
        ASSERT_TRUE(server.startsWith(QStringLiteral("unix:"))) << server.toStdString();
        qputenv("PULSE_SERVER", server.toLocal8Bit());

        m_sim.start(Bin + QStringLiteral("/qxmouse-sim"),
                    {QStringLiteral("serve"), QStringLiteral("--socket"), m_socket});
        ASSERT_TRUE(m_sim.waitForReadyRead(10000));
    }

    void TearDown() override
    {
        if (m_monitor.state() != QProcess::NotRunning) {
            m_monitor.terminate();
            if (!m_monitor.waitForFinished(10000))
                m_monitor.kill();
        }
        if (m_sim.state() != QProcess::NotRunning) {
            run(QStringLiteral("qxmouse-sim"),
                {QStringLiteral("stop"), QStringLiteral("--socket"), m_socket});
            if (!m_sim.waitForFinished(10000))
                m_sim.kill();
        }
        if (m_pulse.state() != QProcess::NotRunning) {
            m_pulse.closeWriteChannel();
            if (!m_pulse.waitForFinished(15000))
                m_pulse.kill();
        }
    }

    static int run(const QString &program, const QStringList &args, QString *out = nullptr)
    {
        QProcess process;
        const QString path =
            program == QLatin1String("pactl") ? program : Bin + QLatin1Char('/') + program;
        process.start(path, args);
        if (!process.waitForFinished(60000))
            return -1;
        if (out)
            *out = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitCode();
    }

    void press(int button)
    {
        ASSERT_EQ(
            run(QStringLiteral("qxmouse-sim"), {QStringLiteral("press"), QString::number(button),
                                                QStringLiteral("--socket"), m_socket}),
            0);
    }

    QString micMute()
    {
        QString out;
        run(QStringLiteral("pactl"),
            {QStringLiteral("get-source-mute"), QStringLiteral("@DEFAULT_SOURCE@")}, &out);
        return out.trimmed();
    }

    int countInLog(const QString &text)
    {
        m_log += QString::fromUtf8(m_monitor.readAllStandardError());
        return static_cast<int>(m_log.count(text));
    }

    void startMonitor(const QString &hookLibrary = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qx.monitor.debug=true"));
        if (!hookLibrary.isEmpty())
            env.insert(QStringLiteral("QX_UIHOOK_LIBRARY"), hookLibrary);
        m_monitor.setProcessEnvironment(env);
        m_monitor.start(Bin + QStringLiteral("/qxmon"));
        ASSERT_TRUE(m_monitor.waitForStarted());
        // The first readers start about three seconds after the monitor.
        ASSERT_TRUE(waitUntil([&] { return countInLog(QStringLiteral("readers restarted")) >= 1; }))
            << m_log.toStdString();
    }

    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_pulse;
    QProcess m_sim;
    QProcess m_monitor;
    QString m_log;
};

TEST_F(MonitorEndToEnd, MicrophoneMuteProfileToggleAndReaderRestart)
{
    // "Mute(Microphone)" on button 2, written into the mouse.
    ASSERT_EQ(run(QStringLiteral("qxctl"), {QStringLiteral("set"), QStringLiteral("button"),
                                            QStringLiteral("2"), QStringLiteral("1008")}),
              0);
    ASSERT_EQ(run(QStringLiteral("qxctl"), {QStringLiteral("apply")}), 0);

    // A stand-in configuration window receives the monitor's profile switch.
    WindowMessenger config;
    std::vector<std::pair<quint32, qint64>> received;
    ASSERT_TRUE(config.listen(QStringLiteral("TQXCfgMain"), QStringLiteral("QX_CONFIG_EX"),
                              {WindowMessages::SwitchProfile, WindowMessages::MacroRecorded},
                              [&](quint32 message, qint64 wParam, qint64) -> qint64 {
                                  received.emplace_back(message, wParam);
                                  return 0;
                              }));

    startMonitor();
    ASSERT_EQ(micMute(), QStringLiteral("Mute: no"));
    press(2);
    EXPECT_TRUE(waitUntil([&] { return micMute() == QStringLiteral("Mute: yes"); }))
        << m_log.toStdString();
    press(2);
    EXPECT_TRUE(waitUntil([&] { return micMute() == QStringLiteral("Mute: no"); }))
        << m_log.toStdString();

    // Button 9 is the mouse's own profile switch: report 8, location 1.
    press(9);
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); })) << m_log.toStdString();
    EXPECT_EQ(received[0], std::make_pair(quint32{WindowMessages::SwitchProfile}, qint64{1}));
    QString error;
    auto registry = openPlatformRegistry(&error);
    ASSERT_TRUE(registry) << error.toStdString();
    EXPECT_EQ(registry->readDword(RegistryRoot::CurrentUser,
                                  QStringLiteral("software\\Vantorgmmouse"),
                                  QStringLiteral("ProfileID")),
              1u);

    // What the configuration program does next: switch, and tell the monitor,
    // which reloads the profiles.
    ASSERT_EQ(run(QStringLiteral("qxctl"), {QStringLiteral("switch"), QStringLiteral("1")}), 0);
    EXPECT_TRUE(waitUntil([&] {
        return countInLog(QStringLiteral("profiles reloaded; current profile 1")) == 1;
    })) << m_log.toStdString();

    // Pulled out and plugged back in: one reader restart after the arrival,
    // and the readers work again.
    const int before = countInLog(QStringLiteral("readers restarted"));
    ASSERT_EQ(run(QStringLiteral("qxmouse-sim"),
                  {QStringLiteral("unplug"), QStringLiteral("--socket"), m_socket}),
              0);
    ASSERT_EQ(run(QStringLiteral("qxmouse-sim"),
                  {QStringLiteral("plug"), QStringLiteral("--socket"), m_socket}),
              0);
    ASSERT_TRUE(waitUntil([&] {
        return countInLog(QStringLiteral("readers restarted")) == before + 1;
    })) << m_log.toStdString();
    // Location 1 now holds profile 2's table: its button 2 is "Middle
    // Button"; back to location 0, whose button 2 mutes.
    ASSERT_EQ(run(QStringLiteral("qxctl"), {QStringLiteral("switch"), QStringLiteral("0")}), 0);
    press(2);
    EXPECT_TRUE(waitUntil([&] { return micMute() == QStringLiteral("Mute: yes"); }))
        << m_log.toStdString();
    EXPECT_EQ(countInLog(QStringLiteral("readers restarted")), before + 1) << m_log.toStdString();
}

TEST_F(MonitorEndToEnd, AMissingHookLibraryDoesNotKeepTheMonitorFromAnswering)
{
    // The library's message box is up (and modal); messages are served all
    // the same.
    startMonitor(m_dir.filePath(QStringLiteral("no-such-libuiHook.so")));
    ASSERT_EQ(run(QStringLiteral("qxctl"), {QStringLiteral("switch"), QStringLiteral("1")}), 0);
    EXPECT_TRUE(waitUntil([&] {
        return countInLog(QStringLiteral("profiles reloaded; current profile 1")) == 1;
    })) << m_log.toStdString();
}

// The single-instance rule needs neither a sound server nor a mouse.
class MonitorInstance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A simulated mouse that is not there: the monitor waits for it.
        qputenv(
            "QXMOUSE_DEVICE",
            (QStringLiteral("sim:") + m_dir.filePath(QStringLiteral("absent.sock"))).toLocal8Bit());
    }
    void TearDown() override
    {
        if (m_first.state() != QProcess::NotRunning) {
            m_first.terminate();
            if (!m_first.waitForFinished(10000))
                m_first.kill();
        }
    }

    struct Ended {
        int exitCode = -1;
        QString err;
    };
    static Ended
    runMonitor(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess monitor;
        monitor.setProcessEnvironment(env);
        monitor.start(Bin + QStringLiteral("/qxmon"));
        Ended ended;
        if (!monitor.waitForFinished(30000)) {
            monitor.kill();
            monitor.waitForFinished();
            return ended;
        }
        ended.exitCode = monitor.exitStatus() == QProcess::NormalExit ? monitor.exitCode() : -1;
        ended.err = QString::fromLocal8Bit(monitor.readAllStandardError());
        return ended;
    }

    QTemporaryDir m_dir;
    QProcess m_first;
};

TEST_F(MonitorInstance, ASecondMonitorEndsAtOnceAndSilently)
{
    m_first.start(Bin + QStringLiteral("/qxmon"));
    ASSERT_TRUE(m_first.waitForStarted());
    ASSERT_TRUE(waitUntil([] {
        return WindowMessenger::windowExists(QStringLiteral("TQXMonMain"));
    })) << m_first.readAllStandardError().toStdString();
    const Ended second = runMonitor();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.err, QString());
    EXPECT_EQ(m_first.state(), QProcess::Running);
}

TEST_F(MonitorInstance, ALockThatCannotBeTriedIsSaidNotTakenForAnotherMonitor)
{
    struct Case {
        const char *what;
        std::function<void(const QString &folder)> spoil;
        bool needsRoot;
    };
    const Case cases[] = {
        {"folder open to others",
         [](const QString &f) {
             QDir().mkpath(f);
             QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther);
         },
         false},
        {"a file in the folder's place",
         [](const QString &f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false},
        {"another user's folder",
         [](const QString &f) {
             QDir().mkpath(f);
             ASSERT_EQ(::chown(QFile::encodeName(f).constData(), 65534, 65534), 0);
         },
         true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        const QString runtime = m_dir.filePath(QStringLiteral("run%1").arg(n++));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString folder = runtime + QStringLiteral("/vantor-mouse");
        c.spoil(folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        const Ended ended = runMonitor(env);
        EXPECT_NE(ended.exitCode, 0);
        EXPECT_NE(ended.exitCode, -1) << "did not end";
        EXPECT_TRUE(ended.err.contains(folder)) << ended.err.toStdString();
    }
}

} // namespace
