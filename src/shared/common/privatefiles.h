// Profiles and macros hold what the user typed (recorded keystrokes): the
// folders and files we create for them are readable by their owner only.
// On Windows the user's profile folder is private already and these calls
// change nothing that matters.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

class QSaveFile;

namespace PrivateFiles
{

inline constexpr QFileDevice::Permissions FolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
inline constexpr QFileDevice::Permissions FileMode = QFileDevice::ReadOwner |
                                                     QFileDevice::WriteOwner |
                                                     QFileDevice::ReadUser | QFileDevice::WriteUser;

// Creates the folder, one level only (its parent must exist), readable by its
// owner only. An existing folder is left as it is. True when the folder
// exists afterwards.
bool createFolder(const QString &folder);

// Narrows an existing folder or file of ours to its owner. False when the
// path does not exist or its mode cannot be changed.
bool restrictToOwner(const QString &path);

// For a QSaveFile after open(): the new file (or the replaced one) ends up
// readable by its owner only.
bool restrictToOwner(QSaveFile &file);

// Writes the file atomically (a crash leaves the old file or the new one,
// never half of it), readable by its owner only. False with the system's
// reason in *error when it cannot be written; the old file then stays.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error);

} // namespace PrivateFiles
