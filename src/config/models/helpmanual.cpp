#include "config/models/helpmanual.h"

#include "shared/profiles/otherconfig.h"

#include <QDir>
#include <QFileInfo>

namespace HelpManual
{

namespace
{

bool hasEntry(const QStringList &lines, const QString &name)
{
    for (const QString &line : lines)
        if (line.section(QLatin1Char('='), 0, 0) == name)
            return true;
    return false;
}

} // namespace

QString manualPath(const QStringList &helpFiles, const QString &languageCode,
                   const QString &programFolder)
{
    QString relative;
    if (!languageCode.isEmpty() && hasEntry(helpFiles, languageCode))
        relative = OtherConfig::valueOf(helpFiles, languageCode);
    else if (hasEntry(helpFiles, QStringLiteral("0409")))
        relative = OtherConfig::valueOf(helpFiles, QStringLiteral("0409"));
    if (relative.isEmpty())
        return QString();
    // config.ini may use either separator.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = QDir(programFolder).filePath(relative);
    return QFileInfo(path).isFile() ? QDir::cleanPath(path) : QString();
}

} // namespace HelpManual
