// A home folder of one test: HOME and XDG_CONFIG_HOME point into it, so the
// tests of one process never share a settings store or profile files (the
// process-wide private folders come from PrivateEnvironment). In-process
// profile managers take their documents folder instead; HOME is only for
// the programs a test starts.
#pragma once

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

namespace qxtest
{

// The documents folder of the test process, inside its private home (see
// PrivateEnvironment): for profile managers that may share their files with
// the other tests of the process.
inline QString processDocuments()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The settings store of this process and of the programs it starts lies in
// folder.
inline void useSettingsFolder(const QString &folder)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/.config")));
}

// The programs this test starts live in folder, with their settings store.
inline void useHomeFolder(const QString &folder)
{
    qputenv("HOME", QFile::encodeName(folder));
    useSettingsFolder(folder);
}

// A benchmark's private home in folder: HOME, the settings store and a
// runtime folder (mode 0700) for the programs' message sockets.
inline void usePrivateHome(const QString &folder)
{
    useHomeFolder(folder);
    const QString run = folder + QStringLiteral("/run");
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
}

} // namespace qxtest
