// The program-wide options of config.ini: section "OtherConfig" (key
// "NoLogo") and section "HelpFiles" (language code = help file path relative
// to the program's folder).
#pragma once

#include "shared/records/records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class ProgramConfig;

struct OtherConfigOptions {
    // Never set or read; kept with the other options for the format's sake.
    Integer ShowNumLock = 0;
    Integer ShowCapsLock = 0;
    Integer ShowScrollLock = 0;
    Integer ShowLockStatePop = 0;
    // "name=value" lines in file order, e.g. "0409=manual\en.pdf".
    QStringList HelpFile;
    Integer Nologo = 0;
};

namespace OtherConfig
{

// The options of the program's config.ini.
OtherConfigOptions fromConfig(const ProgramConfig &config);

// The options of an INI text, read with the rules of the Windows profile
// functions (see IniReader); key names are kept as written.
OtherConfigOptions parse(const QByteArray &content);

// The value of one "name=value" line list for a name (exact match), or an
// empty string.
QString valueOf(const QStringList &nameValueLines, const QString &name);

} // namespace OtherConfig
