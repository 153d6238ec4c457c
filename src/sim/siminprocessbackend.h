// The simulated mouse inside the calling process: a HidBackend over a
// firmware model, with the same collections, refusals, latency and unplug
// behaviour as the daemon's, for unit tests and benchmarks that should not
// depend on a running qxmouse-sim.
#pragma once

#include "platform/hid/hidbackend.h"
#include "sim/simmousemodel.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The mouse as plugged into this process. Thread-safe: transfers, readers and
// the test's own calls may run on different threads at once.
class InProcessSimMouse
{
public:
    // Every transfer takes at least latency (waited for, not spun).
    explicit InProcessSimMouse(std::chrono::microseconds latency = {});
    ~InProcessSimMouse();
    InProcessSimMouse(const InProcessSimMouse &) = delete;
    InProcessSimMouse &operator=(const InProcessSimMouse &) = delete;

    // Runs f(model) under the mouse's lock (inspect memory, log, state; load
    // a memory image).
    template <typename F> auto withModel(F &&f)
    {
        std::lock_guard lock(m_mutex);
        return f(m_model);
    }

    // Presses a button; its input reports reach every open device of the
    // vendor collection. Not accepted (no report) while unplugged.
    SimPressOutcome press(int button);
    // Pending transfers and new ones fail with ENODEV, readers see
    // DeviceGone, enumeration lists nothing; devices opened before stay
    // dead after plug().
    void unplug();
    void plug();
    bool isPlugged() const;
    // A mouse that hangs (a stopped daemon, firmware that no longer
    // answers): after `transfers` more transfers, every transfer and every
    // open fails with ETIMEDOUT at once, as it would once a backend's
    // timeout has passed. answerAgain() ends it.
    void stopAnsweringAfter(std::size_t transfers);
    void answerAgain();
    // Transfers and opens that failed so far because the mouse hangs: each
    // would have cost the host a whole timeout.
    std::size_t unansweredCalls() const;
    // Transfers now waiting out their latency; lets a test act while one is
    // in flight without timing anything.
    std::size_t transfersInFlight() const;
    // Waits (bounded; a safety net, not a timing) until exactly count
    // transfers are in flight. False if the bound passed first.
    bool waitForTransfersInFlight(std::size_t count,
                                  std::chrono::milliseconds bound = std::chrono::seconds(10));

    struct Endpoint;

private:
    friend class InProcessSimDevice;
    friend class InProcessSimBackend;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    SimMouseModel m_model;
    std::chrono::microseconds m_latency;
    bool m_plugged = true;
    std::uint64_t m_plugGeneration = 0; // moves on every unplug
    std::size_t m_inFlight = 0;
    std::optional<std::size_t> m_answersLeft; // empty: answers for ever
    std::size_t m_unanswered = 0;
    std::vector<std::weak_ptr<Endpoint>> m_endpoints;
};

// Paths are "inprocess-sim#mouse", "#keyboard", "#vendor".
std::unique_ptr<HidBackend> createInProcessSimBackend(std::shared_ptr<InProcessSimMouse> mouse);
