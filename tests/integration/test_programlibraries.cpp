// Which shared libraries each program loads, as the dynamic loader reports
// them (LD_DEBUG=files, one file per process). The audio libraries come with
// the microphone module, which only the monitor asks for; the window and the
// command line start without them. GIO comes with the GSettings module, which
// only the window loads, and only on a desktop that keeps its pointer
// settings in GSettings. libXtst comes with the XTest module, which the
// window never asks for; libwayland-client and libffi with the wlroots focus
// module, which it loads only in a wlroots session.
#include "platform/ipc/windowmessenger.h"
#include "waituntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

const QString Bin = QStringLiteral(QX_BIN_DIR);
const QString AudioModule = QStringLiteral("libqxpulse.so");
const QString AudioLibrary = QStringLiteral("libpulse.so.0");
const QString GSettingsModule = QStringLiteral("libqxgsettings.so");
const QString GioLibrary = QStringLiteral("libgio-2.0.so.0");
const QString XTestModule = QStringLiteral("libqxxtest.so");
const QString XTestLibrary = QStringLiteral("libXtst.so.6");
const QString WlrFocusModule = QStringLiteral("libqxwlrfocus.so");
const QString WaylandLibrary = QStringLiteral("libwayland-client.so.0");
const QString FfiLibrary = QStringLiteral("libffi.so.8");

class ProgramLibraries : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }

    void start(const QString &program, const QStringList &args,
               const QStringList &extraEnvironment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), m_dir.filePath(QStringLiteral("ld")));
        env.insert(QStringLiteral("QXMOUSE_DEVICE"),
                   QStringLiteral("sim:") + m_dir.filePath(QStringLiteral("none.sock")));
        for (const QString &entry : extraEnvironment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(Bin + QLatin1Char('/') + program, args);
        ASSERT_TRUE(m_process.waitForStarted());
        m_pid = m_process.processId();
    }

    // The file names (without folders) the loader has loaded so far.
    QSet<QString> loaded() const
    {
        QFile log(m_dir.filePath(QStringLiteral("ld.%1").arg(m_pid)));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        static const QRegularExpression file(QStringLiteral("\\bfile=(\\S+) \\["));
        QSet<QString> names;
        for (const QRegularExpressionMatch &m :
             file.globalMatch(QString::fromLocal8Bit(log.readAll())))
            names.insert(QFileInfo(m.captured(1)).fileName());
        return names;
    }

    // So that the window starts no real monitor.
    void standInForMonitor()
    {
        ASSERT_TRUE(m_monitor.listen(QStringLiteral("TQXMonMain"), QStringLiteral("QX_MONITOR_EX"),
                                     {}, [](quint32, qint64, qint64) -> qint64 { return 0; }));
    }

    QTemporaryDir m_dir;
    WindowMessenger m_monitor;
    QProcess m_process;
    qint64 m_pid = 0;
};

TEST_F(ProgramLibraries, WindowAndCommandLineStartWithoutTheModulesTheyDoNotNeed)
{
    standInForMonitor();
    struct Case {
        QString program;
        QStringList args;
        QStringList environment;
        QString loadedAtTheEnd; // a library the program must have loaded by then
    };
    const Case cases[] = {
        {QStringLiteral("qxcfg"),
         {},
         {QStringLiteral("QXCFG_QUIT_AFTER_FIRST_FRAME=1"), QStringLiteral("XDG_CURRENT_DESKTOP=")},
         QStringLiteral("libQt6Widgets.so.6")},
        {QStringLiteral("qxctl"), {QStringLiteral("show")}, {}, QStringLiteral("libsqlite3.so.0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        start(c.program, c.args, c.environment);
        ASSERT_TRUE(m_process.waitForFinished(60000));
        EXPECT_EQ(m_process.exitCode(), 0);
        const QSet<QString> names = loaded();
        EXPECT_TRUE(names.contains(c.loadedAtTheEnd)) << "the loader's log was not read";
        EXPECT_FALSE(names.contains(AudioLibrary));
        EXPECT_FALSE(names.contains(AudioModule));
        for (const QString &unneeded : {GSettingsModule, GioLibrary, XTestModule, XTestLibrary,
                                        WlrFocusModule, WaylandLibrary, FfiLibrary})
            EXPECT_FALSE(names.contains(unneeded)) << unneeded.toStdString();
    }
}

TEST_F(ProgramLibraries, WindowLoadsAModuleFromItsFolderWhenTheSessionAsksForIt)
{
    standInForMonitor();
    struct Case {
        const char *what;
        QStringList environment;
        QString module;
        QString library; // one the module brings
    };
    const Case cases[] = {
        // The memory backend keeps any write away from a real dconf database.
        {"GNOME",
         {QStringLiteral("XDG_CURRENT_DESKTOP=GNOME"), QStringLiteral("QXMOUSE_POINTER="),
          QStringLiteral("GSETTINGS_BACKEND=memory")},
         GSettingsModule,
         GioLibrary},
        // No compositor is needed: the window starts its watcher only when it
        // first lists the running applications.
        {"a wlroots focus watcher",
         {QStringLiteral("XDG_CURRENT_DESKTOP="), QStringLiteral("QXMOUSE_FOCUS=wlr")},
         WlrFocusModule,
         WaylandLibrary},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start(QStringLiteral("qxcfg"), {},
              QStringList{QStringLiteral("QXCFG_QUIT_AFTER_FIRST_FRAME=1")} + c.environment);
        ASSERT_TRUE(m_process.waitForFinished(60000));
        EXPECT_EQ(m_process.exitCode(), 0);
        const QSet<QString> names = loaded();
        EXPECT_TRUE(names.contains(c.module))
            << QStringList(names.values()).join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(names.contains(c.library));
        EXPECT_FALSE(names.contains(AudioModule));
    }
}

TEST_F(ProgramLibraries, MonitorLoadsTheAudioModuleFromItsFolder)
{
    // No audio server is needed: the module is loaded when the monitor
    // builds its services, before anyone talks to a server.
    start(QStringLiteral("qxmon"), {},
          {QStringLiteral("PULSE_SERVER=unix:") + m_dir.filePath(QStringLiteral("no-server"))});
    EXPECT_TRUE(qxtest::waitUntil([&] {
        const QSet<QString> names = loaded();
        return names.contains(AudioModule) && names.contains(AudioLibrary);
    })) << QStringList(loaded().values()).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(m_process.state(), QProcess::Running);
    EXPECT_FALSE(loaded().contains(GioLibrary));
}

} // namespace
