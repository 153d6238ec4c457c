#include "platform/ipc/instancelock.h"
#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/ipc/windowmessenger.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QByteArray socketFile(const QString &name)
{
    return QFile::encodeName(QDir(RuntimeDir::path()).filePath(name));
}

// A plain client socket connected to the named window, as another program
// would open it.
class RawClient
{
public:
    explicit RawClient(const QString &name) : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const auto address = UnixSocket::address(socketFile(name).toStdString());
        // A full backlog would block connect() for good.
        const timeval limit{2, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        m_connected = address && ::connect(m_fd, reinterpret_cast<const sockaddr *>(&*address),
                                           sizeof *address) == 0;
    }
    ~RawClient() { hangUp(); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool isConnected() const { return m_connected; }
    bool write(const QByteArray &bytes)
    {
        return ::send(m_fd, bytes.constData(), static_cast<std::size_t>(bytes.size()),
                      MSG_NOSIGNAL) == bytes.size();
    }
    // Everything the messenger writes until it hangs up, running the event
    // loop meanwhile; false when it has not hung up within `limitMs`.
    bool readUntilClosed(QByteArray &received, int limitMs = 3000)
    {
        for (int i = 0; i < limitMs / 10; ++i) {
            char buffer[64];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                received.append(buffer, n);
                continue;
            }
            if (n == 0)
                return true;
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;
            spin(10);
        }
        return false;
    }
    void hangUp()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_connected = false;
};

int openDescriptors()
{
    int count = 0;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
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

// Where the programs meet without XDG_RUNTIME_DIR, in the given cache folder.
QString fallbackFolder(const QString &cache)
{
    return cache + QLatin1Char('/') + RuntimeDir::fallbackName();
}

// One table over the modes, owners and kinds of the folder itself: only a
// real folder of this user that nobody else may enter, read or change
// serves.
TEST(RuntimeDir, OnlyAPrivateFolderOfThisUserServes)
{
    const bool root = ::geteuid() == 0;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *what;
        mode_t mode;
        bool accepted;
        enum { Own, OtherOwner, Link } kind = Own;
    };
    const Case cases[] = {
        {"0700", 0700, true},
        {"0701: others may enter", 0701, false},
        {"0704: others may list", 0704, false},
        {"0707: others may change", 0707, false},
        {"0710: the group may enter", 0710, false},
        {"0770", 0770, false},
        {"0777", 0777, false},
        {"another owner", 0700, false, Case::OtherOwner},
        {"a symbolic link to a private folder", 0700, false, Case::Link},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.kind == Case::OtherOwner && !root)
            continue; // only root can give a folder away
        const QString parent = dir.filePath(QString::number(n++));
        makeFolder(parent, 0700);
        EnvGuard runtime("XDG_RUNTIME_DIR", parent);
        const QString folder = parent + QStringLiteral("/vantor-mouse");
        if (c.kind == Case::Link) {
            makeFolder(parent + QStringLiteral("/elsewhere"), c.mode);
            ASSERT_TRUE(QFile::link(parent + QStringLiteral("/elsewhere"), folder));
        } else {
            makeFolder(folder, c.mode, c.kind == Case::OtherOwner ? OtherUser : ::geteuid());
        }
        QString error;
        const QString found = RuntimeDir::path(&error);
        if (c.accepted) {
            EXPECT_EQ(found, folder) << error.toStdString();
        } else {
            EXPECT_TRUE(found.isEmpty()) << found.toStdString();
            EXPECT_TRUE(error.contains(folder)) << error.toStdString();
            // Refused as it was: nothing was changed to make it fit.
            struct stat info {
            };
            ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
            if (c.kind != Case::Link) {
                EXPECT_EQ(info.st_mode & 07777, c.mode);
            }
        }
    }
}

// Without XDG_RUNTIME_DIR another user may have taken the name the shared
// temporary folder would give; the folder in the user's cache is used
// instead, and a second program of the user finds the same one.
TEST(RuntimeDir, WithoutARuntimeFolderTheUsersCacheServesAllPrograms)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString shared = dir.filePath(QStringLiteral("tmp"));
    makeFolder(home, 0700);
    makeFolder(shared, 01777);
    // Taken first by someone else (or, without root, at least open to all).
    const bool root = ::geteuid() == 0;
    makeFolder(shared + QStringLiteral("/vantor-mouse-%1").arg(::geteuid()), root ? 0700 : 0777,
               root ? OtherUser : ::geteuid());
    EnvGuard runtime("XDG_RUNTIME_DIR", QString());
    EnvGuard cache("XDG_CACHE_HOME", QString());
    EnvGuard homeVar("HOME", home);
    EnvGuard temp("TMPDIR", shared);

    QString error;
    const QString folder = RuntimeDir::path(&error);
    EXPECT_EQ(folder, fallbackFolder(home + QStringLiteral("/.cache"))) << error.toStdString();
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The peer holds its lock and listens in the same folder.
    QProcess peer;
    peer.start(QStringLiteral(QX_BIN_DIR "/qx_ipc_peer"));
    ASSERT_TRUE(peer.waitForReadyRead(10000));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/QxPeerMain.lock")));
    EXPECT_TRUE(InstanceLock::isHeldElsewhere(QStringLiteral("QxPeerMain")));
    EXPECT_TRUE(WindowMessenger::windowExists(QStringLiteral("QX_PEER_EX")));
    EXPECT_TRUE(
        WindowMessenger::post(QStringLiteral("QX_PEER_EX"), WindowMessages::CloseConfig, 0, 0));
    EXPECT_TRUE(peer.waitForFinished(10000));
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
        {"cache folder: made first by another user", false,
         [](const QString &, const QString &f) { makeFolder(f, 0700, OtherUser); }, true},
        {"cache folder: open to others", false,
         [](const QString &, const QString &f) { makeFolder(f, 0777); }, false},
        {"cache folder: shared but not sticky", false,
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
        makeFolder(parent, 0700);
        EnvGuard runtime("XDG_RUNTIME_DIR", c.withRuntimeDir ? parent : QString());
        EnvGuard cache("XDG_CACHE_HOME", parent);
        const QString folder =
            c.withRuntimeDir ? parent + QStringLiteral("/vantor-mouse") : fallbackFolder(parent);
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

// Writes `bytes` as a client of TQXMonMain and expects the messenger to hang
// up within `limitMs` without an answer.
void expectDroppedWithoutAnswer(const QByteArray &bytes, int limitMs = 3000)
{
    RawClient raw(QStringLiteral("TQXMonMain"));
    ASSERT_TRUE(raw.isConnected());
    ASSERT_TRUE(raw.write(bytes));
    QByteArray answer;
    EXPECT_TRUE(raw.readUntilClosed(answer, limitMs));
    EXPECT_TRUE(answer.isEmpty());
}

// A messenger listening as TQXMonMain that takes 0x1B7B and answers with the
// number of calls so far.
class WindowMessengerClients : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            m_receiver.listen(QStringLiteral("TQXMonMain"), {}, {0x1B7B},
                              [this](quint32, qint64, qint64) -> qint64 { return ++m_calls; }));
    }

    const QByteArray m_frame =
        WindowMessageFrame::encodeRequest({WindowMessageFrame::Kind::Send, 0x1B7B, 0, 0});
    WindowMessenger m_receiver;
    int m_calls = 0;
};

TEST(WindowMessenger, GarbageFrameIsDroppedAndServerKeepsWorking)
{
    WindowMessenger receiver;
    int calls = 0;
    ASSERT_TRUE(receiver.listen(QStringLiteral("TQXMonMain"), {}, {0x1B7B},
                                [&](quint32, qint64, qint64) -> qint64 { return ++calls; }));
    expectDroppedWithoutAnswer(QByteArray(28, 'z'));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(WindowMessenger::send(QStringLiteral("TQXMonMain"), 0x1B7B, 0, 0), 1);
}

// A client the messenger drops (a malformed frame, a number it does not
// take, half a frame and gone) takes everything that was made for it along:
// nothing is left waiting in the event dispatcher, where Qt keeps pending
// single-shot timers, once the client is gone.
TEST(WindowMessenger, DroppedClientsLeaveNothingBehind)
{
    WindowMessenger receiver;
    int calls = 0;
    ASSERT_TRUE(receiver.listen(QStringLiteral("TQXMonMain"), {}, {0x1B7B},
                                [&](quint32, qint64, qint64) -> qint64 { return ++calls; }));
    const QByteArray path =
        QFile::encodeName(QDir(RuntimeDir::path()).filePath(QStringLiteral("TQXMonMain")));
    // Connects, writes, and waits until the messenger hangs up (or, with
    // hangUp, leaves first).
    const auto client = [&](const QByteArray &bytes, bool hangUp) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ASSERT_EQ(::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), 0),
                  bytes.size());
        bool closed = hangUp;
        for (int i = 0; i < 300 && !closed; ++i) {
            spin(10);
            char sink[64];
            closed = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) == 0;
        }
        EXPECT_TRUE(closed);
        ::close(fd);
    };
    const QByteArray unknownNumber = WindowMessageFrame::encodeRequest(
        {WindowMessageFrame::Kind::Post, WindowMessages::CloseConfig, 0, 0});
    client(QByteArray(50, 'z'), false); // the first may set up what stays anyway
    spin(50);
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    const qsizetype before = dispatcher->children().size();
    for (int i = 0; i < 20; ++i) {
        client(QByteArray(50, static_cast<char>('a' + i)), false);
        client(unknownNumber, false);
        client(unknownNumber.left(10), true);
    }
    // The sockets are deleted from the event loop; a timer left behind
    // would stay for seconds.
    for (int i = 0; i < 100 && dispatcher->children().size() != before; ++i)
        spin(20);
    EXPECT_EQ(dispatcher->children().size(), before);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(WindowMessenger::send(QStringLiteral("TQXMonMain"), 0x1B7B, 0, 0), 1);
}

// A request may come in pieces; the reply still comes, on a socket file
// only this user may open.
TEST(WindowMessenger, RequestInPiecesIsAnsweredOnAPrivateSocket)
{
    WindowMessenger receiver;
    std::vector<std::tuple<quint32, qint64, qint64>> seen;
    ASSERT_TRUE(receiver.listen(QStringLiteral("TQXMonMain"), {}, {0x1B7B},
                                [&](quint32 m, qint64 w, qint64 l) -> qint64 {
                                    seen.emplace_back(m, w, l);
                                    return w - l;
                                }));
    struct stat info {
    };
    ASSERT_EQ(::lstat(socketFile(QStringLiteral("TQXMonMain")).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0077, 0u);

    const QByteArray frame = WindowMessageFrame::encodeRequest(
        {WindowMessageFrame::Kind::Send, 0x1B7B, 0x7000000000LL, -5});
    RawClient raw(QStringLiteral("TQXMonMain"));
    ASSERT_TRUE(raw.isConnected());
    for (const auto &[from, length] : {std::pair{0, 1}, {1, 9}, {10, 17}, {27, 1}}) {
        EXPECT_TRUE(seen.empty());
        ASSERT_TRUE(raw.write(frame.mid(from, length)));
        spin(20);
    }
    QByteArray reply;
    EXPECT_TRUE(raw.readUntilClosed(reply));
    EXPECT_EQ(WindowMessageFrame::decodeReply(reply), 0x7000000005LL);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_tuple(quint32{0x1B7B}, qint64{0x7000000000LL}, qint64{-5}));
}

// Clients that hang up at once, after half a frame, or after a whole one
// before their reply is written: each is served or dropped without the
// process getting SIGPIPE, and none leaves a descriptor open.
TEST_F(WindowMessengerClients, ThoseThatHangUpEarlyLeaveNoDescriptorsAndNoSignal)
{
    const int before = openDescriptors();
    for (int i = 0; i < 20; ++i) {
        for (const QByteArray &bytes : {QByteArray(), m_frame.left(13), m_frame}) {
            RawClient raw(QStringLiteral("TQXMonMain"));
            ASSERT_TRUE(raw.isConnected());
            if (!bytes.isEmpty()) {
                ASSERT_TRUE(raw.write(bytes));
            }
        }
        spin(5); // accepts them before the backlog fills
    }
    for (int i = 0; i < 300 && (openDescriptors() != before || m_calls < 20); ++i)
        spin(10);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(m_calls, 20);
    EXPECT_EQ(WindowMessenger::send(QStringLiteral("TQXMonMain"), 0x1B7B, 0, 0), 21);
}

// The sending side: a reply that comes in pieces is put together; one cut
// short or malformed is no result.
TEST(WindowMessenger, ReplyInPiecesOrCutShort)
{
    const QByteArray reply = WindowMessageFrame::encodeReply(-0x123456789LL);
    QByteArray badReply = reply;
    badReply[0] = 'X';
    struct Case {
        const char *what;
        QList<QByteArray> pieces;
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {"whole", {reply}, -0x123456789LL},
        {"in three pieces", {reply.left(1), reply.mid(1, 8), reply.mid(9)}, -0x123456789LL},
        {"cut short", {reply.left(12)}, std::nullopt},
        {"malformed", {badReply}, std::nullopt},
    };
    const QByteArray path = socketFile(QStringLiteral("QxFakeMain"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(path.constData());
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto address = UnixSocket::address(path.toStdString());
        ASSERT_TRUE(address);
        ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr *>(&*address), sizeof *address),
                  0);
        ASSERT_EQ(::listen(server, 1), 0);
        QByteArray request;
        // A stand-in receiver on its own thread, as send() blocks this one.
        std::thread peer([&] {
            const int client = ::accept(server, nullptr, nullptr);
            char buffer[64];
            ssize_t n = 0;
            while (request.size() < WindowMessageFrame::RequestSize &&
                   (n = ::recv(client, buffer, sizeof buffer, 0)) > 0)
                request.append(buffer, n);
            for (const QByteArray &piece : c.pieces) {
                ::send(client, piece.constData(), static_cast<std::size_t>(piece.size()),
                       MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ::close(client);
        });
        EXPECT_EQ(WindowMessenger::send(QStringLiteral("QxFakeMain"), 0x1B7E, 1, 2, 3000),
                  c.expected);
        peer.join();
        ::close(server);
        const auto decoded = WindowMessageFrame::decodeRequest(request);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->message, 0x1B7Eu);
    }
    ::unlink(path.constData());
}

// A socket somebody answers is never taken over.
TEST(WindowMessenger, ASocketInUseIsNotTakenOver)
{
    WindowMessenger first;
    ASSERT_TRUE(first.listen(QStringLiteral("TQXCfgMain"), {}, {0x1B7E},
                             [](quint32, qint64 w, qint64) -> qint64 { return w; }));
    WindowMessenger second;
    QString error;
    EXPECT_FALSE(second.listen(
        QStringLiteral("TQXCfgMain"), {}, {0x1B7E},
        [](quint32, qint64, qint64) -> qint64 { return -1; }, &error));
    EXPECT_FALSE(second.isListening());
    EXPECT_TRUE(error.contains(QStringLiteral("TQXCfgMain"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EADDRINUSE))))
        << error.toStdString();
    EXPECT_EQ(WindowMessenger::send(QStringLiteral("TQXCfgMain"), 0x1B7E, 4, 0), 4);
}

// A client that stays connected but never finishes its frame is hung up on
// after the messenger's five seconds, and the messenger serves on.
TEST_F(WindowMessengerClients, ASilentOneIsDroppedAfterItsTime)
{
    expectDroppedWithoutAnswer(m_frame.left(20), 10000);
    EXPECT_EQ(m_calls, 0);
    EXPECT_EQ(WindowMessenger::send(QStringLiteral("TQXMonMain"), 0x1B7B, 0, 0), 1);
}

// While the listener's backlog is full a connection cannot be made; a send
// or post is then no answer within its time, not a hang.
TEST_F(WindowMessengerClients, AFullBacklogIsNoAnswerNotAHang)
{
    const auto address =
        UnixSocket::address(socketFile(QStringLiteral("TQXMonMain")).toStdString());
    ASSERT_TRUE(address);
    // Connections nobody accepts, as no event loop runs, until there is no room.
    std::vector<UnixSocket::Fd> waiting;
    for (int i = 0; i < 1000; ++i) {
        UnixSocket::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&*address), sizeof *address) !=
            0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
        waiting.push_back(std::move(fd));
    }
    ASSERT_LT(waiting.size(), 1000u);
    EXPECT_FALSE(WindowMessenger::send(QStringLiteral("TQXMonMain"), 0x1B7B, 0, 0, 3000));
    EXPECT_FALSE(WindowMessenger::post(QStringLiteral("TQXMonMain"), 0x1B7B, 0, 0));
    EXPECT_EQ(m_calls, 0);
    waiting.clear();
    spin(50);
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
