// A home folder of one test: HOME and XDG_CONFIG_HOME point into it, so the
// tests of one process never share a settings store or profile files (the
// process-wide private folders come from PrivateEnvironment). In-process
// profile managers take their documents folder instead; HOME is only for
// the programs a test starts.
#pragma once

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

} // namespace qxtest
