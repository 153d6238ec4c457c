// The per-user folder for our sockets and lock files.
#pragma once

#include <QString>

namespace RuntimeDir
{

// $XDG_RUNTIME_DIR/vantor-mouse, created with mode 0700. Without
// XDG_RUNTIME_DIR, vantor-mouse-run-<host> in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache): a place no other user can take first, as
// one could in the shared temporary folder, and one every program of the user
// finds alike. A folder that exists but is not ours, is a symbolic link or is
// open to others is refused, and so is a parent folder that others may change
// (other than a sticky one): the result is empty and *error says why.
QString path(QString *error = nullptr);

// The name of that folder in the cache folder: "vantor-mouse-run-" and the
// host's name (a home may be shared by several machines).
QString fallbackName();

// True when `folder` exists, belongs to this user and nobody else may write
// to it: the rule for any folder that holds our sockets. *error says why not.
bool isOwnFolder(const QString &folder, QString *error = nullptr);

} // namespace RuntimeDir
