// Pieces shared by our ends of Unix stream sockets: an owned descriptor,
// the address of a socket path, the peer's user, and reads and writes that
// retry on EINTR and never raise SIGPIPE. Plain C++ (POSIX).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <sys/types.h>
#include <sys/un.h>

namespace UnixSocket
{

// Closes the descriptor it holds.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : m_fd(other.release()) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// The address of the socket at `path`; empty when the path is empty or too
// long for one.
std::optional<sockaddr_un> address(const std::string &path);

// True when the process at the other end of the connected socket runs as
// our own effective user.
bool peerIsSameUser(int fd);

// One send() of up to `size` bytes: the count written, 0 when a
// non-blocking socket is full (EAGAIN), -1 on an error (errno; EPIPE when
// the peer has gone, without a signal).
ssize_t writeSome(int fd, const void *data, std::size_t size);
// One recv() of up to `size` bytes: the count read, 0 at the end of the
// stream, -1 on an error (errno; EAGAIN when a non-blocking socket holds
// nothing yet).
ssize_t readSome(int fd, void *data, std::size_t size);

} // namespace UnixSocket
