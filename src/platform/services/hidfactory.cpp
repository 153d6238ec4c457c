#include "platform/hid/hidbackend.h"

#include <QString>

QString hidBackendSpec(const QString &deviceOption)
{
    if (!deviceOption.isEmpty())
        return deviceOption;
    const QString fromEnvironment = qEnvironmentVariable("QXMOUSE_DEVICE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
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
