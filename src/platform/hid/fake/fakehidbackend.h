// Scripted HID backend for tests: collections, transfer results and input
// reports are set up by the test; every transfer is recorded. Faults: a
// result for the next transfer on a path, every transfer failing after the
// first N, a device that vanishes (now or after N transfers). Safe to use
// from a reader thread and the test thread at once.
#pragma once

#include "platform/hid/hidbackend.h"

#include <QByteArray>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

enum class FakeHidTransferKind { SetFeature, GetFeature, WriteOutput };

struct FakeHidTransfer {
    FakeHidTransferKind kind;
    QString path;
    QByteArray data; // set/write: bytes sent; get: the request buffer (report ID, then zeros)
    HidResult result;
};

class FakeHidBackend : public HidBackend
{
public:
    FakeHidBackend();
    ~FakeHidBackend() override;

    QString name() const override { return QStringLiteral("fake"); }
    HidResult enumerate(std::vector<HidCollectionInfo> &collections) override;
    std::unique_ptr<HidDevice> open(const QString &path, HidResult *error) override;

    // Script
    void addCollection(const HidCollectionInfo &collection);
    void setEnumerateError(HidResult code);
    void setOpenError(const QString &path, HidResult code); // Success clears it
    // The next unscripted transfer on path takes this result; a get feature
    // that succeeds also receives reply (report ID first). Queued in order.
    void scriptReply(const QString &path, HidResult result, const QByteArray &reply = QByteArray());
    // Unscripted get feature on path answers with this (report ID first),
    // instead of the request's report ID followed by zeros.
    void setDefaultFeatureReply(const QString &path, const QByteArray &reply);

    // Faults
    void failTransfersAfter(std::size_t goodTransfers, HidResult code);
    void vanishAfter(std::size_t transfers, const QString &path);
    void removeDevice(const QString &path);
    // Every device open on path receives the report (report ID first). An
    // empty report is a completed read of zero bytes.
    void pushInputReport(const QString &path, const QByteArray &report);

    // Observation
    std::vector<FakeHidTransfer> transfers() const;
    std::size_t openCalls() const;
    std::size_t openDevices(const QString &path) const;
    // Input reports pushed to devices open on path and not yet read.
    std::size_t pendingInputReports(const QString &path) const;
    // Waits (bounded) until every pushed report on path has been read.
    bool waitUntilInputRead(const QString &path,
                            std::chrono::milliseconds bound = std::chrono::seconds(10)) const;
    // Waits (bounded) until exactly count devices are open on path; false on
    // time-out. A safety bound for tests that start readers, not a timing.
    bool waitForOpenDevices(const QString &path, std::size_t count,
                            std::chrono::milliseconds bound = std::chrono::seconds(10)) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
