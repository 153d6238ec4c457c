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

namespace
{

QStringList &chosenFolders()
{
    static QStringList folders;
    return folders;
}

} // namespace

QStringList searchFolders()
{
    return chosenFolders().isEmpty() ? defaultSearchFolders() : chosenFolders();
}

void setSearchFolders(const QStringList &folders)
{
    chosenFolders() = folders;
}

QStringList defaultSearchFolders(const QString &firstFolder)
{
    QStringList folders;
    if (!firstFolder.isEmpty())
        folders << QDir::cleanPath(firstFolder);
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
