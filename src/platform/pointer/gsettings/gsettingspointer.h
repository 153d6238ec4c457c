// Pointer settings through GIO's GSettings, for the desktops that keep them
// in a mouse schema of their own:
//   GNOME    org.gnome.desktop.peripherals.mouse     speed (-1..1), accel-profile, double-click
//   Cinnamon org.cinnamon.desktop.peripherals.mouse  the same keys as GNOME
//   MATE     org.mate.peripherals-mouse              motion-acceleration (1..10, -1 unset),
//                                                    accel-profile, double-click
// None of them has a wheel scroll lines setting.
#pragma once

#include "platform/pointer/gsettingsmodule.h"
#include "platform/pointer/nativepointersettings.h"

#include <memory>

// True when the desktop's mouse schema is installed with every key we use
// (creating GSettings for a missing schema or key would abort the program).
bool gsettingsPointerSchemaInstalled(GSettingsDesktop desktop);

// Null when the schema is not installed.
std::unique_ptr<PointerSettingsAdapter>
createGSettingsPointerSettings(PointerPreviousValues previous,
                               GSettingsDesktop desktop = GSettingsDesktop::Gnome);
