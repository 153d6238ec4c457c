// The sim backend against a scripted daemon that answers late or never.
#include "platform/hid/sim/simhidbackend.h"
#include "platform/hid/sim/simprotocol.h"
#include "simtesthex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace SimProtocol;
using simtest::Bytes;
using simtest::hex;
using simtest::padded;
using namespace std::chrono_literals;

namespace
{

// Listens on a socket; the test's script talks to one accepted client.
class ScriptedDaemon
{
public:
    ScriptedDaemon() : m_path(m_dir.filePath(QStringLiteral("fake.sock")))
    {
        m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(m_path);
        std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
        EXPECT_EQ(::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listen, 4), 0);
    }
    ~ScriptedDaemon()
    {
        if (m_client >= 0)
            ::close(m_client);
        ::close(m_listen);
    }

    const QString &path() const { return m_path; }

    void accept()
    {
        if (m_client >= 0)
            ::close(m_client);
        m_client = ::accept(m_listen, nullptr, nullptr);
        m_reader = FrameReader(MaxRequestBody);
        ASSERT_GE(m_client, 0);
    }
    void hangUp()
    {
        ::close(m_client);
        m_client = -1;
    }
    Request read()
    {
        Bytes body;
        while (m_reader.next(body) != FrameReader::Status::Frame) {
            std::uint8_t buffer[8192];
            const ssize_t n = ::recv(m_client, buffer, sizeof buffer, 0);
            if (n <= 0)
                throw std::runtime_error("client went away");
            m_reader.append(std::span(buffer, static_cast<std::size_t>(n)));
        }
        auto request = decodeRequest(body);
        if (!request)
            throw std::runtime_error("malformed request");
        return *request;
    }
    void write(const Reply &reply)
    {
        const Bytes frame = encode(reply);
        ASSERT_EQ(::send(m_client, frame.data(), frame.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(frame.size()));
    }
    // Greets and opens, as the real daemon does.
    void acceptDevice()
    {
        accept();
        ASSERT_TRUE(std::holds_alternative<Hello>(read()));
        write(Welcome{Version, true, 0});
        ASSERT_TRUE(std::holds_alternative<Open>(read()));
        write(Result{0, 0});
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_listen = -1;
    int m_client = -1;
    FrameReader m_reader{MaxRequestBody};
};

SimHidOptions shortBounds()
{
    SimHidOptions options;
    options.transferTimeout = 200ms;
    options.connectTimeout = 200ms;
    return options;
}

TEST(SimBackend, ASilentDaemonTimesOutAndLateAnswersAreNotTakenForNewOnes)
{
    ScriptedDaemon daemon;
    QString error;
    auto backend = createSimHidBackend(daemon.path(), shortBounds(), &error);
    ASSERT_NE(backend, nullptr);

    // Accepts, never greets.
    auto listing = std::async(std::launch::async, [&] {
        std::vector<HidCollectionInfo> collections;
        return backend->enumerate(collections);
    });
    daemon.accept();
    EXPECT_EQ(listing.get(), HidError::TimedOut);

    auto opening = std::async(std::launch::async, [&] {
        HidResult code = 1;
        auto device = backend->open(daemon.path() + QStringLiteral("#vendor"), &code);
        EXPECT_EQ(code, HidError::Success);
        return device;
    });
    daemon.acceptDevice();
    auto device = opening.get();
    ASSERT_NE(device, nullptr);

    // The first transfer is never answered in time.
    auto first = std::async(std::launch::async,
                            [&] { return device->setFeatureReport(padded(hex("02 06 01"), 16)); });
    const auto firstRequest = std::get<SetFeature>(daemon.read());
    EXPECT_EQ(first.get(), HidError::TimedOut);

    // Its answer comes late, with an input report, before the next answer.
    auto second = std::async(std::launch::async, [&] {
        Bytes reply = padded({3}, 64);
        return device->getFeatureReport(reply);
    });
    const auto secondRequest = std::get<GetFeature>(daemon.read());
    EXPECT_NE(secondRequest.sequence, firstRequest.sequence);
    EXPECT_EQ(secondRequest.reportId, 3);
    EXPECT_EQ(secondRequest.length, 64);
    daemon.write(Result{firstRequest.sequence, 0});
    daemon.write(Input{hex("07 04 00 00 00 00 00 00")});
    daemon.write(FeatureData{secondRequest.sequence, EPIPE, {}});
    EXPECT_EQ(second.get(), HidError::Refused);

    // The input report that came in between is kept for the reader.
    HidStopSignal stop;
    std::array<std::uint8_t, 8> buffer{};
    const HidReadResult read = device->readInputReport(buffer, stop);
    EXPECT_EQ(read.status, HidReadStatus::Data);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), hex("07 04 00 00 00 00 00 00"));

    // A daemon that breaks the protocol is treated as gone.
    auto third = std::async(std::launch::async,
                            [&] { return device->setFeatureReport(padded(hex("02 06 00"), 16)); });
    daemon.read();
    daemon.write(Welcome{});
    EXPECT_NE(third.get(), HidError::Success);
    EXPECT_EQ(device->readInputReport(buffer, stop).status, HidReadStatus::DeviceGone);
}

TEST(SimBackend, AReaderEndsOnStopOrWhenTheDaemonGoes)
{
    ScriptedDaemon daemon;
    QString error;
    auto backend = createSimHidBackend(daemon.path(), shortBounds(), &error);
    ASSERT_NE(backend, nullptr);
    auto opening = std::async(std::launch::async, [&] {
        return backend->open(daemon.path() + QStringLiteral("#vendor"), nullptr);
    });
    daemon.acceptDevice();
    auto device = opening.get();
    ASSERT_NE(device, nullptr);

    HidStopSignal stop;
    std::array<std::uint8_t, 8> buffer{};
    auto stopped =
        std::async(std::launch::async, [&] { return device->readInputReport(buffer, stop); });
    stop.raise();
    EXPECT_EQ(stopped.get().status, HidReadStatus::Stopped);

    // A raised stop wins over a report that is waiting.
    daemon.write(Input{hex("07 01 00 00 00 00 00 00")});
    EXPECT_EQ(device->readInputReport(buffer, stop).status, HidReadStatus::Stopped);
    stop.reset();
    EXPECT_EQ(device->readInputReport(buffer, stop).status, HidReadStatus::Data);

    auto gone =
        std::async(std::launch::async, [&] { return device->readInputReport(buffer, stop); });
    daemon.hangUp(); // as when the daemon exits
    const HidReadResult result = gone.get();
    EXPECT_EQ(result.status, HidReadStatus::DeviceGone);
    EXPECT_EQ(result.error, HidError::DeviceGone);
    EXPECT_EQ(device->setFeatureReport(padded(hex("02 06 00"), 16)), HidError::DeviceGone);
}

} // namespace
