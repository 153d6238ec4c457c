// The entry point of the GSettings module (libqxgsettings.so).
#include "platform/pointer/gsettingsmodule.h"
#include "platform/pointer/gsettings/gsettingspointer.h"

#include <QtGlobal>

namespace
{

PointerSettingsAdapter *create(const PointerPreviousValues &previous, GSettingsDesktop desktop)
{
    return createGSettingsPointerSettings(previous, desktop).release();
}

const GSettingsModule::Functions functions = {&gsettingsPointerSchemaInstalled, &create};

} // namespace

extern "C" Q_DECL_EXPORT const GSettingsModule::Functions *qxGSettingsPointerModule(int version)
{
    return version == GSettingsModule::Version ? &functions : nullptr;
}
