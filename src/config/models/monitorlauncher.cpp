#include "config/models/monitorlauncher.h"

#include "platform/ipc/windowmessenger.h"

#include <QDir>
#include <QProcess>

bool ProcessMonitorLauncher::isMonitorRunning()
{
    return WindowMessenger::windowExists(QString::fromLatin1(MonitorClassName));
}

bool ProcessMonitorLauncher::startMonitor(const QString &program, const QString &workingFolder)
{
    return QProcess::startDetached(program, {}, workingFolder);
}

namespace MonitorStart
{

QString monitorProgram(const QString &programFolder)
{
#ifdef Q_OS_WIN
    return QDir(programFolder)
        .filePath(QString::fromLatin1(MonitorProgram) + QStringLiteral(".exe"));
#else
    return QDir(programFolder).filePath(QString::fromLatin1(MonitorProgram));
#endif
}

Outcome ensureMonitor(MonitorLauncher &launcher, const QString &programFolder)
{
    if (launcher.isMonitorRunning())
        return Outcome::AlreadyRunning;
    return launcher.startMonitor(monitorProgram(programFolder), programFolder)
               ? Outcome::Started
               : Outcome::StartFailed;
}

} // namespace MonitorStart
