// The channel to the mouse's filter driver, exchanging data through device
// I/O control calls. Nothing in the programs hands it the initialisation
// block that starts an exchange, so in practice it reads its settings from
// config.ini and follows device arrival and removal without moving data;
// it is kept so that a driver can be served later without new plumbing.
//
// Threads: everything runs on the component's thread except OnDataReceived,
// which the two exchange workers emit on their own threads. A handler
// connected directly must not block on the component's thread (the workers
// are joined there when the exchange stops).
#pragma once

#include "shared/records/records.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <thread>

class DeviceIoOpener;
class ProgramConfig;

// Section "DEVICE" of config.ini.
struct TDriverInfo {
    QString InfFileName;
    QString FileName;
    QString ServiceName;
    QString ServiceNamex86;
    QString ServiceNamex64;
    QString DeviceName;
    Integer WHQL = 0;
    Integer X32WHQL = 0;
    Integer UpperFilter = 0;
};

class TuiSTDCommand : public QObject
{
    Q_OBJECT

public:
    // DeviceRW's result when the device node cannot be opened.
    static constexpr std::uint32_t DeviceNotOpened = 21;
    // Delay between a device arrival or removal and the (re)start of the
    // exchange.
    static constexpr int StartDelayMs = 1500;

    // Takes its device lists and [DEVICE] values from config; opener
    // reaches the driver.
    TuiSTDCommand(std::shared_ptr<DeviceIoOpener> opener, const ProgramConfig &config,
                  QObject *owner = nullptr);
    ~TuiSTDCommand() override;

    // True if the device node can be opened for reading and writing.
    bool IsDeviceExist() const;
    // Opens the node, issues one request with Buffer as input and output of
    // Count bytes, closes the node and returns the system's code (0 =
    // success); DeviceNotOpened when the node cannot be opened.
    std::uint32_t DeviceRW(void *Buffer, std::uint32_t Count, std::uint32_t IoControlCode);

    // Keeps a copy of the block, the codes and the report lengths; a size of
    // 0 changes nothing.
    void SetDeviceInitData(const void *DeviceInitData, std::uint32_t DeviceInitDataSize,
                           std::uint32_t DeviceInitIoControlCode, std::uint32_t ReadIoControlCode,
                           std::uint32_t AInputReportLength, std::uint32_t AOutputReportLength);
    // The same, then sends the block with the initialisation code.
    void SetMonitorData(const void *DeviceInitData, std::uint32_t DeviceInitDataSize,
                        std::uint32_t DeviceInitIoControlCode, std::uint32_t ReadIoControlCode,
                        std::uint32_t AInputReportLength, std::uint32_t AOutputReportLength);
    // Sends the kept block again (nothing when none is kept).
    void SetMonitorData();

    // Starts the exchange (stopping a running one first); nothing happens
    // while no initialisation block is kept.
    void StartMonitorDevice();
    // Stops the exchange and waits for its workers to end.
    void StopMonitorDevice();

    QStringList GetHIDDeviceList() const { return FHidDeviceList; }
    QStringList GetUSBDeviceList() const { return FUsbDeviceList; }
    const TDriverInfo &driverInfo() const { return FDriverInfo; }
    QString devicePath() const { return FDevicePath; }
    // An exchange was started and has not been stopped since.
    bool isActive() const { return FActive; }
    // The delayed (re)start after an arrival or removal is pending.
    bool isStartPending() const { return FTimerToStartMonitor.isActive(); }

public slots:
    // For the device arrival notifier.
    void deviceArrived();
    void deviceRemoved();

signals:
    void OnDeviceArrialEvent();
    void OnDeviceRemovalEvent();
    // Emitted on a worker thread with the bytes one read brought back.
    void OnDataReceived(const QByteArray &Data);

private:
    struct Exchange;

    void readConfig(const ProgramConfig &config);
    void timerTick();
    // Tells the workers to stop; they end on their own, closing the read
    // handle (joined by the next stopExchange).
    void signalStop();
    void stopExchange();
    static void runWorker(TuiSTDCommand *self, std::shared_ptr<Exchange> exchange, int index);

    std::shared_ptr<DeviceIoOpener> m_opener;
    QStringList FHidDeviceList;
    QStringList FUsbDeviceList;
    TDriverInfo FDriverInfo;
    QString FDevicePath;
    QTimer FTimerToStartMonitor;
    bool FActive = false;
    QByteArray FDeviceInitData;
    std::uint32_t FReadIOCode = 0;
    std::uint32_t FDeviceDataInitIOCode = 0;
    std::uint32_t FInputReportLength = 0;
    std::uint32_t FOutputReportLength = 0;
    std::weak_ptr<Exchange> m_exchange; // owned by the workers
    std::thread m_workers[2];
};
