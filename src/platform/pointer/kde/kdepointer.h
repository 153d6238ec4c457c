// KDE Plasma: the keys Plasma reads at login (kcminputrc [Mouse]
// XLbInptPointerAcceleration and XLbInptAccelProfileFlat; kdeglobals [KDE]
// WheelScrollLines and DoubleClickInterval), and the live change the way
// Plasma's own settings module makes it: on Wayland KWin's input devices
// over D-Bus, and for the running applications the KGlobalSettings and
// KConfig change signals.
#pragma once

#include "platform/pointer/nativepointersettings.h"

#include <memory>

struct KdePointerOptions {
    QString configDir;  // where kcminputrc and kdeglobals live
    bool kwin = false;  // set the pointer devices of KWin (Wayland sessions)
    QString busAddress; // empty: the session bus
};

std::unique_ptr<PointerSettingsAdapter> createKdePointerSettings(PointerPreviousValues previous,
                                                                 KdePointerOptions options);
