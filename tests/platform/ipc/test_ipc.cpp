#include "platform/ipc/instancelock.h"
#include "platform/ipc/runtimedir.h"
#include "platform/ipc/windowmessenger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    ASSERT_TRUE(first.tryLock()) << first.errorString().toStdString();
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(InstanceLock::isHeldElsewhere(QStringLiteral("TQXMonMain")));
    InstanceLock other(QStringLiteral("TQXCfgMain"));
    EXPECT_TRUE(other.tryLock());
    first.unlock();
    EXPECT_TRUE(second.tryLock());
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
    EXPECT_TRUE(lock.tryLock());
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
    int nested = 0;
    ASSERT_TRUE(self.listen(QStringLiteral("QxTestMain"), {}, {WindowMessages::MacroRecorded},
                            [&](quint32, qint64 w, qint64) -> qint64 {
                                ++nested;
                                return w * 100;
                            }));
    QProcess peer;
    peer.start(QStringLiteral(QX_BIN_DIR "/qx_ipc_peer"));
    ASSERT_TRUE(peer.waitForReadyRead(10000));
    // The peer answers only after its own send to us has been served while we wait.
    EXPECT_EQ(
        WindowMessenger::send(QStringLiteral("QxPeerMain"), WindowMessages::ProfilesChanged, 2, 3),
        2 + 3 + 500);
    EXPECT_EQ(nested, 1);
    EXPECT_TRUE(
        WindowMessenger::post(QStringLiteral("QX_PEER_EX"), WindowMessages::CloseConfig, 0, 0));
    EXPECT_TRUE(peer.waitForFinished(10000));
    EXPECT_EQ(peer.exitCode(), 0);
}

} // namespace
