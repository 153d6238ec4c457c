// Where the programs find their read-only data (config.ini, ui.local, images,
// manuals): the executable's folder first, then the installed share folder.
#pragma once

#include <QString>
#include <QStringList>

namespace ProgramData
{

// The folders searched, in order. QX_DATA_DIR (if set) is searched first so
// tests and scripts can point the programs at their own data.
QStringList searchFolders();

// Full path of the first existing file of that relative name, or an empty
// string when none exists.
QString locate(const QString &relativeName);

// The program's own folder (where the executable lives).
QString programFolder();

} // namespace ProgramData
