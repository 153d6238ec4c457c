// The language file "ui.local": the source texts and, per language, a code
// and a list of name=value translation lines.
//
// Layout (little-endian): text source; int32 count; count x (text code,
// text translations). A text is an int32 count of UTF-16 code units followed
// by that many UTF-16LE units. Lines inside a text end with CR LF.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct UiLocalLanguage {
    QString code;
    QStringList lines; // "name=value", in file order

    bool operator==(const UiLocalLanguage &) const = default;
};

struct UiLocalData {
    QStringList source;
    QList<UiLocalLanguage> languages;

    bool operator==(const UiLocalData &) const = default;
};

namespace UiLocalFile
{

// Files larger than this are refused before they are read.
inline constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

// Splits a text into lines the way the file's texts are written: CR LF, a
// lone CR or a lone LF end a line; a final line break adds no empty line.
QStringList splitLines(const QString &text);
// Joins lines, each followed by CR LF.
QString joinLines(const QStringList &lines);

// Parses the whole buffer. Any inconsistency (negative or oversized count,
// a text running past the end, bytes left over) rejects the buffer whole;
// `error` then says where and why.
std::optional<UiLocalData> parse(QByteArrayView bytes, QString *error = nullptr);

QByteArray serialize(const UiLocalData &data);

std::optional<UiLocalData> load(const QString &path, QString *error = nullptr);
// Written atomically: a failed save leaves any earlier file untouched.
bool save(const QString &path, const UiLocalData &data, QString *error = nullptr);

} // namespace UiLocalFile
