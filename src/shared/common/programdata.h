// Where the programs find their read-only data (config.ini, ui.local, images,
// manuals): the executable's folder first, then the installed share folder.
#pragma once

#include <QString>
#include <QStringList>

namespace ProgramData
{

// The folders searched, in order: those set by setSearchFolders(), else
// defaultSearchFolders().
QStringList searchFolders();

// The executable's folder, then <prefix>/share/vantor-mouse; firstFolder (when
// not empty) before them, so tests and scripts can point the programs at
// their own data.
QStringList defaultSearchFolders(const QString &firstFolder = QString());

// Set once by the program's platform services (which know the command line
// and the environment); an empty list goes back to the defaults.
void setSearchFolders(const QStringList &folders);

// Full path of the first existing file of that relative name, or an empty
// string when none exists.
QString locate(const QString &relativeName);

// The program's own folder (where the executable lives).
QString programFolder();

} // namespace ProgramData
