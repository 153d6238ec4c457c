#include "platform/ipc/unixsocket.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace UnixSocket
{

void Fd::reset(int fd)
{
    if (m_fd >= 0) {
        // Closing on a failure path must not hide why it failed.
        const int error = errno;
        ::close(m_fd);
        errno = error;
    }
    m_fd = fd;
}

std::optional<sockaddr_un> address(const std::string &path)
{
    sockaddr_un result{};
    result.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof result.sun_path)
        return std::nullopt;
    std::memcpy(result.sun_path, path.c_str(), path.size() + 1);
    return result;
}

bool peerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

ssize_t writeSome(int fd, const void *data, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

ssize_t readSome(int fd, void *data, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace UnixSocket
