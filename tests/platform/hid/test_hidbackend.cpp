#include "platform/hid/hidbackend.h"
#include "platform/hid/hidraw/hidrawbackend.h"
#include "platform/services/adapterfactories.h"
#include "platform/services/platformservices.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <thread>

namespace
{

TEST(HidBackendChoice, SpecSelectsBackendOrExplainsWhyNot)
{
    QString error;
    auto hid = createHidBackend(QStringLiteral("hid"), &error);
    ASSERT_TRUE(hid) << qPrintable(error);
    EXPECT_EQ(hid->name(), QStringLiteral("hidraw"));
    EXPECT_TRUE(createHidBackend(QString(), &error)); // empty = default

    for (const char *bad : {"usb", "sim:", "hidraw", "HID"}) {
        error.clear();
        EXPECT_FALSE(createHidBackend(QString::fromLatin1(bad), &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(HidBackendChoice, OptionBeatsEnvironmentBeatsDefault)
{
    // The device choice the program's platform services settle on.
    const auto specFor = [](const QString &deviceOption) {
        PlatformOptions options;
        options.device = deviceOption;
        options.registry = false;
        return createPlatformServices(options, nullptr).deviceSpec;
    };
    ::unsetenv("QXMOUSE_DEVICE");
    EXPECT_EQ(specFor(QString()), QStringLiteral("hid"));
    ::setenv("QXMOUSE_DEVICE", "sim:/tmp/x.sock", 1);
    EXPECT_EQ(specFor(QString()), QStringLiteral("sim:/tmp/x.sock"));
    EXPECT_EQ(specFor(QStringLiteral("sim")), QStringLiteral("sim"));
    ::unsetenv("QXMOUSE_DEVICE");
}

TEST(HidStopSignal, StaysRaisedUntilReset)
{
    HidStopSignal stop;
    ASSERT_TRUE(stop.isValid());
    EXPECT_FALSE(stop.isRaised());
    stop.raise();
    stop.raise();
    EXPECT_TRUE(stop.isRaised());
    EXPECT_TRUE(stop.isRaised()); // looking does not consume it
    stop.reset();
    EXPECT_FALSE(stop.isRaised());
    stop.reset(); // resetting a clear signal is harmless
    EXPECT_FALSE(stop.isRaised());
}

TEST(HidErrorText, NamesTheCode)
{
    EXPECT_EQ(hidErrorText(HidError::Success), QStringLiteral("Success"));
    const QString stalled = hidErrorText(HidError::Refused);
    EXPECT_TRUE(stalled.contains(QString::number(EPIPE))) << qPrintable(stalled);
    EXPECT_NE(stalled, hidErrorText(HidError::DeviceGone));
    EXPECT_FALSE(hidErrorText(0xFFFFFFFFu).isEmpty());
}

// The hidraw device's I/O on a pseudo-terminal: a character device whose
// other end the test controls, so polling, reading, stop, hang-up and errno
// pass through the real code. (No HID ioctl works on it, which shows how a
// refused ioctl comes back.)
class HidrawOnPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(m_master, 0);
        ASSERT_EQ(::grantpt(m_master), 0);
        ASSERT_EQ(::unlockpt(m_master), 0);
        const QString slave = QFile::decodeName(::ptsname(m_master));
        // Raw mode, so bytes pass unchanged and without waiting for a newline.
        const int tty = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
        ASSERT_GE(tty, 0);
        termios mode{};
        ASSERT_EQ(::tcgetattr(tty, &mode), 0);
        ::cfmakeraw(&mode);
        ASSERT_EQ(::tcsetattr(tty, TCSANOW, &mode), 0);
        ::close(tty);
        HidResult error = 1;
        m_device = m_backend.open(slave, &error);
        ASSERT_TRUE(m_device);
        EXPECT_EQ(error, HidError::Success);
    }
    void TearDown() override
    {
        m_device.reset();
        if (m_master >= 0)
            ::close(m_master);
    }

    HidrawBackend m_backend;
    std::unique_ptr<HidDevice> m_device;
    int m_master = -1;
    HidStopSignal m_stop;
};

TEST_F(HidrawOnPty, ReadsWhatArrives)
{
    const std::uint8_t report[] = {0x07, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_EQ(::write(m_master, report, sizeof report), static_cast<ssize_t>(sizeof report));
    std::array<std::uint8_t, 8> buffer{};
    const HidReadResult result = m_device->readInputReport(buffer, m_stop);
    ASSERT_EQ(result.status, HidReadStatus::Data);
    ASSERT_EQ(result.size, sizeof report);
    EXPECT_EQ(0, std::memcmp(buffer.data(), report, sizeof report));
}

TEST_F(HidrawOnPty, StopWinsOverPendingDataAndWakesABlockedReader)
{
    const std::uint8_t report[] = {0x08, 0x01};
    ASSERT_EQ(::write(m_master, report, sizeof report), 2);
    m_stop.raise();
    std::array<std::uint8_t, 8> buffer{};
    EXPECT_EQ(m_device->readInputReport(buffer, m_stop).status, HidReadStatus::Stopped);

    // Drain, then block with nothing to read until another thread stops it.
    m_stop.reset();
    ASSERT_EQ(m_device->readInputReport(buffer, m_stop).status, HidReadStatus::Data);
    std::thread stopper([this] { m_stop.raise(); });
    EXPECT_EQ(m_device->readInputReport(buffer, m_stop).status, HidReadStatus::Stopped);
    stopper.join();
}

TEST_F(HidrawOnPty, HangUpIsDeviceGone)
{
    ::close(m_master);
    m_master = -1;
    std::array<std::uint8_t, 8> buffer{};
    const HidReadResult result = m_device->readInputReport(buffer, m_stop);
    EXPECT_EQ(result.status, HidReadStatus::DeviceGone);
    EXPECT_EQ(result.error, HidError::DeviceGone);
}

TEST_F(HidrawOnPty, TransfersReturnErrnoAndWritesPassThrough)
{
    std::array<std::uint8_t, 16> feature{0x02};
    EXPECT_EQ(m_device->setFeatureReport(feature), static_cast<HidResult>(ENOTTY));
    std::size_t received = 99;
    EXPECT_EQ(m_device->getFeatureReport(feature, &received), static_cast<HidResult>(ENOTTY));
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(m_device->setFeatureReport({}), HidError::InvalidArgument);

    const std::uint8_t output[] = {0x00, 0xAB, 0xCD};
    ASSERT_EQ(m_device->writeOutputReport(output), HidError::Success);
    std::uint8_t got[3] = {};
    pollfd p{m_master, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    ASSERT_EQ(::read(m_master, got, sizeof got), 3);
    EXPECT_EQ(0, std::memcmp(got, output, 3));
}

TEST_F(HidrawOnPty, TransferFailingAsItsNodeHangsUpIsDeviceGone)
{
    // A hung-up terminal fails ioctls with EIO and polls as hung up, as a
    // hidraw node does when its device goes away during a transfer.
    ::close(m_master);
    m_master = -1;
    std::array<std::uint8_t, 16> feature{0x02};
    EXPECT_EQ(m_device->setFeatureReport(feature), HidError::DeviceGone);
    EXPECT_EQ(m_device->getFeatureReport(feature), HidError::DeviceGone);
}

TEST(HidrawBackend, OpenRefusesWhatIsNotADevice)
{
    HidrawBackend backend;
    HidResult error = 0;
    EXPECT_FALSE(backend.open(QStringLiteral("/nonexistent/hidraw99"), &error));
    EXPECT_EQ(error, static_cast<HidResult>(ENOENT));
    EXPECT_FALSE(backend.open(QStringLiteral("/tmp"), &error));
    EXPECT_NE(error, HidError::Success);
}

} // namespace
