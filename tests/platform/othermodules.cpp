// The XTest and wlroots focus modules of another version of the program, in
// one file: their entry points are there, but a module answers only its own
// version, and no version these tests ask for is theirs.
#include "platform/focus/wlrfocusmodule.h"
#include "platform/inject/xtestmodule.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT InputInjector *qxCreateXTestInjector(int version)
{
    Q_UNUSED(version);
    return nullptr;
}

extern "C" Q_DECL_EXPORT FocusWatcher *qxCreateWlrFocusWatcher(int version)
{
    Q_UNUSED(version);
    return nullptr;
}
