// The readable language sources in data/lang/ (one UTF-8 file per
// language) and how they become one ui.local. The format is described in
// data/lang/README.md.
#pragma once

#include "shared/lang/uilocalfile.h"

#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

struct LangSource {
    QString name;                           // file name, for messages
    QString code;                           // "@code"
    int order = -1;                         // "@order": position in the language list
    QList<QPair<QString, QString>> entries; // source text, translation (may be empty)
};

namespace LangSourceFormat
{

// Errors carry "name:line: message".
std::optional<LangSource> parse(QByteArrayView utf8, const QString &name, QStringList *errors);
std::optional<LangSource> load(const QString &path, QStringList *errors);

// The source list is the sorted union of all source texts; every language
// gets one name=value line per source text, in the same order, with an
// empty value where it has no translation (reported in `missing`).
// Languages are ordered by "@order", which must be unique.
std::optional<UiLocalData> build(QList<LangSource> sources, QStringList *errors,
                                 QStringList *missing = nullptr);

} // namespace LangSourceFormat
