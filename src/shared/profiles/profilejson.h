// One profile record as readable JSON ("format": 1) and back.
//
// The readable part names what a person edits: buttons by function name and
// menu ID, keys by their virtual-key names, the DPI levels, polling rate,
// pointer settings, LED and the macros with their actions. Every byte the
// readable part does not say (reserved areas, padding, text left behind after
// a shorter one, actions beyond a macro's count) travels in "otherBytes" as
// offset and hex, so that reading the JSON back gives the very bytes it was
// written from. The layout is described by data/profile.schema.json.
#pragma once

#include "shared/records/records.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace ProfileJson
{

inline constexpr int FormatVersion = 1;

// Filter description and pattern of the file dialogs, and the extension.
inline constexpr char FilterName[] = "json";
inline constexpr char FilterPattern[] = "*.json";
inline constexpr char Extension[] = "json";

// Whether a file name asks for JSON (its extension, in any case).
bool isJsonFileName(const QString &path);

QJsonObject toJson(const TMouseProfileInfo &profile);
// The document as written to a file: indented, ending with a newline.
QByteArray toBytes(const TMouseProfileInfo &profile);

// Why a document was refused: the field (a path such as
// "buttons[2].menuId"; empty for the document as a whole) and the reason,
// translated in the context "Profiles".
struct Refusal {
    QString field;
    QString reason;
    // "field: reason", or the reason alone.
    QString text() const;
};

// Builds the profile a document describes and checks it as an import does:
// values in the window's ranges, known names, and a profile the mouse can
// store. On refusal, profile is left as it was.
bool fromJson(const QJsonObject &document, TMouseProfileInfo &profile, Refusal *refusal = nullptr);
// The same for the bytes of a file, JSON syntax errors included.
bool fromBytes(const QByteArray &bytes, TMouseProfileInfo &profile, Refusal *refusal = nullptr);

} // namespace ProfileJson
