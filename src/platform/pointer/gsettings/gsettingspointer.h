// GNOME's pointer settings through GIO's GSettings, schema
// org.gnome.desktop.peripherals.mouse: "speed" (-1..1), "accel-profile"
// and "double-click" (ms). GNOME has no wheel scroll lines setting.
#pragma once

#include "platform/pointer/nativepointersettings.h"

#include <memory>

// True when the schema is installed (creating GSettings for a missing schema
// would abort the program).
bool gsettingsSchemaInstalled(const QString &schemaId);

QString gnomeMouseSchemaId();

std::unique_ptr<PointerSettingsAdapter>
createGSettingsPointerSettings(PointerPreviousValues previous,
                               const QString &schemaId = gnomeMouseSchemaId());
