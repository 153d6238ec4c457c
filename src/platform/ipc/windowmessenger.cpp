#include "platform/ipc/windowmessenger.h"

#include "platform/ipc/runtimedir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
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

constexpr int ClientFrameTimeoutMs = 5000;

QString socketPath(const QString &name)
{
    if (!isValidName(name))
        return {};
    const QString folder = RuntimeDir::path();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(name);
}

// Only processes of the same user may talk to us. The folder is private
// already; the credential check keeps that true even if it were not.
bool peerIsSameUser(const QLocalSocket *socket)
{
    struct ucred cred {
    };
    socklen_t length = sizeof cred;
    const auto fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::geteuid();
}

std::unique_ptr<QLocalSocket> connectTo(const QString &target)
{
    const QString path = socketPath(target);
    if (path.isEmpty())
        return nullptr;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    // Connecting to a local socket completes at once or fails at once.
    if (!socket->waitForConnected(1000))
        return nullptr;
    return socket;
}

} // namespace

namespace
{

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
        auto server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!server->listen(path)) {
            // A socket left behind by a process that died: nobody answers it.
            if (!windowExists(name))
                QLocalServer::removeServer(path);
            if (!server->listen(path)) {
                if (error)
                    *error = tr("Cannot listen on %1: %2").arg(path, server->errorString());
                close();
                return false;
            }
        }
        QLocalServer *raw = server.get();
        connect(raw, &QLocalServer::newConnection, this, [this, raw] { acceptConnections(raw); });
        m_servers.push_back(std::move(server));
    }
    t_messengers.append(this);
    return true;
}

void WindowMessenger::close()
{
    forget(this);
    for (auto &server : m_servers) {
        const QString path = server->fullServerName();
        server->close();
        QLocalServer::removeServer(path);
    }
    m_servers.clear();
    m_clients.clear();
}

bool WindowMessenger::isListening() const
{
    return !m_servers.empty();
}

void WindowMessenger::acceptConnections(QLocalServer *server)
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // A client that never completes its frame is dropped. The timer is
        // the socket's own and goes with it: a single-shot timer would live
        // on for its whole interval after the client is gone, and a flood
        // of short connections would pile them up.
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QLocalSocket::abort);
        deadline->start(ClientFrameTimeoutMs);
        m_clients.removeIf([](const QPointer<QLocalSocket> &c) {
            return c.isNull() || c->state() != QLocalSocket::ConnectedState;
        });
        m_clients.append(socket);
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void WindowMessenger::readRequest(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < RequestSize)
        return;
    m_clients.removeAll(QPointer<QLocalSocket>(socket));
    const auto request = decodeRequest(socket->read(RequestSize));
    if (!request || !m_accepted.contains(request->message) || !m_handler) {
        socket->abort();
        return;
    }
    if (request->kind == Kind::Post) {
        socket->disconnectFromServer();
        queuePosted({request->message, request->wParam, request->lParam});
        return;
    }
    // The handler may send messages of its own; keep the socket alive
    // through it.
    QPointer<QLocalSocket> guard(socket);
    const qint64 result = m_handler(request->message, request->wParam, request->lParam);
    if (!guard)
        return;
    socket->write(encodeReply(result));
    socket->flush();
    socket->disconnectFromServer();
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
    return connectTo(name) != nullptr;
}

std::optional<qint64> WindowMessenger::send(const QString &target, quint32 message, qint64 wParam,
                                            qint64 lParam, int timeoutMs)
{
    auto socket = connectTo(target);
    if (!socket)
        return std::nullopt;
    socket->write(encodeRequest({Kind::Send, message, wParam, lParam}));
    socket->flush();

    ++t_waitingSends;
    const std::optional<qint64> result = waitForReply(*socket, timeoutMs);
    --t_waitingSends;
    if (t_waitingSends == 0) {
        // What was posted meanwhile runs from the event loop, in order.
        for (WindowMessenger *messenger : std::as_const(t_messengers))
            if (!messenger->m_posted.empty())
                messenger->scheduleDelivery();
    }
    return result;
}

std::optional<qint64> WindowMessenger::waitForReply(QLocalSocket &socket, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray reply;
    for (;;) {
        reply += socket.read(ReplySize - reply.size());
        if (reply.size() == ReplySize)
            return decodeReply(reply);
        if (socket.state() != QLocalSocket::ConnectedState || deadline.hasExpired())
            return std::nullopt;

        // Wait for the reply, a new connection to one of our names, or the
        // frame of a connection already accepted. Only the sockets are
        // looked at: no event loop runs here.
        std::vector<pollfd> fds;
        std::vector<std::function<void()>> ready;
        const auto watch = [&](qintptr fd, std::function<void()> action) {
            if (fd < 0)
                return;
            fds.push_back({static_cast<int>(fd), POLLIN, 0});
            ready.push_back(std::move(action));
        };
        watch(socket.socketDescriptor(), [&socket] { socket.waitForReadyRead(0); });
        for (WindowMessenger *messenger : std::as_const(t_messengers)) {
            for (const auto &server : messenger->m_servers) {
                QPointer<QLocalServer> guarded(server.get());
                watch(server->socketDescriptor(), [guarded] {
                    if (QLocalServer *alive = guarded.data())
                        alive->waitForNewConnection(0);
                });
            }
            for (const QPointer<QLocalSocket> &client : std::as_const(messenger->m_clients)) {
                QLocalSocket *alive = client.data();
                if (!alive || alive->state() != QLocalSocket::ConnectedState)
                    continue;
                watch(alive->socketDescriptor(), [client] {
                    if (QLocalSocket *stillAlive = client.data())
                        stillAlive->waitForReadyRead(0);
                });
            }
        }
        const int remaining = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
        const int count = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), remaining);
        if (count < 0 && errno != EINTR)
            return std::nullopt;
        for (std::size_t i = 0; count > 0 && i < fds.size(); ++i)
            if (fds[i].revents != 0)
                ready[i]();
    }
}

bool WindowMessenger::post(const QString &target, quint32 message, qint64 wParam, qint64 lParam)
{
    auto socket = connectTo(target);
    if (!socket)
        return false;
    socket->write(encodeRequest({Kind::Post, message, wParam, lParam}));
    const bool written = socket->waitForBytesWritten(1000) || socket->bytesToWrite() == 0;
    socket->disconnectFromServer();
    return written;
}

void WindowMessenger::postToSelf(quint32 message, qint64 wParam, qint64 lParam)
{
    queuePosted({message, wParam, lParam});
}
