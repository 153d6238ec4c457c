#include "shared/device/driver/tuistdcommand.h"

#include "platform/devio/deviceio.h"
#include "shared/common/programconfig.h"

#include <QDebug>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <vector>

namespace
{

const QString DefaultDriverName = QStringLiteral("usbvfdr00001");

} // namespace

// What the two workers of one exchange share; they own it, so the read
// handle closes when both have ended. They take turns: only the worker
// holding the turn reads, and it hands the turn over as soon as its read
// completes, so the other one reads while it delivers the bytes.
struct TuiSTDCommand::Exchange {
    std::unique_ptr<DeviceIoHandle> handle;
    std::uint32_t readCode = 0;
    std::uint32_t readSize = 0;
    std::mutex mutex;
    std::condition_variable changed;
    int turn = 0;
    bool stop = false;
};

TuiSTDCommand::TuiSTDCommand(std::shared_ptr<DeviceIoOpener> opener, const ProgramConfig &config,
                             QObject *owner)
    : QObject(owner), m_opener(std::move(opener))
{
    readConfig(config);
    FDevicePath = DeviceIo::devicePath(FDriverInfo.DeviceName);
    FTimerToStartMonitor.setInterval(StartDelayMs);
    connect(&FTimerToStartMonitor, &QTimer::timeout, this, &TuiSTDCommand::timerTick);
}

TuiSTDCommand::~TuiSTDCommand()
{
    // The workers wake from a pending read at once when told to stop, so
    // they are joined rather than killed after a grace period.
    stopExchange();
}

void TuiSTDCommand::readConfig(const ProgramConfig &config)
{
    FHidDeviceList = config.driverDeviceList();
    FUsbDeviceList = config.driverUsbDeviceList();
    FDriverInfo.InfFileName = config.driverValue(QStringLiteral("InfFileName"),
                                                 DefaultDriverName + QStringLiteral(".inf"));
    FDriverInfo.FileName =
        config.driverValue(QStringLiteral("FileName"), DefaultDriverName + QStringLiteral(".sys"));
    FDriverInfo.ServiceName = config.driverValue(QStringLiteral("ServiceName"), DefaultDriverName);
    FDriverInfo.ServiceNamex86 =
        config.driverValue(QStringLiteral("ServiceNamex86"), DefaultDriverName);
    FDriverInfo.ServiceNamex64 =
        config.driverValue(QStringLiteral("ServiceNamex64"), DefaultDriverName);
    FDriverInfo.DeviceName = config.driverValue(QStringLiteral("DeviceName"), DefaultDriverName);
    FDriverInfo.WHQL = config.driverInteger(QStringLiteral("WHQL"), 0);
    FDriverInfo.X32WHQL = config.driverInteger(QStringLiteral("X32WHQL"), 0);
    FDriverInfo.UpperFilter = config.driverInteger(QStringLiteral("UpperFilter"), 0);
}

bool TuiSTDCommand::IsDeviceExist() const
{
    std::uint32_t error = 0;
    return m_opener && m_opener->open(FDevicePath, &error) != nullptr;
}

std::uint32_t TuiSTDCommand::DeviceRW(void *Buffer, std::uint32_t Count,
                                      std::uint32_t IoControlCode)
{
    std::uint32_t error = 0;
    const std::unique_ptr<DeviceIoHandle> handle =
        m_opener ? m_opener->open(FDevicePath, &error) : nullptr;
    if (!handle)
        return DeviceNotOpened;
    return handle->control(IoControlCode, Buffer, Count);
}

void TuiSTDCommand::SetDeviceInitData(const void *DeviceInitData, std::uint32_t DeviceInitDataSize,
                                      std::uint32_t DeviceInitIoControlCode,
                                      std::uint32_t ReadIoControlCode,
                                      std::uint32_t AInputReportLength,
                                      std::uint32_t AOutputReportLength)
{
    if (DeviceInitDataSize == 0 || !DeviceInitData)
        return;
    FDeviceInitData = QByteArray(static_cast<const char *>(DeviceInitData),
                                 static_cast<qsizetype>(DeviceInitDataSize));
    FDeviceDataInitIOCode = DeviceInitIoControlCode;
    FReadIOCode = ReadIoControlCode;
    FInputReportLength = AInputReportLength;
    FOutputReportLength = AOutputReportLength;
}

void TuiSTDCommand::SetMonitorData(const void *DeviceInitData, std::uint32_t DeviceInitDataSize,
                                   std::uint32_t DeviceInitIoControlCode,
                                   std::uint32_t ReadIoControlCode,
                                   std::uint32_t AInputReportLength,
                                   std::uint32_t AOutputReportLength)
{
    SetDeviceInitData(DeviceInitData, DeviceInitDataSize, DeviceInitIoControlCode,
                      ReadIoControlCode, AInputReportLength, AOutputReportLength);
    SetMonitorData();
}

void TuiSTDCommand::SetMonitorData()
{
    if (FDeviceInitData.isEmpty())
        return;
    // The driver may write its answer into the buffer; the kept block stays
    // as it was given so that sending it again sends the same bytes.
    QByteArray block = FDeviceInitData;
    DeviceRW(block.data(), static_cast<std::uint32_t>(block.size()), FDeviceDataInitIOCode);
}

void TuiSTDCommand::deviceArrived()
{
    emit OnDeviceArrialEvent();
    FTimerToStartMonitor.start();
}

void TuiSTDCommand::deviceRemoved()
{
    emit OnDeviceRemovalEvent();
    signalStop();
    FTimerToStartMonitor.start();
}

void TuiSTDCommand::timerTick()
{
    FTimerToStartMonitor.stop();
    StartMonitorDevice();
}

void TuiSTDCommand::StartMonitorDevice()
{
    if (FDeviceInitData.isEmpty())
        return;
    stopExchange();
    if (!m_opener)
        return;
    std::uint32_t error = 0;
    std::unique_ptr<DeviceIoHandle> handle = m_opener->open(FDevicePath, &error);
    if (!handle)
        return; // no driver: the next arrival tries again
    FActive = true;
    SetMonitorData();
    if (FInputReportLength == 0)
        return; // nothing to read into: the workers would only spin

    auto exchange = std::make_shared<Exchange>();
    exchange->handle = std::move(handle);
    exchange->readCode = FReadIOCode;
    exchange->readSize = FInputReportLength;
    m_exchange = exchange;
    try {
        for (int i = 0; i < 2; ++i)
            m_workers[i] = std::thread(&TuiSTDCommand::runWorker, this, exchange, i);
    } catch (const std::system_error &e) {
        qWarning("TuiSTDCommand: cannot start the exchange: %s", e.what());
        stopExchange();
    }
}

void TuiSTDCommand::StopMonitorDevice()
{
    stopExchange();
}

void TuiSTDCommand::signalStop()
{
    FActive = false;
    const std::shared_ptr<Exchange> exchange = m_exchange.lock();
    m_exchange.reset();
    if (!exchange)
        return; // no exchange, or its workers have ended already
    {
        const std::lock_guard lock(exchange->mutex);
        exchange->stop = true;
    }
    exchange->changed.notify_all();
    exchange->handle->cancel();
}

void TuiSTDCommand::stopExchange()
{
    signalStop();
    for (std::thread &worker : m_workers) {
        if (worker.joinable())
            worker.join();
    }
}

void TuiSTDCommand::runWorker(TuiSTDCommand *self, std::shared_ptr<Exchange> exchange, int index)
{
    std::vector<char> buffer(exchange->readSize);
    for (;;) {
        {
            std::unique_lock lock(exchange->mutex);
            exchange->changed.wait(lock, [&] { return exchange->stop || exchange->turn == index; });
            if (exchange->stop)
                return;
        }
        const DeviceIoHandle::ReadResult result =
            exchange->handle->read(exchange->readCode, buffer.data(), exchange->readSize);
        const bool gotData = result.status == DeviceIoHandle::ReadStatus::Data;
        {
            const std::lock_guard lock(exchange->mutex);
            exchange->turn = 1 - index;
            // A failed read (device gone, request refused) ends both workers:
            // the partner would otherwise wait for a turn that never comes.
            if (!gotData)
                exchange->stop = true;
        }
        exchange->changed.notify_all();
        if (!gotData)
            return;
        if (result.bytes > 0)
            emit self->OnDataReceived(
                QByteArray(buffer.data(), static_cast<qsizetype>(result.bytes)));
    }
}
