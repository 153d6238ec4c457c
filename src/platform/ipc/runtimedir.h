// The per-user folder for our sockets and lock files.
#pragma once

#include <QString>

namespace RuntimeDir
{

// $XDG_RUNTIME_DIR/vantor-mouse, created with mode 0700. Without
// XDG_RUNTIME_DIR, a private folder in the temporary directory named after the
// user id. A folder that exists but is not ours, is a symbolic link or is open
// to others is refused, and so is a parent folder that others may change
// (other than a sticky one such as /tmp): the result is empty and *error says
// why.
QString path(QString *error = nullptr);

// True when `folder` exists, belongs to this user and nobody else may write
// to it: the rule for any folder that holds our sockets. *error says why not.
bool isOwnFolder(const QString &folder, QString *error = nullptr);

} // namespace RuntimeDir
