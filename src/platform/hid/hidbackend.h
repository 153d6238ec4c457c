// HID access adapter: finds the HID top-level collections of the machine and
// moves reports to and from one of them. Backends: hidraw (real hardware on
// Linux), sim (the qxmouse-sim daemon), and fakes for tests. The device-link
// component (TuiHIDData) works only through this interface.
//
// Conventions shared by every backend:
// - Report buffers start with the report ID byte, payload after it, exactly
//   like the Windows HID class driver: a device without report IDs uses 0 as
//   the first byte, which the backend strips on the way out and prepends on
//   the way in.
// - Results are 32-bit codes, 0 = success. On Linux they are errno values:
//   EPIPE a stalled or refused transfer, ENODEV a removed device, ETIMEDOUT a
//   device that does not answer, EINVAL a buffer the collection cannot take,
//   EACCES/EPERM no permission to open the node.
// - Nothing blocks without a bound: transfers end after the kernel's (or the
//   backend's) timeout; readInputReport() waits for data, the stop signal or
//   the loss of the device, never in a sleep loop.
// - A HidBackend is used from one thread at a time. Each HidDevice is used
//   by one thread at a time; several HidDevice objects may be open on the
//   same collection at once (transfers on the main thread, a reader on its
//   own thread).
#pragma once

#include "platform/hid/hiddescriptor.h"
#include "platform/wait/waitevent.h"

#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

using HidResult = std::uint32_t;

namespace HidError
{
constexpr HidResult Success = 0;
constexpr HidResult Refused = EPIPE;          // stalled or refused transfer
constexpr HidResult DeviceGone = ENODEV;      // device removed, or none present
constexpr HidResult TimedOut = ETIMEDOUT;     // device did not answer in time
constexpr HidResult InvalidArgument = EINVAL; // buffer the collection cannot take
constexpr HidResult NotFound = ENOENT;        // no such path
} // namespace HidError

// Readable (translated) text for a result code, e.g. for qxctl and logs.
QString hidErrorText(HidResult code);

// One top-level collection as the Windows HID class presents it. A hidraw
// node that carries several top-level collections yields one entry per
// collection, all with the same path.
struct HidCollectionInfo {
    QString path;            // what HidBackend::open() takes
    QStringList hardwareIds; // most specific first; hardwareIds.first() is the device ID
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // Longest report of each kind in this collection, report ID byte
    // included (0 when the collection has none of that kind), as in HIDP_CAPS.
    std::uint32_t inputReportLength = 0;
    std::uint32_t outputReportLength = 0;
    std::uint32_t featureReportLength = 0;
    // Button fields of the input reports, from the report descriptor; what
    // HidP_GetUsagesEx would read on Windows. Empty when the backend does
    // not know the descriptor: then no report has a usage on.
    std::vector<HidButtonField> inputButtons;
};

// The stop signal readers wait on beside the device: the platform's wait
// primitive. Raised stays raised until reset(); raising twice is the same as
// once.
using HidStopSignal = WaitEvent;

enum class HidReadStatus {
    Data,       // one input report is in the buffer (size bytes, report ID first)
    Stopped,    // the stop signal was raised (or is invalid)
    DeviceGone, // the device was removed; the reader should end
    Error,      // any other failure (error holds the code); the caller may retry
};

struct HidReadResult {
    HidReadStatus status = HidReadStatus::Error;
    std::size_t size = 0;                // bytes in the buffer for Data, report ID included
    HidResult error = HidError::Success; // for DeviceGone and Error
};

// One open collection. Closed by its destructor.
class HidDevice
{
public:
    virtual ~HidDevice() = default;

    // Sends report[0] as the report ID and the rest as payload.
    virtual HidResult setFeatureReport(std::span<const std::uint8_t> report) = 0;
    // report[0] holds the report ID to ask for; on success report is filled
    // from the start (report ID first) and *received (if given) holds the
    // number of bytes the device returned, report ID included. The hidraw
    // backend fails a reply shorter than report with EPROTO when received is
    // not given: the caller could not tell it from a whole one.
    virtual HidResult getFeatureReport(std::span<std::uint8_t> report,
                                       std::size_t *received = nullptr) = 0;
    // Sends report[0] as the report ID and the rest as payload.
    virtual HidResult writeOutputReport(std::span<const std::uint8_t> report) = 0;
    // Waits for one input report, the stop signal or the loss of the device.
    // The report lands at the start of buffer, report ID first; a report longer
    // than the buffer is truncated to it. A raised stop signal wins over
    // pending data.
    virtual HidReadResult readInputReport(std::span<std::uint8_t> buffer,
                                          const HidStopSignal &stop) = 0;
};

class HidBackend
{
public:
    virtual ~HidBackend() = default;

    // Short name for diagnostics: "hidraw", "sim", "fake".
    virtual QString name() const = 0;
    // All present top-level collections, in a stable order. A failure to list
    // at all gives a non-zero code and leaves collections empty; collections
    // that cannot be inspected are skipped silently.
    virtual HidResult enumerate(std::vector<HidCollectionInfo> &collections) = 0;
    // Opens a path from enumerate() for reading and writing, shared with
    // other openers. Null with *error set on failure.
    virtual std::unique_ptr<HidDevice> open(const QString &path, HidResult *error) = 0;
};

// What a device choice names: "hid" (or empty) = hidraw, "sim" = simulator on
// its default socket (socketPath empty), "sim:<socket>" = simulator on that
// socket. The device-arrival source is chosen from the same choice.
struct HidBackendChoice {
    enum class Kind { Hidraw, Sim };
    Kind kind = Kind::Hidraw;
    QString socketPath; // Sim only; empty = the default socket
};
// False with *error set (translated) for a device choice that names no backend.
bool parseHidBackendSpec(const QString &spec, HidBackendChoice *choice, QString *error);
