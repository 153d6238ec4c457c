// Feeds arbitrary client byte streams to the simulated mouse daemon's logic:
// three clients, their bytes cut into chunks and interleaved with the
// passing of time. Whatever the clients send, the daemon must not crash and
// everything it sends back must be well-formed frames. The same bytes also
// go straight to the client side's reply parser.
#include "platform/hid/sim/simprotocol.h"
#include "sim/simservercore.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace
{

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Takes and checks what the daemon has for a client.
void drain(SimServerCore &core, SimServerCore::ClientId id, SimServerCore::Clock::time_point now)
{
    const auto pending = core.pendingOutput(id);
    if (pending.empty())
        return;
    SimProtocol::FrameReader reader(SimProtocol::MaxReplyBody);
    reader.append(pending);
    core.outputWritten(id, pending.size(), now);
    std::vector<std::uint8_t> body;
    while (reader.next(body) == SimProtocol::FrameReader::Status::Frame)
        check(SimProtocol::decodeReply(body).has_value());
    check(reader.buffered() == 0);
}

void fuzzReplyParser(std::span<const std::uint8_t> bytes)
{
    SimProtocol::FrameReader reader(SimProtocol::MaxReplyBody);
    reader.append(bytes);
    std::vector<std::uint8_t> body;
    while (reader.next(body) == SimProtocol::FrameReader::Status::Frame) {
        if (auto reply = SimProtocol::decodeReply(body))
            check(SimProtocol::encode(*reply).size() == body.size() + 4);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    fuzzReplyParser(bytes);

    SimMouseModel model;
    SimServerCore core(model, std::chrono::microseconds(100));
    auto now = SimServerCore::Clock::time_point(std::chrono::seconds(1));
    SimServerCore::ClientId ids[3] = {core.addClient(), core.addClient(), core.addClient()};

    // Each step: a control byte (client, whether to drain, time to pass),
    // a length byte, then that many bytes for the client.
    std::size_t at = 0;
    while (at + 2 <= bytes.size()) {
        const std::uint8_t control = bytes[at];
        const std::size_t length = bytes[at + 1];
        at += 2;
        const std::size_t n = length < bytes.size() - at ? length : bytes.size() - at;
        const SimServerCore::ClientId id = ids[control % 3];
        if (!core.shouldClose(id))
            core.receive(id, bytes.subspan(at, n), now);
        at += n;
        now += std::chrono::microseconds((control >> 3) * 20);
        core.advance(now);
        if (control & 0x04)
            for (const auto client : ids)
                drain(core, client, now);
        if (core.stopRequested())
            core.finishStop(SimProtocol::DoneStatus::Ok, {});
        core.takeDiagnostics();
    }
    for (const auto client : ids) {
        drain(core, client, now);
        core.removeClient(client, now);
    }
    return 0;
}
