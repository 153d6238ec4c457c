// The one wait primitive of the suite: a manual-reset event that a thread
// raises and another waits on, alone or together with a second event.
// Raised stays raised until reset(); raising twice is the same as once.
// Linux: an eventfd and poll(); Windows: a manual-reset event object and
// WaitForMultipleObjects. Nothing here names a descriptor or a handle;
// backends that wait on a device as well use waitnative.h.
#pragma once

#include <cstdint>

class WaitEvent
{
public:
    WaitEvent();
    ~WaitEvent();
    WaitEvent(const WaitEvent &) = delete;
    WaitEvent &operator=(const WaitEvent &) = delete;

    // False when the system gave no event; such an event counts as raised,
    // so a wait on it never blocks forever.
    bool isValid() const;
    void raise();
    void reset();
    bool isRaised() const;

private:
    friend struct WaitEventAccess;
    std::intptr_t m_handle;
};

enum class WaitResult {
    First,  // the first event is raised (it wins when both are)
    Second, // the second event is raised
    Failed, // the wait itself failed; the caller must not wait again blindly
};

// Blocks without a time-out until one of the two events is raised.
WaitResult waitForAny(const WaitEvent &first, const WaitEvent &second);
