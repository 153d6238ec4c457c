#include "platform/hid/sim/simsocket.h"

#include "platform/ipc/unixsocket.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace SimProtocol
{

namespace
{

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    return left > 1'000'000 ? 1'000'000 : static_cast<int>(left);
}

// Waits for the events on fd until the deadline; false on time-out.
bool waitFor(int fd, short events, Clock::time_point deadline, int *error)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n > 0)
            return true;
        if (n == 0) {
            *error = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR) {
            *error = errno;
            return false;
        }
    }
}

} // namespace

ClientConnection::~ClientConnection()
{
    close();
}

void ClientConnection::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_reader = FrameReader(MaxReplyBody);
}

bool ClientConnection::connect(const std::string &socketPath, Clock::time_point deadline,
                               int *error)
{
    int ignored = 0;
    if (!error)
        error = &ignored;
    close();
    const auto address = UnixSocket::address(socketPath);
    if (!address) {
        *error = ENAMETOOLONG;
        return false;
    }

    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) {
        *error = errno;
        return false;
    }
    // A local connect completes or fails at once (EAGAIN: backlog full).
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0) {
        *error = errno;
        close();
        return false;
    }
    if (!UnixSocket::peerIsSameUser(m_fd)) {
        *error = EACCES;
        close();
        return false;
    }
    if (!send(Hello{}, deadline, error))
        return false;
    Reply reply;
    const Status status = receive(reply, deadline, error);
    if (status != Status::Received) {
        if (status != Status::Failed && status != Status::TimedOut)
            *error = EPROTO;
        close();
        return false;
    }
    const auto *welcome = std::get_if<Welcome>(&reply);
    if (!welcome || welcome->version != Version) {
        *error = EPROTO;
        close();
        return false;
    }
    m_welcome = *welcome;
    return true;
}

bool ClientConnection::send(const Request &request, Clock::time_point deadline, int *error)
{
    int ignored = 0;
    if (!error)
        error = &ignored;
    if (m_fd < 0) {
        *error = ENOTCONN;
        return false;
    }
    const std::vector<std::uint8_t> frame = encode(request);
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(m_fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(m_fd, POLLOUT, deadline, error)) {
                // Half a frame would desynchronise the stream for good.
                close();
                return false;
            }
            continue;
        }
        *error = n < 0 ? errno : EPIPE;
        close();
        return false;
    }
    return true;
}

ClientConnection::Status ClientConnection::fill(int *error)
{
    std::uint8_t buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            m_reader.append(std::span(buffer, static_cast<std::size_t>(n)));
            return Status::Received;
        }
        if (n == 0) {
            close();
            return Status::Closed;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Status::TimedOut;
        *error = errno;
        close();
        return Status::Failed;
    }
}

ClientConnection::Status ClientConnection::receive(Reply &reply, Clock::time_point deadline,
                                                   int *error)
{
    int ignored = 0;
    if (!error)
        error = &ignored;
    std::vector<std::uint8_t> body;
    for (;;) {
        if (m_fd < 0)
            return Status::Closed;
        switch (m_reader.next(body)) {
        case FrameReader::Status::Frame:
            if (auto decoded = decodeReply(body)) {
                reply = std::move(*decoded);
                return Status::Received;
            }
            [[fallthrough]];
        case FrameReader::Status::Malformed:
            close();
            return Status::Malformed;
        case FrameReader::Status::NeedMore:
            break;
        }
        const Status got = fill(error);
        if (got == Status::Closed || got == Status::Failed)
            return got;
        if (got == Status::TimedOut && !waitFor(m_fd, POLLIN, deadline, error)) {
            if (*error != ETIMEDOUT) {
                close();
                return Status::Failed;
            }
            return Status::TimedOut;
        }
    }
}

} // namespace SimProtocol
