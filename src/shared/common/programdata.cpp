#include "shared/common/programdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ProgramData
{

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QStringList searchFolders()
{
    QStringList folders;
    const QString overrideDir = qEnvironmentVariable("QX_DATA_DIR");
    if (!overrideDir.isEmpty())
        folders << QDir::cleanPath(overrideDir);
    const QString exeDir = programFolder();
    if (!exeDir.isEmpty()) {
        folders << exeDir;
        // <prefix>/bin/qxctl -> <prefix>/share/vantor-mouse (as installed)
        folders << QDir::cleanPath(exeDir + QLatin1Char('/') + QLatin1String(QX_DATA_FROM_BIN));
    }
    folders.removeDuplicates();
    return folders;
}

QString locate(const QString &relativeName)
{
    for (const QString &folder : searchFolders()) {
        const QFileInfo info(QDir(folder).filePath(relativeName));
        if (info.isFile())
            return info.absoluteFilePath();
    }
    return {};
}

} // namespace ProgramData
