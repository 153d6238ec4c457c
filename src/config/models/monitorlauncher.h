// How the configuration window finds and starts the monitor: behind an
// interface so tests can see what would be started without starting it.
#pragma once

#include <QString>

class MonitorLauncher
{
public:
    virtual ~MonitorLauncher() = default;
    // True when the monitor's window ("TQXMonMain") answers.
    virtual bool isMonitorRunning() = 0;
    // Starts `program` detached in `workingFolder`; false when it cannot start.
    virtual bool startMonitor(const QString &program, const QString &workingFolder) = 0;
};

// The real one: the message endpoint and a detached process.
class ProcessMonitorLauncher : public MonitorLauncher
{
public:
    bool isMonitorRunning() override;
    bool startMonitor(const QString &program, const QString &workingFolder) override;
};

namespace MonitorStart
{

// The monitor program in a folder ("qxmon", "qxmon.exe" on Windows).
QString monitorProgram(const QString &programFolder);

enum class Outcome { AlreadyRunning, Started, StartFailed };

// The window-shown rule: nothing when the monitor runs, else start it from
// the program's own folder with that folder as working directory.
Outcome ensureMonitor(MonitorLauncher &launcher, const QString &programFolder);

} // namespace MonitorStart
