// Linux: the node is opened with open(2); requests are ioctl(2) calls that
// get the buffer's address. The driver announces data with POLLIN, and the
// read request returns the number of bytes it filled in. A pending read
// waits in poll() on the node and on an eventfd that cancel() makes ready.
#include "platform/devio/deviceio.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{

std::uint32_t errnoCode(int value)
{
    return static_cast<std::uint32_t>(value);
}

// A request number that declares a transfer larger than the caller's buffer
// would let the driver write past it: refuse it instead.
bool fitsBuffer(std::uint32_t code, std::uint32_t count)
{
    return _IOC_DIR(code) == _IOC_NONE || _IOC_SIZE(code) <= count;
}

class PosixDeviceIoHandle : public DeviceIoHandle
{
public:
    PosixDeviceIoHandle(int fd, int cancelFd) : m_fd(fd), m_cancelFd(cancelFd) {}
    ~PosixDeviceIoHandle() override
    {
        ::close(m_fd);
        ::close(m_cancelFd);
    }

    PosixDeviceIoHandle(const PosixDeviceIoHandle &) = delete;
    PosixDeviceIoHandle &operator=(const PosixDeviceIoHandle &) = delete;

    std::uint32_t control(std::uint32_t code, void *buffer, std::uint32_t count) override
    {
        if ((count > 0 && !buffer) || !fitsBuffer(code, count))
            return errnoCode(EINVAL);
        int result = 0;
        do {
            result = ::ioctl(m_fd, static_cast<unsigned long>(code), buffer);
        } while (result < 0 && errno == EINTR);
        return result < 0 ? errnoCode(errno) : 0;
    }

    ReadResult read(std::uint32_t code, void *buffer, std::uint32_t size) override
    {
        if ((size > 0 && !buffer) || !fitsBuffer(code, size))
            return {ReadStatus::Failed, 0, errnoCode(EINVAL)};
        pollfd fds[2] = {{m_cancelFd, POLLIN, 0}, {m_fd, POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return {ReadStatus::Failed, 0, errnoCode(errno)};
            if (fds[0].revents != 0)
                return {ReadStatus::Cancelled, 0, 0};
            if (fds[1].revents & POLLIN)
                break;
            if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))
                return {ReadStatus::Failed, 0, errnoCode(ENODEV)};
        }
        int result = 0;
        do {
            result = ::ioctl(m_fd, static_cast<unsigned long>(code), buffer);
        } while (result < 0 && errno == EINTR);
        if (result < 0)
            return {ReadStatus::Failed, 0, errnoCode(errno)};
        const auto bytes = static_cast<std::uint32_t>(result);
        return {ReadStatus::Data, bytes < size ? bytes : size, 0};
    }

    void cancel() override
    {
        const std::uint64_t one = 1;
        // Never read back, so the descriptor stays ready for every later poll.
        [[maybe_unused]] const ssize_t written = ::write(m_cancelFd, &one, sizeof one);
    }

private:
    int m_fd;
    int m_cancelFd;
};

class PosixDeviceIoOpener : public DeviceIoOpener
{
public:
    std::unique_ptr<DeviceIoHandle> open(const QString &path, std::uint32_t *error) override
    {
        const QByteArray native = QFile::encodeName(path);
        int fd = -1;
        do {
            fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            *error = errnoCode(errno);
            return nullptr;
        }
        const int cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (cancelFd < 0) {
            *error = errnoCode(errno);
            ::close(fd);
            return nullptr;
        }
        *error = 0;
        return std::make_unique<PosixDeviceIoHandle>(fd, cancelFd);
    }
};

} // namespace

namespace DeviceIo
{

std::shared_ptr<DeviceIoOpener> createOpener()
{
    return std::make_shared<PosixDeviceIoOpener>();
}

} // namespace DeviceIo
