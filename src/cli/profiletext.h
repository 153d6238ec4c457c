// The current profile in words, for people (text) and scripts (JSON).
#pragma once

#include "shared/records/records.h"

#include <QJsonObject>
#include <QString>

class TDM;

namespace ProfileText
{

// Caption of the function on button position pos, translated: the catalogue
// caption, the key of a single key, the keys of a combination, the macro name.
QString buttonFunction(const TMouseProfileInfo &profile, int pos);
// "Ctrl+Alt+A" style text of a combination, keys described and translated.
QString comboText(const TCOMBOKEYINFO &combo);

QJsonObject toJson(const TDM &dm);
QString toText(const TDM &dm);

} // namespace ProfileText
