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

// Why a session gets no pointer backend, kept as its source text so that a
// window can show it in the language in effect when it is shown.
struct PointerReason {
    const char *source = nullptr; // context "PointerSettings"; null: no reason
    QString argument;             // fills a %1 in source

    bool isEmpty() const { return source == nullptr; }
    QString text() const; // translated now
};

// None comes with *why (if given).
PointerBackendKind choosePointerBackend(const PointerSession &session, PointerReason *why);
