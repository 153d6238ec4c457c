// Plain X11: acceleration and speed through the core pointer control
// (XChangePointerControl), the double-click time through the XSETTINGS
// value Net/DoubleClickTime when a settings manager runs. X has no wheel
// scroll lines setting. The server forgets the pointer control when its last
// client leaves, so it is changed only while another client keeps it.
#pragma once

#include "platform/pointer/nativepointersettings.h"

#include <memory>

// displayName empty: $DISPLAY. Null when the display cannot be opened.
std::unique_ptr<PointerSettingsAdapter> createX11PointerSettings(PointerPreviousValues previous,
                                                                 const QString &displayName = {});
