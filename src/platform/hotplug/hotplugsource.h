// Device arrival and removal, as the operating system announces them. The
// device-arrival component (TuiHIDEvent) works only through this interface;
// it does not ask which device came or went, the owner re-scans.
//
// A source lives on the thread that created it and signals there; while
// nothing happens it waits on a descriptor, it never polls on a timer.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class HotplugSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~HotplugSource() override = default;

    // Short name for diagnostics: "udev", "sim", "fake".
    virtual QString name() const = 0;
    // Begins watching. False with *error set (translated) when the source
    // cannot watch at all; it then stays silent.
    virtual bool start(QString *error) = 0;

signals:
    // A HID device interface was added.
    void deviceArrived();
    // A HID device interface was removed (the removal is complete).
    void deviceRemoved();
    // Something else changed about a HID device.
    void deviceChanged();
};
