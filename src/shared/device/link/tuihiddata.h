// The component through which both programs reach the mouse. It keeps no
// device open between calls: every operation lists the present collections
// anew, picks those of the mouse (hardware-ID filter from config.ini, usage
// page and usage, report length), opens each, moves one report and closes
// it. Input is the exception: HidFindAndReadDevice starts one reader thread
// per matching collection until HidStopRead. All operations are called on
// the component's own thread, never from an event handler running on a
// reader thread (FastOnData).
//
// Readers hand each report to the component's thread and wait until its
// handlers have run, so reports arrive one at a time and in order, and a
// reader never reads ahead of what the program has taken. The wait ends
// early when HidStopRead raises the stop signal.
#pragma once

#include "platform/hid/hiddescriptor.h"
#include "shared/records/usageandpage.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class HidBackend;
class HidDevice;
class WaitEvent;
struct HidCollectionInfo;

// Report buffer: the report ID immediately followed by the payload, so the
// address of ReportID is the start of the report as the device sees it.
// 65,540 bytes: allocate it (or the THIDDataParam holding it) on the heap.
struct THidReallyData {
    std::uint8_t ReportID;
    std::uint8_t DATAReally[65535];
    // Feature reports: bytes to move counted from ReportID. Output reports:
    // payload bytes after ReportID.
    std::uint32_t DATASIZE;
};

static_assert(offsetof(THidReallyData, DATAReally) == 1);
static_assert(offsetof(THidReallyData, DATASIZE) == 65536);
static_assert(sizeof(THidReallyData) == 65540);

struct THIDDataParam {
    USAGE_AND_PAGE UsageAndPage; // which collection is addressed
    QString DeviceID;            // informational; does not narrow the selection
    THidReallyData Data;
    // Set by HidFindAndSetFeatureReport to the 1-based position (in
    // enumeration order) of the collection it used last; the handle itself
    // is closed before the call returns. 0 when none was used.
    std::uint32_t DeviceHandle;
};

class TuiHIDData;

// One input reader: owns its own open device and ends on the stop signal of
// the generation it was started in, or when its device goes away.
class TuiHidDeviceReadThread : public QThread
{
    Q_OBJECT

public:
    TuiHidDeviceReadThread(TuiHIDData *hidData, HidBackend &backend,
                           const HidCollectionInfo &collection, std::shared_ptr<WaitEvent> stop,
                           quint64 generation);
    ~TuiHidDeviceReadThread() override;

    bool isOpen() const { return m_device != nullptr; }

protected:
    void run() override;

private:
    // False when the stop signal ended the wait for the component's thread.
    bool deliver(std::size_t bytesRead);
    bool handOverAndWait(const QByteArray &report, std::size_t bytesRead);

    TuiHIDData *FHIDData; // not owned; outlives the reader
    QString FDeviceID;
    QString FDevicePath;
    std::unique_ptr<HidDevice> m_device;
    std::uint32_t FInputReportLength;
    std::vector<std::uint8_t> FReport;
    // The collection's input button fields, for OnParsedData.
    std::shared_ptr<const std::vector<HidButtonField>> m_buttons;
    std::shared_ptr<WaitEvent> m_stop;
    // Raised by the component's thread once it has run the handlers of the
    // report handed over; shared with the queued call, which may outlive us.
    std::shared_ptr<WaitEvent> m_taken;
    quint64 m_generation;
};

class TuiHIDData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool FastOnData READ FastOnData WRITE setFastOnData)

public:
    // The result of the two feature operations when no collection was
    // handled (no mouse, or none able to take the report): ENODEV (19).
    // When the collections could not be listed at all, the listing's own
    // (non-zero) code is returned instead, and a collection that did not
    // answer its opening in time gives ETIMEDOUT: a mouse that hangs is not
    // a missing one.
    static constexpr std::uint32_t NoCollectionHandled = 19;

    // hidFilter: the hardware IDs of the mouse (ProgramConfig::hidFilter());
    // empty lets every collection with the right usages through.
    TuiHIDData(std::shared_ptr<HidBackend> backend, const QStringList &hidFilter,
               QObject *owner = nullptr);
    ~TuiHIDData() override;

    // Starts one reader per matching collection. HIDID does not narrow the
    // selection (the monitor passes "*").
    void HidFindAndReadDevice(USAGE_AND_PAGE UsageAndPage, const QString &HIDID);
    // Sends DATASIZE + 1 bytes from ReportID as an output report to every
    // matching collection whose output reports are that long. True if at
    // least one write succeeded.
    bool HidFindAndWriteDevice(const THIDDataParam &ReportData);
    // Reads a DATASIZE-byte feature report (ReportID first) from every
    // matching collection whose feature reports are that long; the last
    // success lands in ReportData.Data. Returns the code of the last
    // collection handled, 0 = success.
    std::uint32_t HidFindAndGetFeatureReport(THIDDataParam &ReportData);
    // Sends DATASIZE bytes from ReportID as a feature report to every
    // matching collection whose feature reports are that long. Returns the
    // code of the last collection handled, 0 = success.
    std::uint32_t HidFindAndSetFeatureReport(THIDDataParam &ReportData);
    // Ends every reader running now; returns once they have ended. Readers
    // started later are not affected.
    void HidStopRead();
    // True if at least one collection passing the filter has the usage page
    // and usage of the request and can be opened. Moves nothing. When false,
    // *why (if given) gets NoCollectionHandled, the listing's code, or
    // ETIMEDOUT for a mouse that is there but did not answer.
    bool IsDeviceExist(const THIDDataParam &ReportData, std::uint32_t *why = nullptr);

    // When true, the input events run on the reader thread instead of the
    // component's thread, and the reader does not wait for anyone.
    bool FastOnData() const { return m_fastOnData.load(); }
    void setFastOnData(bool fast) { m_fastOnData.store(fast); }

    // The hardware-ID filter, fixed at construction.
    QStringList hidDeviceList() const { return FHidDeviceList; }
    // Readers started and not yet ended or reaped.
    int runningReaders() const;
    // Readers that have handed a report to the component's thread and wait
    // for its handlers to run.
    int readersWaitingForHandOver() const { return m_waitingReaders.load(); }

    // The button change a report stands for, as OnParsedData gives it: the
    // first usage released since the previous parsed report in the low 16
    // bits, else the first newly pressed usage in the high 16 bits, else 0.
    // 0 as well when the report has no button fields, is not one of the
    // collection's, or has more than MaxParsedUsages usages on; the previous
    // list then stays as it was. The previous list belongs to this component
    // and is shared by all its readers.
    quint32 parseButtonChange(std::span<const HidButtonField> fields,
                              std::span<const std::uint8_t> report);
    static constexpr std::size_t MaxParsedUsages = 100;

    // Whole-string, case-insensitive match of any filter entry against any
    // hardware ID; an empty filter lets everything through.
    static bool passesFilter(const QStringList &filter, const QStringList &hardwareIds);

signals:
    // ReportID is the first byte of the report, Data the bytes after it.
    void OnData(const QString &ADeviceID, const QString &ADevicePath, quint8 ReportID,
                const QByteArray &Data);
    // After OnData, only while connected: the report reduced to one button
    // change (see parseButtonChange).
    void OnParsedData(const QString &ADeviceID, const QString &ADevicePath, quint8 ReportID,
                      quint32 ButtonData);
    // Emitted on the reader thread when a reader loses its device.
    void OnDeviceNotConnected(const QString &ADeviceID, const QString &ADevicePath);

private:
    friend class TuiHidDeviceReadThread;

    // Collections that pass the filter and carry the requested usage, in
    // enumeration order, each with its 1-based position. *listError gets the
    // enumeration's code.
    struct Match {
        std::uint32_t position;
        const HidCollectionInfo *info;
    };
    std::vector<HidCollectionInfo> enumerate(std::uint32_t *listError) const;
    std::vector<Match> matching(const std::vector<HidCollectionInfo> &all,
                                USAGE_AND_PAGE usageAndPage) const;
    void reapFinishedReaders();
    // Runs the input events for one report (report ID first, the whole
    // input buffer; bytesRead of it were read). currentGeneration, when
    // given, is checked before each event: a report handed over before
    // HidStopRead is not delivered after it.
    void emitReport(const QString &deviceId, const QString &devicePath, const QByteArray &report,
                    std::size_t bytesRead, std::span<const HidButtonField> buttons,
                    const quint64 *generation);

    std::shared_ptr<HidBackend> m_backend;
    QStringList FHidDeviceList;
    std::atomic<bool> m_fastOnData{false};
    std::shared_ptr<WaitEvent> m_stop; // of the current reader generation
    quint64 m_generation = 0;
    std::vector<std::unique_ptr<TuiHidDeviceReadThread>> m_readers;
    std::atomic<int> m_waitingReaders{0};
    // Usages that were on at the previous parsed report; 0 ends the list.
    // Locked because FastOnData readers parse concurrently.
    std::mutex m_parseMutex;
    std::array<std::uint16_t, MaxParsedUsages> m_previousUsages{};
};
