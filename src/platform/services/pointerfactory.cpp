#include "platform/pointer/pointersettings.h"
#include "platform/services/adapterfactories.h"

#include <QCoreApplication>

std::unique_ptr<PointerSettingsAdapter> createPointerSettingsAdapter(QString *why)
{
    // No desktop backend exists yet (GSettings and X11 pointer control come
    // later); saying so beats pretending the settings were applied.
    if (why)
        *why = QCoreApplication::translate(
            "PointerSettings", "Pointer settings of this desktop are not supported yet");
    return nullptr;
}
