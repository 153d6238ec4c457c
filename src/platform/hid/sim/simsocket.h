// Client end of a qxmouse-sim connection: a non-blocking Unix stream socket
// that only talks to a daemon of the same user, with frame I/O bounded by
// deadlines. Plain C++ (POSIX).
#pragma once

#include "platform/hid/sim/simprotocol.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace SimProtocol
{

using Clock = std::chrono::steady_clock;

class ClientConnection
{
public:
    ClientConnection() = default;
    ~ClientConnection();
    ClientConnection(const ClientConnection &) = delete;
    ClientConnection &operator=(const ClientConnection &) = delete;

    // Connects, checks the daemon's user and exchanges Hello / Welcome
    // within the deadline. On failure returns false with *error an errno
    // value: ENOENT / ECONNREFUSED no daemon, EACCES another user's daemon,
    // ETIMEDOUT no answer, EPROTO a peer that does not speak the protocol.
    bool connect(const std::string &socketPath, Clock::time_point deadline, int *error);
    bool isConnected() const { return m_fd >= 0; }
    void close();
    int fd() const { return m_fd; }
    const Welcome &welcome() const { return m_welcome; }

    // Sends one whole frame before the deadline.
    bool send(const Request &request, Clock::time_point deadline, int *error);

    enum class Status {
        Received,  // *reply holds the next frame
        TimedOut,  // nothing whole arrived before the deadline
        Closed,    // the daemon closed the connection
        Malformed, // the daemon sent something we do not accept; connection closed
        Failed,    // a socket error (*error); connection closed
    };
    // The next frame, waiting until the deadline (a deadline in the past
    // only takes what has already arrived).
    Status receive(Reply &reply, Clock::time_point deadline, int *error);

private:
    // One read of what the socket holds; false on EOF or error (closes).
    Status fill(int *error);

    int m_fd = -1;
    Welcome m_welcome;
    FrameReader m_reader{MaxReplyBody};
};

} // namespace SimProtocol
