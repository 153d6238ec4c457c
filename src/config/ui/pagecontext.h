// What a page of the main window uses of the window: the profile session it
// edits through, the window-wide state, the mouse's link and the way to say
// a failed operation. The window fills it once; pages keep a copy.
#pragma once

#include "config/models/windowstate.h"
#include "shared/session/profilesession.h"

#include <QColor>

#include <functional>

class QWidget;
class TuiHIDData;

struct PageContext {
    ProfileSession *profiles = nullptr;
    ConfigWindowState *state = nullptr;
    // Says a failed operation in the message dialog; true for Done.
    std::function<bool(SessionResult)> succeeded;
    // The mouse's link; null when the HID backend cannot be used.
    std::function<TuiHIDData *()> mouse;
    // The colour picker of the LIGHT page: the chosen colour, or an invalid
    // colour when the user cancelled.
    std::function<QColor(const QColor &initial, QWidget *parent)> pickColor;

    // Runs a rule on the current profile through the session; a user's edit
    // marks the settings changed. Failures other than a refused value are
    // said. Returns the result.
    SessionResult edit(const std::function<SessionResult(TMouseProfileInfo &)> &rule,
                       bool byUser = true) const;
};
