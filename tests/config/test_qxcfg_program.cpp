// qxcfg as a process: it takes the single-instance lock, answers under its
// window class and caption, starts the monitor from its own folder, a
// second start ends silently, and the monitor's quit message ends it.
#include "platform/ipc/windowmessenger.h"
#include "waituntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

const QString Bin = QStringLiteral(QX_BIN_DIR);

bool copyInto(const QString &name, const QString &folder)
{
    return QFile::copy(Bin + QLatin1Char('/') + name, QDir(folder).filePath(name));
}

} // namespace

TEST(QxcfgProgram, SingleInstanceMonitorStartAndQuitMessage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char *name : {"qxcfg", "ui.local", "config.ini"})
        ASSERT_TRUE(copyInto(QString::fromLatin1(name), folder.path())) << name;
    // A stand-in monitor that says where it was started.
    const QString marker = folder.filePath(u"monitor-started"_qs);
    QFile monitor(folder.filePath(u"qxmon"_qs));
    ASSERT_TRUE(monitor.open(QIODevice::WriteOnly));
    monitor.write(
        "#!/bin/sh\npwd > monitor-started.tmp && mv monitor-started.tmp monitor-started\n");
    monitor.close();
    monitor.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(folder.filePath(u"qxcfg"_qs),
                {u"--device"_qs, u"sim:"_qs + folder.filePath(u"none.sock"_qs)});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(qxtest::waitUntil([] {
        return WindowMessenger::windowExists(u"TQXCfgMain"_qs) &&
               WindowMessenger::windowExists(u"QX_CONFIG_EX"_qs);
    }));

    // The monitor was not running: started from the program's folder.
    ASSERT_TRUE(qxtest::waitUntil([&] { return QFile::exists(marker); }));
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(QDir(QString::fromUtf8(started.readAll()).trimmed()).canonicalPath(),
              QDir(folder.path()).canonicalPath());

    // A second start ends by itself, successfully, and leaves the first.
    QProcess second;
    second.start(folder.filePath(u"qxcfg"_qs),
                 {u"--device"_qs, u"sim:"_qs + folder.filePath(u"none.sock"_qs)});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // The monitor's "Exit": the window's program ends.
    ASSERT_TRUE(WindowMessenger::post(u"QX_CONFIG_EX"_qs, WindowMessages::CloseConfig, 0, 0));
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(WindowMessenger::windowExists(u"TQXCfgMain"_qs));
}
