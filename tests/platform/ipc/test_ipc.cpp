#include "platform/ipc/instancelock.h"
#include "platform/ipc/runtimedir.h"
#include "platform/ipc/windowmessenger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(RuntimeDir, IsPrivateAndRefusesAForeignMode)
{
    QString error;
    const QString dir = RuntimeDir::path(&error);
    ASSERT_FALSE(dir.isEmpty()) << error.toStdString();
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ::chmod(QFile::encodeName(dir).constData(), 0755);
    EXPECT_TRUE(RuntimeDir::path(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    EXPECT_FALSE(RuntimeDir::path().isEmpty());
}

TEST(InstanceLock, SecondHolderIsRefusedUntilReleased)
{
    InstanceLock first(QStringLiteral("TQXMonMain"));
    InstanceLock second(QStringLiteral("TQXMonMain"));
    using Outcome = InstanceLock::Outcome;
    ASSERT_EQ(first.tryLock(), Outcome::Locked) << first.errorString().toStdString();
    EXPECT_EQ(second.tryLock(), Outcome::HeldElsewhere);
    EXPECT_TRUE(second.errorString().isEmpty());
    EXPECT_TRUE(InstanceLock::isHeldElsewhere(QStringLiteral("TQXMonMain")));
    InstanceLock other(QStringLiteral("TQXCfgMain"));
    EXPECT_EQ(other.tryLock(), Outcome::Locked);
    first.unlock();
    EXPECT_EQ(second.tryLock(), Outcome::Locked);
}

// Sets an environment variable (or removes it) for the life of the guard.
class EnvGuard
{
public:
    EnvGuard(const char *name, const QString &value) : m_name(name)
    {
        m_had = qEnvironmentVariableIsSet(name);
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

private:
    const char *m_name;
    bool m_had = false;
    QByteArray m_old;
};

constexpr uid_t OtherUser = 65534;

void makeFolder(const QString &path, mode_t mode, uid_t owner = ::geteuid())
{
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::mkdir(native.constData(), mode), 0) << path.toStdString();
    ASSERT_EQ(::chmod(native.constData(), mode), 0);
    if (owner != ::geteuid()) {
        ASSERT_EQ(::chown(native.constData(), owner, OtherUser), 0);
    }
}

TEST(InstanceLock, AFolderThatIsNotOursIsAFailureNotAnotherInstance)
{
    const bool root = ::geteuid() == 0; // only root can give a folder away
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *what;
        bool withRuntimeDir; // XDG_RUNTIME_DIR set, else the temporary folder
        std::function<void(const QString &parent, const QString &folder)> spoil;
        bool needsRoot;
    };
    const Case cases[] = {
        {"our folder open to others", true,
         [](const QString &, const QString &f) { makeFolder(f, 0755); }, false},
        {"a file in its place", true,
         [](const QString &, const QString &f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false},
        {"a symbolic link in its place", true,
         [](const QString &parent, const QString &f) {
             makeFolder(parent + QStringLiteral("/elsewhere"), 0700);
             ASSERT_TRUE(QFile::link(parent + QStringLiteral("/elsewhere"), f));
         },
         false},
        {"folder made by another user", true,
         [](const QString &, const QString &f) { makeFolder(f, 0700, OtherUser); }, true},
        {"runtime folder writable by everyone", true,
         [](const QString &parent, const QString &) {
             ::chmod(QFile::encodeName(parent).constData(), 0777);
         },
         false},
        {"runtime folder of another user", true,
         [](const QString &parent, const QString &) {
             ASSERT_EQ(::chown(QFile::encodeName(parent).constData(), OtherUser, OtherUser), 0);
         },
         true},
        {"temporary folder: made first by another user", false,
         [](const QString &, const QString &f) { makeFolder(f, 0700, OtherUser); }, true},
        {"temporary folder: open to others", false,
         [](const QString &, const QString &f) { makeFolder(f, 0777); }, false},
        {"temporary folder: shared but not sticky", false,
         [](const QString &parent, const QString &) {
             ::chmod(QFile::encodeName(parent).constData(), 0777);
         },
         false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root)
            continue;
        const QString parent = dir.filePath(QString::number(n++));
        makeFolder(parent, c.withRuntimeDir ? 0700 : 01777);
        EnvGuard runtime("XDG_RUNTIME_DIR", c.withRuntimeDir ? parent : QString());
        EnvGuard temp("TMPDIR", parent);
        const QString folder = c.withRuntimeDir
                                   ? parent + QStringLiteral("/vantor-mouse")
                                   : parent + QStringLiteral("/vantor-mouse-%1").arg(::geteuid());
        // As it is, the folder serves.
        {
            QString error;
            ASSERT_EQ(RuntimeDir::path(&error), folder) << error.toStdString();
            ASSERT_TRUE(QDir(folder).removeRecursively());
        }
        c.spoil(parent, folder);
        InstanceLock lock(QStringLiteral("TQXMonMain"));
        EXPECT_EQ(lock.tryLock(), InstanceLock::Outcome::Failed);
        EXPECT_FALSE(InstanceLock::isHeldElsewhere(QStringLiteral("TQXMonMain")));
        EXPECT_TRUE(lock.errorString().contains(parent)) << lock.errorString().toStdString();
        // Nothing was made in a folder we refused.
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/TQXMonMain.lock")));
        ::chmod(QFile::encodeName(parent).constData(), 0700);
    }
}

TEST(InstanceLock, ReleasedWhenTheHolderDies)
{
    // A child takes the lock and is killed; the kernel frees it.
    QProcess child;
    child.start(QStringLiteral(QX_BIN_DIR "/qx_ipc_peer"));
    ASSERT_TRUE(child.waitForReadyRead(10000));
    EXPECT_TRUE(InstanceLock::isHeldElsewhere(QStringLiteral("QxPeerMain")));
    child.kill();
    child.waitForFinished();
    InstanceLock lock(QStringLiteral("QxPeerMain"));
    EXPECT_EQ(lock.tryLock(), InstanceLock::Outcome::Locked);
}

TEST(WindowMessageFrame, RoundTripAndRejects)
{
    using namespace WindowMessageFrame;
    const Request request{Kind::Send, 0x1B7B, -1, 0x123456789LL};
    const QByteArray frame = encodeRequest(request);
    ASSERT_EQ(frame.size(), RequestSize);
    const auto back = decodeRequest(frame);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->message, 0x1B7Bu);
    EXPECT_EQ(back->wParam, -1);
    EXPECT_EQ(back->lParam, 0x123456789LL);

    struct Broken {
        const char *why;
        QByteArray bytes;
    };
    QByteArray badMagic = frame;
    badMagic[0] = 'X';
    QByteArray badVersion = frame;
    badVersion[4] = 2;
    QByteArray replyKind = frame;
    replyKind[5] = 3;
    QByteArray reserved = frame;
    reserved[7] = 1;
    const Broken cases[] = {{"empty", {}},           {"short", frame.left(27)},
                            {"long", frame + 'x'},   {"magic", badMagic},
                            {"version", badVersion}, {"reply kind", replyKind},
                            {"reserved", reserved}};
    for (const auto &c : cases)
        EXPECT_FALSE(decodeRequest(c.bytes)) << c.why;

    EXPECT_EQ(decodeReply(encodeReply(-7)), -7);
    EXPECT_FALSE(decodeReply(frame.left(16)));
}

TEST(WindowMessageFrame, NamesCannotBePaths)
{
    using WindowMessageFrame::isValidName;
    EXPECT_TRUE(isValidName(QStringLiteral("TQXMonMain")));
    EXPECT_TRUE(isValidName(QStringLiteral("QX_MONITOR_EX")));
    for (const char *bad : {"", "../x", "a/b", ".", "a b", "x\n"})
        EXPECT_FALSE(isValidName(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(WindowMessenger::post(QStringLiteral("../../etc/x"), 0x1B7B, 0, 0));
}

TEST(WindowMessenger, SendPostAndDropInOneProcess)
{
    WindowMessenger receiver;
    std::vector<std::tuple<quint32, qint64, qint64>> seen;
    ASSERT_TRUE(receiver.listen(QStringLiteral("TQXMonMain"), QStringLiteral("QX_MONITOR_EX"),
                                {WindowMessages::ProfilesChanged, WindowMessages::LanguageChanged},
                                [&](quint32 m, qint64 w, qint64 l) -> qint64 {
                                    seen.emplace_back(m, w, l);
                                    return w * 10 + l;
                                }));
    EXPECT_TRUE(WindowMessenger::windowExists(QStringLiteral("TQXMonMain")));
    EXPECT_TRUE(WindowMessenger::windowExists(QStringLiteral("QX_MONITOR_EX")));
    EXPECT_FALSE(WindowMessenger::windowExists(QStringLiteral("TQXCfgMain")));

    // send to our own class: served by the nested loop of send itself
    EXPECT_EQ(WindowMessenger::send(QStringLiteral("TQXMonMain"), 0x1B7B, 3, 4), 34);
    // caption alias
    EXPECT_EQ(WindowMessenger::send(QStringLiteral("QX_MONITOR_EX"), 0x1B7D, 1, 0), 10);
    // a number this window does not take is dropped: no result, no handler call
    EXPECT_FALSE(WindowMessenger::send(QStringLiteral("TQXMonMain"), 0x1B80, 1, 0, 2000));
    ASSERT_EQ(seen.size(), 2u);

    EXPECT_TRUE(WindowMessenger::post(QStringLiteral("TQXMonMain"), 0x1B7B, 1, 2));
    for (int i = 0; i < 100 && seen.size() < 3; ++i)
        spin(10);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], std::make_tuple(quint32{0x1B7B}, qint64{1}, qint64{2}));

    EXPECT_FALSE(WindowMessenger::send(QStringLiteral("TQXCfgMain"), 0x1B7E, 0, 0));
    EXPECT_FALSE(WindowMessenger::post(QStringLiteral("TQXCfgMain"), 0x1B7C, 0, 0));

    receiver.close();
    EXPECT_FALSE(WindowMessenger::windowExists(QStringLiteral("TQXMonMain")));
}

TEST(WindowMessenger, GarbageFrameIsDroppedAndServerKeepsWorking)
{
    WindowMessenger receiver;
    int calls = 0;
    ASSERT_TRUE(receiver.listen(QStringLiteral("TQXMonMain"), {}, {0x1B7B},
                                [&](quint32, qint64, qint64) -> qint64 { return ++calls; }));
    QLocalSocket raw;
    raw.connectToServer(QDir(RuntimeDir::path()).filePath(QStringLiteral("TQXMonMain")));
    ASSERT_TRUE(raw.waitForConnected(1000));
    raw.write(QByteArray(28, 'z'));
    raw.flush();
    QElapsedTimer waited;
    waited.start();
    while (raw.state() == QLocalSocket::ConnectedState && waited.elapsed() < 3000)
        spin(10);
    EXPECT_NE(raw.state(), QLocalSocket::ConnectedState);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(WindowMessenger::send(QStringLiteral("TQXMonMain"), 0x1B7B, 0, 0), 1);
}

TEST(WindowMessenger, StaleSocketFromADeadProcessIsReplaced)
{
    const QString path = QDir(RuntimeDir::path()).filePath(QStringLiteral("TQXCfgMain"));
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    WindowMessenger receiver;
    ASSERT_TRUE(receiver.listen(QStringLiteral("TQXCfgMain"), {}, {0x1B7E},
                                [](quint32, qint64 w, qint64) -> qint64 { return w; }));
    EXPECT_EQ(WindowMessenger::send(QStringLiteral("TQXCfgMain"), 0x1B7E, 9, 0), 9);
}

TEST(WindowMessenger, TwoProcessesSendingToEachOtherDoNotDeadlock)
{
    WindowMessenger self;
    QStringList order;
    ASSERT_TRUE(self.listen(QStringLiteral("QxTestMain"), {},
                            {WindowMessages::MacroRecorded, WindowMessages::LanguageChanged,
                             WindowMessages::DeviceEvent},
                            [&](quint32 message, qint64 w, qint64) -> qint64 {
                                order.append(QStringLiteral("%1 %2").arg(message, 0, 16).arg(w));
                                return w * 100;
                            }));
    QProcess peer;
    peer.start(QStringLiteral(QX_BIN_DIR "/qx_ipc_peer"));
    ASSERT_TRUE(peer.waitForReadyRead(10000));
    // Work that waits for the event loop: a message to ourselves and a
    // queued call (as an input report is).
    self.postToSelf(WindowMessages::DeviceEvent, 4, 1);
    QMetaObject::invokeMethod(
        &self, [&] { order.append(QStringLiteral("queued call")); }, Qt::QueuedConnection);
    // The peer posts to us, then answers only after its own send to us has
    // been served while we wait.
    EXPECT_EQ(
        WindowMessenger::send(QStringLiteral("QxPeerMain"), WindowMessages::ProfilesChanged, 2, 3),
        2 + 3 + 500);
    // While the send waited, only the sent message ran.
    EXPECT_EQ(order.join(u", ").toStdString(), "1b7e 5");
    for (int i = 0; i < 100 && order.size() < 4; ++i)
        spin(10);
    // Then the rest, the posted messages in the order they came.
    EXPECT_EQ(order.join(u", ").toStdString(), "1b7e 5, 1d64 4, 1b7d 7, queued call");
    EXPECT_TRUE(
        WindowMessenger::post(QStringLiteral("QX_PEER_EX"), WindowMessages::CloseConfig, 0, 0));
    EXPECT_TRUE(peer.waitForFinished(10000));
    EXPECT_EQ(peer.exitCode(), 0);
}

} // namespace
