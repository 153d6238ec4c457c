// The daemon's logic without its sockets: clients' byte streams go in, bytes
// for each client come out. It owns the protocol state of every client, the
// device's transfer queue with its latency, the plug state, and the fan-out
// of input reports and plug notices. The I/O loop (SimDaemon) moves the
// bytes; the fuzzer and the tests drive this directly.
//
// Client bytes are untrusted: a malformed or misplaced frame marks that
// client for closing and nothing else. A client's next frame is only taken
// once its previous transfer was answered and its unread output is below
// OutputLimit, so no client can make the daemon hold more than a bounded
// amount for it.
#pragma once

#include "platform/hid/sim/simprotocol.h"
#include "sim/simmousemodel.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

class SimServerCore
{
public:
    using Clock = std::chrono::steady_clock;
    using ClientId = std::uint64_t;
    // Output a client may leave unread before we stop taking its requests
    // and drop the input reports meant for it.
    static constexpr std::size_t OutputLimit = 1u << 20;

    SimServerCore(SimMouseModel &model, std::chrono::microseconds latency);

    ClientId addClient();
    // The connection is gone; a transfer of it still queued is dropped.
    void removeClient(ClientId id, Clock::time_point now);
    void receive(ClientId id, std::span<const std::uint8_t> bytes, Clock::time_point now);
    // Answers the transfers whose time has come.
    void advance(Clock::time_point now);
    // When advance() has work next; nullopt when no transfer waits.
    std::optional<Clock::time_point> nextDeadline() const;

    // Whether the I/O loop should read more from this client now.
    bool wantsInput(ClientId id) const;
    // The client sent something malformed (or is unknown): close it.
    bool shouldClose(ClientId id) const;
    // Bytes waiting to be written to the client.
    std::span<const std::uint8_t> pendingOutput(ClientId id) const;
    // n bytes of pendingOutput() were written.
    void outputWritten(ClientId id, std::size_t n, Clock::time_point now);

    bool isPlugged() const { return m_plugged; }
    // Same as the unplug / plug commands.
    void setPlugged(bool plugged);

    // A client asked to stop. The I/O loop saves, stops listening and then
    // calls finishStop(); no further request is taken meanwhile.
    bool stopRequested() const { return m_stopRequester.has_value(); }
    void finishStop(SimProtocol::DoneStatus status, const std::string &message);

    // Developer diagnostics since the last call (refused reports, dropped
    // clients), one line each.
    std::vector<std::string> takeDiagnostics();

    SimMouseModel &model() { return m_model; }
    std::chrono::microseconds latency() const { return m_latency; }

private:
    enum class Role { New, Greeted, Control, Device, Subscriber };
    struct Client {
        SimProtocol::FrameReader reader{SimProtocol::MaxRequestBody};
        std::vector<std::uint8_t> out;
        Role role = Role::New;
        SimProtocol::Collection collection = SimProtocol::Collection::Mouse;
        bool gone = false;   // a device whose mouse was unplugged since it was opened
        bool busy = false;   // its transfer waits in the queue
        bool broken = false; // close it
    };
    struct Pending {
        ClientId client;
        SimProtocol::Request request;
    };

    Client *find(ClientId id);
    const Client *find(ClientId id) const;
    void send(Client &client, const SimProtocol::Reply &reply);
    void drop(ClientId id, Client &client, const std::string &why);
    // Takes the client's waiting frames while it may.
    void pump(ClientId id, Clock::time_point now);
    void pumpAll(Clock::time_point now);
    void handle(ClientId id, Client &client, SimProtocol::Request request, Clock::time_point now);
    void command(Client &client, const SimProtocol::CommandRequest &request);
    void process(const Pending &pending);
    void sendInputReports(const std::vector<SimInputReport> &reports);
    void sendText(Client &client, const std::string &text);
    void done(Client &client, SimProtocol::DoneStatus status, const std::string &message = {});

    SimMouseModel &m_model;
    std::chrono::microseconds m_latency;
    std::map<ClientId, Client> m_clients;
    ClientId m_nextId = 1;
    std::deque<Pending> m_queue;
    Clock::time_point m_headDue{};
    bool m_plugged = true;
    int m_unplugAfter = 0; // set reports still answered before a removal; 0 = none armed
    std::optional<ClientId> m_stopRequester;
    std::vector<std::string> m_diagnostics;
};
