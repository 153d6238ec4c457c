#include "shared/device/codec/deviceimage.h"
#include "shared/device/codec/devicepackets.h"
#include "sim/simmousemodel.h"
#include "simtesthex.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <numeric>
#include <set>
#include <string>

using simtest::Bytes;
using simtest::hex;
using simtest::padded;

namespace
{

Bytes written(std::uint16_t address, const Bytes &data)
{
    auto report = frameWriteMemory(address, data);
    EXPECT_TRUE(report.ok());
    return report.ok() ? report.value() : Bytes{};
}

void setOk(SimMouseModel &model, const Bytes &report)
{
    const SimOutcome outcome = model.setFeatureReport(report);
    ASSERT_TRUE(outcome.ok()) << outcome.reason;
}

Bytes memoryOf(const SimMouseModel &model)
{
    return {model.memory().begin(), model.memory().end()};
}

std::vector<std::string> logLines(const SimMouseModel &model)
{
    std::vector<std::string> lines;
    for (const SimLogEntry &entry : model.log())
        lines.push_back(simLogLine(entry));
    return lines;
}

// Button entry (code and three parameters) of a location's table.
void setButton(SimMouseModel &model, int location, int button, const Bytes &entry)
{
    const auto address = static_cast<std::uint16_t>(
        DeviceButtonTableAddress + location * DeviceLocationStride + 1 + 4 * button);
    setOk(model, written(address, entry));
}

TEST(SimMouseModel, EachHostCommandTakesEffectAndIsLogged)
{
    Bytes table(65);
    std::iota(table.begin(), table.end(), std::uint8_t{1});
    const Bytes big(2048, 0xA5);
    struct Case {
        const char *name;
        Bytes report;
        std::function<void(const SimMouseModel &)> check;
    };
    const std::vector<Case> cases = {
        {"mode 1 value 0", padded(hex("02 01 01 00"), 16),
         [](const SimMouseModel &m) {
             EXPECT_EQ(m.lastMode(), (std::array<std::uint8_t, 2>{1, 0}));
             EXPECT_EQ(m.stateLines()[2], "mode=0100");
         }},
        {"LED preview", padded(hex("02 04 00 FF FF 0A 02"), 16),
         [](const SimMouseModel &m) {
             EXPECT_EQ(m.lastLedPreview(), (std::array<std::uint8_t, 5>{0, 0xFF, 0xFF, 10, 2}));
             EXPECT_EQ(m.stateLines()[3], "led=00ffff0a02");
         }},
        {"sensor lift 3", padded(hex("02 05 03"), 16),
         [](const SimMouseModel &m) {
             EXPECT_EQ(m.sensorLift(), 3);
         }},
        {"update phase 0", padded(hex("02 06 00"), 16),
         [](const SimMouseModel &m) {
             EXPECT_EQ(m.stateLines()[1], "update_phase=0");
         }},
        {"update phase 1", padded(hex("02 06 01"), 16),
         [](const SimMouseModel &m) {
             EXPECT_EQ(m.updatePhase(), 1);
         }},
        {"location in use set to 1", written(64, {1}),
         [](const SimMouseModel &m) {
             EXPECT_EQ(m.memory()[64], 1);
             EXPECT_EQ(m.locationInUse(), 1);
             EXPECT_EQ(m.stateLines()[0], "location=1");
         }},
        {"65-byte table in report 4", written(2448, table),
         [&](const SimMouseModel &m) {
             EXPECT_EQ(Bytes(m.memory().begin() + 2448, m.memory().begin() + 2448 + 65), table);
             EXPECT_EQ(m.memory()[2447], 0);
             EXPECT_EQ(m.memory()[2448 + 65], 0);
         }},
        {"2048 bytes at the very end in report 6", written(8192 - 2048, big),
         [&](const SimMouseModel &m) {
             EXPECT_EQ(Bytes(m.memory().end() - 2048, m.memory().end()), big);
             EXPECT_EQ(m.memory()[8192 - 2049], 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimMouseModel model;
        setOk(model, c.report);
        c.check(model);
        EXPECT_EQ(logLines(model), std::vector<std::string>{"set " + simHex(c.report)});
    }
}

TEST(SimMouseModel, RefusedReportsStallAndChangeNothing)
{
    struct Case {
        const char *name;
        Bytes report;
    };
    const std::vector<Case> cases = {
        {"report 2 one byte too long", padded(hex("02 01 01 00"), 17)},
        {"report 3 with the length of report 2", padded(hex("03 01 01 00"), 16)},
        {"report 6 one byte short", padded(hex("06 02 00 10 00 08 FA FA"), 4095)},
        {"report ID 1", padded(hex("01 01 01 00"), 16)},
        {"report ID 7", padded(hex("07 01 01 00"), 16)},
        {"empty report", {}},
        {"unknown command 7", padded(hex("02 07"), 16)},
        {"command 0", padded(hex("02 00 00 04"), 16)},
        {"mode with bit 7 set", padded(hex("02 81 01 00"), 16)},
        {"update phase 2", padded(hex("02 06 02"), 16)},
        {"mode in report 3", padded(hex("03 01 01 00"), 64)},
        {"4-byte write in report 3", padded(hex("03 02 00 01 04 00 FA FA 01 02 03 04"), 64)},
        {"write without markers", padded(hex("02 02 00 01 01 00 00 00 01"), 16)},
        {"write of zero bytes", padded(hex("02 02 00 01 00 00 FA FA"), 16)},
        {"write over the end", padded(hex("02 02 FE 1F 04 00 FA FA 01 02 03 04"), 16)},
        {"write wholly beyond memory", padded(hex("02 02 00 20 01 00 FA FA 09"), 16)},
        {"read over the end", padded(hex("02 03 F4 1F 20 00 FA FA"), 16)},
        {"read beyond memory", padded(hex("02 03 28 23 01 00 FA FA"), 16)},
        {"read of zero bytes", padded(hex("02 03 48 00 00 00 FA FA"), 16)},
        {"read of 2041 bytes", padded(hex("02 03 00 00 F9 07 FA FA"), 16)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimMouseModel model;
        // A reply waiting before the refused report is still there after it.
        setOk(model, frameHeaderOnly(makeReadMemoryHeader(72, 4)));
        model.clearLog();
        const Bytes memoryBefore = memoryOf(model);
        const auto stateBefore = model.stateLines();

        const SimOutcome outcome = model.setFeatureReport(c.report);
        EXPECT_EQ(outcome.code, static_cast<std::uint32_t>(EPIPE));
        EXPECT_FALSE(outcome.reason.empty());
        EXPECT_EQ(memoryOf(model), memoryBefore);
        EXPECT_EQ(model.stateLines(), stateBefore);
        EXPECT_TRUE(model.log().empty());
        EXPECT_TRUE(model.hasPendingReadReply());
    }
}

TEST(SimMouseModel, ReadRepliesEchoTheRequestAndCarryTheMemory)
{
    SimMouseModel model;
    Bytes block(32);
    std::iota(block.begin(), block.end(), std::uint8_t{0x40});
    setOk(model, written(72, block));
    model.clearLog();

    // Both exchanges of a read, the second with the header the first returned.
    DeviceCommandHeader header = makeReadMemoryHeader(72, 32);
    Bytes lastReply;
    for (int exchange = 0; exchange < 2; ++exchange) {
        setOk(model, frameHeaderOnly(header));
        const FeatureReportFormat format = replyFormatFor(header);
        EXPECT_EQ(format, (FeatureReportFormat{3, 64}));
        Bytes reply;
        const SimOutcome got = model.getFeatureReport(format.reportId, format.length, reply);
        ASSERT_TRUE(got.ok()) << got.reason;
        auto parsed = parseCommandReply(header, reply);
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        EXPECT_EQ(parsed->data, block);
        header = parsed->header;
        lastReply = reply;
    }
    EXPECT_EQ(Bytes(lastReply.begin(), lastReply.begin() + 8), hex("03 03 48 00 20 00 FA FA"));
    EXPECT_EQ(Bytes(lastReply.begin() + 8, lastReply.begin() + 40), block);
    EXPECT_EQ(Bytes(lastReply.begin() + 40, lastReply.end()), Bytes(24, 0));

    const std::string request = "set " + simHex(padded(hex("02 03 48 00 20 00 FA FA"), 16));
    const std::string answer = "get " + simHex(lastReply);
    EXPECT_EQ(logLines(model), (std::vector<std::string>{request, answer, request, answer}));

    // The longest read comes back in report 5.
    setOk(model, frameHeaderOnly(makeReadMemoryHeader(0, 2040)));
    Bytes reply;
    ASSERT_TRUE(model.getFeatureReport(5, 2048, reply).ok());
    EXPECT_EQ(Bytes(reply.begin() + 80, reply.begin() + 112), block);
}

TEST(SimMouseModel, FetchingAReplyNeedsAMatchingPendingRead)
{
    SimMouseModel model;
    Bytes reply;
    const auto refused = [&](std::uint8_t id, std::size_t length) {
        return model.getFeatureReport(id, length, reply).code == EPIPE && reply.empty();
    };
    EXPECT_TRUE(refused(3, 64)) << "nothing was asked";

    setOk(model, frameHeaderOnly(makeReadMemoryHeader(72, 32))); // reply is report 3
    EXPECT_TRUE(refused(2, 16));
    EXPECT_TRUE(refused(3, 16));
    EXPECT_TRUE(refused(9, 16));
    EXPECT_TRUE(model.hasPendingReadReply()) << "a refused fetch keeps the reply";
    EXPECT_TRUE(model.getFeatureReport(3, 64, reply).ok());
    EXPECT_TRUE(refused(3, 64)) << "a reply is handed out once";

    // Any other command set in between replaces the reply.
    setOk(model, frameHeaderOnly(makeReadMemoryHeader(72, 32)));
    setOk(model, padded(hex("02 06 00"), 16));
    EXPECT_TRUE(refused(3, 64));

    // So does a removal.
    setOk(model, frameHeaderOnly(makeReadMemoryHeader(72, 32)));
    model.dropPendingReadReply();
    EXPECT_TRUE(refused(3, 64));
}

TEST(SimMouseModel, PressDoesWhatTheTableOfTheLocationInUseSays)
{
    SimMouseModel model;
    setButton(model, 0, 2, hex("13 00 01 00")); // host button, mask bit 8
    setButton(model, 0, 9, hex("0D 00 00 00")); // location switch
    setButton(model, 0, 1, hex("02 00 00 00")); // right click: the mouse's own business
    setButton(model, 1, 2, hex("13 80 00 00")); // location 1: mask bit 7
    setButton(model, 1, 9, hex("0D 00 00 00"));
    model.clearLog();
    const Bytes memoryBefore = memoryOf(model);

    struct Step {
        int button;
        std::vector<std::string> sent; // reports, as hex
        int locationAfter;
        std::string line;
    };
    const std::vector<Step> steps = {
        {2, {"0700010000000000"}, 0, "button=2 location=0 function=19 sent=0700010000000000"},
        {1, {}, 0, "button=1 location=0 function=2"},
        {9, {"0801010000000000"}, 1, "button=9 location=0 function=13 sent=0801010000000000"},
        {2, {"0780000000000000"}, 1, "button=2 location=1 function=19 sent=0780000000000000"},
        {1, {}, 1, "button=1 location=1 function=0"},
        {9, {"0801000000000000"}, 0, "button=9 location=1 function=13 sent=0801000000000000"},
    };
    std::vector<std::string> expectedLog;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.line);
        const SimPressOutcome outcome = model.press(step.button);
        ASSERT_TRUE(outcome.accepted);
        std::vector<std::string> sent;
        for (const SimInputReport &report : outcome.reports) {
            sent.push_back(simHex(report));
            expectedLog.push_back("in " + simHex(report));
        }
        EXPECT_EQ(sent, step.sent);
        EXPECT_EQ(model.locationInUse(), step.locationAfter);
        EXPECT_EQ(model.memory()[64], step.locationAfter);
        EXPECT_EQ(simPressLine(outcome), step.line);
    }
    EXPECT_EQ(logLines(model), expectedLog);
    // Only the location byte changed, and it is back where it was.
    EXPECT_EQ(memoryOf(model), memoryBefore);

    for (int missing : {-1, 10, 255}) {
        const SimPressOutcome outcome = model.press(missing);
        EXPECT_FALSE(outcome.accepted) << missing;
        EXPECT_TRUE(outcome.reports.empty());
    }
    EXPECT_EQ(logLines(model), expectedLog);
}

TEST(SimMouseModel, CpiFunctionsMoveAmongTheEnabledLevels)
{
    struct Case {
        std::set<int> enabled;
        std::uint8_t function;
        std::uint8_t from;
        std::uint8_t to;
        int location = 0;
    };
    const std::uint8_t cycle = SimFunction::CpiCycle;
    const std::uint8_t down = SimFunction::CpiDown;
    const std::uint8_t up = SimFunction::CpiUp;
    const std::set<int> some = {1, 4, 7};
    const std::vector<Case> cases = {
        {some, cycle, 1, 4},   {some, cycle, 4, 7},    {some, cycle, 7, 1}, // wraps
        {some, cycle, 0, 1},   {some, cycle, 12, 1},   {some, down, 7, 4},
        {some, down, 5, 4},    {some, down, 1, 1}, // lowest stays
        {some, down, 12, 7},   {some, up, 1, 4},       {some, up, 5, 7},
        {some, up, 7, 7}, // highest stays
        {some, up, 12, 12},    {{}, cycle, 2, 2},      {{3}, cycle, 3, 3},
        {{0, 9}, cycle, 9, 0}, {some, cycle, 4, 7, 1}, // location 1's block
        {some, down, 4, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("function " + std::to_string(c.function) + " from " + std::to_string(c.from) +
                     " at location " + std::to_string(c.location));
        SimMouseModel model;
        setOk(model, written(64, {static_cast<std::uint8_t>(c.location)}));
        setButton(model, c.location, 6, {c.function, 0, 0, 0});
        Bytes block(32, 0);
        block[1] = c.from;
        for (int k = 0; k < 10; ++k) {
            // 2 is not "enabled": only 1 is.
            block[static_cast<std::size_t>(2 + 3 * k)] = c.enabled.contains(k) ? 1 : 2;
            block[static_cast<std::size_t>(3 + 3 * k)] = static_cast<std::uint8_t>(16 * (k + 1));
        }
        const auto blockAddress = settingsBlockAddress(c.location);
        setOk(model, written(blockAddress, block));
        model.clearLog();

        const SimPressOutcome outcome = model.press(6);
        ASSERT_TRUE(outcome.cpiLevel.has_value());
        EXPECT_EQ(outcome.cpiLevel->first, c.from);
        EXPECT_EQ(outcome.cpiLevel->second, c.to);
        EXPECT_EQ(model.memory()[blockAddress + 1u], c.to);
        EXPECT_TRUE(outcome.reports.empty());
        EXPECT_TRUE(model.log().empty());
        // Only byte 1 of the block moves.
        Bytes expected = block;
        expected[1] = c.to;
        EXPECT_EQ(Bytes(model.memory().begin() + blockAddress,
                        model.memory().begin() + blockAddress + 32),
                  expected);
    }
}

TEST(SimMouseModel, LoadsOnlyAWholeMemoryImage)
{
    SimMouseModel model;
    const auto generation = model.memoryGeneration();
    EXPECT_FALSE(model.loadMemory(Bytes(8191, 1)));
    EXPECT_FALSE(model.loadMemory(Bytes(8193, 1)));
    EXPECT_EQ(memoryOf(model), Bytes(8192, 0));
    EXPECT_EQ(model.memoryGeneration(), generation);
    Bytes image(8192, 0);
    image[64] = 1;
    image[8191] = 0x7E;
    EXPECT_TRUE(model.loadMemory(image));
    EXPECT_EQ(memoryOf(model), image);
    EXPECT_EQ(model.locationInUse(), 1);
    EXPECT_NE(model.memoryGeneration(), generation);
}

TEST(SimMouseModel, StateStartsEmptyAndTheLogKeepsItsNewestEntriesWithinItsBound)
{
    SimMouseModel model;
    EXPECT_EQ(model.stateLines(),
              (std::vector<std::string>{"location=0", "update_phase=", "mode=", "led=",
                                        "sensor_lift=", "pending_read=0"}));

    const Bytes first = written(0, Bytes(2040, 1));
    const Bytes later = written(0, Bytes(2040, 2));
    setOk(model, first);
    const std::size_t fits = SimLogByteLimit / later.size();
    for (std::size_t i = 0; i < fits; ++i)
        setOk(model, later);
    EXPECT_EQ(model.log().size(), fits);
    EXPECT_EQ(model.log().front().bytes, later) << "the oldest entry went first";
    model.clearLog();
    EXPECT_TRUE(model.log().empty());
}

} // namespace
