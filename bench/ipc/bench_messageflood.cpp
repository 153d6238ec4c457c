// The monitor under a flood of malformed local connections: a qxmon process
// (offscreen, no mouse) takes N connections of its own user, each writing 50
// random bytes and hanging up. Prints its resident memory before and after
// and the growth per connection; a monitor that keeps nothing of a dropped
// client stays flat.
//
//   bench_messageflood [CONNECTIONS]   (default 48000)
#include "platform/ipc/runtimedir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

long long residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toLongLong();
    return -1;
}

// One client: connect, write the bytes, wait until the monitor hangs up.
bool malformedClient(const sockaddr_un &address, const unsigned char *bytes, std::size_t size)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (ok)
        ok = ::send(fd, bytes, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    if (ok) {
        pollfd p{fd, POLLIN, 0};
        char sink[64];
        while (::poll(&p, 1, 10000) == 1 && ::recv(fd, sink, sizeof sink, 0) > 0) {
        }
    }
    ::close(fd);
    return ok;
}

int flood(const sockaddr_un &address, int connections, std::mt19937 &random)
{
    unsigned char bytes[50];
    int failed = 0;
    for (int i = 0; i < connections; ++i) {
        for (unsigned char &b : bytes)
            b = static_cast<unsigned char>(random());
        if (!malformedClient(address, bytes, sizeof bytes))
            ++failed;
    }
    return failed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int connections = argc > 1 ? std::max(1, std::atoi(argv[1])) : 48000;
    QTemporaryDir root;
    const QString run = QDir(root.path()).filePath(QStringLiteral("run"));
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", root.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(root.path()).filePath(QStringLiteral(".config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", run.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QXMOUSE_POINTER", "none");

    QProcess monitor;
    monitor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    monitor.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qxmon"));
    if (!monitor.waitForStarted()) {
        std::printf("qxmon did not start\n");
        return 1;
    }
    const QByteArray path =
        QFile::encodeName(QDir(RuntimeDir::path()).filePath(QStringLiteral("TQXMonMain")));
    for (int i = 0; i < 200 && !QFile::exists(QFile::decodeName(path)); ++i)
        QThread::msleep(50);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<int>(sizeof address.sun_path) ||
        !QFile::exists(QFile::decodeName(path))) {
        std::printf("qxmon is not listening at %s\n", path.constData());
        return 1;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));

    std::mt19937 random(1);
    // A first round lets the allocator and Qt's caches reach their size.
    flood(address, 2000, random);
    QThread::sleep(6); // the monitor drops a silent client after 5 s
    const qint64 pid = monitor.processId();
    const long long before = residentKiB(pid);
    const int failed = flood(address, connections, random);
    QThread::sleep(6);
    const long long after = residentKiB(pid);
    std::printf("qxmon under %d malformed connections (50 random bytes each, %d failed):\n"
                "  resident memory before %lld KiB, after %lld KiB, growth %lld KiB = %.1f bytes "
                "per connection\n",
                connections, failed, before, after, after - before,
                static_cast<double>(after - before) * 1024.0 / connections);
    monitor.terminate();
    monitor.waitForFinished(10000);
    return 0;
}
