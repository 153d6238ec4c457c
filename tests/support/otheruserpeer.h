// A client of another user on one of our local sockets, for the peer check.
// Only root can become another user. The child keeps root's group (a check
// of the group alone would let it in) and the one capability that lets it
// reach a socket inside a private folder, so that nothing but the check of
// the peer's user can turn it away.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "waituntil.h"

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qxtest
{

inline constexpr uid_t OtherUid = 65534;

inline bool canActAsOtherUser()
{
    return ::geteuid() == 0;
}

struct OtherUserOutcome {
    bool ranAsOtherUser = false; // the child became OtherUid
    bool connected = false;      // the socket took the connection
    QByteArray reply;            // everything the server wrote before it hung up
};

// Connects to the socket at `path` as OtherUid, writes `bytes`, and collects
// what comes back until the server hangs up. Runs the Qt event loop
// meanwhile, so that a server of this process serves the child.
inline OtherUserOutcome talkAsOtherUser(const QString &path, const QByteArray &bytes)
{
    OtherUserOutcome outcome;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= static_cast<int>(sizeof address.sun_path))
        return outcome;
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return outcome;

    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here: the parent may have threads.
        ::close(channel[0]);
        const auto say = [&](char c) {
            (void)!::write(channel[1], &c, 1);
        };
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2]{};
        caps[0].effective = caps[0].permitted = 1u << CAP_DAC_OVERRIDE;
        if (::prctl(PR_SET_KEEPCAPS, 1L, 0L, 0L, 0L) != 0 ||
            ::syscall(SYS_setresuid, OtherUid, OtherUid, OtherUid) != 0 ||
            ::syscall(SYS_capset, &header, caps) != 0 || ::geteuid() != OtherUid)
            ::_exit(1);
        say('u');
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(1);
        say('c');
        (void)!::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL);
        char buffer[256];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1)
                break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            (void)!::write(channel[1], buffer, static_cast<std::size_t>(n));
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        return outcome;
    }
    // The bound guards against a hang.
    if (!waitUntil([&] { return ::waitpid(child, nullptr, WNOHANG) == child; }, 60000)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    QByteArray said;
    char buffer[256];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<int>(n));
    ::close(channel[0]);
    outcome.ranAsOtherUser = said.startsWith('u');
    outcome.connected = said.startsWith("uc");
    outcome.reply = said.mid(outcome.connected ? 2 : 0);
    return outcome;
}

} // namespace qxtest
