#include "sim/siminprocessbackend.h"

#include "platform/hid/sim/simhidbackend.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

namespace
{

const QString BasePath = QStringLiteral("inprocess-sim");
constexpr std::size_t InputQueueLimit = 64; // like hidraw's own queue

} // namespace

struct InProcessSimMouse::Endpoint {
    SimProtocol::Collection collection;
    std::uint64_t plugGeneration;
    std::deque<SimInputReport> input;
    mutable WaitEvent wakeEvent;

    void wake() const { wakeEvent.raise(); }
};

InProcessSimMouse::InProcessSimMouse(std::chrono::microseconds latency) : m_latency(latency) {}

InProcessSimMouse::~InProcessSimMouse() = default;

SimPressOutcome InProcessSimMouse::press(int button)
{
    std::lock_guard lock(m_mutex);
    if (!m_plugged) {
        SimPressOutcome refused;
        refused.button = button;
        return refused;
    }
    SimPressOutcome outcome = m_model.press(button);
    for (const auto &weak : m_endpoints) {
        const auto endpoint = weak.lock();
        if (!endpoint || endpoint->collection != SimProtocol::Collection::Vendor ||
            endpoint->plugGeneration != m_plugGeneration)
            continue;
        for (const SimInputReport &report : outcome.reports) {
            if (endpoint->input.size() == InputQueueLimit)
                endpoint->input.pop_front();
            endpoint->input.push_back(report);
        }
        if (!outcome.reports.empty())
            endpoint->wake();
    }
    return outcome;
}

void InProcessSimMouse::unplug()
{
    std::lock_guard lock(m_mutex);
    if (!m_plugged)
        return;
    m_plugged = false;
    ++m_plugGeneration;
    m_model.dropPendingReadReply();
    for (const auto &weak : m_endpoints)
        if (const auto endpoint = weak.lock())
            endpoint->wake();
    m_changed.notify_all();
}

void InProcessSimMouse::plug()
{
    std::lock_guard lock(m_mutex);
    m_plugged = true;
}

void InProcessSimMouse::stopAnsweringAfter(std::size_t transfers)
{
    std::lock_guard lock(m_mutex);
    m_answersLeft = transfers;
}

void InProcessSimMouse::answerAgain()
{
    std::lock_guard lock(m_mutex);
    m_answersLeft.reset();
}

std::size_t InProcessSimMouse::unansweredCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_unanswered;
}

bool InProcessSimMouse::isPlugged() const
{
    std::lock_guard lock(m_mutex);
    return m_plugged;
}

std::size_t InProcessSimMouse::transfersInFlight() const
{
    std::lock_guard lock(m_mutex);
    return m_inFlight;
}

bool InProcessSimMouse::waitForTransfersInFlight(std::size_t count, std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, bound, [&] { return m_inFlight == count; });
}

class InProcessSimDevice : public HidDevice
{
public:
    InProcessSimDevice(std::shared_ptr<InProcessSimMouse> mouse,
                       std::shared_ptr<InProcessSimMouse::Endpoint> endpoint)
        : m_mouse(std::move(mouse)), m_endpoint(std::move(endpoint))
    {
    }
    ~InProcessSimDevice() override
    {
        std::lock_guard lock(m_mouse->m_mutex);
        std::erase_if(m_mouse->m_endpoints, [&](const auto &weak) {
            const auto e = weak.lock();
            return !e || e == m_endpoint;
        });
    }

    HidResult setFeatureReport(std::span<const std::uint8_t> report) override
    {
        if (report.empty() || report.size() > SimProtocol::MaxReportSize)
            return HidError::InvalidArgument;
        std::unique_lock lock(m_mouse->m_mutex);
        if (const HidResult waited = waitOutLatency(lock); waited != HidError::Success)
            return waited;
        if (m_endpoint->collection != SimProtocol::Collection::Vendor)
            return HidError::Refused;
        return m_mouse->m_model.setFeatureReport(report).code;
    }

    HidResult getFeatureReport(std::span<std::uint8_t> report, std::size_t *received) override
    {
        if (received)
            *received = 0;
        if (report.empty() || report.size() > SimProtocol::MaxReportSize)
            return HidError::InvalidArgument;
        std::unique_lock lock(m_mouse->m_mutex);
        if (const HidResult waited = waitOutLatency(lock); waited != HidError::Success)
            return waited;
        if (m_endpoint->collection != SimProtocol::Collection::Vendor)
            return HidError::Refused;
        std::vector<std::uint8_t> reply;
        const SimOutcome outcome =
            m_mouse->m_model.getFeatureReport(report[0], report.size(), reply);
        if (!outcome.ok())
            return outcome.code;
        const std::size_t n = std::min(report.size(), reply.size());
        std::memcpy(report.data(), reply.data(), n);
        if (received)
            *received = n;
        return HidError::Success;
    }

    HidResult writeOutputReport(std::span<const std::uint8_t> report) override
    {
        if (report.empty())
            return HidError::InvalidArgument;
        std::unique_lock lock(m_mouse->m_mutex);
        if (const HidResult waited = waitOutLatency(lock); waited != HidError::Success)
            return waited;
        return HidError::Refused; // the mouse has no output report
    }

    HidReadResult readInputReport(std::span<std::uint8_t> buffer,
                                  const HidStopSignal &stop) override
    {
        HidReadResult result;
        for (;;) {
            if (!stop.isValid() || stop.isRaised()) {
                result.status = HidReadStatus::Stopped;
                return result;
            }
            {
                std::lock_guard lock(m_mouse->m_mutex);
                if (!m_endpoint->input.empty()) {
                    const SimInputReport report = m_endpoint->input.front();
                    m_endpoint->input.pop_front();
                    const std::size_t n = std::min(buffer.size(), report.size());
                    std::memcpy(buffer.data(), report.data(), n);
                    result.status = HidReadStatus::Data;
                    result.size = n;
                    return result;
                }
                if (isGone()) {
                    result.status = HidReadStatus::DeviceGone;
                    result.error = HidError::DeviceGone;
                    return result;
                }
            }
            // Reset before the queue is looked at again, so no wake-up is lost.
            const WaitResult woken = waitForAny(stop, m_endpoint->wakeEvent);
            if (woken == WaitResult::Failed) {
                result.error = static_cast<HidResult>(EIO);
                return result;
            }
            if (woken == WaitResult::Second)
                m_endpoint->wakeEvent.reset();
        }
    }

private:
    // Called with the lock held.
    bool isGone() const
    {
        return !m_mouse->m_plugged || m_endpoint->plugGeneration != m_mouse->m_plugGeneration;
    }

    HidResult waitOutLatency(std::unique_lock<std::mutex> &lock)
    {
        if (isGone())
            return HidError::DeviceGone;
        if (std::optional<std::size_t> &left = m_mouse->m_answersLeft) {
            if (*left == 0) {
                ++m_mouse->m_unanswered;
                return HidError::TimedOut;
            }
            --*left;
        }
        if (m_mouse->m_latency > std::chrono::microseconds::zero()) {
            const auto due = std::chrono::steady_clock::now() + m_mouse->m_latency;
            ++m_mouse->m_inFlight;
            m_mouse->m_changed.notify_all();
            m_mouse->m_changed.wait_until(lock, due, [&] { return isGone(); });
            --m_mouse->m_inFlight;
            m_mouse->m_changed.notify_all();
            if (isGone())
                return HidError::DeviceGone;
        }
        return HidError::Success;
    }

    std::shared_ptr<InProcessSimMouse> m_mouse;
    std::shared_ptr<InProcessSimMouse::Endpoint> m_endpoint;
};

class InProcessSimBackend : public HidBackend
{
public:
    explicit InProcessSimBackend(std::shared_ptr<InProcessSimMouse> mouse)
        : m_mouse(std::move(mouse))
    {
    }

    QString name() const override { return QStringLiteral("sim"); }

    HidResult enumerate(std::vector<HidCollectionInfo> &collections) override
    {
        collections.clear();
        if (m_mouse->isPlugged())
            collections = simHidCollections(BasePath);
        return HidError::Success;
    }

    std::unique_ptr<HidDevice> open(const QString &path, HidResult *error) override
    {
        const auto collection = simCollectionOfPath(path, BasePath);
        HidResult code = HidError::Success;
        std::shared_ptr<InProcessSimMouse::Endpoint> endpoint;
        if (!collection) {
            code = HidError::NotFound;
        } else {
            std::lock_guard lock(m_mouse->m_mutex);
            if (!m_mouse->m_plugged) {
                code = HidError::DeviceGone;
            } else if (m_mouse->m_answersLeft == std::size_t{0}) {
                ++m_mouse->m_unanswered;
                code = HidError::TimedOut;
            } else {
                endpoint = std::make_shared<InProcessSimMouse::Endpoint>();
                endpoint->collection = *collection;
                endpoint->plugGeneration = m_mouse->m_plugGeneration;
                if (!endpoint->wakeEvent.isValid())
                    code = static_cast<HidResult>(EMFILE);
                else
                    m_mouse->m_endpoints.push_back(endpoint);
            }
        }
        if (error)
            *error = code;
        if (code != HidError::Success)
            return nullptr;
        return std::make_unique<InProcessSimDevice>(m_mouse, std::move(endpoint));
    }

private:
    std::shared_ptr<InProcessSimMouse> m_mouse;
};

std::unique_ptr<HidBackend> createInProcessSimBackend(std::shared_ptr<InProcessSimMouse> mouse)
{
    return std::make_unique<InProcessSimBackend>(std::move(mouse));
}
