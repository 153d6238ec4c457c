// The entry point of the wlroots focus module (libqxwlrfocus.so).
#include "platform/focus/wlrfocusmodule.h"
#include "platform/focus/wlr/wlrfocuswatcher.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT FocusWatcher *qxCreateWlrFocusWatcher(int version)
{
    if (version != WlrFocusModule::Version)
        return nullptr;
    return createWlrFocusWatcher().release();
}
