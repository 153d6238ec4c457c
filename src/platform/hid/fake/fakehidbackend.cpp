#include "platform/hid/fake/fakehidbackend.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>

namespace
{

struct Reply {
    HidResult result;
    QByteArray data;
};

// One open device: its own input queue and wake-up event.
struct Endpoint {
    QString path;
    std::deque<QByteArray> input;
    mutable WaitEvent wakeEvent;

    void wake() const { wakeEvent.raise(); }
};

} // namespace

struct FakeHidBackend::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed; // devices opened or closed, input read
    std::vector<HidCollectionInfo> collections;
    HidResult enumerateError = HidError::Success;
    std::map<QString, HidResult> openErrors;
    std::map<QString, std::deque<Reply>> replies;
    std::map<QString, QByteArray> defaultReplies;
    std::vector<QString> removed;
    std::optional<std::pair<std::size_t, HidResult>> failAfter;
    std::optional<std::pair<std::size_t, QString>> vanish;
    std::vector<FakeHidTransfer> transfers;
    std::vector<std::weak_ptr<Endpoint>> endpoints;
    std::size_t openCalls = 0;

    bool isRemoved(const QString &path) const
    {
        return std::find(removed.begin(), removed.end(), path) != removed.end();
    }

    void removeLocked(const QString &path)
    {
        if (!isRemoved(path))
            removed.push_back(path);
        collections.erase(
            std::remove_if(collections.begin(), collections.end(),
                           [&](const HidCollectionInfo &c) { return c.path == path; }),
            collections.end());
        for (const auto &weak : endpoints)
            if (auto endpoint = weak.lock(); endpoint && endpoint->path == path)
                endpoint->wake();
    }

    // Decides the fate of one transfer; the caller records it.
    HidResult begin(const QString &path, Reply *reply)
    {
        if (vanish && transfers.size() >= vanish->first) {
            removeLocked(vanish->second);
            vanish.reset();
        }
        if (isRemoved(path))
            return HidError::DeviceGone;
        if (failAfter && transfers.size() >= failAfter->first)
            return failAfter->second;
        auto it = replies.find(path);
        if (it != replies.end() && !it->second.empty()) {
            *reply = it->second.front();
            it->second.pop_front();
            return reply->result;
        }
        return HidError::Success;
    }
};

namespace
{

class FakeHidDevice : public HidDevice
{
public:
    FakeHidDevice(std::shared_ptr<FakeHidBackend::State> state, std::shared_ptr<Endpoint> endpoint)
        : m_state(std::move(state)), m_endpoint(std::move(endpoint))
    {
    }
    ~FakeHidDevice() override
    {
        {
            std::lock_guard lock(m_state->mutex);
            auto &list = m_state->endpoints;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const std::weak_ptr<Endpoint> &w) {
                                          return w.expired() || w.lock() == m_endpoint;
                                      }),
                       list.end());
        }
        m_state->changed.notify_all();
    }

    HidResult setFeatureReport(std::span<const std::uint8_t> report) override
    {
        return send(FakeHidTransferKind::SetFeature, report);
    }

    HidResult writeOutputReport(std::span<const std::uint8_t> report) override
    {
        return send(FakeHidTransferKind::WriteOutput, report);
    }

    HidResult getFeatureReport(std::span<std::uint8_t> report, std::size_t *received) override
    {
        if (received)
            *received = 0;
        std::lock_guard lock(m_state->mutex);
        if (report.empty())
            return record(FakeHidTransferKind::GetFeature, report, HidError::InvalidArgument);
        QByteArray request(static_cast<qsizetype>(report.size()), '\0');
        request[0] = static_cast<char>(report[0]);
        Reply reply{HidError::Success, QByteArray()};
        bool scripted = false;
        {
            auto it = m_state->replies.find(m_endpoint->path);
            scripted = it != m_state->replies.end() && !it->second.empty();
        }
        const HidResult result = m_state->begin(m_endpoint->path, &reply);
        m_state->transfers.push_back(
            {FakeHidTransferKind::GetFeature, m_endpoint->path, request, result});
        if (result != HidError::Success)
            return result;
        QByteArray answer = reply.data;
        if (!scripted) {
            auto it = m_state->defaultReplies.find(m_endpoint->path);
            answer = it != m_state->defaultReplies.end() ? it->second : request;
        }
        const std::size_t n = std::min(report.size(), static_cast<std::size_t>(answer.size()));
        std::memcpy(report.data(), answer.constData(), n);
        if (received)
            *received = n;
        return HidError::Success;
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
                std::lock_guard lock(m_state->mutex);
                if (m_state->isRemoved(m_endpoint->path)) {
                    result.status = HidReadStatus::DeviceGone;
                    result.error = HidError::DeviceGone;
                    return result;
                }
                if (!m_endpoint->input.empty()) {
                    const QByteArray report = m_endpoint->input.front();
                    m_endpoint->input.pop_front();
                    m_state->changed.notify_all();
                    const std::size_t n =
                        std::min(buffer.size(), static_cast<std::size_t>(report.size()));
                    std::memcpy(buffer.data(), report.constData(), n);
                    result.status = HidReadStatus::Data;
                    result.size = n;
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
    HidResult record(FakeHidTransferKind kind, std::span<const std::uint8_t> data, HidResult result)
    {
        m_state->transfers.push_back({kind, m_endpoint->path,
                                      QByteArray(reinterpret_cast<const char *>(data.data()),
                                                 static_cast<qsizetype>(data.size())),
                                      result});
        return result;
    }

    HidResult send(FakeHidTransferKind kind, std::span<const std::uint8_t> report)
    {
        std::lock_guard lock(m_state->mutex);
        if (report.empty())
            return record(kind, report, HidError::InvalidArgument);
        Reply reply{HidError::Success, QByteArray()};
        return record(kind, report, m_state->begin(m_endpoint->path, &reply));
    }

    std::shared_ptr<FakeHidBackend::State> m_state;
    std::shared_ptr<Endpoint> m_endpoint;
};

} // namespace

FakeHidBackend::FakeHidBackend() : m_state(std::make_shared<State>()) {}

FakeHidBackend::~FakeHidBackend() = default;

HidResult FakeHidBackend::enumerate(std::vector<HidCollectionInfo> &collections)
{
    std::lock_guard lock(m_state->mutex);
    collections.clear();
    if (m_state->enumerateError != HidError::Success)
        return m_state->enumerateError;
    collections = m_state->collections;
    return HidError::Success;
}

std::unique_ptr<HidDevice> FakeHidBackend::open(const QString &path, HidResult *error)
{
    std::lock_guard lock(m_state->mutex);
    ++m_state->openCalls;
    HidResult code = HidError::Success;
    if (m_state->isRemoved(path))
        code = HidError::DeviceGone;
    else if (auto it = m_state->openErrors.find(path); it != m_state->openErrors.end())
        code = it->second;
    else if (std::none_of(m_state->collections.begin(), m_state->collections.end(),
                          [&](const HidCollectionInfo &c) { return c.path == path; }))
        code = HidError::NotFound;
    if (code == HidError::Success) {
        auto endpoint = std::make_shared<Endpoint>();
        endpoint->path = path;
        if (!endpoint->wakeEvent.isValid())
            code = static_cast<HidResult>(EMFILE);
        if (code == HidError::Success) {
            m_state->endpoints.push_back(endpoint);
            m_state->changed.notify_all();
            if (error)
                *error = HidError::Success;
            return std::make_unique<FakeHidDevice>(m_state, std::move(endpoint));
        }
    }
    if (error)
        *error = code;
    return nullptr;
}

void FakeHidBackend::addCollection(const HidCollectionInfo &collection)
{
    std::lock_guard lock(m_state->mutex);
    m_state->collections.push_back(collection);
    auto &removed = m_state->removed;
    removed.erase(std::remove(removed.begin(), removed.end(), collection.path), removed.end());
}

void FakeHidBackend::setEnumerateError(HidResult code)
{
    std::lock_guard lock(m_state->mutex);
    m_state->enumerateError = code;
}

void FakeHidBackend::setOpenError(const QString &path, HidResult code)
{
    std::lock_guard lock(m_state->mutex);
    if (code == HidError::Success)
        m_state->openErrors.erase(path);
    else
        m_state->openErrors[path] = code;
}

void FakeHidBackend::scriptReply(const QString &path, HidResult result, const QByteArray &reply)
{
    std::lock_guard lock(m_state->mutex);
    m_state->replies[path].push_back({result, reply});
}

void FakeHidBackend::setDefaultFeatureReply(const QString &path, const QByteArray &reply)
{
    std::lock_guard lock(m_state->mutex);
    m_state->defaultReplies[path] = reply;
}

void FakeHidBackend::failTransfersAfter(std::size_t goodTransfers, HidResult code)
{
    std::lock_guard lock(m_state->mutex);
    m_state->failAfter = std::make_pair(goodTransfers, code);
}

void FakeHidBackend::vanishAfter(std::size_t transfers, const QString &path)
{
    std::lock_guard lock(m_state->mutex);
    m_state->vanish = std::make_pair(transfers, path);
}

void FakeHidBackend::removeDevice(const QString &path)
{
    std::lock_guard lock(m_state->mutex);
    m_state->removeLocked(path);
}

void FakeHidBackend::pushInputReport(const QString &path, const QByteArray &report)
{
    std::lock_guard lock(m_state->mutex);
    for (const auto &weak : m_state->endpoints) {
        if (auto endpoint = weak.lock(); endpoint && endpoint->path == path) {
            endpoint->input.push_back(report);
            endpoint->wake();
        }
    }
}

std::vector<FakeHidTransfer> FakeHidBackend::transfers() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->transfers;
}

std::size_t FakeHidBackend::openCalls() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->openCalls;
}

static std::size_t countOpen(const FakeHidBackend::State &state, const QString &path)
{
    return static_cast<std::size_t>(std::count_if(state.endpoints.begin(), state.endpoints.end(),
                                                  [&](const std::weak_ptr<Endpoint> &w) {
                                                      auto e = w.lock();
                                                      return e && e->path == path;
                                                  }));
}

std::size_t FakeHidBackend::openDevices(const QString &path) const
{
    std::lock_guard lock(m_state->mutex);
    return countOpen(*m_state, path);
}

static std::size_t countPending(const FakeHidBackend::State &state, const QString &path)
{
    std::size_t count = 0;
    for (const auto &weak : state.endpoints)
        if (auto e = weak.lock(); e && e->path == path)
            count += e->input.size();
    return count;
}

std::size_t FakeHidBackend::pendingInputReports(const QString &path) const
{
    std::lock_guard lock(m_state->mutex);
    return countPending(*m_state, path);
}

bool FakeHidBackend::waitUntilInputRead(const QString &path, std::chrono::milliseconds bound) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, bound,
                                     [&] { return countPending(*m_state, path) == 0; });
}

bool FakeHidBackend::waitForOpenDevices(const QString &path, std::size_t count,
                                        std::chrono::milliseconds bound) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, bound,
                                     [&] { return countOpen(*m_state, path) == count; });
}
