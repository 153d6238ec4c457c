// The per-user folder for our sockets and lock files.
#pragma once

#include <QString>

namespace RuntimeDir
{

// $XDG_RUNTIME_DIR/vantor-mouse, created with mode 0700. Without
// XDG_RUNTIME_DIR, a private folder in the temporary directory named after the
// user id. A folder that exists but is not ours, is a symbolic link or is open
// to others is refused: the result is empty and *error says why.
QString path(QString *error = nullptr);

} // namespace RuntimeDir
