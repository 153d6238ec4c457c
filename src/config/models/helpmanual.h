// Which user manual the help buttons open: the entry of the current language
// in the help-file list of config.ini, else the English one.
#pragma once

#include <QString>
#include <QStringList>

namespace HelpManual
{

// The manual's full path when its file exists, else an empty string.
// helpFiles: "code=relative path" lines; programFolder: where paths start.
QString manualPath(const QStringList &helpFiles, const QString &languageCode,
                   const QString &programFolder);

} // namespace HelpManual
