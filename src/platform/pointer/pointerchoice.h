// Which pointer backend a session gets: a pure function of what the session
// offers, so that the choice is made (and tested) in one place.
#pragma once

#include <QString>

enum class PointerBackendKind { None, Gnome, Cinnamon, Mate, Kde, X11 };

struct PointerSession {
    QString override;       // QXMOUSE_POINTER: gnome, cinnamon, mate, kde, x11 or none
    QString currentDesktop; // XDG_CURRENT_DESKTOP, a colon-separated list
    bool gnomeSchema = false;
    bool x11Display = false;     // DISPLAY
    bool waylandDisplay = false; // WAYLAND_DISPLAY
    // The mouse schemas of Cinnamon and MATE.
    bool cinnamonSchema = false;
    bool mateSchema = false;
};

// None comes with *why (if given): a translated sentence for the user.
PointerBackendKind choosePointerBackend(const PointerSession &session, QString *why);
