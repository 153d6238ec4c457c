#include "platform/hotplug/hotplugsource.h"
#include "platform/services/adapterfactories.h"

#include "platform/hid/hidbackend.h"
#include "platform/hotplug/sim/simhotplugsource.h"
#include "platform/hotplug/udev/udevhotplugsource.h"

std::unique_ptr<HotplugSource> createHotplugSource(const QString &backendSpec, QString *error)
{
    HidBackendChoice choice;
    if (!parseHidBackendSpec(backendSpec, &choice, error))
        return nullptr;
    if (error)
        error->clear();
    if (choice.kind == HidBackendChoice::Kind::Sim)
        return std::make_unique<SimHotplugSource>(choice.socketPath);
    return std::make_unique<UdevHotplugSource>();
}
