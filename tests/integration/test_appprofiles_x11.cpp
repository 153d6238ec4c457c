// Per-application profiles end to end on X11: Xvfb with openbox, the
// simulated mouse, qxmon following the focus and qxctl setting the rules.
// Two plain windows of different WM_CLASS are activated as a pager would;
// the mouse's memory location follows them and comes back.
#include "simdaemon.h"
#include "testhome.h"
#include "waituntil.h"
#include "x11desktop.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

const QString Bin = QStringLiteral(QX_BIN_DIR);

using qxtest::runProgram;
using qxtest::waitUntil;

class AppProfilesX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qxtest::X11Desktop::installed())
            GTEST_SKIP() << "Xvfb or openbox not installed";
        ASSERT_TRUE(m_dir.isValid());
        qxtest::useHomeFolder(m_dir.path());
        std::string problem;
        ASSERT_TRUE(m_desktop.start(&problem)) << problem;
        ASSERT_TRUE(m_sim.start());
        qputenv("QXMOUSE_DEVICE", m_sim.spec().toLocal8Bit());
        qputenv("QXMOUSE_FOCUS", "x11");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    void TearDown() override
    {
        if (m_monitor.state() != QProcess::NotRunning) {
            m_monitor.terminate();
            if (!m_monitor.waitForFinished(10000))
                m_monitor.kill();
        }
        qputenv("QXMOUSE_FOCUS", "none");
    }

    int qxctl(const QStringList &args)
    {
        return runProgram(Bin, QStringLiteral("qxctl"), args).code;
    }
    QString simState() const { return m_sim.sim({QStringLiteral("state")}).out; }
    bool mouseOn(int location)
    {
        return waitUntil(
            [&] { return simState().contains(QStringLiteral("location=%1\n").arg(location)); });
    }
    bool logged(const QString &text)
    {
        return waitUntil([&] {
            m_log += QString::fromUtf8(m_monitor.readAllStandardError());
            return m_log.contains(text);
        });
    }

    QTemporaryDir m_dir;
    qxtest::X11Desktop m_desktop;
    qxtest::SimDaemon m_sim{Bin, m_dir.filePath(QStringLiteral("sim.sock"))};
    QProcess m_monitor;
    QString m_log;
};

TEST_F(AppProfilesX11, TheMouseFollowsTheWindowInFrontAndComesBack)
{
    ASSERT_EQ(qxctl({QStringLiteral("app-profile"), QStringLiteral("add"), QStringLiteral("Alpha"),
                     QStringLiteral("2")}),
              0);
    const xcb_window_t start = m_desktop.createWindow("start", "Start");
    ASSERT_TRUE(m_desktop.bringToFront(start));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qx.monitor.debug=true"));
    m_monitor.setProcessEnvironment(env);
    m_monitor.start(Bin + QStringLiteral("/qxmon"));
    ASSERT_TRUE(m_monitor.waitForStarted());
    // Its event loop runs (and its watcher with it) once the readers start.
    ASSERT_TRUE(logged(QStringLiteral("readers restarted"))) << m_log.toStdString();
    ASSERT_TRUE(mouseOn(0)) << simState().toStdString();

    // The rule names the class; the instance differs.
    const xcb_window_t alpha = m_desktop.createWindow("alpha-main", "Alpha");
    ASSERT_TRUE(m_desktop.bringToFront(alpha));
    EXPECT_TRUE(mouseOn(1)) << m_log.toStdString();
    EXPECT_TRUE(simState().contains(QStringLiteral("mode=0101"))) << simState().toStdString();

    // No rule: back to the location the user chose (0).
    const xcb_window_t beta = m_desktop.createWindow("beta", "Beta");
    ASSERT_TRUE(m_desktop.bringToFront(beta));
    EXPECT_TRUE(mouseOn(0)) << m_log.toStdString();
    EXPECT_TRUE(simState().contains(QStringLiteral("mode=0100"))) << simState().toStdString();

    // Paused from the command line: alpha in front changes nothing.
    ASSERT_EQ(qxctl({QStringLiteral("app-profile"), QStringLiteral("pause")}), 0);
    ASSERT_TRUE(m_desktop.bringToFront(alpha));
    ASSERT_TRUE(logged(QStringLiteral("application profiles paused: alpha-main")))
        << m_log.toStdString();
    EXPECT_TRUE(mouseOn(0));
    ASSERT_EQ(qxctl({QStringLiteral("app-profile"), QStringLiteral("resume")}), 0);
    ASSERT_TRUE(m_desktop.bringToFront(beta));
    ASSERT_TRUE(m_desktop.bringToFront(alpha));
    EXPECT_TRUE(mouseOn(1)) << m_log.toStdString();
}

} // namespace
