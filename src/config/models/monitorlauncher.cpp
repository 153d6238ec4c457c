#include "config/models/monitorlauncher.h"

#include "platform/ipc/windowmessenger.h"

#include <QDir>
#include <QProcess>

bool ProcessMonitorLauncher::isMonitorRunning()
{
    return WindowMessenger::windowExists(QStringLiteral("TQXMonMain"));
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
    return QDir(programFolder).filePath(QStringLiteral("qxmon.exe"));
#else
    return QDir(programFolder).filePath(QStringLiteral("qxmon"));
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
