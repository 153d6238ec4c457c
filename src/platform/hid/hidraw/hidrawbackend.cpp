#include "platform/hid/hidraw/hidrawbackend.h"

#include "platform/hid/hardwareids.h"
#include "platform/hid/hiddescriptor.h"
#include "platform/wait/waitnative.h"

#include <QFile>

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

// Transfers are plain hidraw calls on one descriptor rather than hidapi:
// callers need the exact errno of a failure (EPIPE stall, ENODEV removal,
// ETIMEDOUT), which hidapi only hands back as text, and the input reader
// must poll() the very descriptor it reads from, which hidapi does not
// expose. Every call is bounded by the kernel's transfer timeout.

namespace
{

// The ioctl size field has 14 bits; the kernel's own limit is lower still.
constexpr std::size_t MaxIoctlReport = (1u << _IOC_SIZEBITS) - 1;

HidResult lastError()
{
    const int e = errno;
    return e > 0 ? static_cast<HidResult>(e) : static_cast<HidResult>(EIO);
}

// How long a failed transfer waits for its node to hang up before the
// failure is taken as the device's own answer.
constexpr int RemovalGraceMs = 100;

// A transfer cut off by the removal of its device does not fail with ENODEV:
// the kernel gives the waiting call EIO (UHID; USB gives EPROTO, ESHUTDOWN
// and the like) and takes the node away a moment later. The node hangs up
// once it is gone, so a failure followed by a hang-up is a removal.
HidResult transferError(int fd)
{
    const HidResult error = lastError();
    // Errors about the call itself, not the device.
    if (error == HidError::DeviceGone || error == HidError::InvalidArgument ||
        error == static_cast<HidResult>(ENOTTY))
        return error;
    // No events asked: only a hang-up (or error) ends the wait early.
    pollfd p{fd, 0, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, RemovalGraceMs);
    } while (ready < 0 && errno == EINTR);
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR)))
        return HidError::DeviceGone;
    return error;
}

unsigned long featureRequest(bool set, std::size_t size)
{
    return set ? static_cast<unsigned long>(HIDIOCSFEATURE(size))
               : static_cast<unsigned long>(HIDIOCGFEATURE(size));
}

class HidrawDevice : public HidDevice
{
public:
    HidrawDevice(int fd, bool numberedReports) : m_fd(fd), m_numbered(numberedReports) {}
    ~HidrawDevice() override { ::close(m_fd); }

    HidResult setFeatureReport(std::span<const std::uint8_t> report) override
    {
        if (report.empty() || report.size() > MaxIoctlReport)
            return HidError::InvalidArgument;
        // The kernel only reads this buffer; ioctl() just is not const-aware.
        auto *data = const_cast<std::uint8_t *>(report.data());
        int rc;
        do {
            rc = ::ioctl(m_fd, featureRequest(true, report.size()), data);
        } while (rc < 0 && errno == EINTR);
        return rc < 0 ? transferError(m_fd) : HidError::Success;
    }

    HidResult getFeatureReport(std::span<std::uint8_t> report, std::size_t *received) override
    {
        if (received)
            *received = 0;
        if (report.empty() || report.size() > MaxIoctlReport)
            return HidError::InvalidArgument;
        int rc;
        do {
            rc = ::ioctl(m_fd, featureRequest(false, report.size()), report.data());
        } while (rc < 0 && errno == EINTR);
        if (rc < 0)
            return transferError(m_fd);
        const std::size_t got = std::min(static_cast<std::size_t>(rc), report.size());
        // The kernel hands over whatever the device sent, even a report
        // shorter than asked. A caller that does not take the count would
        // see the rest of its buffer as if the device had sent it.
        if (!received && got < report.size())
            return static_cast<HidResult>(EPROTO);
        if (received)
            *received = got;
        return HidError::Success;
    }

    HidResult writeOutputReport(std::span<const std::uint8_t> report) override
    {
        if (report.empty())
            return HidError::InvalidArgument;
        ssize_t n;
        do {
            n = ::write(m_fd, report.data(), report.size());
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            return lastError();
        return static_cast<std::size_t>(n) == report.size() ? HidError::Success
                                                            : static_cast<HidResult>(EIO);
    }

    HidReadResult readInputReport(std::span<std::uint8_t> buffer,
                                  const HidStopSignal &stop) override
    {
        HidReadResult result;
        if (!stop.isValid()) {
            result.status = HidReadStatus::Stopped;
            return result;
        }
        // Unnumbered reports arrive without an ID byte: put the 0 in front.
        const std::size_t offset = m_numbered ? 0 : 1;
        if (buffer.size() <= offset) {
            result.error = HidError::InvalidArgument;
            return result;
        }
        for (;;) {
            int waitError = 0;
            const NativeWaitResult ready = waitForEventOrReady(stop, m_fd, &waitError);
            if (ready == NativeWaitResult::Failed) {
                result.error = static_cast<HidResult>(waitError);
                return result;
            }
            if (ready == NativeWaitResult::Event) { // raised, or the event went bad
                result.status = HidReadStatus::Stopped;
                return result;
            }
            if (ready == NativeWaitResult::HungUp) {
                result.status = HidReadStatus::DeviceGone;
                result.error = HidError::DeviceGone;
                return result;
            }
            const ssize_t n = ::read(m_fd, buffer.data() + offset, buffer.size() - offset);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                // hidraw answers EIO once its device has been removed.
                if (errno == EIO || errno == ENODEV) {
                    result.status = HidReadStatus::DeviceGone;
                    result.error = HidError::DeviceGone;
                } else {
                    result.error = lastError();
                }
                return result;
            }
            if (offset)
                buffer[0] = 0;
            result.status = HidReadStatus::Data;
            result.size = n == 0 ? 0 : static_cast<std::size_t>(n) + offset;
            return result;
        }
    }

private:
    int m_fd;
    bool m_numbered;
};

QByteArray readDescriptorFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    // sysfs reports no size for this attribute: read to the end, bounded.
    return file.read(static_cast<qint64>(HidDescriptorLimits::MaxDescriptorSize) + 1);
}

QString sysattr(udev_device *device, const char *name)
{
    if (!device)
        return QString();
    const char *value = udev_device_get_sysattr_value(device, name);
    return value ? QString::fromUtf8(value) : QString();
}

struct Node {
    int number = 0;
    QString devnode;
    QString syspath;
    HidUdevIdentity identity;
};

} // namespace

HidResult HidrawBackend::enumerate(std::vector<HidCollectionInfo> &collections)
{
    collections.clear();
    udev *context = udev_new();
    if (!context)
        return lastError();
    udev_enumerate *scan = udev_enumerate_new(context);
    if (!scan) {
        const HidResult error = lastError();
        udev_unref(context);
        return error;
    }
    std::vector<Node> nodes;
    udev_enumerate_add_match_subsystem(scan, "hidraw");
    const int scanned = udev_enumerate_scan_devices(scan);
    if (scanned < 0) {
        udev_enumerate_unref(scan);
        udev_unref(context);
        return static_cast<HidResult>(-scanned);
    }
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(scan))
    {
        udev_device *device =
            udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (!device)
            continue;
        const char *devnode = udev_device_get_devnode(device);
        const char *sysnum = udev_device_get_sysnum(device);
        udev_device *hid = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
        const char *hidId = hid ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
        if (devnode && hidId) {
            Node node;
            node.number = sysnum ? std::atoi(sysnum) : 0;
            node.devnode = QString::fromUtf8(devnode);
            node.syspath = QString::fromUtf8(udev_device_get_syspath(device));
            node.identity.hidId = QString::fromUtf8(hidId);
            // Parents belong to their child; only the child is unreferenced.
            udev_device *usbInterface =
                udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_interface");
            udev_device *usbDevice =
                udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
            node.identity.interfaceNumber = sysattr(usbInterface, "bInterfaceNumber");
            node.identity.bcdDevice = sysattr(usbDevice, "bcdDevice");
            node.identity.numInterfaces = sysattr(usbDevice, "bNumInterfaces");
            nodes.push_back(std::move(node));
        }
        udev_device_unref(device);
    }
    udev_enumerate_unref(scan);
    udev_unref(context);

    std::sort(nodes.begin(), nodes.end(),
              [](const Node &a, const Node &b) { return a.number < b.number; });
    for (const Node &node : nodes) {
        const QByteArray raw =
            readDescriptorFile(node.syspath + QStringLiteral("/device/report_descriptor"));
        const HidDescriptorInfo parsed = parseHidReportDescriptor(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(raw.constData()),
                                          static_cast<std::size_t>(raw.size())));
        // A node we cannot inspect is skipped, like a collection whose
        // capabilities cannot be read.
        if (raw.isEmpty() || !parsed.ok)
            continue;
        const int count = static_cast<int>(parsed.collections.size());
        for (int i = 0; i < count; ++i) {
            const HidDescriptorCollection &c = parsed.collections[static_cast<std::size_t>(i)];
            HidCollectionInfo info;
            info.path = node.devnode;
            info.hardwareIds = composeHidHardwareIds(
                node.identity, HidCollectionPlace{i, count, c.usagePage, c.usage});
            if (info.hardwareIds.isEmpty())
                continue;
            info.usagePage = c.usagePage;
            info.usage = c.usage;
            info.inputReportLength = c.inputReportLength;
            info.outputReportLength = c.outputReportLength;
            info.featureReportLength = c.featureReportLength;
            info.inputButtons = c.inputButtons;
            collections.push_back(std::move(info));
        }
    }
    return HidError::Success;
}

std::unique_ptr<HidDevice> HidrawBackend::open(const QString &path, HidResult *error)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = lastError();
        return nullptr;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = static_cast<HidResult>(ENOTTY);
        return nullptr;
    }
    // Only reads need to know whether the node numbers its reports.
    bool numbered = true;
    int size = 0;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
        hidraw_report_descriptor descriptor = {};
        descriptor.size = static_cast<__u32>(size);
        if (::ioctl(fd, HIDIOCGRDESC, &descriptor) == 0) {
            const HidDescriptorInfo parsed = parseHidReportDescriptor(
                std::span<const std::uint8_t>(descriptor.value, descriptor.size));
            if (parsed.ok)
                numbered = parsed.usesReportIds;
        }
    }
    if (error)
        *error = HidError::Success;
    return std::make_unique<HidrawDevice>(fd, numbered);
}

std::unique_ptr<HidBackend> createHidrawBackend(QString *error)
{
    if (error)
        error->clear();
    return std::make_unique<HidrawBackend>();
}
