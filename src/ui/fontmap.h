// The Windows font families the windows name, mapped onto fonts a Linux
// desktop has (DejaVu Sans, Noto Sans CJK from fonts-noto-cjk): one table.
#pragma once

#include <QString>
#include <QStringList>

namespace FontMap
{

// The installed families to try for a Windows family, best first; the
// family itself when the table does not know it.
QStringList installedFamilies(const QString &windowsFamily);

// The function menu's font after a choice in the language box: "Verdana"
// for 0409, "黑体" for 0804 and 0404, else `current`.
QString menuFontAfterLanguageBox(const QString &languageCode, const QString &current);
// The same after the language component switched: "黑体" for 0804,
// "Tahoma" for 0409, else `current`.
QString menuFontOnLanguageChanged(const QString &languageCode, const QString &current);

} // namespace FontMap

namespace FontMap
{

// The window's own text font for a language: the CJK face of that script
// for 0804 and 0404, else DejaVu Sans (with the CJK faces as fallbacks).
QStringList windowFamilies(const QString &languageCode);

} // namespace FontMap
