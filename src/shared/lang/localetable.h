// Windows language identifiers (LANGIDs) and the names of their languages.
//
// Language codes in the language file, the help-file list and the profile
// defaults are LANGIDs written as four upper-case hexadecimal digits
// ("0409", "0804"). Outside Windows the user's language comes from the POSIX
// locale and is mapped onto the same identifiers through a built-in table.
#pragma once

#include <QHash>
#include <QLocale>
#include <QString>

namespace LocaleTable
{

// Identifier -> the language's name in its own language ("0409" ->
// "English", "0804" -> "简体中文"), for every supported locale.
const QHash<QString, QString> &nativeNames();

// The LANGID of a locale: the exact language, script and territory when the
// table has them, else the language's primary entry; 0 when the language is
// unknown.
quint16 langIdForLocale(const QLocale &locale);

// The locale that the user's messages are shown in, as the program's
// platform services found it (setUserLocale); the system locale until then.
QLocale userLocale();
void setUserLocale(const QLocale &locale);

// The locale of the POSIX locale variables: the first non-empty of LC_ALL,
// LC_MESSAGES and LANG ("zh_CN.UTF-8@variant" is zh_CN; "C" and "POSIX" the C
// locale), else the system locale.
QLocale localeFromPosix(const QString &lcAll, const QString &lcMessages, const QString &lang);

// The locale of a LANGID (0x0804 -> zh_Hans_CN); the C locale when unknown.
QLocale localeForLangId(quint16 langId);

// Four upper-case hexadecimal digits ("0409").
QString formatLangId(quint16 langId);

// The user's language identifier; "0409" when the user's language has none
// (the C locale, or a language the table lacks).
QString osDefaultLangId();

// The first two letters, lower case, of the Windows abbreviated language
// name of `langId` ("en" for 0409, "ch" for 0804 and 0404, "jp" for 0411);
// empty when unknown.
QString abbreviatedLanguagePrefix(quint16 langId);

} // namespace LocaleTable
