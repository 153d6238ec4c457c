// The simulated mouse's arrival source against a real qxmouse-sim: started
// before the daemon, it connects when the daemon appears; plug, unplug and
// the daemon's end come through as arrivals and removals.
#include "platform/hotplug/sim/simhotplugsource.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

const QString Program = QStringLiteral(QX_BIN_DIR "/qxmouse-sim");
constexpr int BoundMs = 60000; // safety bound of every wait, never a timing

class Daemon
{
public:
    explicit Daemon(QString socket) : m_socket(std::move(socket)) {}
    ~Daemon()
    {
        if (m_process.state() != QProcess::NotRunning) {
            cli(QStringLiteral("stop"));
            if (!m_process.waitForFinished(BoundMs))
                m_process.kill();
        }
    }

    // Starts serve and waits for its readiness line.
    bool start()
    {
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(Program, {QStringLiteral("serve"), QStringLiteral("--socket"), m_socket});
        QByteArray out;
        while (!out.contains("serving")) {
            if (!m_process.waitForReadyRead(BoundMs))
                return false;
            out += m_process.readAllStandardOutput();
        }
        return true;
    }
    bool cli(const QString &command)
    {
        QProcess process;
        process.start(Program, {command, QStringLiteral("--socket"), m_socket});
        return process.waitForFinished(BoundMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    bool stop() { return cli(QStringLiteral("stop")) && m_process.waitForFinished(BoundMs); }

private:
    QString m_socket;
    QProcess m_process;
};

struct Seen {
    int arrived = 0;
    int removed = 0;
    std::vector<char> order; // 'a' / 'r'
};

void watch(SimHotplugSource &source, Seen &seen)
{
    QObject::connect(&source, &HotplugSource::deviceArrived, [&seen] {
        ++seen.arrived;
        seen.order.push_back('a');
    });
    QObject::connect(&source, &HotplugSource::deviceRemoved, [&seen] {
        ++seen.removed;
        seen.order.push_back('r');
    });
}

template <typename Done> bool runEventsUntil(Done done)
{
    QDeadlineTimer bound(BoundMs);
    while (!done() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

TEST(SimHotplugSource, StartsWithoutADaemonAndFollowsItsComingAndGoing)
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("s.sock"));
    SimHotplugSource source(socket);
    Seen seen;
    watch(source, seen);
    QString error;
    ASSERT_TRUE(source.start(&error)) << error.toStdString();
    EXPECT_FALSE(source.isConnected());
    EXPECT_EQ(source.watchedFolder(), QDir(dir.path()).absolutePath());

    Daemon daemon(socket);
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(runEventsUntil([&] { return seen.arrived == 1; })) << "the daemon's mouse arrived";
    EXPECT_TRUE(source.isConnected());
    EXPECT_TRUE(source.watchedFolder().isEmpty()) << "no folder watch while connected";

    ASSERT_TRUE(daemon.cli(QStringLiteral("unplug")));
    ASSERT_TRUE(runEventsUntil([&] { return seen.removed == 1; }));
    ASSERT_TRUE(daemon.cli(QStringLiteral("plug")));
    ASSERT_TRUE(runEventsUntil([&] { return seen.arrived == 2; }));

    ASSERT_TRUE(daemon.stop());
    ASSERT_TRUE(runEventsUntil([&] { return seen.removed == 2 && !source.isConnected(); }));

    // The same daemon again, on the same socket.
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(runEventsUntil([&] { return seen.arrived == 3; }));
    EXPECT_EQ(seen.order, (std::vector<char>{'a', 'r', 'a', 'r', 'a'}));
}

TEST(SimHotplugSource, AMousePresentAtTheStartIsNoArrival)
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("s.sock"));
    Daemon daemon(socket);
    ASSERT_TRUE(daemon.start());
    SimHotplugSource source(socket);
    Seen seen;
    watch(source, seen);
    QString error;
    ASSERT_TRUE(source.start(&error)) << error.toStdString();
    EXPECT_TRUE(source.isConnected());
    // Events keep their order on the daemon's connection: had the start
    // counted as an arrival, it would come before this removal.
    ASSERT_TRUE(daemon.cli(QStringLiteral("unplug")));
    ASSERT_TRUE(runEventsUntil([&] { return seen.removed == 1; }));
    EXPECT_EQ(seen.order, std::vector<char>{'r'});
}

TEST(SimHotplugSource, WaitsForTheSocketsFolderToBeCreated)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("later"));
    const QString socket = folder + QStringLiteral("/s.sock");
    SimHotplugSource source(socket);
    Seen seen;
    watch(source, seen);
    QString error;
    ASSERT_TRUE(source.start(&error)) << error.toStdString();
    EXPECT_EQ(source.watchedFolder(), QDir(dir.path()).absolutePath());

    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(runEventsUntil([&] { return source.watchedFolder() == folder; }));
    Daemon daemon(socket);
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(runEventsUntil([&] { return seen.arrived == 1; }));
}

} // namespace
