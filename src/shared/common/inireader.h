// Reads config.ini the way Windows reads its profile files, so a file made
// for the Windows programs means the same here: section and key names match
// without regard to case, the first of a repeated section or key wins, lines
// starting with ';' are comments, names and values are trimmed, one pair of
// enclosing quotes is dropped from a value, and everything else (backslashes
// included) is taken literally. QSettings would unescape "HID\VID_..." values.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

class IniReader
{
public:
    // Files larger than this are read only up to it.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    IniReader() = default;
    // The file's bytes: UTF-16 with its byte order mark, else UTF-8.
    explicit IniReader(const QByteArray &content);
    // A missing or unreadable file reads as an empty one.
    static IniReader fromFile(const QString &path);

    // The key's value, or defaultValue when the key is missing (a key that is
    // present with an empty value gives the empty string).
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = {}) const;
    // Decimal, or hexadecimal written "$1F" or "0x1F"; a missing key or a
    // value that is no such number gives defaultValue.
    std::int32_t readInteger(const QString &section, const QString &key,
                             std::int32_t defaultValue) const;
    // The values of keys "<prefix>1", "<prefix>2", ... up to "<prefix><maxCount>",
    // stopping at the first missing or empty one.
    QStringList readNumberedList(const QString &section, const QString &prefix, int maxCount) const;
    // Key and value pairs of the section in file order, each key once.
    std::vector<std::pair<QString, QString>> sectionEntries(const QString &section) const;

private:
    QString m_text;
};
