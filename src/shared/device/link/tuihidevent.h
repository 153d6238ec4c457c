// The component that tells its owner when a HID device interface is added or
// removed, and once shortly after start: a start timer raises one arrival
// 1500 ms after creation, so an owner scans for the mouse even when no device
// event ever comes, and one device-change event is posted at creation and
// delivered once the owner's event loop runs. Which device came or went is
// not looked at; the owner re-scans with TuiHIDData.
//
// Everything runs on the thread that created the component. While nothing
// happens, it waits on its source's descriptor; only the start timer ticks,
// once.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class HotplugSource;

class TuiHIDEvent : public QObject
{
    Q_OBJECT

public:
    static constexpr int StartDelayMs = 1500;

    // Takes source, the program's hot-plug source (may be null: then only
    // the start events come).
    explicit TuiHIDEvent(std::unique_ptr<HotplugSource> source, QObject *owner = nullptr);
    ~TuiHIDEvent() override;

    // False when there is no source or it could not start watching; the
    // component then delivers only its start arrival and start change, as
    // a failed registration is not reported.
    bool isWatching() const { return m_watching; }
    HotplugSource *source() const { return m_source.get(); }
    const QTimer &timerToStartMonitor() const { return FTimerToStartMonitor; }

signals:
    void OnDeviceArrival(QObject *Sender);
    void OnDeviceRemove(QObject *Sender);
    void OnDeviceChange(QObject *Sender);

private:
    void FTimerToStartMonitorTimer();
    // Runs one event; a handler's exception is logged and goes no further,
    // so a faulty handler cannot take the event loop down.
    template <typename Signal> void raise(Signal signal, const char *name);

    std::unique_ptr<HotplugSource> m_source;
    QTimer FTimerToStartMonitor;
    bool m_watching = false;
};
