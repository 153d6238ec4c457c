// The driver channel: its config.ini settings, DeviceRW, the exchange with
// its two alternating workers, and arrival and removal with and without an
// initialisation block. A scripted driver stands in for the device node; the
// last cases run the Linux device I/O on ordinary files.
#include "platform/devio/deviceio.h"
#include "shared/common/inireader.h"
#include "shared/common/programconfig.h"
#include "shared/device/driver/tuistdcommand.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Generous: only a broken component ever waits this long.
constexpr int PatienceMs = 10000;

// Runs the event loop until pred holds; false if it never did. Checks every
// few milliseconds, since some conditions change on worker threads.
bool waitUntil(const std::function<bool()> &pred)
{
    const QDeadlineTimer deadline(PatienceMs);
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (pred() || deadline.hasExpired())
            loop.quit();
    });
    check.start();
    if (!pred())
        loop.exec();
    return pred();
}

// What the scripted driver saw and what it will answer.
struct Driver {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<QString> openedPaths;
    int liveHandles = 0;
    bool failOpen = false;
    std::uint32_t controlResult = 0;
    std::vector<std::pair<std::uint32_t, QByteArray>> controls;
    struct Read {
        std::uint32_t code;
        std::uint32_t size;
        std::thread::id thread;
    };
    std::vector<Read> reads;
    std::deque<QByteArray> pending; // answers for the next reads
    std::size_t failingRead = 0;    // this read (1-based) fails: the device is gone

    template <typename Pred> bool waitFor(Pred pred)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(PatienceMs), pred);
    }
};

class ScriptedHandle : public DeviceIoHandle
{
public:
    explicit ScriptedHandle(std::shared_ptr<Driver> driver) : m_driver(std::move(driver)) {}
    ~ScriptedHandle() override
    {
        {
            const std::lock_guard lock(m_driver->mutex);
            --m_driver->liveHandles;
        }
        m_driver->changed.notify_all();
    }

    std::uint32_t control(std::uint32_t code, void *buffer, std::uint32_t count) override
    {
        const std::lock_guard lock(m_driver->mutex);
        if (!buffer)
            return EINVAL;
        m_driver->controls.emplace_back(
            code, QByteArray(static_cast<const char *>(buffer), static_cast<qsizetype>(count)));
        std::fill_n(static_cast<char *>(buffer), count, '\xEE'); // the driver's answer
        return m_driver->controlResult;
    }

    ReadResult read(std::uint32_t code, void *buffer, std::uint32_t size) override
    {
        std::unique_lock lock(m_driver->mutex);
        m_driver->reads.push_back({code, size, std::this_thread::get_id()});
        m_driver->changed.notify_all();
        if (m_driver->reads.size() == m_driver->failingRead)
            return {ReadStatus::Failed, 0, ENODEV};
        m_driver->changed.wait(lock, [&] { return m_cancelled || !m_driver->pending.empty(); });
        if (m_cancelled)
            return {ReadStatus::Cancelled, 0, 0};
        const QByteArray data = m_driver->pending.front();
        m_driver->pending.pop_front();
        const auto bytes = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(data.size()));
        std::copy_n(data.constData(), bytes, static_cast<char *>(buffer));
        return {ReadStatus::Data, bytes, 0};
    }

    void cancel() override
    {
        {
            const std::lock_guard lock(m_driver->mutex);
            m_cancelled = true;
        }
        m_driver->changed.notify_all();
    }

private:
    std::shared_ptr<Driver> m_driver;
    bool m_cancelled = false; // guarded by the driver's mutex
};

class ScriptedOpener : public DeviceIoOpener
{
public:
    explicit ScriptedOpener(std::shared_ptr<Driver> driver) : m_driver(std::move(driver)) {}
    std::unique_ptr<DeviceIoHandle> open(const QString &path, std::uint32_t *error) override
    {
        const std::lock_guard lock(m_driver->mutex);
        m_driver->openedPaths.push_back(path);
        if (m_driver->failOpen) {
            *error = ENOENT;
            return nullptr;
        }
        ++m_driver->liveHandles;
        *error = 0;
        return std::make_unique<ScriptedHandle>(m_driver);
    }

private:
    std::shared_ptr<Driver> m_driver;
};

// Collects OnDataReceived from the worker threads.
struct Received {
    std::mutex mutex;
    std::vector<QByteArray> blocks;
    std::vector<std::thread::id> threads;

    std::size_t count()
    {
        const std::lock_guard lock(mutex);
        return blocks.size();
    }
};

class StdCommandTest : public ::testing::Test
{
protected:
    QString writeConfig(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("config.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            ADD_FAILURE() << "cannot write config.ini";
        return path;
    }
    QString missingConfig() const { return m_dir.filePath(QStringLiteral("none/config.ini")); }

    std::unique_ptr<TuiSTDCommand> scripted(const QString &configPath = {})
    {
        auto command = std::make_unique<TuiSTDCommand>(
            std::make_shared<ScriptedOpener>(m_driver),
            ProgramConfig::fromFile(configPath.isEmpty() ? missingConfig() : configPath));
        QObject::connect(
            command.get(), &TuiSTDCommand::OnDataReceived, command.get(),
            [this](const QByteArray &data) {
                const std::lock_guard lock(m_received.mutex);
                m_received.blocks.push_back(data);
                m_received.threads.push_back(std::this_thread::get_id());
            },
            Qt::DirectConnection);
        return command;
    }

    std::size_t opens()
    {
        const std::lock_guard lock(m_driver->mutex);
        return m_driver->openedPaths.size();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<Driver> m_driver = std::make_shared<Driver>();
    Received m_received;
};

TEST_F(StdCommandTest, WithoutConfigIniListsAreEmptyAndDefaultsApply)
{
    TuiSTDCommand command(DeviceIo::createOpener(), ProgramConfig::fromFile(missingConfig()));
    EXPECT_TRUE(command.GetHIDDeviceList().isEmpty());
    EXPECT_TRUE(command.GetUSBDeviceList().isEmpty());
    const TDriverInfo &info = command.driverInfo();
    EXPECT_EQ(info.InfFileName, QStringLiteral("usbvfdr00001.inf"));
    EXPECT_EQ(info.FileName, QStringLiteral("usbvfdr00001.sys"));
    for (const QString &name :
         {info.ServiceName, info.ServiceNamex86, info.ServiceNamex64, info.DeviceName})
        EXPECT_EQ(name, QStringLiteral("usbvfdr00001"));
    EXPECT_EQ(info.WHQL, 0);
    EXPECT_EQ(info.X32WHQL, 0);
    EXPECT_EQ(info.UpperFilter, 0);
    EXPECT_EQ(command.devicePath(), QStringLiteral("/dev/usbvfdr00001"));

    // No such driver here: the real open fails.
    char buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(command.DeviceRW(buffer, sizeof buffer, 0x222000), 21u);
    EXPECT_FALSE(command.IsDeviceExist());
    EXPECT_FALSE(command.isActive());
    EXPECT_FALSE(command.isStartPending());
}

TEST_F(StdCommandTest, ReadsListsUpToTheFirstEmptyIdAndTheDeviceSection)
{
    const QString path = writeConfig("; driver channel\r\n"
                                     "[DeviceList]\r\n"
                                     "id1=HID\\VID_1234&PID_5678\r\n"
                                     "ID2 = \"HID\\VID_1234&PID_9999\"\r\n"
                                     "id4=after the gap\r\n"
                                     "[usbdevicelist]\r\n"
                                     "id1=USB\\VID_1234&PID_5678\r\n"
                                     "id2=\r\n"
                                     "id3=after the empty one\r\n"
                                     "[DEVICE]\r\n"
                                     "InfFileName=mydrv.inf\r\n"
                                     "DeviceName=mydrv\r\n"
                                     "ServiceNamex64=mydrv64\r\n"
                                     "WHQL=1\r\n"
                                     "X32WHQL=0x10\r\n"
                                     "UpperFilter=$2\r\n"
                                     "[devicelist]\r\n"
                                     "id3=second section is not read\r\n");
    TuiSTDCommand command(std::make_shared<ScriptedOpener>(m_driver),
                          ProgramConfig::fromFile(path));
    EXPECT_EQ(command.GetHIDDeviceList(), QStringList({QStringLiteral("HID\\VID_1234&PID_5678"),
                                                       QStringLiteral("HID\\VID_1234&PID_9999")}));
    EXPECT_EQ(command.GetUSBDeviceList(), QStringList({QStringLiteral("USB\\VID_1234&PID_5678")}));
    const TDriverInfo &info = command.driverInfo();
    EXPECT_EQ(info.InfFileName, QStringLiteral("mydrv.inf"));
    EXPECT_EQ(info.FileName, QStringLiteral("usbvfdr00001.sys")); // missing key: default
    EXPECT_EQ(info.ServiceName, QStringLiteral("usbvfdr00001"));
    EXPECT_EQ(info.ServiceNamex64, QStringLiteral("mydrv64"));
    EXPECT_EQ(info.DeviceName, QStringLiteral("mydrv"));
    EXPECT_EQ(info.WHQL, 1);
    EXPECT_EQ(info.X32WHQL, 16);
    EXPECT_EQ(info.UpperFilter, 2);
    EXPECT_EQ(command.devicePath(), QStringLiteral("/dev/mydrv"));
    EXPECT_EQ(opens(), 0u); // reading the settings touches no device
}

TEST_F(StdCommandTest, ListStopsAfterOneHundredAndOneIds)
{
    QByteArray ini = "[devicelist]\n";
    for (int n = 1; n <= 105; ++n)
        ini += "id" + QByteArray::number(n) + "=dev" + QByteArray::number(n) + "\n";
    TuiSTDCommand command(std::make_shared<ScriptedOpener>(m_driver),
                          ProgramConfig::fromFile(writeConfig(ini)));
    ASSERT_EQ(command.GetHIDDeviceList().size(), 101);
    EXPECT_EQ(command.GetHIDDeviceList().back(), QStringLiteral("dev101"));
}

TEST_F(StdCommandTest, DeviceRWPassesTheBufferBothWaysAndReturnsTheDriversCode)
{
    auto command = scripted();
    m_driver->controlResult = 31;
    char buffer[3] = {1, 2, 3};
    EXPECT_EQ(command->DeviceRW(buffer, sizeof buffer, 0x1234), 31u);
    ASSERT_EQ(m_driver->controls.size(), 1u);
    EXPECT_EQ(m_driver->controls[0].first, 0x1234u);
    EXPECT_EQ(m_driver->controls[0].second, QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(QByteArray(buffer, 3), QByteArray("\xEE\xEE\xEE", 3));
    EXPECT_EQ(m_driver->liveHandles, 0); // closed again
    EXPECT_TRUE(command->IsDeviceExist());

    m_driver->failOpen = true;
    EXPECT_EQ(command->DeviceRW(buffer, sizeof buffer, 0x1234), TuiSTDCommand::DeviceNotOpened);
    EXPECT_FALSE(command->IsDeviceExist());
    EXPECT_EQ(m_driver->controls.size(), 1u);
}

TEST_F(StdCommandTest, WithoutInitDataArrivalAndRemovalOpenNothing)
{
    auto command = scripted();
    int arrivals = 0;
    int removals = 0;
    QObject::connect(command.get(), &TuiSTDCommand::OnDeviceArrialEvent, [&] { ++arrivals; });
    QObject::connect(command.get(), &TuiSTDCommand::OnDeviceRemovalEvent, [&] { ++removals; });

    const char empty[1] = {0};
    command->SetDeviceInitData(empty, 0, 1, 2, 8, 8); // a size of 0 keeps nothing

    command->deviceArrived();
    EXPECT_EQ(arrivals, 1);
    EXPECT_TRUE(command->isStartPending());
    ASSERT_TRUE(waitUntil([&] { return !command->isStartPending(); }));

    command->deviceRemoved();
    EXPECT_EQ(removals, 1);
    EXPECT_TRUE(command->isStartPending());
    ASSERT_TRUE(waitUntil([&] { return !command->isStartPending(); }));

    command->StartMonitorDevice();
    command->SetMonitorData();
    EXPECT_EQ(opens(), 0u);
    EXPECT_TRUE(m_driver->controls.empty());
    EXPECT_FALSE(command->isActive());
    EXPECT_EQ(m_received.count(), 0u);
}

TEST_F(StdCommandTest, ExchangeSendsInitBlockAndWorkersTakeTurnsReading)
{
    auto command = scripted();
    const QByteArray packets[] = {"one", "two", "three", "four"};
    for (const QByteArray &p : packets)
        m_driver->pending.push_back(p);
    const char init[] = {1, 2, 3};
    command->SetDeviceInitData(init, sizeof init, 0x1111, 0x2222, 8, 16);
    EXPECT_EQ(opens(), 0u); // keeping the block sends nothing

    command->StartMonitorDevice();
    EXPECT_TRUE(command->isActive());
    {
        const std::lock_guard lock(m_driver->mutex);
        // The read handle, then one open for sending the block.
        EXPECT_EQ(m_driver->openedPaths,
                  std::vector<QString>(2, QStringLiteral("/dev/usbvfdr00001")));
        ASSERT_EQ(m_driver->controls.size(), 1u);
        EXPECT_EQ(m_driver->controls[0].first, 0x1111u);
        EXPECT_EQ(m_driver->controls[0].second, QByteArray(init, 3));
    }
    // Four answers, then a fifth read waits for more.
    ASSERT_TRUE(m_driver->waitFor([&] { return m_driver->reads.size() >= 5; }));
    ASSERT_TRUE(waitUntil([&] { return m_received.count() == 4; }));
    {
        const std::lock_guard lock(m_received.mutex);
        std::vector<QByteArray> got = m_received.blocks;
        std::sort(got.begin(), got.end());
        std::vector<QByteArray> want(std::begin(packets), std::end(packets));
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        for (const std::thread::id id : m_received.threads)
            EXPECT_NE(id, std::this_thread::get_id());
    }
    {
        const std::lock_guard lock(m_driver->mutex);
        const auto &reads = m_driver->reads;
        for (std::size_t i = 0; i < reads.size(); ++i) {
            EXPECT_EQ(reads[i].code, 0x2222u);
            EXPECT_EQ(reads[i].size, 8u);
            if (i + 1 < reads.size()) {
                EXPECT_NE(reads[i].thread, reads[i + 1].thread) << "read " << i;
            }
            if (i + 2 < reads.size()) {
                EXPECT_EQ(reads[i].thread, reads[i + 2].thread) << "read " << i;
            }
        }
    }

    // Removal: the pending read is abandoned and the read handle closed.
    command->deviceRemoved();
    EXPECT_FALSE(command->isActive());
    EXPECT_TRUE(command->isStartPending());
    ASSERT_TRUE(m_driver->waitFor([&] { return m_driver->liveHandles == 0; }));

    // 1500 ms later the exchange starts again with the same block, although
    // the driver wrote its answer into the buffer last time.
    ASSERT_TRUE(waitUntil([&] { return !command->isStartPending(); }));
    EXPECT_TRUE(command->isActive());
    {
        const std::lock_guard lock(m_driver->mutex);
        EXPECT_EQ(m_driver->openedPaths.size(), 4u);
        ASSERT_EQ(m_driver->controls.size(), 2u);
        EXPECT_EQ(m_driver->controls[1], m_driver->controls[0]);
    }

    command->StopMonitorDevice();
    EXPECT_FALSE(command->isActive());
    EXPECT_EQ(m_driver->liveHandles, 0);
}

TEST_F(StdCommandTest, FailedReadEndsBothWorkers)
{
    auto command = scripted();
    m_driver->pending = {"first", "second"};
    m_driver->failingRead = 2;
    const char init[] = {9};
    command->SetDeviceInitData(init, sizeof init, 1, 2, 8, 8);
    command->StartMonitorDevice();
    // The second read fails although more data would come: the partner must
    // not read on alone nor wait for a turn that never comes. Both end and
    // the read handle closes without the exchange being stopped.
    ASSERT_TRUE(m_driver->waitFor([&] { return m_driver->liveHandles == 0; }));
    ASSERT_TRUE(waitUntil([&] { return m_received.count() == 1; }));
    const std::lock_guard lock(m_driver->mutex);
    EXPECT_EQ(m_received.blocks[0], QByteArray("first"));
    EXPECT_EQ(m_driver->reads.size(), 2u);
    EXPECT_EQ(m_driver->pending.size(), 1u);
}

TEST_F(StdCommandTest, DestroyingARunningExchangeEndsItsWorkers)
{
    {
        auto command = scripted();
        const char init[] = {9};
        command->SetDeviceInitData(init, sizeof init, 1, 2, 4, 4);
        command->StartMonitorDevice();
        ASSERT_TRUE(m_driver->waitFor([&] { return !m_driver->reads.empty(); }));
    }
    EXPECT_EQ(m_driver->liveHandles, 0);
}

TEST_F(StdCommandTest, NoDriverMeansNoExchange)
{
    auto command = scripted();
    m_driver->failOpen = true;
    const char init[] = {9};
    command->SetDeviceInitData(init, sizeof init, 1, 2, 4, 4);
    command->StartMonitorDevice();
    EXPECT_FALSE(command->isActive());
    EXPECT_EQ(opens(), 1u);
    EXPECT_TRUE(m_driver->controls.empty());
}

// ---- config.ini reader -----------------------------------------------------

TEST(IniReader, FollowsTheWindowsProfileRules)
{
    const IniReader ini("[One]\n"
                        "  Key = first  \n"
                        "key=second\n"
                        ";Other=commented\n"
                        "Quoted='a b'\n"
                        "Empty=\n"
                        "Path=C:\\dir\\file\n"
                        "[two]\n"
                        "Key=other section\n"
                        "[ONE]\n"
                        "Late=ignored\n");
    const QString one = QStringLiteral("one");
    EXPECT_EQ(ini.readString(one, QStringLiteral("KEY")), QStringLiteral("first"));
    EXPECT_EQ(ini.readString(one, QStringLiteral("Other"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(ini.readString(one, QStringLiteral("Quoted")), QStringLiteral("a b"));
    EXPECT_EQ(ini.readString(one, QStringLiteral("Empty"), QStringLiteral("d")), QString());
    EXPECT_EQ(ini.readString(one, QStringLiteral("Path")), QStringLiteral("C:\\dir\\file"));
    EXPECT_EQ(ini.readString(one, QStringLiteral("Late"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(ini.readString(QStringLiteral("TWO"), QStringLiteral("key")),
              QStringLiteral("other section"));
}

TEST(IniReader, ReadsDecimalAndHexadecimalIntegers)
{
    const struct {
        const char *text;
        std::int32_t expected;
    } cases[] = {{"12", 12},   {"-3", -3}, {"$1F", 31}, {"0x1f", 31},
                 {"0X10", 16}, {"", 77},   {"abc", 77}, {"12abc", 77},
                 {"0x", 77},   {"$", 77},  {" 5 ", 5},  {"99999999999", 77}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const IniReader ini(QByteArray("[s]\nv=") + c.text + "\n");
        EXPECT_EQ(ini.readInteger(QStringLiteral("s"), QStringLiteral("v"), 77), c.expected);
    }
    EXPECT_EQ(IniReader().readInteger(QStringLiteral("s"), QStringLiteral("v"), 5), 5);
}

TEST(IniReader, ReadsUtf16FilesWithTheirByteOrderMark)
{
    const QString text = QStringLiteral("[devicelist]\r\nid1=HID\\VID_1234\r\nid2=\u00e9\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const IniReader ini(bytes);
    EXPECT_EQ(ini.readNumberedList(QStringLiteral("devicelist"), QStringLiteral("id"), 101),
              QStringList({QStringLiteral("HID\\VID_1234"), QStringLiteral("\u00e9")}));
}

// ---- the Linux device I/O on ordinary files ---------------------------------

class PosixDeviceIoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_dir.filePath(QStringLiteral("node"));
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("data"), 4);
    }

    QTemporaryDir m_dir;
    QString m_path;
    std::shared_ptr<DeviceIoOpener> m_opener = DeviceIo::createOpener();
};

TEST_F(PosixDeviceIoTest, OpenFailureGivesTheSystemCode)
{
    std::uint32_t error = 0;
    EXPECT_EQ(m_opener->open(m_dir.filePath(QStringLiteral("missing")), &error), nullptr);
    EXPECT_EQ(error, static_cast<std::uint32_t>(ENOENT));
}

TEST_F(PosixDeviceIoTest, ControlReturnsTheSystemCodeAndRefusesOversizedRequests)
{
    std::uint32_t error = 1;
    const auto handle = m_opener->open(m_path, &error);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(error, 0u);

    int value = 0;
    // A file is no driver: the request is not understood.
    EXPECT_EQ(handle->control(_IOWR('q', 1, int), &value, sizeof value),
              static_cast<std::uint32_t>(ENOTTY));
    // A request declaring 16 bytes with a 4-byte buffer is never issued.
    char small[4] = {};
    EXPECT_EQ(handle->control(_IOR('q', 2, char[16]), small, sizeof small),
              static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(handle->control(_IOR('q', 2, int), nullptr, 4), static_cast<std::uint32_t>(EINVAL));
}

TEST_F(PosixDeviceIoTest, ReadFailsOnRefusedRequestAndStaysCancelled)
{
    std::uint32_t error = 1;
    const auto handle = m_opener->open(m_path, &error);
    ASSERT_NE(handle, nullptr);
    int value = 0;
    // A file is always readable, so the request is issued and refused.
    DeviceIoHandle::ReadResult result = handle->read(_IOR('q', 3, int), &value, sizeof value);
    EXPECT_EQ(result.status, DeviceIoHandle::ReadStatus::Failed);
    EXPECT_EQ(result.error, static_cast<std::uint32_t>(ENOTTY));

    handle->cancel();
    for (int i = 0; i < 2; ++i) {
        result = handle->read(_IOR('q', 3, int), &value, sizeof value);
        EXPECT_EQ(result.status, DeviceIoHandle::ReadStatus::Cancelled);
    }
}

TEST_F(PosixDeviceIoTest, CancelWakesAPendingRead)
{
    // A pipe without data keeps the read waiting until cancel().
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fds[0]);
    std::uint32_t error = 1;
    const auto handle = m_opener->open(path, &error);
    ::close(fds[0]);
    ASSERT_NE(handle, nullptr) << error;

    DeviceIoHandle::ReadStatus status = DeviceIoHandle::ReadStatus::Data;
    std::thread reader([&] {
        int value = 0;
        status = handle->read(_IOR('q', 4, int), &value, sizeof value).status;
    });
    handle->cancel();
    reader.join();
    ::close(fds[1]);
    EXPECT_EQ(status, DeviceIoHandle::ReadStatus::Cancelled);
}

} // namespace
