#include "platform/hid/hidbackend.h"
#include "platform/hid/hidraw/hidrawbackend.h"
#include "platform/hid/sim/simhidbackend.h"
#include "platform/services/adapterfactories.h"

#include <QString>

QString hidBackendSpec(const QString &deviceOption, const QString &environmentValue)
{
    if (!deviceOption.isEmpty())
        return deviceOption;
    if (!environmentValue.isEmpty())
        return environmentValue;
    return QStringLiteral("hid");
}

std::unique_ptr<HidBackend> createHidBackend(const QString &spec, QString *error)
{
    HidBackendChoice choice;
    if (!parseHidBackendSpec(spec, &choice, error))
        return nullptr;
    if (choice.kind == HidBackendChoice::Kind::Sim)
        return createSimHidBackend(choice.socketPath, error);
    return createHidrawBackend(error);
}
