// The daemon's logic on fake time and in-memory byte streams.
#include "shared/device/codec/devicepackets.h"
#include "sim/simservercore.h"
#include "simtesthex.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace SimProtocol;
using simtest::Bytes;
using simtest::hex;
using simtest::padded;
using Id = SimServerCore::ClientId;
using namespace std::chrono_literals;

namespace
{

class SimServerCoreTest : public ::testing::Test
{
protected:
    explicit SimServerCoreTest(std::chrono::microseconds latency = 1000us) : core(model, latency) {}

    void send(Id id, const Request &request) { core.receive(id, encode(request), now); }

    // Everything the core has for the client, decoded; the client "read" it.
    std::vector<Reply> take(Id id)
    {
        const auto pending = core.pendingOutput(id);
        FrameReader reader(MaxReplyBody);
        reader.append(pending);
        core.outputWritten(id, pending.size(), now);
        std::vector<Reply> replies;
        Bytes body;
        while (reader.next(body) == FrameReader::Status::Frame) {
            auto reply = decodeReply(body);
            EXPECT_TRUE(reply.has_value()) << "the core sent a malformed frame";
            if (reply)
                replies.push_back(std::move(*reply));
        }
        EXPECT_EQ(reader.buffered(), 0u);
        return replies;
    }

    Id greeted()
    {
        const Id id = core.addClient();
        send(id, Hello{});
        const auto replies = take(id);
        EXPECT_EQ(replies.size(), 1u);
        EXPECT_TRUE(!replies.empty() && std::holds_alternative<Welcome>(replies[0]));
        return id;
    }

    Id device(Collection collection = Collection::Vendor)
    {
        const Id id = greeted();
        send(id, Open{collection});
        const auto replies = take(id);
        EXPECT_EQ(replies.size(), 1u);
        EXPECT_TRUE(!replies.empty() && std::get<Result>(replies[0]).code == 0);
        return id;
    }

    // A control command: the output text and the final Done.
    std::pair<std::string, Done> run(Id id, Command command, std::uint8_t argument = 0)
    {
        send(id, CommandRequest{command, argument});
        std::string text;
        Done done{DoneStatus::Failed, "no answer"};
        for (const Reply &reply : take(id)) {
            if (const auto *output = std::get_if<Output>(&reply))
                text += output->text;
            else if (const auto *d = std::get_if<Done>(&reply))
                done = *d;
        }
        return {text, done};
    }

    SimMouseModel model;
    SimServerCore core;
    SimServerCore::Clock::time_point now{std::chrono::seconds(1000)};
};

const Bytes PhaseReport = padded(hex("02 06 01"), 16);

TEST_F(SimServerCoreTest, TransfersTakeTheLatencyOneAfterAnother)
{
    const Id a = device();
    const Id b = device();
    const auto start = now;
    send(a, SetFeature{1, PhaseReport});
    send(a, SetFeature{2, padded(hex("02 06 00"), 16)}); // pipelined: waits behind the first
    send(b, GetFeature{1, 3, 64});
    EXPECT_EQ(core.nextDeadline(), start + 1000us);

    now = start + 999us;
    core.advance(now);
    EXPECT_TRUE(take(a).empty());
    EXPECT_EQ(model.updatePhase(), std::nullopt);

    now = start + 1000us;
    core.advance(now);
    auto replies = take(a);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(std::get<Result>(replies[0]).sequence, 1u);
    EXPECT_EQ(std::get<Result>(replies[0]).code, 0u);
    EXPECT_EQ(model.updatePhase(), 1);
    // The device starts on the next transfer only now.
    EXPECT_EQ(core.nextDeadline(), start + 2000us);

    now = start + 2000us;
    core.advance(now);
    replies = take(b);
    ASSERT_EQ(replies.size(), 1u);
    const auto &data = std::get<FeatureData>(replies[0]);
    EXPECT_EQ(data.code, static_cast<std::uint32_t>(EPIPE)) << "no read was requested";
    EXPECT_TRUE(data.report.empty());
    EXPECT_TRUE(take(a).empty()) << "a's second transfer queued after b's";

    now = start + 3000us;
    core.advance(now);
    replies = take(a);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(std::get<Result>(replies[0]).sequence, 2u);
    EXPECT_EQ(model.updatePhase(), 0);
    EXPECT_EQ(core.nextDeadline(), std::nullopt);
}

TEST_F(SimServerCoreTest, OnlyTheVendorCollectionTakesFeatureReportsAndNothingTakesOutput)
{
    const Id mouse = device(Collection::Mouse);
    const Id vendor = device(Collection::Vendor);
    send(mouse, SetFeature{1, PhaseReport});
    send(vendor, WriteOutput{1, {0, 1}});
    for (int transfer = 0; transfer < 2; ++transfer) {
        now += 1ms;
        core.advance(now);
    }
    EXPECT_EQ(std::get<Result>(take(mouse).at(0)).code, static_cast<std::uint32_t>(EPIPE));
    EXPECT_EQ(std::get<Result>(take(vendor).at(0)).code, static_cast<std::uint32_t>(EPIPE));
    EXPECT_EQ(model.updatePhase(), std::nullopt);
    EXPECT_TRUE(model.log().empty());
}

TEST_F(SimServerCoreTest, ProtocolViolationsDropOnlyTheOffender)
{
    struct Case {
        const char *name;
        std::vector<Bytes> frames; // after connecting, in order
    };
    const Bytes hello = encode(Hello{});
    const Bytes open = encode(Open{Collection::Vendor});
    const std::vector<Case> cases = {
        {"command before hello", {encode(CommandRequest{Command::State, 0})}},
        {"hello twice", {hello, hello}},
        {"old protocol version", {encode(Hello{0})}},
        {"transfer without open", {hello, encode(SetFeature{1, PhaseReport})}},
        {"open twice", {hello, open, open}},
        {"command on a device", {hello, open, encode(CommandRequest{Command::Dump, 0})}},
        {"open after a command", {hello, encode(CommandRequest{Command::Dump, 0}), open}},
        {"subscriber talking", {hello, encode(Subscribe{}), encode(Subscribe{})}},
        {"zero length", {hello, hex("00000000")}},
        {"huge length", {hello, hex("FFFFFF7F 04")}},
        {"unknown type", {hello, hex("01000000 55")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimMouseModel freshModel;
        SimServerCore fresh(freshModel, 0us);
        const Id healthy = fresh.addClient();
        const Id offender = fresh.addClient();
        for (const Bytes &frame : c.frames)
            fresh.receive(offender, frame, now);
        EXPECT_TRUE(fresh.shouldClose(offender));
        EXPECT_FALSE(fresh.wantsInput(offender));
        EXPECT_TRUE(fresh.pendingOutput(offender).empty());
        EXPECT_FALSE(fresh.takeDiagnostics().empty());

        fresh.receive(healthy, hello, now);
        fresh.receive(healthy, encode(CommandRequest{Command::Press, 0}), now);
        EXPECT_FALSE(fresh.shouldClose(healthy));
        EXPECT_FALSE(fresh.pendingOutput(healthy).empty());
        fresh.removeClient(offender, now);
    }
}

TEST_F(SimServerCoreTest, UnplugFailsTransfersInFlightAndLaterOnesAndNotifiesSubscribers)
{
    const Id control = greeted();
    const Id watcher = greeted();
    send(watcher, Subscribe{});
    EXPECT_EQ(std::get<Hotplug>(take(watcher).at(0)).plugged, true);
    const Id early = device();
    const Id busy = device();
    send(busy, SetFeature{5, PhaseReport});

    EXPECT_EQ(run(control, Command::Unplug).second.status, DoneStatus::Ok);
    auto replies = take(busy);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(std::get<Result>(replies[0]).sequence, 5u);
    EXPECT_EQ(std::get<Result>(replies[0]).code, static_cast<std::uint32_t>(ENODEV));
    EXPECT_TRUE(std::holds_alternative<Gone>(replies[1]));
    EXPECT_EQ(core.nextDeadline(), std::nullopt);
    EXPECT_EQ(model.updatePhase(), std::nullopt) << "the transfer never reached the mouse";
    EXPECT_TRUE(std::holds_alternative<Gone>(take(early).at(0)));
    EXPECT_EQ(std::get<Hotplug>(take(watcher).at(0)).plugged, false);

    // While unplugged: transfers fail at once, nothing opens, nothing presses.
    send(early, GetFeature{1, 2, 16});
    EXPECT_EQ(std::get<FeatureData>(take(early).at(0)).code, static_cast<std::uint32_t>(ENODEV));
    const Id late = greeted();
    send(late, Open{Collection::Vendor});
    EXPECT_EQ(std::get<Result>(take(late).at(0)).code, static_cast<std::uint32_t>(ENODEV));
    const auto [text, refused] = run(control, Command::Press, 0);
    EXPECT_EQ(refused.status, DoneStatus::Refused);
    EXPECT_EQ(refused.message, "unplugged");
    EXPECT_TRUE(run(control, Command::State).first.find("plugged=0\n") != std::string::npos);

    EXPECT_EQ(run(control, Command::Plug).second.status, DoneStatus::Ok);
    EXPECT_EQ(std::get<Hotplug>(take(watcher).at(0)).plugged, true);
    // A device opened before the removal stays dead; a new one works.
    send(early, SetFeature{2, PhaseReport});
    EXPECT_EQ(std::get<Result>(take(early).at(0)).code, static_cast<std::uint32_t>(ENODEV));
    const Id fresh = device();
    send(fresh, SetFeature{1, PhaseReport});
    now += 1ms;
    core.advance(now);
    EXPECT_EQ(std::get<Result>(take(fresh).at(0)).code, 0u);
    EXPECT_EQ(model.updatePhase(), 1);
}

TEST_F(SimServerCoreTest, ATimedRemovalAnswersThatManySetReportsAndFailsTheNext)
{
    const Id control = greeted();
    const Id mouse = device();
    // Plugging in again disarms a removal that was armed.
    EXPECT_EQ(run(control, Command::UnplugAfter, 1).second.status, DoneStatus::Ok);
    EXPECT_EQ(run(control, Command::Plug).second.status, DoneStatus::Ok);
    EXPECT_NE(run(control, Command::State).first.find("unplug_after=0\n"), std::string::npos);

    EXPECT_EQ(run(control, Command::UnplugAfter, 2).second.status, DoneStatus::Ok);
    EXPECT_NE(run(control, Command::State).first.find("unplug_after=2\n"), std::string::npos);
    // A get report does not count.
    send(mouse, GetFeature{1, 2, 16});
    now += 1ms;
    core.advance(now);
    EXPECT_TRUE(std::holds_alternative<FeatureData>(take(mouse).at(0)));
    for (std::uint32_t sequence : {2u, 3u}) {
        send(mouse, SetFeature{sequence, PhaseReport});
        now += 1ms;
        core.advance(now);
        const auto replies = take(mouse);
        ASSERT_FALSE(replies.empty());
        EXPECT_EQ(std::get<Result>(replies[0]).code, 0u) << sequence;
        EXPECT_EQ(replies.size() == 2 && std::holds_alternative<Gone>(replies[1]), sequence == 3)
            << sequence;
    }
    send(mouse, SetFeature{4, PhaseReport});
    EXPECT_EQ(std::get<Result>(take(mouse).at(0)).code, static_cast<std::uint32_t>(ENODEV));
    EXPECT_NE(run(control, Command::State).first.find("plugged=0\n"), std::string::npos);
    const auto [text, refused] = run(control, Command::UnplugAfter, 1);
    EXPECT_EQ(refused.status, DoneStatus::Refused);
}

TEST_F(SimServerCoreTest, InputReportsReachEveryOpenVendorDeviceAndNoOther)
{
    const Id control = greeted();
    const Id readerA = device();
    const Id readerB = device();
    const Id mouse = device(Collection::Mouse);
    send(readerA, SetFeature{1, frameWriteMemory(145, hex("13 00 00 01")).value()});
    now += 1ms;
    core.advance(now);
    take(readerA);

    const auto [text, done] = run(control, Command::Press, 0);
    EXPECT_EQ(done.status, DoneStatus::Ok);
    EXPECT_EQ(text, "button=0 location=0 function=19 sent=0700000100000000\n");
    for (const Id reader : {readerA, readerB}) {
        const auto replies = take(reader);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(std::get<Input>(replies[0]).report, hex("07 00 00 01 00 00 00 00"));
    }
    EXPECT_TRUE(take(mouse).empty());
    EXPECT_EQ(run(control, Command::Press, 10).second.status, DoneStatus::Refused);
}

TEST_F(SimServerCoreTest, AClientThatDoesNotReadIsHeldWithinBounds)
{
    const Id control = greeted();
    const Id sleeper = device();
    send(control, CommandRequest{Command::Dump, 0});
    take(control);
    model.loadMemory([] {
        Bytes image(8192, 0);
        image[145] = 19;
        image[146] = 1;
        return image;
    }());
    // The sleeper never reads: its reports pile up only to the bound.
    const std::size_t presses = SimServerCore::OutputLimit / 8;
    for (std::size_t i = 0; i < presses; ++i) {
        run(control, Command::Press, 0);
        model.clearLog();
    }
    EXPECT_LT(core.pendingOutput(sleeper).size(), SimServerCore::OutputLimit + 64);
    EXPECT_FALSE(core.wantsInput(sleeper));
    // Its requests wait until it reads again.
    send(sleeper, SetFeature{1, PhaseReport});
    now += 1ms;
    core.advance(now);
    EXPECT_EQ(model.updatePhase(), std::nullopt);
    const auto replies = take(sleeper);
    EXPECT_TRUE(std::holds_alternative<Input>(replies.front()));
    now += 1ms;
    core.advance(now);
    EXPECT_EQ(model.updatePhase(), 1);
    EXPECT_EQ(std::get<Result>(take(sleeper).at(0)).code, 0u);
}

TEST_F(SimServerCoreTest, StopWaitsForTheDaemonToFinish)
{
    const Id control = greeted();
    const Id other = greeted();
    send(control, CommandRequest{Command::Stop, 0});
    EXPECT_TRUE(core.stopRequested());
    EXPECT_TRUE(take(control).empty());
    send(other, CommandRequest{Command::State, 0});
    EXPECT_TRUE(take(other).empty()) << "nothing more is taken once stopping";
    core.finishStop(DoneStatus::Failed, "disk full");
    const auto replies = take(control);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(std::get<Done>(replies[0]).status, DoneStatus::Failed);
    EXPECT_EQ(std::get<Done>(replies[0]).message, "disk full");
}

} // namespace
