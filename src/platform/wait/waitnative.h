// For platform backends only: waiting on a WaitEvent together with one of
// the system's own waitable objects (a device or socket descriptor on
// Linux, a handle on Windows). Components above the platform layer never
// include this.
#pragma once

#include "platform/wait/waitevent.h"

#include <cstdint>

#ifdef _WIN32
using NativeWaitable = void *;
#else
using NativeWaitable = int;
#endif

enum class NativeWaitResult {
    Event,  // the event is raised (it wins over a ready waitable)
    Ready,  // the waitable has data
    HungUp, // the waitable's other end is gone or it reports an error (this
            // wins over pending data)
    Failed, // the wait itself failed (*error holds the system's code)
};

// Blocks without a time-out until the event is raised or the waitable is
// ready or hung up.
NativeWaitResult waitForEventOrReady(const WaitEvent &event, NativeWaitable waitable,
                                     int *error = nullptr);
