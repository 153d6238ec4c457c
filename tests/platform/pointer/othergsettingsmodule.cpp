// A GSettings module of another version of the program: its entry point is
// there but answers only the version after ours, with functions that must
// never be called.
#include "platform/pointer/gsettingsmodule.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const GSettingsModule::Functions *qxGSettingsPointerModule(int version)
{
    static const GSettingsModule::Functions unusable = {nullptr, nullptr};
    return version == GSettingsModule::Version + 1 ? &unusable : nullptr;
}
