// A home folder of one test: HOME and XDG_CONFIG_HOME point into it, so the
// tests of one process never share a settings store or profile files (the
// process-wide private folders come from PrivateEnvironment).
#pragma once

#include <QFile>
#include <QString>

namespace qxtest
{

inline void useHomeFolder(const QString &folder)
{
    qputenv("HOME", QFile::encodeName(folder));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/.config")));
}

} // namespace qxtest
