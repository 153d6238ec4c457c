#include "platform/ipc/windowmessenger.h"

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace WindowMessageFrame
{

namespace
{
constexpr char Magic[4] = {'Q', 'X', 'W', 'M'};
constexpr quint8 Version = 1;

void putHeader(QByteArray &out, Kind kind)
{
    out.append(Magic, 4);
    out.append(static_cast<char>(Version));
    out.append(static_cast<char>(kind));
    out.append(2, '\0');
}

bool headerOk(const QByteArray &frame, Kind &kind)
{
    if (frame.size() < 8 || std::memcmp(frame.constData(), Magic, 4) != 0 ||
        static_cast<quint8>(frame[4]) != Version || frame[6] != 0 || frame[7] != 0)
        return false;
    kind = static_cast<Kind>(static_cast<quint8>(frame[5]));
    return true;
}

template <typename T> void putLE(QByteArray &out, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    out.append(raw, sizeof(T));
}

template <typename T> T getLE(const QByteArray &frame, int offset)
{
    return qFromLittleEndian<T>(frame.constData() + offset);
}
} // namespace

QByteArray encodeRequest(const Request &request)
{
    QByteArray out;
    out.reserve(RequestSize);
    putHeader(out, request.kind);
    putLE<quint32>(out, request.message);
    putLE<qint64>(out, request.wParam);
    putLE<qint64>(out, request.lParam);
    return out;
}

std::optional<Request> decodeRequest(const QByteArray &frame)
{
    Kind kind{};
    if (frame.size() != RequestSize || !headerOk(frame, kind))
        return std::nullopt;
    if (kind != Kind::Send && kind != Kind::Post)
        return std::nullopt;
    return Request{kind, getLE<quint32>(frame, 8), getLE<qint64>(frame, 12),
                   getLE<qint64>(frame, 20)};
}

QByteArray encodeReply(qint64 result)
{
    QByteArray out;
    out.reserve(ReplySize);
    putHeader(out, Kind::Reply);
    putLE<qint64>(out, result);
    return out;
}

std::optional<qint64> decodeReply(const QByteArray &frame)
{
    Kind kind{};
    if (frame.size() != ReplySize || !headerOk(frame, kind) || kind != Kind::Reply)
        return std::nullopt;
    return getLE<qint64>(frame, 8);
}

bool isValidName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace WindowMessageFrame

namespace
{

using namespace WindowMessageFrame;
using UnixSocket::Fd;

constexpr int ClientFrameTimeoutMs = 5000;
constexpr int ConnectTimeoutMs = 1000;
constexpr int PostWriteTimeoutMs = 1000;
constexpr int ListenBacklog = 50;
// Out of descriptors the listening socket stays readable; accepting waits
// this long rather than spin.
constexpr int AcceptRetryMs = 100;

QString socketPath(const QString &name)
{
    if (!isValidName(name))
        return {};
    const QString folder = RuntimeDir::path();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(name);
}

std::optional<sockaddr_un> addressOf(const QString &path)
{
    return UnixSocket::address(QFile::encodeName(path).toStdString());
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, 1'000'000));
}

// Writes all of `bytes` before the deadline.
bool writeAll(int fd, const QByteArray &bytes, const QDeadlineTimer &deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = UnixSocket::writeSome(fd, bytes.constData() + sent,
                                                static_cast<std::size_t>(bytes.size() - sent));
        if (n < 0)
            return false;
        sent += n;
        if (n > 0)
            continue;
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready == 0 || (ready < 0 && errno != EINTR))
            return false;
    }
    return true;
}

// A connected, non-blocking socket to the named window; invalid when
// nobody listens under that name.
Fd connectTo(const QString &target)
{
    const QString path = socketPath(target);
    const auto address = path.isEmpty() ? std::nullopt : addressOf(path);
    if (!address)
        return {};
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.isValid())
        return {};
    // A local connect completes or fails at once, unless the listener's
    // backlog is full: then it waits for room, this long at most.
    const timeval limit{ConnectTimeoutMs / 1000, (ConnectTimeoutMs % 1000) * 1000};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int connected = 0;
    do {
        connected =
            ::connect(socket.get(), reinterpret_cast<const sockaddr *>(&*address), sizeof *address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0)
        return {};
    const int flags = ::fcntl(socket.get(), F_GETFL);
    if (flags < 0 || ::fcntl(socket.get(), F_SETFL, flags | O_NONBLOCK) != 0)
        return {};
    return socket;
}

// A listening, non-blocking socket at `path` that only this user may open;
// invalid with errno set when it cannot be made.
Fd listenAt(const QString &path)
{
    const auto address = addressOf(path);
    if (!address) {
        errno = ENAMETOOLONG;
        return {};
    }
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.isValid())
        return {};
    // Linux gives the socket file the mode of the unbound socket, so the
    // file never exists open to others; changing the process's umask instead
    // would race with other threads.
    if (::fchmod(socket.get(), S_IRWXU) != 0 ||
        ::bind(socket.get(), reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0)
        return {};
    if (::listen(socket.get(), ListenBacklog) != 0) {
        const int error = errno;
        ::unlink(address->sun_path);
        errno = error;
        return {};
    }
    return socket;
}

// The listening messengers of this thread, served while one of its sends
// waits; and how many sends of this thread are waiting.
// A messenger leaves the list when it closes, at the latest when it is
// destroyed.
thread_local QList<WindowMessenger *> t_messengers;
thread_local int t_waitingSends = 0;

void forget(WindowMessenger *messenger)
{
    t_messengers.removeAll(messenger);
}

} // namespace

struct WindowMessenger::Endpoint {
    QString path;
    Fd socket;
    // Declared after the socket: stops watching before it is closed.
    QSocketNotifier notifier;

    Endpoint(QString at, Fd listening)
        : path(std::move(at)), socket(std::move(listening)),
          notifier(socket.get(), QSocketNotifier::Read)
    {
    }
};

// One accepted client: its request as it arrives, then the reply as it
// leaves. A client that has not finished within the deadline is dropped, so
// one that never completes its frame (or never reads its reply) costs
// nothing for long.
class WindowMessenger::Connection : public QObject
{
public:
    Connection(Fd socket, QObject *parent)
        : QObject(parent), m_socket(std::move(socket)),
          m_readable(m_socket.get(), QSocketNotifier::Read),
          m_writable(m_socket.get(), QSocketNotifier::Write)
    {
        m_writable.setEnabled(false);
        m_deadline.setSingleShot(true);
        m_deadline.start(ClientFrameTimeoutMs);
    }

    int fd() const { return m_socket.get(); }
    bool isOpen() const { return m_socket.isValid(); }
    bool awaitsRequest() const { return isOpen() && m_in.size() < RequestSize; }
    bool hasReplyPending() const { return isOpen() && !m_out.isEmpty(); }

    void shut()
    {
        m_readable.setEnabled(false);
        m_writable.setEnabled(false);
        m_deadline.stop();
        m_socket.reset();
    }

    Fd m_socket;
    QSocketNotifier m_readable;
    QSocketNotifier m_writable;
    QTimer m_deadline;
    QByteArray m_in;
    QByteArray m_out;
};

WindowMessenger::WindowMessenger(QObject *parent) : QObject(parent) {}

WindowMessenger::~WindowMessenger()
{
    close();
}

bool WindowMessenger::listen(const QString &className, const QString &caption,
                             QSet<quint32> accepted, Handler handler, QString *error)
{
    close();
    m_accepted = std::move(accepted);
    m_handler = std::move(handler);
    for (const QString &name : {className, caption}) {
        if (name.isEmpty())
            continue;
        const QString path = socketPath(name);
        if (path.isEmpty()) {
            if (error)
                *error = tr("Cannot create the message endpoint %1.").arg(name);
            close();
            return false;
        }
        Fd socket = listenAt(path);
        if (!socket.isValid()) {
            // A socket left behind by a process that died: nobody answers it.
            if (!windowExists(name))
                QFile::remove(path);
            socket = listenAt(path);
        }
        if (!socket.isValid()) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            if (error)
                *error = tr("Cannot listen on %1: %2").arg(path, why);
            close();
            return false;
        }
        auto endpoint = std::make_unique<Endpoint>(path, std::move(socket));
        Endpoint *raw = endpoint.get();
        connect(&raw->notifier, &QSocketNotifier::activated, this,
                [this, raw] { acceptConnections(*raw); });
        m_servers.push_back(std::move(endpoint));
    }
    t_messengers.append(this);
    return true;
}

void WindowMessenger::close()
{
    forget(this);
    for (auto &server : m_servers) {
        server->notifier.setEnabled(false);
        server->socket.reset();
        QFile::remove(server->path);
    }
    m_servers.clear();
    while (!m_clients.isEmpty())
        drop(m_clients.first());
}

bool WindowMessenger::isListening() const
{
    return !m_servers.empty();
}

void WindowMessenger::acceptConnections(Endpoint &endpoint)
{
    for (;;) {
        Fd socket(::accept4(endpoint.socket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!socket.isValid()) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                QSocketNotifier *notifier = &endpoint.notifier;
                notifier->setEnabled(false);
                QTimer::singleShot(AcceptRetryMs, notifier,
                                   [notifier] { notifier->setEnabled(true); });
            }
            return;
        }
        // Only processes of the same user may talk to us. The folder is
        // private already; the credential check keeps that true even if it
        // were not.
        if (!UnixSocket::peerIsSameUser(socket.get()))
            continue;
        auto *client = new Connection(std::move(socket), this);
        connect(&client->m_readable, &QSocketNotifier::activated, client,
                [this, client] { readRequest(client); });
        connect(&client->m_writable, &QSocketNotifier::activated, client,
                [this, client] { writeReply(client); });
        connect(&client->m_deadline, &QTimer::timeout, client, [this, client] { drop(client); });
        m_clients.append(client);
    }
}

void WindowMessenger::serve(Connection *client)
{
    if (client->awaitsRequest())
        readRequest(client);
    else if (client->hasReplyPending())
        writeReply(client);
}

void WindowMessenger::readRequest(Connection *client)
{
    // A frame may arrive in pieces; take only its own bytes.
    while (client->awaitsRequest()) {
        char buffer[RequestSize];
        const auto wanted = static_cast<std::size_t>(RequestSize - client->m_in.size());
        const ssize_t n = UnixSocket::readSome(client->fd(), buffer, wanted);
        if (n > 0) {
            client->m_in.append(buffer, n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        drop(client);
        return;
    }
    if (!client->isOpen())
        return;
    client->m_readable.setEnabled(false);
    const auto request = decodeRequest(client->m_in);
    if (!request || !m_accepted.contains(request->message) || !m_handler) {
        drop(client);
        return;
    }
    if (request->kind == Kind::Post) {
        drop(client);
        queuePosted({request->message, request->wParam, request->lParam});
        return;
    }
    // The handler may send messages of its own, run an event loop, close
    // this messenger or destroy it; the client may be gone after it.
    QPointer<Connection> guard(client);
    const qint64 result = m_handler(request->message, request->wParam, request->lParam);
    if (guard.isNull() || !client->isOpen())
        return;
    client->m_out = encodeReply(result);
    writeReply(client);
}

void WindowMessenger::writeReply(Connection *client)
{
    while (client->hasReplyPending()) {
        const ssize_t n = UnixSocket::writeSome(client->fd(), client->m_out.constData(),
                                                static_cast<std::size_t>(client->m_out.size()));
        if (n < 0)
            break;
        if (n == 0) {
            // Full: the rest when there is room, never waiting here.
            client->m_writable.setEnabled(true);
            return;
        }
        client->m_out.remove(0, n);
    }
    drop(client);
}

void WindowMessenger::drop(Connection *client)
{
    m_clients.removeAll(client);
    if (!client->isOpen())
        return;
    client->shut();
    // Not deleted here: it may be the sender of the signal being handled.
    client->deleteLater();
}

void WindowMessenger::queuePosted(const Posted &posted)
{
    m_posted.append(posted);
    scheduleDelivery();
}

void WindowMessenger::scheduleDelivery()
{
    if (m_deliveryScheduled)
        return;
    m_deliveryScheduled = true;
    QMetaObject::invokeMethod(this, &WindowMessenger::deliverPosted, Qt::QueuedConnection);
}

void WindowMessenger::deliverPosted()
{
    m_deliveryScheduled = false;
    // One at a time: a handler that runs an event loop of its own does not
    // start the next message; neither does a send that is still waiting.
    if (m_delivering || t_waitingSends > 0)
        return;
    QPointer<WindowMessenger> self(this);
    m_delivering = true;
    while (!m_posted.empty() && t_waitingSends == 0) {
        const Posted next = m_posted.takeFirst();
        // What came from outside was checked against m_accepted on arrival.
        if (m_handler)
            m_handler(next.message, next.wParam, next.lParam);
        if (!self)
            return;
    }
    m_delivering = false;
    if (!m_posted.empty())
        scheduleDelivery();
}

bool WindowMessenger::windowExists(const QString &name)
{
    return connectTo(name).isValid();
}

std::optional<qint64> WindowMessenger::send(const QString &target, quint32 message, qint64 wParam,
                                            qint64 lParam, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const Fd socket = connectTo(target);
    if (!socket.isValid() ||
        !writeAll(socket.get(), encodeRequest({Kind::Send, message, wParam, lParam}), deadline))
        return std::nullopt;

    ++t_waitingSends;
    const std::optional<qint64> result = waitForReply(socket.get(), deadline);
    --t_waitingSends;
    if (t_waitingSends == 0) {
        // What was posted meanwhile runs from the event loop, in order.
        for (WindowMessenger *messenger : std::as_const(t_messengers))
            if (!messenger->m_posted.empty())
                messenger->scheduleDelivery();
    }
    return result;
}

std::optional<qint64> WindowMessenger::waitForReply(int fd, const QDeadlineTimer &deadline)
{
    QByteArray reply;
    for (;;) {
        // The reply may arrive in pieces.
        while (reply.size() < ReplySize) {
            char buffer[ReplySize];
            const auto wanted = static_cast<std::size_t>(ReplySize - reply.size());
            const ssize_t n = UnixSocket::readSome(fd, buffer, wanted);
            if (n > 0) {
                reply.append(buffer, n);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return std::nullopt;
            break;
        }
        if (reply.size() == ReplySize)
            return decodeReply(reply);
        if (deadline.hasExpired())
            return std::nullopt;

        // Wait for the reply, a new connection to one of our names, or a
        // connection already accepted that can go on. Only the sockets are
        // looked at: no event loop runs here.
        std::vector<pollfd> fds{{fd, POLLIN, 0}};
        std::vector<std::function<void()>> ready{{}};
        const auto watch = [&](int socket, short events, std::function<void()> action) {
            fds.push_back({socket, events, 0});
            ready.push_back(std::move(action));
        };
        // An action may close or destroy messengers and drop clients that
        // later actions of the same round name: each looks first.
        for (WindowMessenger *messenger : std::as_const(t_messengers)) {
            for (const auto &server : messenger->m_servers) {
                // Paused after running out of descriptors: not polled either.
                if (!server->notifier.isEnabled())
                    continue;
                const int listening = server->socket.get();
                watch(listening, POLLIN, [messenger, listening] {
                    if (!t_messengers.contains(messenger))
                        return;
                    const auto &servers = messenger->m_servers;
                    const auto found = std::find_if(servers.begin(), servers.end(), [&](auto &e) {
                        return e->socket.get() == listening;
                    });
                    if (found != servers.end())
                        messenger->acceptConnections(**found);
                });
            }
            for (Connection *client : std::as_const(messenger->m_clients)) {
                const short events = client->awaitsRequest()     ? POLLIN
                                     : client->hasReplyPending() ? POLLOUT
                                                                 : 0;
                if (events == 0)
                    continue;
                watch(client->fd(), events, [messenger, client] {
                    if (t_messengers.contains(messenger) && messenger->m_clients.contains(client))
                        messenger->serve(client);
                });
            }
        }
        const int count =
            ::poll(fds.data(), static_cast<nfds_t>(fds.size()), remainingMs(deadline));
        if (count < 0 && errno != EINTR)
            return std::nullopt;
        for (std::size_t i = 1; count > 0 && i < fds.size(); ++i)
            if (fds[i].revents != 0)
                ready[i]();
    }
}

bool WindowMessenger::post(const QString &target, quint32 message, qint64 wParam, qint64 lParam)
{
    const Fd socket = connectTo(target);
    return socket.isValid() &&
           writeAll(socket.get(), encodeRequest({Kind::Post, message, wParam, lParam}),
                    QDeadlineTimer(PostWriteTimeoutMs));
}

void WindowMessenger::postToSelf(quint32 message, qint64 wParam, qint64 lParam)
{
    queuePosted({message, wParam, lParam});
}
