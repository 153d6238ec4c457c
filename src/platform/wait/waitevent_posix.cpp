#include "platform/wait/waitevent.h"
#include "platform/wait/waitnative.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

struct WaitEventAccess {
    static int fd(const WaitEvent &event) { return static_cast<int>(event.m_handle); }
};

WaitEvent::WaitEvent() : m_handle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WaitEvent::~WaitEvent()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

bool WaitEvent::isValid() const
{
    return m_handle >= 0;
}

void WaitEvent::raise()
{
    if (m_handle < 0)
        return;
    const std::uint64_t one = 1;
    // Fails only when the counter is about to overflow, i.e. already raised.
    [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(m_handle), &one, sizeof one);
}

void WaitEvent::reset()
{
    if (m_handle < 0)
        return;
    std::uint64_t count = 0;
    // Non-blocking: drains a raised event, returns EAGAIN otherwise.
    [[maybe_unused]] const ssize_t got = ::read(static_cast<int>(m_handle), &count, sizeof count);
}

bool WaitEvent::isRaised() const
{
    if (m_handle < 0)
        return true;
    pollfd p{static_cast<int>(m_handle), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

WaitResult waitForAny(const WaitEvent &first, const WaitEvent &second)
{
    if (!first.isValid())
        return WaitResult::First;
    if (!second.isValid())
        return WaitResult::Second;
    for (;;) {
        pollfd fds[2] = {{WaitEventAccess::fd(first), POLLIN, 0},
                         {WaitEventAccess::fd(second), POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return WaitResult::Failed;
        if (fds[0].revents != 0)
            return WaitResult::First;
        if (fds[1].revents != 0)
            return WaitResult::Second;
    }
}

NativeWaitResult waitForEventOrReady(const WaitEvent &event, NativeWaitable waitable, int *error)
{
    if (!event.isValid())
        return NativeWaitResult::Event;
    for (;;) {
        pollfd fds[2] = {{WaitEventAccess::fd(event), POLLIN, 0}, {waitable, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            if (error)
                *error = errno;
            return NativeWaitResult::Failed;
        }
        if (fds[0].revents != 0) // raised, or the event itself went bad
            return NativeWaitResult::Event;
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))
            return NativeWaitResult::HungUp;
        if (fds[1].revents & POLLIN)
            return NativeWaitResult::Ready;
    }
}
