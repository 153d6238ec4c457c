#include "sim/simservercore.h"

#include <cerrno>
#include <type_traits>

using namespace SimProtocol;

namespace
{

std::string requestText(const Request &request)
{
    if (const auto *set = std::get_if<SetFeature>(&request))
        return "set " + simHex(set->report);
    if (const auto *get = std::get_if<GetFeature>(&request))
        return "get report " + std::to_string(get->reportId) + " of " +
               std::to_string(get->length) + " bytes";
    return "output report";
}

} // namespace

SimServerCore::SimServerCore(SimMouseModel &model, std::chrono::microseconds latency)
    : m_model(model),
      m_latency(latency < std::chrono::microseconds::zero() ? std::chrono::microseconds::zero()
                                                            : latency)
{
}

SimServerCore::ClientId SimServerCore::addClient()
{
    const ClientId id = m_nextId++;
    m_clients.emplace(id, Client{});
    return id;
}

void SimServerCore::removeClient(ClientId id, Clock::time_point now)
{
    if (m_clients.erase(id) == 0)
        return;
    if (m_stopRequester == id)
        m_stopRequester.reset();
    const bool wasHead = !m_queue.empty() && m_queue.front().client == id;
    std::erase_if(m_queue, [id](const Pending &p) { return p.client == id; });
    // The device starts on the next transfer now.
    if (wasHead)
        m_headDue = now + m_latency;
    advance(now);
}

SimServerCore::Client *SimServerCore::find(ClientId id)
{
    const auto it = m_clients.find(id);
    return it == m_clients.end() ? nullptr : &it->second;
}

const SimServerCore::Client *SimServerCore::find(ClientId id) const
{
    const auto it = m_clients.find(id);
    return it == m_clients.end() ? nullptr : &it->second;
}

bool SimServerCore::wantsInput(ClientId id) const
{
    const Client *client = find(id);
    // Reading on stops while a whole frame is waiting: it is taken first.
    return client && !client->broken && !m_stopRequester && !client->reader.hasFrame() &&
           client->out.size() < OutputLimit;
}

bool SimServerCore::shouldClose(ClientId id) const
{
    const Client *client = find(id);
    return !client || client->broken;
}

std::span<const std::uint8_t> SimServerCore::pendingOutput(ClientId id) const
{
    const Client *client = find(id);
    if (!client)
        return {};
    return client->out;
}

void SimServerCore::outputWritten(ClientId id, std::size_t n, Clock::time_point now)
{
    Client *client = find(id);
    if (!client)
        return;
    client->out.erase(client->out.begin(),
                      client->out.begin() +
                          static_cast<std::ptrdiff_t>(std::min(n, client->out.size())));
    pump(id, now);
}

void SimServerCore::send(Client &client, const Reply &reply)
{
    const std::vector<std::uint8_t> frame = encode(reply);
    client.out.insert(client.out.end(), frame.begin(), frame.end());
}

void SimServerCore::drop(ClientId id, Client &client, const std::string &why)
{
    if (!client.broken)
        m_diagnostics.push_back("client " + std::to_string(id) + " dropped: " + why);
    client.broken = true;
    client.out.clear();
}

void SimServerCore::receive(ClientId id, std::span<const std::uint8_t> bytes, Clock::time_point now)
{
    Client *client = find(id);
    if (!client || client->broken)
        return;
    client->reader.append(bytes);
    pump(id, now);
    advance(now);
}

void SimServerCore::pump(ClientId id, Clock::time_point now)
{
    std::vector<std::uint8_t> body;
    for (;;) {
        Client *client = find(id);
        if (!client || client->broken || client->busy || m_stopRequester ||
            client->out.size() >= OutputLimit)
            return;
        switch (client->reader.next(body)) {
        case FrameReader::Status::NeedMore:
            return;
        case FrameReader::Status::Malformed:
            drop(id, *client, "bad frame length");
            return;
        case FrameReader::Status::Frame:
            break;
        }
        auto request = decodeRequest(body);
        if (!request) {
            drop(id, *client, "malformed frame");
            return;
        }
        handle(id, *client, std::move(*request), now);
    }
}

void SimServerCore::pumpAll(Clock::time_point now)
{
    std::vector<ClientId> ids;
    ids.reserve(m_clients.size());
    for (const auto &[id, client] : m_clients)
        ids.push_back(id);
    for (const ClientId id : ids)
        pump(id, now);
}

void SimServerCore::handle(ClientId id, Client &client, Request request, Clock::time_point now)
{
    const auto misplaced = [&] {
        drop(id, client, "frame out of place");
    };

    if (auto *hello = std::get_if<Hello>(&request)) {
        if (client.role != Role::New)
            return misplaced();
        if (hello->version != Version)
            return drop(id, client, "protocol version " + std::to_string(hello->version));
        client.role = Role::Greeted;
        send(client, Welcome{Version, m_plugged,
                             static_cast<std::uint32_t>(
                                 std::min<long long>(m_latency.count(), UINT32_MAX))});
        return;
    }
    if (client.role == Role::New)
        return misplaced();

    if (auto *open = std::get_if<Open>(&request)) {
        if (client.role != Role::Greeted)
            return misplaced();
        if (!m_plugged) {
            send(client, Result{0, ENODEV});
            return;
        }
        client.role = Role::Device;
        client.collection = open->collection;
        send(client, Result{0, 0});
        return;
    }
    if (std::holds_alternative<Subscribe>(request)) {
        if (client.role != Role::Greeted)
            return misplaced();
        client.role = Role::Subscriber;
        send(client, Hotplug{m_plugged});
        return;
    }
    if (auto *cmd = std::get_if<CommandRequest>(&request)) {
        if (client.role != Role::Greeted && client.role != Role::Control)
            return misplaced();
        client.role = Role::Control;
        if (cmd->command == Command::Stop) {
            m_stopRequester = id;
            return;
        }
        command(client, *cmd);
        return;
    }

    // A transfer.
    if (client.role != Role::Device)
        return misplaced();
    if (client.gone) {
        // A removed device fails at once.
        if (const auto *get = std::get_if<GetFeature>(&request))
            send(client, FeatureData{get->sequence, ENODEV, {}});
        else if (const auto *set = std::get_if<SetFeature>(&request))
            send(client, Result{set->sequence, ENODEV});
        else
            send(client, Result{std::get<WriteOutput>(request).sequence, ENODEV});
        return;
    }
    if (m_queue.empty())
        m_headDue = now + m_latency;
    m_queue.push_back(Pending{id, std::move(request)});
    client.busy = true;
}

void SimServerCore::advance(Clock::time_point now)
{
    bool answered = false;
    while (!m_queue.empty() && m_headDue <= now) {
        const Pending pending = std::move(m_queue.front());
        m_queue.pop_front();
        process(pending);
        answered = true;
        if (m_unplugAfter > 0 && std::holds_alternative<SetFeature>(pending.request) &&
            --m_unplugAfter == 0)
            setPlugged(false); // also fails what is still queued
        if (!m_queue.empty())
            m_headDue = now + m_latency;
    }
    if (answered)
        pumpAll(now);
}

std::optional<SimServerCore::Clock::time_point> SimServerCore::nextDeadline() const
{
    if (m_queue.empty())
        return std::nullopt;
    return m_headDue;
}

void SimServerCore::process(const Pending &pending)
{
    Client *client = find(pending.client);
    if (!client)
        return;
    client->busy = false;
    const bool vendor = client->collection == Collection::Vendor;
    SimOutcome outcome;
    if (const auto *set = std::get_if<SetFeature>(&pending.request)) {
        outcome = vendor ? m_model.setFeatureReport(set->report)
                         : SimOutcome{EPIPE, "this collection has no feature reports"};
        send(*client, Result{set->sequence, outcome.code});
    } else if (const auto *get = std::get_if<GetFeature>(&pending.request)) {
        std::vector<std::uint8_t> reply;
        outcome = vendor ? m_model.getFeatureReport(get->reportId, get->length, reply)
                         : SimOutcome{EPIPE, "this collection has no feature reports"};
        send(*client, FeatureData{get->sequence, outcome.code, std::move(reply)});
    } else {
        outcome = SimOutcome{EPIPE, "the mouse has no output report"};
        send(*client, Result{std::get<WriteOutput>(pending.request).sequence, outcome.code});
    }
    if (!outcome.ok())
        m_diagnostics.push_back("refused " + requestText(pending.request) + ": " + outcome.reason);
}

void SimServerCore::sendInputReports(const std::vector<SimInputReport> &reports)
{
    for (auto &[id, client] : m_clients) {
        if (client.role != Role::Device || client.collection != Collection::Vendor || client.gone ||
            client.broken)
            continue;
        for (const SimInputReport &report : reports) {
            // A reader that stopped reading loses reports, as with hidraw.
            if (client.out.size() >= OutputLimit)
                break;
            send(client, Input{{report.begin(), report.end()}});
        }
    }
}

void SimServerCore::sendText(Client &client, const std::string &text)
{
    for (std::size_t at = 0; at < text.size(); at += MaxOutputChunk)
        send(client, Output{text.substr(at, MaxOutputChunk)});
}

void SimServerCore::done(Client &client, DoneStatus status, const std::string &message)
{
    send(client, Done{status, message});
}

void SimServerCore::setPlugged(bool plugged)
{
    if (plugged == m_plugged)
        return;
    m_plugged = plugged;
    m_diagnostics.push_back(plugged ? "plugged in" : "unplugged");
    if (!plugged) {
        m_model.dropPendingReadReply();
        // Transfers in flight fail like those of a removed device.
        for (const Pending &pending : m_queue) {
            Client *client = find(pending.client);
            if (!client)
                continue;
            client->busy = false;
            if (const auto *get = std::get_if<GetFeature>(&pending.request))
                send(*client, FeatureData{get->sequence, ENODEV, {}});
            else if (const auto *set = std::get_if<SetFeature>(&pending.request))
                send(*client, Result{set->sequence, ENODEV});
            else
                send(*client, Result{std::get<WriteOutput>(pending.request).sequence, ENODEV});
        }
        m_queue.clear();
        for (auto &[id, client] : m_clients) {
            if (client.role == Role::Device && !client.gone) {
                client.gone = true;
                send(client, Gone{});
            }
        }
    }
    for (auto &[id, client] : m_clients)
        if (client.role == Role::Subscriber && !client.broken)
            send(client, Hotplug{plugged});
}

void SimServerCore::command(Client &client, const CommandRequest &request)
{
    switch (request.command) {
    case Command::Press: {
        if (!m_plugged)
            return done(client, DoneStatus::Refused, "unplugged");
        const SimPressOutcome outcome = m_model.press(request.argument);
        if (!outcome.accepted)
            return done(client, DoneStatus::Refused, "no-such-button");
        sendInputReports(outcome.reports);
        const std::string line = simPressLine(outcome);
        m_diagnostics.push_back("press: " + line);
        sendText(client, line + "\n");
        return done(client, DoneStatus::Ok);
    }
    case Command::Dump:
        sendText(client, simHex(m_model.memory()) + "\n");
        return done(client, DoneStatus::Ok);
    case Command::Log: {
        std::string text;
        for (const SimLogEntry &entry : m_model.log()) {
            text += simLogLine(entry);
            text += '\n';
            if (text.size() >= MaxOutputChunk) {
                sendText(client, text);
                text.clear();
            }
        }
        sendText(client, text);
        return done(client, DoneStatus::Ok);
    }
    case Command::ClearLog:
        m_model.clearLog();
        return done(client, DoneStatus::Ok);
    case Command::State: {
        std::string text;
        for (const std::string &line : m_model.stateLines())
            text += line + '\n';
        text += std::string("plugged=") + (m_plugged ? "1" : "0") + '\n';
        text += "latency_us=" + std::to_string(m_latency.count()) + '\n';
        text += "pending_transfers=" + std::to_string(m_queue.size()) + '\n';
        text += "unplug_after=" + std::to_string(m_unplugAfter) + '\n';
        for (const std::string &line : m_model.faultLines())
            text += line + '\n';
        sendText(client, text);
        return done(client, DoneStatus::Ok);
    }
    case Command::Unplug:
    case Command::Plug:
        m_unplugAfter = 0;
        setPlugged(request.command == Command::Plug);
        return done(client, DoneStatus::Ok);
    case Command::UnplugAfter:
        if (!m_plugged)
            return done(client, DoneStatus::Refused, "unplugged");
        m_unplugAfter = request.argument;
        return done(client, DoneStatus::Ok);
    case Command::CorruptNext:
        m_model.corruptNextWrite(request.argument);
        return done(client, DoneStatus::Ok);
    case Command::DropNext:
        m_model.dropNextWrite();
        return done(client, DoneStatus::Ok);
    case Command::Stop:
        break; // handled by the caller
    }
}

void SimServerCore::finishStop(DoneStatus status, const std::string &message)
{
    if (!m_stopRequester)
        return;
    if (Client *client = find(*m_stopRequester))
        done(*client, status, message);
}

std::vector<std::string> SimServerCore::takeDiagnostics()
{
    return std::exchange(m_diagnostics, {});
}
