#include "shared/device/link/tuihidevent.h"

#include "platform/hotplug/hotplugsource.h"

#include <QDebug>
#include <QMetaObject>

#include <exception>

TuiHIDEvent::TuiHIDEvent(std::unique_ptr<HotplugSource> source, QObject *owner)
    : QObject(owner), m_source(std::move(source))
{
    if (m_source) {
        m_source->setParent(nullptr); // owned here, not by the Qt tree
        connect(m_source.get(), &HotplugSource::deviceArrived, this,
                [this] { raise(&TuiHIDEvent::OnDeviceArrival, "OnDeviceArrival"); });
        connect(m_source.get(), &HotplugSource::deviceRemoved, this,
                [this] { raise(&TuiHIDEvent::OnDeviceRemove, "OnDeviceRemove"); });
        connect(m_source.get(), &HotplugSource::deviceChanged, this,
                [this] { raise(&TuiHIDEvent::OnDeviceChange, "OnDeviceChange"); });
        QString error;
        m_watching = m_source->start(&error);
        if (!m_watching)
            qDebug().noquote() << "TuiHIDEvent:" << error;
    }
    // Whether or not watching works: one change once the loop runs.
    QMetaObject::invokeMethod(
        this, [this] { raise(&TuiHIDEvent::OnDeviceChange, "OnDeviceChange"); },
        Qt::QueuedConnection);

    FTimerToStartMonitor.setSingleShot(true);
    FTimerToStartMonitor.setInterval(StartDelayMs);
    connect(&FTimerToStartMonitor, &QTimer::timeout, this, &TuiHIDEvent::FTimerToStartMonitorTimer);
    FTimerToStartMonitor.start();
}

TuiHIDEvent::~TuiHIDEvent() = default;

void TuiHIDEvent::FTimerToStartMonitorTimer()
{
    FTimerToStartMonitor.stop();
    raise(&TuiHIDEvent::OnDeviceArrival, "OnDeviceArrival");
}

template <typename Signal> void TuiHIDEvent::raise(Signal signal, const char *name)
{
    try {
        emit(this->*signal)(this);
    } catch (const std::exception &e) {
        qWarning("TuiHIDEvent: %s handler failed: %s", name, e.what());
    } catch (...) {
        qWarning("TuiHIDEvent: %s handler failed", name);
    }
}
