// KDE Plasma: the keys Plasma reads at login (kcminputrc [Mouse]
// XLbInptPointerAcceleration and XLbInptAccelProfileFlat; kdeglobals [KDE]
// WheelScrollLines and DoubleClickInterval), and the live change the way
// Plasma's own settings module makes it: on Wayland KWin's input devices
// over D-Bus, on X11 the libinput properties of the X input devices, and
// for the running applications the KGlobalSettings and KConfig change
// signals.
#pragma once

#include "platform/pointer/nativepointersettings.h"

#include <memory>

class LibinputMice;

struct KdePointerOptions {
    QString configDir;  // where kcminputrc and kdeglobals live
    bool kwin = false;  // set the pointer devices of KWin (Wayland sessions)
    QString busAddress; // empty: the session bus
    // X11 sessions: the mice whose X input properties are changed at once.
    std::shared_ptr<LibinputMice> x11Mice;
};

std::unique_ptr<PointerSettingsAdapter> createKdePointerSettings(PointerPreviousValues previous,
                                                                 KdePointerOptions options);
