#include "platform/pointer/fake/fakexinputdevices.h"

std::vector<XInputDeviceInfo> FakeXInputDevices::devices()
{
    std::vector<XInputDeviceInfo> infos;
    for (const Device &device : list)
        infos.push_back(device.info);
    return infos;
}

FakeXInputDevices::Device *FakeXInputDevices::find(int id)
{
    for (Device &device : list) {
        if (device.info.id == id)
            return &device;
    }
    return nullptr;
}

std::optional<XInputProperty> FakeXInputDevices::property(int device, const QByteArray &name)
{
    const Device *found = find(device);
    if (!found || !found->properties.contains(name))
        return std::nullopt;
    return found->properties.value(name);
}

bool FakeXInputDevices::setProperty(int device, const QByteArray &name, const XInputProperty &value)
{
    Device *found = find(device);
    if (!found || found->refusesChanges)
        return false;
    found->properties[name] = value;
    ++changes;
    return true;
}
