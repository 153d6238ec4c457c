#include "platform/hotplug/udev/udevhotplugsource.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <libudev.h>

#include <cerrno>
#include <cstring>

UdevHotplugSource::UdevHotplugSource(QObject *parent) : HotplugSource(parent) {}

UdevHotplugSource::~UdevHotplugSource()
{
    release();
}

void UdevHotplugSource::release()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
    if (m_udev)
        udev_unref(m_udev);
    m_udev = nullptr;
}

bool UdevHotplugSource::start(QString *error)
{
    release();
    const auto failed = [&](const char *step) {
        const int code = errno;
        release();
        if (error)
            *error =
                QCoreApplication::translate("Hotplug", "Cannot watch for HID devices (%1): %2")
                    .arg(QString::fromLatin1(step), QString::fromLocal8Bit(std::strerror(code)));
        return false;
    };
    m_udev = udev_new();
    if (!m_udev)
        return failed("udev_new");
    // "udev": events after udevd has processed the node (permissions set).
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor)
        return failed("udev_monitor_new_from_netlink");
    if (udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0)
        return failed("udev_monitor_filter_add_match_subsystem_devtype");
    if (udev_monitor_enable_receiving(m_monitor) < 0)
        return failed("udev_monitor_enable_receiving");
    const int descriptor = udev_monitor_get_fd(m_monitor);
    if (descriptor < 0)
        return failed("udev_monitor_get_fd");
    // readEvents() drains the socket: it must never block the main thread.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) < 0)
        return failed("fcntl");
    m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdevHotplugSource::readEvents);
    if (error)
        error->clear();
    return true;
}

int UdevHotplugSource::fd() const
{
    return m_monitor ? udev_monitor_get_fd(m_monitor) : -1;
}

void UdevHotplugSource::readEvents()
{
    // Every event that has arrived; the socket is non-blocking, so this ends
    // with a null device once it is empty.
    while (m_monitor) {
        udev_device *device = udev_monitor_receive_device(m_monitor);
        if (!device)
            break;
        const char *action = udev_device_get_action(device);
        const QByteArray what = action ? QByteArray(action) : QByteArray();
        udev_device_unref(device);
        if (what == "add")
            emit deviceArrived();
        else if (what == "remove")
            emit deviceRemoved();
        else
            emit deviceChanged();
    }
}
