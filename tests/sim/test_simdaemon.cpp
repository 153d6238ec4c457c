// qxmouse-sim as a process: started on a temporary socket, driven by its own
// command line and by the sim HID backend.
#include "otheruserpeer.h"
#include "platform/hid/sim/simhidbackend.h"
#include "platform/hid/sim/simprotocol.h"
#include "shared/device/codec/devicepackets.h"
#include "simtesthex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <future>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using simtest::Bytes;
using simtest::hex;
using simtest::padded;

namespace
{

const QString Program = QStringLiteral(QX_BIN_DIR "/qxmouse-sim");
// Safety bounds for waiting on processes and sockets, never timings.
constexpr int ProcessBoundMs = 60000;

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

Bytes concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string hexOf(const Bytes &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

class SimDaemon
{
public:
    SimDaemon()
        : m_socket(m_dir.filePath(QStringLiteral("s.sock"))),
          m_state(m_dir.filePath(QStringLiteral("state.bin")))
    {
    }
    ~SimDaemon()
    {
        if (m_process.state() != QProcess::NotRunning) {
            cli({QStringLiteral("stop")});
            if (!m_process.waitForFinished(ProcessBoundMs))
                m_process.kill();
        }
    }

    const QString &socket() const { return m_socket; }
    const QString &statePath() const { return m_state; }

    // Starts serve and waits for its readiness line; false if it ended first.
    bool start(const QStringList &extra = {})
    {
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("serve.err")),
                                       QIODevice::Append);
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(Program, QStringList{QStringLiteral("serve"), QStringLiteral("--socket"),
                                             m_socket, QStringLiteral("--state"), m_state} +
                                     extra);
        QByteArray out;
        while (!out.contains("serving")) {
            if (!m_process.waitForReadyRead(ProcessBoundMs))
                return false;
            out += m_process.readAllStandardOutput();
        }
        return true;
    }

    // Waits for serve to end by itself; its exit code.
    int waitForExit()
    {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(ProcessBoundMs))
            return -1;
        return m_process.exitCode();
    }

    QString serveErrors() const
    {
        QFile file(m_dir.filePath(QStringLiteral("serve.err")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    CliResult cli(const QStringList &args) const
    {
        QProcess process;
        process.start(Program, args + QStringList{QStringLiteral("--socket"), m_socket});
        CliResult result;
        if (!process.waitForFinished(ProcessBoundMs)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    QStringList logLines() const
    {
        return cli({QStringLiteral("log")}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString stateValue(const QString &key) const
    {
        for (const QString &line : cli({QStringLiteral("state")}).out.split(QLatin1Char('\n')))
            if (line.startsWith(key + QLatin1Char('=')))
                return line.mid(key.size() + 1);
        return QStringLiteral("<missing>");
    }
    Bytes dump() const
    {
        const QString text = cli({QStringLiteral("dump")}).out.trimmed();
        return hex(text.toStdString());
    }

private:
    QTemporaryDir m_dir;
    QString m_socket;
    QString m_state;
    QProcess m_process;
};

std::unique_ptr<HidBackend> backendFor(const SimDaemon &daemon)
{
    QString error;
    auto backend = createSimHidBackend(daemon.socket(), &error);
    EXPECT_NE(backend, nullptr) << error.toStdString();
    return backend;
}

std::unique_ptr<HidDevice> openVendor(HidBackend &backend, const SimDaemon &daemon)
{
    HidResult error = 1;
    auto device = backend.open(daemon.socket() + QStringLiteral("#vendor"), &error);
    EXPECT_EQ(error, HidError::Success);
    return device;
}

std::future<std::pair<HidReadResult, Bytes>> readAsync(HidDevice &device, const HidStopSignal &stop)
{
    return std::async(std::launch::async, [&device, &stop] {
        std::array<std::uint8_t, 8> buffer{};
        const HidReadResult result = device.readInputReport(buffer, stop);
        return std::make_pair(result, Bytes(buffer.begin(), buffer.begin() + result.size));
    });
}

TEST(SimDaemon, HostCommandsTakeEffectAndAreLogged)
{
    SimDaemon daemon;
    ASSERT_TRUE(daemon.start());
    auto backend = backendFor(daemon);
    std::vector<HidCollectionInfo> collections;
    ASSERT_EQ(backend->enumerate(collections), HidError::Success);
    ASSERT_EQ(collections.size(), 3u);
    EXPECT_EQ(collections[2].path, daemon.socket() + QStringLiteral("#vendor"));
    EXPECT_EQ(collections[2].usagePage, 0xFFA0);
    auto device = openVendor(*backend, daemon);
    ASSERT_NE(device, nullptr);

    struct Case {
        const char *name;
        Bytes report;
        const char *key;
        const char *value;
    };
    const std::vector<Case> cases = {
        {"mode", padded(hex("02 01 01 00"), 16), "mode", "0100"},
        {"LED preview", padded(hex("02 04 00 FF FF 0A 02"), 16), "led", "00ffff0a02"},
        {"update phase", padded(hex("02 06 01"), 16), "update_phase", "1"},
        {"location in use", frameWriteMemory(64, Bytes{1}).value(), "location", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(device->setFeatureReport(c.report), HidError::Success);
        const QStringList log = daemon.logLines();
        EXPECT_EQ(log.value(log.size() - 1), QString::fromStdString("set " + hexOf(c.report)));
        EXPECT_EQ(daemon.stateValue(QString::fromLatin1(c.key)), QString::fromLatin1(c.value));
    }

    // A write, read back by the host's two-step exchange and seen in dump.
    ASSERT_EQ(device->setFeatureReport(frameWriteMemory(2376, hex("0A 01 01 20 20")).value()),
              HidError::Success);
    ASSERT_EQ(device->setFeatureReport(frameHeaderOnly(makeReadMemoryHeader(2376, 5))),
              HidError::Success);
    Bytes reply = padded({2}, 16);
    std::size_t received = 0;
    ASSERT_EQ(device->getFeatureReport(reply, &received), HidError::Success);
    EXPECT_EQ(received, 16u);
    EXPECT_EQ(reply, padded(hex("02 03 48 09 05 00 FA FA 0A 01 01 20 20"), 16));
    EXPECT_EQ(daemon.logLines().back(), QString::fromStdString("get " + hexOf(reply)));
    const Bytes memory = daemon.dump();
    ASSERT_EQ(memory.size(), 8192u);
    EXPECT_EQ(Bytes(memory.begin() + 2376, memory.begin() + 2381), hex("0A 01 01 20 20"));
    EXPECT_EQ(memory[64], 1);

    // Refused: stalled, not logged.
    const int logged = static_cast<int>(daemon.logLines().size());
    EXPECT_EQ(device->setFeatureReport(padded(hex("02 01 01 00"), 17)), HidError::Refused);
    EXPECT_EQ(device->getFeatureReport(reply), HidError::Refused) << "nothing to fetch";
    EXPECT_EQ(device->writeOutputReport(hex("00 01")), HidError::Refused);
    EXPECT_EQ(daemon.logLines().size(), logged);

    EXPECT_EQ(daemon.cli({QStringLiteral("clear-log")}).exitCode, 0);
    EXPECT_TRUE(daemon.logLines().isEmpty());
}

TEST(SimDaemon, PressReachesEveryReaderAndSwitchesTheLocation)
{
    SimDaemon daemon;
    ASSERT_TRUE(daemon.start());
    auto backend = backendFor(daemon);
    auto writer = openVendor(*backend, daemon);
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(writer->setFeatureReport(frameWriteMemory(153, hex("13 00 01 00")).value()),
              HidError::Success); // button 2: host button, mask bit 8
    ASSERT_EQ(writer->setFeatureReport(frameWriteMemory(181, hex("0D 00 00 00")).value()),
              HidError::Success); // button 9: location switch
    auto readerA = openVendor(*backend, daemon);
    auto readerB = openVendor(*backend, daemon);
    ASSERT_TRUE(readerA && readerB);
    HidStopSignal stop;

    struct Step {
        const char *button;
        const char *line;
        Bytes report;
    };
    const Step steps[] = {
        {"2", "button=2 location=0 function=19 sent=0700010000000000",
         hex("07 00 01 00 00 00 00 00")},
        {"9", "button=9 location=0 function=13 sent=0801010000000000",
         hex("08 01 01 00 00 00 00 00")},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.button);
        auto a = readAsync(*readerA, stop);
        auto b = readAsync(*readerB, stop);
        const CliResult pressed =
            daemon.cli({QStringLiteral("press"), QString::fromLatin1(step.button)});
        EXPECT_EQ(pressed.exitCode, 0) << pressed.err.toStdString();
        EXPECT_EQ(pressed.out.trimmed(), QString::fromLatin1(step.line));
        for (auto *future : {&a, &b}) {
            const auto [result, report] = future->get();
            EXPECT_EQ(result.status, HidReadStatus::Data);
            EXPECT_EQ(report, step.report);
        }
    }
    EXPECT_EQ(daemon.stateValue(QStringLiteral("location")), QStringLiteral("1"));
    EXPECT_EQ(daemon.dump()[64], 1);
    const QStringList log = daemon.logLines();
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{QStringLiteral("in 0700010000000000"),
                                                    QStringLiteral("in 0801010000000000")}));

    const CliResult bad = daemon.cli({QStringLiteral("press"), QStringLiteral("10")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_FALSE(bad.err.isEmpty());
}

TEST(SimDaemon, MemorySurvivesARestartAndABadStateFileIsRefused)
{
    SimDaemon daemon;
    ASSERT_TRUE(daemon.start());
    {
        auto backend = backendFor(daemon);
        auto device = openVendor(*backend, daemon);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(
            device->setFeatureReport(frameWriteMemory(4481, hex("00 FF FF 05 03 02")).value()),
            HidError::Success);
    }
    // A second daemon on the same socket is turned away.
    const CliResult second = [&] {
        QProcess process;
        process.start(Program,
                      {QStringLiteral("serve"), QStringLiteral("--socket"), daemon.socket()});
        process.waitForFinished(ProcessBoundMs);
        return CliResult{
            process.exitCode(), {}, QString::fromLocal8Bit(process.readAllStandardError())};
    }();
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(daemon.socket())) << second.err.toStdString();

    const Bytes before = daemon.dump();
    EXPECT_EQ(daemon.cli({QStringLiteral("stop")}).exitCode, 0);
    EXPECT_EQ(daemon.waitForExit(), 0);
    EXPECT_FALSE(QFile::exists(daemon.socket()));
    EXPECT_EQ(QFileInfo(daemon.statePath()).size(), 8192);

    ASSERT_TRUE(daemon.start());
    EXPECT_EQ(daemon.dump(), before);
    EXPECT_EQ(Bytes(before.begin() + 4481, before.begin() + 4487), hex("00 FF FF 05 03 02"));
    EXPECT_EQ(daemon.cli({QStringLiteral("stop")}).exitCode, 0);
    EXPECT_EQ(daemon.waitForExit(), 0);

    for (const qint64 size : {0, 8191, 8193}) {
        SCOPED_TRACE(size);
        QFile state(daemon.statePath());
        ASSERT_TRUE(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
        state.write(QByteArray(size, '\x01'));
        state.close();
        EXPECT_FALSE(daemon.start());
        EXPECT_EQ(daemon.waitForExit(), 1);
        EXPECT_TRUE(daemon.serveErrors().contains(daemon.statePath()));
        EXPECT_EQ(QFileInfo(daemon.statePath()).size(), size) << "the file is left alone";
    }

    // A FIFO or a folder in its place is refused at once: opening a FIFO for
    // reading would wait for a writer forever.
    ASSERT_TRUE(QFile::remove(daemon.statePath()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(daemon.statePath()).constData(), 0600), 0);
    EXPECT_FALSE(daemon.start());
    EXPECT_EQ(daemon.waitForExit(), 1);
    EXPECT_TRUE(daemon.serveErrors().contains(QStringLiteral("not a regular file")))
        << daemon.serveErrors().toStdString();
    EXPECT_TRUE(QFileInfo(daemon.statePath()).exists()) << "the FIFO is left alone";
    ASSERT_TRUE(QFile::remove(daemon.statePath()));
    ASSERT_TRUE(QDir().mkdir(daemon.statePath()));
    EXPECT_FALSE(daemon.start());
    EXPECT_EQ(daemon.waitForExit(), 1);
    EXPECT_TRUE(QFileInfo(daemon.statePath()).isDir());
}

TEST(SimDaemon, UnplugFailsAPendingTransferAndPlugBringsTheMouseBack)
{
    SimDaemon daemon;
    // Ten minutes per transfer: only the unplug can end the one in flight.
    ASSERT_TRUE(daemon.start({QStringLiteral("--latency-us"), QStringLiteral("600000000")}));
    auto backend = backendFor(daemon);
    auto writer = openVendor(*backend, daemon);
    auto reader = openVendor(*backend, daemon);
    ASSERT_TRUE(writer && reader);
    int error = 0;
    auto watcher = SimHotplugWatcher::connect(daemon.socket(), &error);
    ASSERT_NE(watcher, nullptr) << error;
    EXPECT_TRUE(watcher->isPlugged());
    HidStopSignal stop;

    auto transfer = std::async(
        std::launch::async, [&] { return writer->setFeatureReport(padded(hex("02 06 01"), 16)); });
    auto read = readAsync(*reader, stop);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (daemon.stateValue(QStringLiteral("pending_transfers")) == QStringLiteral("1"))
            break;
        QThread::msleep(10);
    }
    ASSERT_EQ(daemon.stateValue(QStringLiteral("pending_transfers")), QStringLiteral("1"));

    const auto nextEvents = [&] {
        pollfd p{watcher->fd(), POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, ProcessBoundMs), 1);
        return watcher->readEvents();
    };
    using Event = SimHotplugWatcher::Event;

    ASSERT_EQ(daemon.cli({QStringLiteral("unplug")}).exitCode, 0);
    EXPECT_EQ(transfer.get(), HidError::DeviceGone);
    const auto [gone, nothing] = read.get();
    EXPECT_EQ(gone.status, HidReadStatus::DeviceGone);
    EXPECT_EQ(nextEvents(), std::vector<Event>{Event::Removed});
    EXPECT_FALSE(watcher->isPlugged());
    std::vector<HidCollectionInfo> collections;
    EXPECT_EQ(backend->enumerate(collections), HidError::Success);
    EXPECT_TRUE(collections.empty());
    HidResult openError = 0;
    EXPECT_EQ(backend->open(daemon.socket() + QStringLiteral("#vendor"), &openError), nullptr);
    EXPECT_EQ(openError, HidError::DeviceGone);
    EXPECT_EQ(daemon.cli({QStringLiteral("press"), QStringLiteral("0")}).exitCode, 1);
    EXPECT_EQ(daemon.stateValue(QStringLiteral("update_phase")), QString());

    ASSERT_EQ(daemon.cli({QStringLiteral("plug")}).exitCode, 0);
    EXPECT_EQ(nextEvents(), std::vector<Event>{Event::Arrived});
    EXPECT_EQ(backend->enumerate(collections), HidError::Success);
    EXPECT_EQ(collections.size(), 3u);
    EXPECT_EQ(writer->setFeatureReport(padded(hex("02 06 01"), 16)), HidError::DeviceGone)
        << "opened before the removal";
    EXPECT_NE(openVendor(*backend, daemon), nullptr);

    // The daemon's end is a removal too.
    ASSERT_EQ(daemon.cli({QStringLiteral("stop")}).exitCode, 0);
    EXPECT_EQ(nextEvents(), (std::vector<Event>{Event::Removed, Event::Disconnected}));
}

TEST(SimDaemon, MalformedClientsAreDroppedAndTheDaemonCarriesOn)
{
    SimDaemon daemon;
    ASSERT_TRUE(daemon.start());
    const Bytes hello = SimProtocol::encode(SimProtocol::Hello{});
    const std::vector<std::pair<const char *, Bytes>> cases = {
        {"huge length", hex("FFFFFFFF 01")},
        {"command before hello",
         SimProtocol::encode(SimProtocol::CommandRequest{SimProtocol::Command::Stop, 0})},
        {"unknown type after hello", concat(hello, hex("01000000 7E"))},
        {"transfer before open",
         concat(hello, SimProtocol::encode(SimProtocol::SetFeature{1, Bytes(16, 2)}))},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(daemon.socket());
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
        // The daemon hangs up on us (after a Welcome, if we said hello).
        std::uint8_t sink[256];
        ssize_t n = 0;
        do {
            pollfd p{fd, POLLIN, 0};
            ASSERT_EQ(::poll(&p, 1, ProcessBoundMs), 1);
            n = ::recv(fd, sink, sizeof sink, 0);
        } while (n > 0);
        EXPECT_EQ(n, 0);
        ::close(fd);
        EXPECT_EQ(daemon.cli({QStringLiteral("state")}).exitCode, 0);
    }
    // Half a frame, then gone.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(daemon.socket());
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ASSERT_EQ(::send(fd, hello.data(), 5, MSG_NOSIGNAL), 5);
        ::close(fd);
    }
    EXPECT_EQ(daemon.cli({QStringLiteral("state")}).exitCode, 0);
    EXPECT_TRUE(daemon.serveErrors().contains(QStringLiteral("dropped")));
}

// A client of another user that reaches the socket is hung up on before it is
// welcomed: its commands do nothing and the daemon serves on.
TEST(SimDaemon, AnotherUserIsTurnedAway)
{
    if (!qxtest::canActAsOtherUser())
        GTEST_SKIP() << "only root can act as another user";
    SimDaemon daemon;
    ASSERT_TRUE(daemon.start());
    const Bytes hello = SimProtocol::encode(SimProtocol::Hello{});
    using SimProtocol::Command;
    for (const Command command : {Command::Unplug, Command::Press, Command::Stop}) {
        SCOPED_TRACE(static_cast<int>(command));
        const Bytes bytes =
            concat(hello, SimProtocol::encode(SimProtocol::CommandRequest{command, 1}));
        const qxtest::OtherUserOutcome outcome = qxtest::talkAsOtherUser(
            daemon.socket(),
            QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
        ASSERT_TRUE(outcome.ranAsOtherUser);
        EXPECT_TRUE(outcome.connected);
        EXPECT_TRUE(outcome.reply.isEmpty()); // not even a Welcome
        EXPECT_EQ(daemon.stateValue(QStringLiteral("plugged")), QStringLiteral("1"));
    }
    EXPECT_TRUE(daemon.logLines().isEmpty());
    EXPECT_TRUE(daemon.serveErrors().contains(QStringLiteral("another user")));
}

TEST(SimDaemon, CommandLineUsageAndAnAbsentDaemon)
{
    SimDaemon daemon; // not started
    const CliResult absent = daemon.cli({QStringLiteral("state")});
    EXPECT_EQ(absent.exitCode, 2);
    EXPECT_TRUE(absent.err.contains(daemon.socket()));

    auto backend = backendFor(daemon);
    std::vector<HidCollectionInfo> collections;
    EXPECT_EQ(backend->enumerate(collections), HidError::Success) << "no daemon, no mouse";
    EXPECT_TRUE(collections.empty());
    HidResult error = 0;
    EXPECT_EQ(backend->open(daemon.socket() + QStringLiteral("#vendor"), &error), nullptr);
    EXPECT_EQ(error, HidError::DeviceGone);

    const std::vector<QStringList> usage = {
        {},
        {QStringLiteral("frobnicate")},
        {QStringLiteral("press")},
        {QStringLiteral("press"), QStringLiteral("10")},
        {QStringLiteral("press"), QStringLiteral("x")},
        {QStringLiteral("dump"), QStringLiteral("extra")},
        {QStringLiteral("dump"), QStringLiteral("--state"), QStringLiteral("f")},
        {QStringLiteral("serve"), QStringLiteral("--latency-us"), QStringLiteral("-5")},
        {QStringLiteral("serve"), QStringLiteral("--bogus")},
    };
    for (const QStringList &args : usage) {
        QProcess process;
        process.start(Program, args);
        ASSERT_TRUE(process.waitForFinished(ProcessBoundMs));
        EXPECT_EQ(process.exitCode(), 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(process.readAllStandardError().isEmpty());
    }
}

} // namespace

TEST(SimDaemon, RefusesASocketFolderOthersCanChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *what;
        mode_t mode;
        bool foreignOwner; // needs root to make
    };
    const Case cases[] = {
        {"writable by everyone", 0777, false},
        {"writable by the group", 0770, false},
        {"sticky but writable by everyone", 01777, false},
        {"another user's folder", 0700, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.foreignOwner && ::geteuid() != 0)
            continue;
        const QString folder = dir.filePath(QString::number(n++));
        const QByteArray native = QFile::encodeName(folder);
        ASSERT_EQ(::mkdir(native.constData(), 0700), 0);
        ASSERT_EQ(::chmod(native.constData(), c.mode), 0);
        if (c.foreignOwner) {
            ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);
        }
        const QString socket = folder + QStringLiteral("/s.sock");
        QProcess serve;
        serve.start(Program, {QStringLiteral("serve"), QStringLiteral("--socket"), socket});
        ASSERT_TRUE(serve.waitForFinished(ProcessBoundMs));
        EXPECT_NE(serve.exitCode(), 0);
        const QString err = QString::fromLocal8Bit(serve.readAllStandardError());
        EXPECT_TRUE(err.contains(folder)) << err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(socket));
    }
}
