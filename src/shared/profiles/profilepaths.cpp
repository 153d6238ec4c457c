#include "shared/profiles/profilepaths.h"

#include "shared/common/privatefiles.h"

#include <QDir>

namespace ProfilePaths
{

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QDir::separator();
}

bool endsWithSeparator(const QString &path)
{
    return !path.isEmpty() && isSeparator(path.back());
}

QString withTrailingSeparator(const QString &path)
{
    if (endsWithSeparator(path))
        return path;
    return path + QDir::separator();
}

QString withoutTrailingSeparator(const QString &path)
{
    QString result = path;
    while (result.size() > 1 && endsWithSeparator(result))
        result.chop(1);
    return result;
}

static qsizetype lastSeparator(const QString &filePath)
{
    for (qsizetype i = filePath.size() - 1; i >= 0; --i) {
        if (isSeparator(filePath.at(i)))
            return i;
    }
    return -1;
}

QString folderPart(const QString &filePath)
{
    return filePath.left(lastSeparator(filePath) + 1);
}

QString namePart(const QString &filePath)
{
    return filePath.mid(lastSeparator(filePath) + 1);
}

bool ensureFolderOneLevel(const QString &folder)
{
    // Profile and macro folders hold the user's recorded keystrokes.
    return PrivateFiles::createFolder(folder);
}

} // namespace ProfilePaths
