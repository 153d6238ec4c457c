#include "shared/device/link/tuihiddata.h"

#include "platform/hid/hidbackend.h"

#include <QMetaMethod>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

static_assert(TuiHIDData::NoCollectionHandled == ENODEV);

namespace
{

// ReportID plus the whole payload: the most a THidReallyData can hold.
constexpr std::uint32_t MaxReportBytes = 65536;
// A backend that fails every read without blocking would make the reader
// spin; after this many failures in a row the device counts as lost.
constexpr int MaxConsecutiveReadErrors = 8;

// The report buffer as the device sees it: ReportID, then the payload.
std::uint8_t *reportBytes(THidReallyData &data)
{
    return reinterpret_cast<std::uint8_t *>(&data);
}

const std::uint8_t *reportBytes(const THidReallyData &data)
{
    return reinterpret_cast<const std::uint8_t *>(&data);
}

} // namespace

// ---- TuiHidDeviceReadThread ------------------------------------------------

TuiHidDeviceReadThread::TuiHidDeviceReadThread(TuiHIDData *hidData, HidBackend &backend,
                                               const HidCollectionInfo &collection,
                                               std::shared_ptr<WaitEvent> stop, quint64 generation)
    : FHIDData(hidData),
      FDeviceID(collection.hardwareIds.isEmpty() ? QString() : collection.hardwareIds.first()),
      FDevicePath(collection.path), FInputReportLength(collection.inputReportLength),
      FReport(collection.inputReportLength),
      m_buttons(std::make_shared<const std::vector<HidButtonField>>(collection.inputButtons)),
      m_stop(std::move(stop)), m_taken(std::make_shared<WaitEvent>()), m_generation(generation)
{
    HidResult error = HidError::Success;
    // A reader whose open failed still runs and ends at once, silently.
    m_device = backend.open(collection.path, &error);
}

TuiHidDeviceReadThread::~TuiHidDeviceReadThread()
{
    wait();
}

void TuiHidDeviceReadThread::run()
{
    // Without its hand-over signal a reader could not wait for the
    // component's thread; it ends like one whose open failed.
    if (!m_device || FReport.empty() || !m_taken->isValid())
        return;
    int errorsInARow = 0;
    for (;;) {
        std::fill(FReport.begin(), FReport.end(), std::uint8_t{0});
        const HidReadResult result = m_device->readInputReport(FReport, *m_stop);
        if (result.status == HidReadStatus::Stopped)
            return;
        if (result.status == HidReadStatus::Error && ++errorsInARow < MaxConsecutiveReadErrors)
            continue; // one failed read is not the end of the device
        if (result.status != HidReadStatus::Data) {
            qDebug("ERROR_DEVICE_NOT_CONNECTED++++++++++++++++");
            emit FHIDData->OnDeviceNotConnected(FDeviceID, FDevicePath);
            return;
        }
        errorsInARow = 0;
        if (result.size > 0 && !deliver(std::min(result.size, FReport.size())))
            return;
    }
}

bool TuiHidDeviceReadThread::deliver(std::size_t bytesRead)
{
    // A copy for the handlers: a receiver may keep the data beyond the call.
    const QByteArray report(reinterpret_cast<const char *>(FReport.data()),
                            static_cast<qsizetype>(FReport.size()));
    if (FHIDData->FastOnData()) {
        FHIDData->emitReport(FDeviceID, FDevicePath, report, bytesRead, *m_buttons, nullptr);
        return true;
    }
    return handOverAndWait(report, bytesRead);
}

bool TuiHidDeviceReadThread::handOverAndWait(const QByteArray &report, std::size_t bytesRead)
{
    m_taken->reset();
    ++FHIDData->m_waitingReaders;
    TuiHIDData *target = FHIDData;
    // The call holds shared copies of what it needs: after a stop it may run
    // (and be dropped) when this reader is long gone.
    QMetaObject::invokeMethod(
        target,
        [target, taken = m_taken, buttons = m_buttons, generation = m_generation, id = FDeviceID,
         path = FDevicePath, report, bytesRead] {
            target->emitReport(id, path, report, bytesRead, *buttons, &generation);
            taken->raise();
        },
        Qt::QueuedConnection);

    // Blocks without a time-out: either the component's thread has run the
    // handlers or HidStopRead raised the stop signal. A wait that fails ends
    // the reader rather than let it spin.
    const bool stopped = waitForAny(*m_stop, *m_taken) != WaitResult::Second;
    --FHIDData->m_waitingReaders;
    return !stopped;
}

// ---- TuiHIDData ------------------------------------------------------------

TuiHIDData::TuiHIDData(std::shared_ptr<HidBackend> backend, const QStringList &hidFilter,
                       QObject *owner)
    : QObject(owner), m_backend(std::move(backend)), FHidDeviceList(hidFilter),
      m_stop(std::make_shared<WaitEvent>())
{
}

TuiHIDData::~TuiHIDData()
{
    HidStopRead();
}

bool TuiHIDData::passesFilter(const QStringList &filter, const QStringList &hardwareIds)
{
    if (filter.isEmpty())
        return true;
    for (const QString &entry : filter)
        if (hardwareIds.contains(entry, Qt::CaseInsensitive))
            return true;
    return false;
}

std::vector<HidCollectionInfo> TuiHIDData::enumerate(std::uint32_t *listError) const
{
    std::vector<HidCollectionInfo> all;
    *listError = m_backend ? m_backend->enumerate(all) : HidError::DeviceGone;
    if (*listError != HidError::Success)
        all.clear();
    return all;
}

std::vector<TuiHIDData::Match> TuiHIDData::matching(const std::vector<HidCollectionInfo> &all,
                                                    USAGE_AND_PAGE usageAndPage) const
{
    std::vector<Match> result;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const HidCollectionInfo &info = all[i];
        if (!passesFilter(FHidDeviceList, info.hardwareIds))
            continue;
        if (info.usagePage != usageAndPage.UsagePage || info.usage != usageAndPage.Usage)
            continue;
        result.push_back({static_cast<std::uint32_t>(i + 1), &info});
    }
    return result;
}

bool TuiHIDData::IsDeviceExist(const THIDDataParam &ReportData, std::uint32_t *why)
{
    std::uint32_t listError = 0;
    const auto all = enumerate(&listError);
    std::uint32_t reason = listError != HidError::Success ? listError : NoCollectionHandled;
    for (const Match &match : matching(all, ReportData.UsageAndPage)) {
        HidResult error = HidError::Success;
        if (m_backend->open(match.info->path, &error))
            return true;
        if (error == HidError::TimedOut)
            reason = error;
    }
    if (why)
        *why = reason;
    return false;
}

std::uint32_t TuiHIDData::HidFindAndSetFeatureReport(THIDDataParam &ReportData)
{
    const std::uint32_t size = ReportData.Data.DATASIZE;
    if (size == 0 || size > MaxReportBytes)
        return HidError::InvalidArgument; // nothing sensible to send
    std::uint32_t listError = 0;
    const auto all = enumerate(&listError);
    if (listError != HidError::Success)
        return listError;
    std::uint32_t result = NoCollectionHandled;
    for (const Match &match : matching(all, ReportData.UsageAndPage)) {
        if (match.info->featureReportLength < size)
            continue;
        HidResult error = HidError::Success;
        const auto device = m_backend->open(match.info->path, &error);
        if (!device) {
            if (error == HidError::TimedOut && result == NoCollectionHandled)
                result = error;
            continue;
        }
        ReportData.DeviceHandle = match.position;
        result = device->setFeatureReport(
            std::span<const std::uint8_t>(reportBytes(ReportData.Data), size));
    }
    return result;
}

std::uint32_t TuiHIDData::HidFindAndGetFeatureReport(THIDDataParam &ReportData)
{
    const std::uint32_t size = ReportData.Data.DATASIZE;
    if (size == 0 || size > MaxReportBytes)
        return HidError::InvalidArgument;
    std::uint32_t listError = 0;
    const auto all = enumerate(&listError);
    if (listError != HidError::Success)
        return listError;
    std::uint32_t result = NoCollectionHandled;
    std::vector<std::uint8_t> buffer(size);
    for (const Match &match : matching(all, ReportData.UsageAndPage)) {
        if (match.info->featureReportLength < size)
            continue;
        HidResult error = HidError::Success;
        const auto device = m_backend->open(match.info->path, &error);
        if (!device) {
            if (error == HidError::TimedOut && result == NoCollectionHandled)
                result = error;
            continue;
        }
        std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
        buffer[0] = ReportData.Data.ReportID;
        result = device->getFeatureReport(buffer);
        if (result == HidError::Success)
            std::memcpy(reportBytes(ReportData.Data), buffer.data(), size);
    }
    return result;
}

bool TuiHIDData::HidFindAndWriteDevice(const THIDDataParam &ReportData)
{
    const std::uint32_t payload = ReportData.Data.DATASIZE;
    if (payload >= MaxReportBytes)
        return false;
    const std::uint32_t size = payload + 1; // ReportID travels in front
    std::uint32_t listError = 0;
    const auto all = enumerate(&listError);
    bool written = false;
    for (const Match &match : matching(all, ReportData.UsageAndPage)) {
        // The collection's length counts the ID byte as well.
        if (match.info->outputReportLength < size)
            continue;
        HidResult error = HidError::Success;
        const auto device = m_backend->open(match.info->path, &error);
        if (!device)
            continue;
        if (device->writeOutputReport(std::span<const std::uint8_t>(reportBytes(ReportData.Data),
                                                                    size)) == HidError::Success)
            written = true;
    }
    return written;
}

void TuiHIDData::HidFindAndReadDevice(USAGE_AND_PAGE UsageAndPage, const QString &HIDID)
{
    Q_UNUSED(HIDID);
    reapFinishedReaders();
    std::uint32_t listError = 0;
    const auto all = enumerate(&listError);
    for (const Match &match : matching(all, UsageAndPage)) {
        // A collection without input reports would give a reader nothing
        // to wait for.
        if (match.info->inputReportLength == 0)
            continue;
        auto reader = std::make_unique<TuiHidDeviceReadThread>(this, *m_backend, *match.info,
                                                               m_stop, m_generation);
        reader->start();
        m_readers.push_back(std::move(reader));
    }
}

void TuiHIDData::HidStopRead()
{
    // Every reader started so far watches this signal, while reading and
    // while waiting for this thread to take a report; it stays raised, so
    // none can miss it, and later readers get a fresh one. Raised before the
    // join, so a reader waiting for us cannot hold the join up.
    m_stop->raise();
    for (auto &reader : m_readers)
        reader->wait();
    m_readers.clear();
    m_stop = std::make_shared<WaitEvent>();
    ++m_generation;
}

int TuiHIDData::runningReaders() const
{
    return static_cast<int>(
        std::count_if(m_readers.begin(), m_readers.end(),
                      [](const auto &reader) { return !reader->isFinished(); }));
}

void TuiHIDData::reapFinishedReaders()
{
    m_readers.erase(std::remove_if(m_readers.begin(), m_readers.end(),
                                   [](const auto &reader) { return reader->isFinished(); }),
                    m_readers.end());
}

void TuiHIDData::emitReport(const QString &deviceId, const QString &devicePath,
                            const QByteArray &report, std::size_t bytesRead,
                            std::span<const HidButtonField> buttons, const quint64 *generation)
{
    // Reports read before HidStopRead but not yet handed over are dropped,
    // and so is the rest of a report whose OnData handler stopped the readers.
    const auto current = [&] {
        return !generation || *generation == m_generation;
    };
    if (!current() || report.isEmpty() || bytesRead == 0)
        return;
    const auto reportId = static_cast<quint8>(report.front());
    emit OnData(deviceId, devicePath, reportId,
                report.mid(1, static_cast<qsizetype>(bytesRead) - 1));
    if (!current() || !isSignalConnected(QMetaMethod::fromSignal(&TuiHIDData::OnParsedData)))
        return;
    const quint32 change = parseButtonChange(
        buttons,
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(report.data()),
                                      static_cast<std::size_t>(report.size())));
    emit OnParsedData(deviceId, devicePath, reportId, change);
}

quint32 TuiHIDData::parseButtonChange(std::span<const HidButtonField> fields,
                                      std::span<const std::uint8_t> report)
{
    const std::uint32_t maxLength = hidMaxUsageListLength(fields);
    if (maxLength == 0)
        return 0;
    std::vector<HidUsage> on;
    if (hidUsagesOn(fields, report, MaxParsedUsages, on) != HidUsagesStatus::Success)
        return 0;
    // Pages are dropped: only the usage numbers are compared, as on Windows.
    std::array<std::uint16_t, MaxParsedUsages> current{};
    for (std::size_t i = 0; i < on.size(); ++i)
        current[i] = on[i].usage;
    // The lists are compared and kept up to the collection's longest list,
    // never beyond the storage.
    const std::size_t length = std::min<std::size_t>(maxLength, MaxParsedUsages);
    const auto contains = [length](const auto &list, std::uint16_t usage) {
        for (std::size_t i = 0; i < length && list[i] != 0; ++i)
            if (list[i] == usage)
                return true;
        return false;
    };

    std::lock_guard lock(m_parseMutex);
    std::uint16_t released = 0;
    for (std::size_t i = 0; i < length && m_previousUsages[i] != 0 && released == 0; ++i)
        if (!contains(current, m_previousUsages[i]))
            released = m_previousUsages[i];
    std::uint16_t pressed = 0;
    for (std::size_t i = 0; i < length && current[i] != 0 && pressed == 0; ++i)
        if (!contains(m_previousUsages, current[i]))
            pressed = current[i];
    std::copy_n(current.begin(), length, m_previousUsages.begin());

    if (released != 0)
        return released;
    return static_cast<quint32>(pressed) << 16;
}
