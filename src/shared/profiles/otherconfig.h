// The program-wide options of config.ini: section "OtherConfig" (key
// "NoLogo") and section "HelpFiles" (language code = help file path relative
// to the program's folder).
#pragma once

#include "shared/records/records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// Reads the options from an INI text with the rules of the Windows profile
// functions: section and key names match without regard to case, the first
// of a repeated section or key wins, lines starting with ';' are comments,
// names and values are trimmed and one pair of enclosing quotes is dropped
// from a value. Key names are kept as written.
OtherConfigOptions parse(const QByteArray &content);

// The options of the file; a missing or unreadable file gives the defaults
// (Nologo 0, no help files).
OtherConfigOptions read(const QString &iniPath);

// The value of one "name=value" line list for a name (exact match), or an
// empty string.
QString valueOf(const QStringList &nameValueLines, const QString &name);

} // namespace OtherConfig
