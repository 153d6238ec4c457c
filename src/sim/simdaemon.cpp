#include "sim/simdaemon.h"

#include "platform/hid/sim/simsocket.h"
#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "sim/simmousemodel.h"
#include "sim/simservercore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

// A burst of writes (an apply) is saved once, shortly after it ends.
constexpr std::chrono::milliseconds SaveDelay{100};
constexpr int ListenBacklog = 64;
// Readers, watchers and command lines of one desktop; more is a runaway.
constexpr std::size_t MaxClients = 512;

QString tr(const char *text)
{
    return QCoreApplication::translate("qxmouse-sim", text);
}

void printError(const QString &message)
{
    std::fprintf(stderr, "qxmouse-sim: %s\n", message.toLocal8Bit().constData());
}

void printDiagnostic(const std::string &line)
{
    std::fprintf(stderr, "qxmouse-sim: %s\n", line.c_str());
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class Daemon
{
public:
    explicit Daemon(const SimDaemonOptions &options)
        : m_options(options), m_core(m_model, options.latency)
    {
    }
    ~Daemon()
    {
        for (const auto &[fd, id] : m_clientIds)
            ::close(fd);
        for (int fd : {m_listenFd, m_signalFd, m_timerFd})
            if (fd >= 0)
                ::close(fd);
    }

    int run();

private:
    bool loadState();
    bool saveState(QString *error);
    bool listen();
    void removeSocket();
    bool setUpSignals();
    void acceptClients();
    void readClient(int fd, SimServerCore::ClientId id);
    void flushClient(int fd, SimServerCore::ClientId id);
    void closeClient(int fd);
    void afterEvents();
    void armTimer();
    int stop(bool requested);

    SimDaemonOptions m_options;
    SimMouseModel m_model;
    SimServerCore m_core;
    int m_listenFd = -1;
    int m_signalFd = -1;
    int m_timerFd = -1;
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
    std::map<int, SimServerCore::ClientId> m_clientIds; // by descriptor
    bool m_acceptPaused = false; // out of descriptors: wait for a client to leave
    std::uint64_t m_savedGeneration = 0;
    std::optional<Clock::time_point> m_saveDue;
};

bool Daemon::loadState()
{
    if (m_options.statePath.isEmpty())
        return true;
    QFile file(m_options.statePath);
    const QFileInfo info(m_options.statePath);
    if (!info.exists() && !info.isSymLink())
        return true; // a new mouse: all zero until the first save
    // Opening a FIFO would wait for a writer forever, a device could be
    // anything, and a save would replace either by a plain file.
    if (!info.isFile()) {
        printError(tr("The state file %1 is not a regular file.").arg(m_options.statePath));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        printError(
            tr("Cannot read the state file %1: %2").arg(m_options.statePath, file.errorString()));
        return false;
    }
    const QByteArray image = file.read(static_cast<qint64>(SimMemorySize) + 1);
    if (static_cast<std::size_t>(image.size()) != SimMemorySize) {
        printError(tr("The state file %1 holds %2 bytes, but the mouse's memory is %3 bytes; "
                      "it is not a state file of this simulator.")
                       .arg(m_options.statePath)
                       .arg(image.size())
                       .arg(SimMemorySize));
        return false;
    }
    m_model.loadMemory(
        std::span(reinterpret_cast<const std::uint8_t *>(image.constData()), SimMemorySize));
    m_savedGeneration = m_model.memoryGeneration();
    return true;
}

bool Daemon::saveState(QString *error)
{
    m_saveDue.reset();
    if (m_options.statePath.isEmpty() || m_savedGeneration == m_model.memoryGeneration())
        return true;
    QSaveFile file(m_options.statePath);
    const auto memory = m_model.memory();
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char *>(memory.data()),
                   static_cast<qint64>(memory.size())) != static_cast<qint64>(memory.size()) ||
        !file.commit()) {
        const QString message =
            tr("Cannot save the state file %1: %2").arg(m_options.statePath, file.errorString());
        printError(message);
        if (error)
            *error = message;
        // Try again later rather than on every wake-up.
        m_saveDue = Clock::now() + std::chrono::seconds(5);
        return false;
    }
    m_savedGeneration = m_model.memoryGeneration();
    return true;
}

bool Daemon::listen()
{
    const QByteArray path = QFile::encodeName(m_options.socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        printError(tr("The socket path %1 is empty or too long.").arg(m_options.socketPath));
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()) + 1);

    // A folder someone else owns or may write to lets them take the socket's
    // name first and stand in for the mouse.
    QString why;
    if (!RuntimeDir::isOwnFolder(QFileInfo(m_options.socketPath).absolutePath(), &why)) {
        printError(tr("Not serving %1: %2").arg(m_options.socketPath, why));
        return false;
    }

    struct stat existing {
    };
    if (::lstat(path.constData(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            printError(
                tr("%1 exists and is not a socket; not touching it.").arg(m_options.socketPath));
            return false;
        }
        SimProtocol::ClientConnection probe;
        int error = 0;
        if (probe.connect(path.toStdString(), Clock::now() + std::chrono::seconds(2), &error)) {
            printError(tr("Another simulated mouse already serves %1.").arg(m_options.socketPath));
            return false;
        }
        // Left behind by a daemon that died.
        ::unlink(path.constData());
    }

    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0) {
        printError(tr("Cannot create a socket: %1").arg(errnoText(errno)));
        return false;
    }
    // Only this user may connect; peers are also checked when they do.
    const mode_t previous = ::umask(0077);
    const int bound =
        ::bind(m_listenFd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    const int bindError = errno;
    ::umask(previous);
    if (bound != 0 || ::listen(m_listenFd, ListenBacklog) != 0) {
        printError(tr("Cannot listen on %1: %2")
                       .arg(m_options.socketPath, errnoText(bound != 0 ? bindError : errno)));
        return false;
    }
    struct stat mine {
    };
    if (::stat(path.constData(), &mine) == 0) {
        m_socketDevice = mine.st_dev;
        m_socketInode = mine.st_ino;
    }
    return true;
}

void Daemon::removeSocket()
{
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
    // Only our own socket: a newer daemon may have taken the path over.
    const QByteArray path = QFile::encodeName(m_options.socketPath);
    struct stat now {
    };
    if (::lstat(path.constData(), &now) == 0 && now.st_dev == m_socketDevice &&
        now.st_ino == m_socketInode)
        ::unlink(path.constData());
}

bool Daemon::setUpSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0)
        return false;
    m_signalFd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    m_timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    return m_signalFd >= 0 && m_timerFd >= 0;
}

void Daemon::acceptClients()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors the listening socket stays readable: stop
            // watching it until a client leaves, rather than spin.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                m_acceptPaused = true;
            return;
        }
        if (m_clientIds.size() >= MaxClients) {
            printDiagnostic("too many clients; refused one");
            ::close(fd);
            continue;
        }
        if (!UnixSocket::peerIsSameUser(fd)) {
            printDiagnostic("refused a client of another user");
            ::close(fd);
            continue;
        }
        m_clientIds.emplace(fd, m_core.addClient());
    }
}

void Daemon::readClient(int fd, SimServerCore::ClientId id)
{
    std::uint8_t buffer[16384];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
        m_core.receive(id, std::span(buffer, static_cast<std::size_t>(n)), Clock::now());
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    closeClient(fd);
}

void Daemon::flushClient(int fd, SimServerCore::ClientId id)
{
    for (;;) {
        const auto pending = m_core.pendingOutput(id);
        if (pending.empty())
            return;
        const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
        if (n > 0) {
            m_core.outputWritten(id, static_cast<std::size_t>(n), Clock::now());
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        closeClient(fd);
        return;
    }
}

void Daemon::closeClient(int fd)
{
    const auto it = m_clientIds.find(fd);
    if (it == m_clientIds.end())
        return;
    const SimServerCore::ClientId id = it->second;
    m_clientIds.erase(it);
    ::close(fd);
    m_acceptPaused = false;
    m_core.removeClient(id, Clock::now());
}

void Daemon::afterEvents()
{
    // Output produced for one client may come from another's request (input
    // reports, plug notices): write whatever is waiting, everywhere.
    for (bool again = true; again;) {
        again = false;
        for (const auto &[fd, id] : std::map(m_clientIds)) {
            if (m_core.shouldClose(id)) {
                closeClient(fd);
                again = true;
            } else {
                flushClient(fd, id);
            }
        }
    }
    for (const std::string &line : m_core.takeDiagnostics())
        printDiagnostic(line);
    if (m_model.memoryGeneration() != m_savedGeneration && !m_saveDue)
        m_saveDue = Clock::now() + SaveDelay;
    armTimer();
}

void Daemon::armTimer()
{
    itimerspec spec{};
    if (const auto due = m_core.nextDeadline()) {
        const auto since = due->time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        spec.it_value.tv_sec = static_cast<time_t>(seconds.count());
        spec.it_value.tv_nsec = static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
        // An all-zero value would disarm the timer instead of firing it.
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
            spec.it_value.tv_nsec = 1;
    }
    // steady_clock is CLOCK_MONOTONIC, so the deadline is used as is.
    ::timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &spec, nullptr);
}

int Daemon::stop(bool requested)
{
    QString error;
    const bool saved = saveState(&error);
    removeSocket();
    if (requested) {
        m_core.finishStop(saved ? SimProtocol::DoneStatus::Ok : SimProtocol::DoneStatus::Failed,
                          error.toStdString());
        // The requester learns the outcome; it waits for our end after it.
        for (const auto &[fd, id] : std::map(m_clientIds)) {
            const int flags = ::fcntl(fd, F_GETFL);
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            timeval bound{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
            flushClient(fd, id);
        }
    }
    for (const std::string &line : m_core.takeDiagnostics())
        printDiagnostic(line);
    return saved ? 0 : 1;
}

int Daemon::run()
{
    if (!loadState())
        return 1;
    if (!setUpSignals()) {
        printError(tr("Cannot set up signal handling: %1").arg(errnoText(errno)));
        return 1;
    }
    if (!listen())
        return 1;
    // The one line on stdout: whoever started us can wait for it.
    std::fprintf(stdout, "serving %s\n", QFile::encodeName(m_options.socketPath).constData());
    std::fflush(stdout);

    std::vector<pollfd> fds;
    std::vector<SimServerCore::ClientId> ids;
    for (;;) {
        fds.clear();
        ids.clear();
        fds.push_back({m_listenFd, static_cast<short>(m_acceptPaused ? 0 : POLLIN), 0});
        fds.push_back({m_signalFd, POLLIN, 0});
        fds.push_back({m_timerFd, POLLIN, 0});
        for (const auto &[fd, id] : m_clientIds) {
            short events = 0;
            if (m_core.wantsInput(id))
                events |= POLLIN;
            if (!m_core.pendingOutput(id).empty())
                events |= POLLOUT;
            fds.push_back({fd, events, 0});
            ids.push_back(id);
        }
        int timeout = -1;
        if (m_saveDue) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*m_saveDue - Clock::now()).count();
            timeout = left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
        }
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR) {
            printError(tr("Waiting for clients failed: %1").arg(errnoText(errno)));
            stop(false);
            return 1;
        }

        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info{};
            [[maybe_unused]] const ssize_t n = ::read(m_signalFd, &info, sizeof info);
            return stop(false);
        }
        if (fds[2].revents & POLLIN) {
            std::uint64_t expirations = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_timerFd, &expirations, sizeof expirations);
            m_core.advance(Clock::now());
        }
        for (std::size_t i = 3; i < fds.size(); ++i) {
            const int fd = fds[i].fd;
            if (!m_clientIds.contains(fd))
                continue; // closed meanwhile
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                readClient(fd, ids[i - 3]);
            if (m_core.stopRequested())
                break;
        }
        if (m_core.stopRequested())
            return stop(true);
        if (fds[0].revents & POLLIN)
            acceptClients();
        if (m_saveDue && Clock::now() >= *m_saveDue)
            saveState(nullptr);
        afterEvents();
    }
}

} // namespace

int runSimDaemon(const SimDaemonOptions &options)
{
    Daemon daemon(options);
    return daemon.run();
}
