#include "platform/hid/sim/simhidbackend.h"

#include "platform/hid/hardwareids.h"
#include "platform/hid/sim/simsocket.h"
#include "platform/ipc/runtimedir.h"
#include "platform/wait/waitnative.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <deque>

using namespace SimProtocol;

namespace
{

// Input reports kept for a device that does not read them, like hidraw's
// own queue; the oldest go first.
constexpr std::size_t InputQueueLimit = 64;

struct CollectionShape {
    Collection collection;
    const char *suffix;
    int interfaceNumber;
    int index; // among its interface's collections
    int count;
    std::uint16_t usagePage;
    std::uint16_t usage;
    std::uint32_t input;
    std::uint32_t feature;
};

// Interface 0 is the boot mouse; interface 1 carries the keyboard (for the
// mouse's keystroke functions) and the vendor collection.
constexpr CollectionShape Shapes[] = {
    {Collection::Mouse, "#mouse", 0, 0, 1, 0x01, 0x02, 8, 0},
    {Collection::Keyboard, "#keyboard", 1, 0, 2, 0x01, 0x06, 9, 0},
    {Collection::Vendor, "#vendor", 1, 1, 2, 0xFFA0, 0x01, 8, 4096},
};

// Interface 0: boot mouse without report IDs, 7 bytes: five buttons and
// padding, X and Y (16 bits), wheel, horizontal pan.
constexpr std::uint8_t MouseInterfaceDescriptor[] = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00,             // pointer
    0x05, 0x09, 0x19, 0x01, 0x29, 0x05, 0x15, 0x00, 0x25, 0x01, 0x95, 0x05, // buttons 1..5
    0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x03, 0x81, 0x03,             //   + padding
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x16, 0x01, 0x80, 0x26, 0xFF, 0x7F, // X, Y
    0x75, 0x10, 0x95, 0x02, 0x81, 0x06,                                     //
    0x09, 0x38, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x06, // wheel
    0x05, 0x0C, 0x0A, 0x38, 0x02, 0x95, 0x01, 0x81, 0x06,                   // pan
    0xC0, 0xC0,
};

// Interface 1: keyboard (report 1, 8 bytes) and the vendor collection.
constexpr std::uint8_t VendorInterfaceDescriptor[] = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01,                         // keyboard
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, // modifiers
    0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01,             //   + reserved
    0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x05, 0x07,       // six keys
    0x19, 0x00, 0x2A, 0xFF, 0x00, 0x81, 0x00,                               //
    0xC0,                                                                   //
    0x06, 0xA0, 0xFF, 0x09, 0x01, 0xA1, 0x01,                               // vendor
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,                               //
    0x85, 0x02, 0x95, 0x0F, 0x09, 0x01, 0xB1, 0x02,                         // feature 2: 16
    0x85, 0x03, 0x95, 0x3F, 0x09, 0x01, 0xB1, 0x02,                         // feature 3: 64
    0x85, 0x04, 0x96, 0xFF, 0x03, 0x09, 0x01, 0xB1, 0x02,                   // feature 4: 1024
    0x85, 0x05, 0x96, 0xFF, 0x07, 0x09, 0x01, 0xB1, 0x02,                   // feature 5: 2048
    0x85, 0x06, 0x96, 0xFF, 0x0F, 0x09, 0x01, 0xB1, 0x02,                   // feature 6: 4096
    0x85, 0x07, 0x19, 0x01, 0x29, 0x18, 0x15, 0x00, 0x25, 0x01,             // input 7: mask
    0x75, 0x01, 0x95, 0x18, 0x81, 0x02,                                     //   24 buttons
    0x75, 0x08, 0x95, 0x04, 0x81, 0x03,                                     //   + padding
    0x85, 0x08, 0x09, 0x02, 0x15, 0x00, 0x26, 0xFF, 0x00,                   // input 8: toggle
    0x75, 0x08, 0x95, 0x07, 0x81, 0x02,                                     //   7 values
    0xC0,
};

std::string nativePath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

HidResult fromErrno(int error)
{
    return error > 0 ? static_cast<HidResult>(error) : static_cast<HidResult>(EIO);
}

class SimHidDevice : public HidDevice
{
public:
    SimHidDevice(std::unique_ptr<ClientConnection> connection, std::chrono::milliseconds timeout)
        : m_connection(std::move(connection)),
          m_timeout(timeout +
                    std::chrono::ceil<std::chrono::milliseconds>(
                        std::chrono::microseconds(m_connection->welcome().latencyMicroseconds)))
    {
    }

    HidResult setFeatureReport(std::span<const std::uint8_t> report) override
    {
        if (report.empty() || report.size() > MaxReportSize)
            return HidError::InvalidArgument;
        const std::uint32_t sequence = ++m_sequence;
        Reply reply;
        const HidResult sent =
            transfer(SetFeature{sequence, {report.begin(), report.end()}}, sequence, reply);
        return sent != HidError::Success ? sent : std::get<Result>(reply).code;
    }

    HidResult getFeatureReport(std::span<std::uint8_t> report, std::size_t *received) override
    {
        if (received)
            *received = 0;
        if (report.empty() || report.size() > MaxReportSize)
            return HidError::InvalidArgument;
        const std::uint32_t sequence = ++m_sequence;
        Reply reply;
        const HidResult sent =
            transfer(GetFeature{sequence, report[0], static_cast<std::uint16_t>(report.size())},
                     sequence, reply);
        if (sent != HidError::Success)
            return sent;
        if (const auto *result = std::get_if<Result>(&reply))
            return result->code;
        const auto &data = std::get<FeatureData>(reply);
        if (data.code != 0)
            return data.code;
        const std::size_t n = std::min(report.size(), data.report.size());
        std::memcpy(report.data(), data.report.data(), n);
        if (received)
            *received = n;
        return HidError::Success;
    }

    HidResult writeOutputReport(std::span<const std::uint8_t> report) override
    {
        if (report.empty() || report.size() > MaxReportSize)
            return HidError::InvalidArgument;
        const std::uint32_t sequence = ++m_sequence;
        Reply reply;
        const HidResult sent =
            transfer(WriteOutput{sequence, {report.begin(), report.end()}}, sequence, reply);
        return sent != HidError::Success ? sent : std::get<Result>(reply).code;
    }

    HidReadResult readInputReport(std::span<std::uint8_t> buffer,
                                  const HidStopSignal &stop) override
    {
        HidReadResult result;
        for (;;) {
            if (!stop.isValid() || stop.isRaised()) {
                result.status = HidReadStatus::Stopped;
                return result;
            }
            if (!m_input.empty()) {
                const std::vector<std::uint8_t> report = std::move(m_input.front());
                m_input.pop_front();
                const std::size_t n = std::min(buffer.size(), report.size());
                std::memcpy(buffer.data(), report.data(), n);
                result.status = HidReadStatus::Data;
                result.size = n;
                return result;
            }
            if (m_gone) {
                result.status = HidReadStatus::DeviceGone;
                result.error = HidError::DeviceGone;
                return result;
            }
            // Take what has arrived without waiting; then sleep until the
            // socket or the stop signal wakes us (a hang-up is read next time).
            Reply reply;
            int error = 0;
            const auto status = m_connection->receive(reply, Clock::now(), &error);
            if (status == ClientConnection::Status::Received) {
                absorb(reply);
                continue;
            }
            if (status != ClientConnection::Status::TimedOut) {
                m_gone = true;
                continue;
            }
            int waitError = 0;
            if (waitForEventOrReady(stop, m_connection->fd(), &waitError) ==
                NativeWaitResult::Failed) {
                result.error = fromErrno(waitError);
                return result;
            }
        }
    }

private:
    // Input and removal notices may come between a request and its answer.
    // True if the frame was one of those (or a stale answer) and was taken.
    bool absorb(const Reply &reply)
    {
        if (const auto *input = std::get_if<Input>(&reply)) {
            if (m_input.size() == InputQueueLimit)
                m_input.pop_front();
            m_input.push_back(input->report);
            return true;
        }
        if (std::holds_alternative<Gone>(reply)) {
            m_gone = true;
            return true;
        }
        // The late answer of a transfer that timed out.
        if (const auto *result = std::get_if<Result>(&reply))
            return result->sequence != m_sequence;
        if (const auto *data = std::get_if<FeatureData>(&reply))
            return data->sequence != m_sequence;
        return false;
    }

    HidResult transfer(const Request &request, std::uint32_t sequence, Reply &reply)
    {
        if (m_gone || !m_connection->isConnected())
            return HidError::DeviceGone;
        const auto deadline = Clock::now() + m_timeout;
        int error = 0;
        if (!m_connection->send(request, deadline, &error)) {
            if (error == ETIMEDOUT)
                return HidError::TimedOut;
            m_gone = true;
            return HidError::DeviceGone;
        }
        for (;;) {
            const auto status = m_connection->receive(reply, deadline, &error);
            if (status == ClientConnection::Status::TimedOut)
                return HidError::TimedOut;
            if (status != ClientConnection::Status::Received) {
                // The daemon ended or broke the connection: like a pulled plug.
                m_gone = true;
                return HidError::DeviceGone;
            }
            if (absorb(reply)) {
                if (m_gone)
                    return HidError::DeviceGone;
                continue;
            }
            const bool answered = (std::holds_alternative<Result>(reply) &&
                                   std::get<Result>(reply).sequence == sequence) ||
                                  (std::holds_alternative<FeatureData>(reply) &&
                                   std::get<FeatureData>(reply).sequence == sequence &&
                                   std::holds_alternative<GetFeature>(request));
            if (!answered) {
                m_connection->close();
                m_gone = true;
                return static_cast<HidResult>(EPROTO);
            }
            return HidError::Success;
        }
    }

    std::unique_ptr<ClientConnection> m_connection;
    std::chrono::milliseconds m_timeout;
    std::uint32_t m_sequence = 0;
    std::deque<std::vector<std::uint8_t>> m_input;
    bool m_gone = false;
};

class SimHidBackend : public HidBackend
{
public:
    SimHidBackend(QString socketPath, SimHidOptions options)
        : m_socketPath(std::move(socketPath)), m_options(options)
    {
    }

    QString name() const override { return QStringLiteral("sim"); }

    HidResult enumerate(std::vector<HidCollectionInfo> &collections) override
    {
        collections.clear();
        ClientConnection connection;
        int error = 0;
        if (!connection.connect(nativePath(m_socketPath), Clock::now() + m_options.connectTimeout,
                                &error)) {
            // No daemon is a machine without the mouse, not a failure to list.
            if (error == ENOENT || error == ECONNREFUSED)
                return HidError::Success;
            return fromErrno(error);
        }
        if (connection.welcome().plugged)
            collections = simHidCollections(m_socketPath);
        return HidError::Success;
    }

    std::unique_ptr<HidDevice> open(const QString &path, HidResult *error) override
    {
        HidResult code = HidError::Success;
        auto device = openDevice(path, &code);
        if (error)
            *error = code;
        return device;
    }

private:
    std::unique_ptr<HidDevice> openDevice(const QString &path, HidResult *code)
    {
        const auto collection = simCollectionOfPath(path, m_socketPath);
        if (!collection) {
            *code = HidError::NotFound;
            return nullptr;
        }
        auto connection = std::make_unique<ClientConnection>();
        const auto deadline = Clock::now() + m_options.connectTimeout;
        int error = 0;
        if (!connection->connect(nativePath(m_socketPath), deadline, &error)) {
            *code = (error == ENOENT || error == ECONNREFUSED) ? HidError::DeviceGone
                                                               : fromErrno(error);
            return nullptr;
        }
        Reply reply;
        if (!connection->send(Open{*collection}, deadline, &error)) {
            *code = fromErrno(error);
            return nullptr;
        }
        const auto status = connection->receive(reply, deadline, &error);
        if (status == ClientConnection::Status::TimedOut) {
            *code = HidError::TimedOut;
            return nullptr;
        }
        const auto *result = std::get_if<Result>(&reply);
        if (status != ClientConnection::Status::Received || !result) {
            *code = HidError::DeviceGone;
            return nullptr;
        }
        if (result->code != 0) {
            *code = result->code;
            return nullptr;
        }
        *code = HidError::Success;
        return std::make_unique<SimHidDevice>(std::move(connection), m_options.transferTimeout);
    }

    QString m_socketPath;
    SimHidOptions m_options;
};

} // namespace

QString simDefaultSocketPath(QString *error)
{
    const QString folder = RuntimeDir::path(error);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("sim.sock"));
}

std::unique_ptr<HidBackend> createSimHidBackend(const QString &socketPath,
                                                const SimHidOptions &options, QString *error)
{
    QString path = socketPath;
    if (path.isEmpty()) {
        QString why;
        path = simDefaultSocketPath(&why);
        if (path.isEmpty()) {
            if (error)
                *error = QCoreApplication::translate("HidBackend",
                                                     "The simulated mouse has no socket folder: %1")
                             .arg(why);
            return nullptr;
        }
    }
    if (QFile::encodeName(path).size() >= 108) {
        if (error)
            *error = QCoreApplication::translate("HidBackend", "The socket path %1 is too long.")
                         .arg(path);
        return nullptr;
    }
    if (error)
        error->clear();
    return std::make_unique<SimHidBackend>(path, options);
}

std::unique_ptr<HidBackend> createSimHidBackend(const QString &socketPath, QString *error)
{
    return createSimHidBackend(socketPath, SimHidOptions{}, error);
}

std::span<const std::uint8_t> simReportDescriptor(int interfaceNumber)
{
    switch (interfaceNumber) {
    case 0:
        return MouseInterfaceDescriptor;
    case 1:
        return VendorInterfaceDescriptor;
    default:
        return {};
    }
}

std::vector<HidCollectionInfo> simHidCollections(const QString &base)
{
    // Fixed bytes: parsed once.
    static const HidDescriptorInfo interfaces[] = {
        parseHidReportDescriptor(simReportDescriptor(0)),
        parseHidReportDescriptor(simReportDescriptor(1))};
    const QString hidId = QStringLiteral("0003:%1:%2")
                              .arg(SimMouseVendorId, 8, 16, QLatin1Char('0'))
                              .arg(SimMouseProductId, 8, 16, QLatin1Char('0'))
                              .toUpper();
    std::vector<HidCollectionInfo> collections;
    for (const CollectionShape &shape : Shapes) {
        HidUdevIdentity identity;
        identity.hidId = hidId;
        identity.bcdDevice = QStringLiteral("0100");
        identity.interfaceNumber =
            QStringLiteral("%1").arg(shape.interfaceNumber, 2, 10, QLatin1Char('0'));
        identity.numInterfaces = QStringLiteral(" 2");
        HidCollectionInfo info;
        info.path = base + QLatin1String(shape.suffix);
        info.hardwareIds = composeHidHardwareIds(
            identity, HidCollectionPlace{shape.index, shape.count, shape.usagePage, shape.usage});
        info.usagePage = shape.usagePage;
        info.usage = shape.usage;
        info.inputReportLength = shape.input;
        info.outputReportLength = 0;
        info.featureReportLength = shape.feature;
        const auto &parsed = interfaces[shape.interfaceNumber].collections;
        if (static_cast<std::size_t>(shape.index) < parsed.size())
            info.inputButtons = parsed[static_cast<std::size_t>(shape.index)].inputButtons;
        collections.push_back(std::move(info));
    }
    return collections;
}

std::optional<Collection> simCollectionOfPath(const QString &path, const QString &base)
{
    for (const CollectionShape &shape : Shapes)
        if (path == base + QLatin1String(shape.suffix))
            return shape.collection;
    return std::nullopt;
}

// --- hot-plug watcher -----------------------------------------------------------

SimHotplugWatcher::SimHotplugWatcher() : m_connection(std::make_unique<ClientConnection>()) {}

SimHotplugWatcher::~SimHotplugWatcher() = default;

std::unique_ptr<SimHotplugWatcher> SimHotplugWatcher::connect(const QString &socketPath, int *error,
                                                              std::chrono::milliseconds timeout)
{
    int ignored = 0;
    if (!error)
        error = &ignored;
    QString path = socketPath;
    if (path.isEmpty())
        path = simDefaultSocketPath();
    if (path.isEmpty()) {
        *error = ENOENT;
        return nullptr;
    }
    std::unique_ptr<SimHotplugWatcher> watcher(new SimHotplugWatcher);
    const auto deadline = Clock::now() + timeout;
    if (!watcher->m_connection->connect(nativePath(path), deadline, error) ||
        !watcher->m_connection->send(Subscribe{}, deadline, error))
        return nullptr;
    Reply reply;
    const auto status = watcher->m_connection->receive(reply, deadline, error);
    const auto *hotplug = std::get_if<Hotplug>(&reply);
    if (status != ClientConnection::Status::Received || !hotplug) {
        if (status != ClientConnection::Status::Failed)
            *error = status == ClientConnection::Status::TimedOut ? ETIMEDOUT : EPROTO;
        return nullptr;
    }
    watcher->m_plugged = hotplug->plugged;
    return watcher;
}

bool SimHotplugWatcher::isConnected() const
{
    return m_connection->isConnected();
}

int SimHotplugWatcher::fd() const
{
    return m_connection->fd();
}

std::vector<SimHotplugWatcher::Event> SimHotplugWatcher::readEvents()
{
    std::vector<Event> events;
    if (!m_connection->isConnected())
        return events;
    for (;;) {
        Reply reply;
        int error = 0;
        const auto status = m_connection->receive(reply, Clock::now(), &error);
        if (status == ClientConnection::Status::TimedOut)
            return events;
        const auto *hotplug = std::get_if<Hotplug>(&reply);
        if (status != ClientConnection::Status::Received || !hotplug) {
            m_connection->close();
            if (m_plugged)
                events.push_back(Event::Removed);
            m_plugged = false;
            events.push_back(Event::Disconnected);
            return events;
        }
        if (hotplug->plugged != m_plugged) {
            m_plugged = hotplug->plugged;
            events.push_back(m_plugged ? Event::Arrived : Event::Removed);
        }
    }
}
