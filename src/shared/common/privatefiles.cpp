#include "shared/common/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace PrivateFiles
{

bool createFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    if (QFileInfo(folder).isDir())
        return true;
    QString clean = folder;
    while (clean.size() > 1 &&
           (clean.endsWith(QLatin1Char('/')) || clean.endsWith(QDir::separator())))
        clean.chop(1);
    // mkdir() rather than mkpath(): a missing parent is a failure. The mode
    // is given to the system call, so the folder is never open to others.
    return QDir().mkdir(clean, FolderMode) || QFileInfo(clean).isDir();
}

bool restrictToOwner(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return false; // never change the mode of what a link points at
    if (info.isDir())
        return QFile::setPermissions(path, FolderMode);
    if (info.isFile())
        return QFile::setPermissions(path, FileMode);
    return false;
}

bool restrictToOwner(QSaveFile &file)
{
    return file.setPermissions(FileMode);
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && restrictToOwner(out) &&
        out.write(bytes) == bytes.size() && out.commit())
        return true;
    if (error)
        *error = out.errorString();
    out.cancelWriting();
    return false;
}

} // namespace PrivateFiles
