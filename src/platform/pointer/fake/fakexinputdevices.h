// X input devices held in memory: a device list with properties, for the
// logic that picks the mice and encodes libinput's properties.
#pragma once

#include "platform/pointer/x11/libinputmice.h"

#include <QMap>

class FakeXInputDevices : public XInputDevices
{
public:
    struct Device {
        XInputDeviceInfo info;
        QMap<QByteArray, XInputProperty> properties;
        bool refusesChanges = false; // like a driver that rejects a value
    };

    std::vector<XInputDeviceInfo> devices() override;
    std::optional<XInputProperty> property(int device, const QByteArray &name) override;
    bool setProperty(int device, const QByteArray &name, const XInputProperty &value) override;

    Device *find(int id);

    std::vector<Device> list;
    int changes = 0; // accepted setProperty calls
};
