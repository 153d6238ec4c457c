// Arrival and removal of hidraw nodes, from a udev monitor (the events udevd
// sends once it has set a node up, so a node that arrives can be opened).
#pragma once

#include "platform/hotplug/hotplugsource.h"

class QSocketNotifier;
struct udev;
struct udev_monitor;

class UdevHotplugSource : public HotplugSource
{
    Q_OBJECT

public:
    explicit UdevHotplugSource(QObject *parent = nullptr);
    ~UdevHotplugSource() override;

    QString name() const override { return QStringLiteral("udev"); }
    bool start(QString *error) override;

    // The monitor's descriptor once started, else -1.
    int fd() const;

private:
    void readEvents();
    void release();

    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};
