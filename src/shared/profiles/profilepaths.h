// Folder and file name handling of the profile stores. Folders are kept with
// the platform's own separator at the end; "/" is accepted everywhere as well.
#pragma once

#include <QString>

namespace ProfilePaths
{

bool isSeparator(QChar c);
bool endsWithSeparator(const QString &path);

// The path with the native separator appended unless it already ends with one.
QString withTrailingSeparator(const QString &path);

// The path without its trailing separators (a bare root stays as it is).
QString withoutTrailingSeparator(const QString &path);

// The folder part of a file path, up to and including its last separator
// (empty when the path has none), and the name after it.
QString folderPart(const QString &filePath);
QString namePart(const QString &filePath);

// Creates the folder when it is missing, one level only (its parent must
// exist), readable by its owner only. True when the folder exists afterwards.
bool ensureFolderOneLevel(const QString &folder);

} // namespace ProfilePaths
