// Device I/O control on a driver's device node: the channel to the mouse's
// filter driver. One handle per open; control() is one request with a buffer
// that is both input and output; read() waits for the driver to have data
// and fetches it with a read request, and can be cancelled from another
// thread. Error codes are the system's (errno on Linux), 0 = success.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class DeviceIoHandle
{
public:
    enum class ReadStatus {
        Data,      // the request succeeded; bytes holds how many came back
        Cancelled, // cancel() was called
        Failed,    // the device went away or refused the request; see error
    };

    struct ReadResult {
        ReadStatus status = ReadStatus::Failed;
        std::uint32_t bytes = 0;
        std::uint32_t error = 0;
    };

    virtual ~DeviceIoHandle() = default;

    // Issues one request; buffer holds count bytes going in and coming out.
    virtual std::uint32_t control(std::uint32_t code, void *buffer, std::uint32_t count) = 0;
    // Blocks until the device has data, fails, or cancel() is called; then
    // issues one request with the read code into buffer (size bytes). Only
    // one read at a time per handle.
    virtual ReadResult read(std::uint32_t code, void *buffer, std::uint32_t size) = 0;
    // Thread-safe and lasting: the pending read and every later one return
    // Cancelled.
    virtual void cancel() = 0;
};

class DeviceIoOpener
{
public:
    virtual ~DeviceIoOpener() = default;
    // Opens the node for reading and writing; null with *error set on failure.
    virtual std::unique_ptr<DeviceIoHandle> open(const QString &path, std::uint32_t *error) = 0;
};

namespace DeviceIo
{

// The node of a driver's device name: "/dev/<name>" on Linux, "\\.\<name>"
// on Windows.
QString devicePath(const QString &deviceName);

// The opener of this platform.
std::shared_ptr<DeviceIoOpener> createOpener();

} // namespace DeviceIo
