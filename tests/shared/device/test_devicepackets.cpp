#include "hexbytes.h"
#include "shared/device/codec/devicepackets.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <numeric>
#include <string>
#include <vector>

using hexbytes::concat;
using hexbytes::hex;
using hexbytes::padded;
using hexbytes::toHex;

namespace
{

using Bytes = std::vector<std::uint8_t>;

Bytes counting(std::size_t n, std::uint8_t start = 1)
{
    Bytes bytes(n);
    std::iota(bytes.begin(), bytes.end(), start);
    return bytes;
}

FeatureReport framed(const DeviceCommandHeader &header, const Bytes &data = {})
{
    auto report = frameCommand(header, data);
    EXPECT_TRUE(report.ok()) << (report.ok() ? "" : report.error().message);
    return report.ok() ? report.value() : FeatureReport{};
}

FeatureReport framedWrite(std::uint16_t address, const Bytes &data)
{
    auto report = frameWriteMemory(address, data);
    EXPECT_TRUE(report.ok()) << (report.ok() ? "" : report.error().message);
    return report.ok() ? report.value() : FeatureReport{};
}

TEST(DevicePackets, EveryCommandKindFramesToItsExactBytes)
{
    const Bytes table = counting(65);
    const Bytes macro = counting(384, 0x10);
    struct Case {
        const char *name;
        FeatureReport actual;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {"mode 1, value 0", framed(makeModeHeader(1, 0)), padded(hex("02 01 01 00"), 16)},
        {"mode 0, value 3", framed(makeModeHeader(0, 3)), padded(hex("02 01 00 03"), 16)},
        {"one-byte write of 1 at 64", framedWrite(64, {1}),
         hex("02 02 40 00 01 00 FA FA 01 00 00 00 00 00 00 00")},
        {"65-byte button table at 144", framedWrite(144, table),
         padded(concat(hex("04 02 90 00 41 00 FA FA"), table), 1024)},
        {"384-byte macro slot at 2513", framedWrite(2513, macro),
         padded(concat(hex("04 02 D1 09 80 01 FA FA"), macro), 1024)},
        {"8-byte time stamp fills report 2 exactly", framedWrite(16, counting(8)),
         hex("02 02 10 00 08 00 FA FA 01 02 03 04 05 06 07 08")},
        {"32-byte settings block at 2376", framedWrite(2376, counting(32)),
         padded(concat(hex("03 02 48 09 20 00 FA FA"), counting(32)), 64)},
        {"read request: header alone in report 2", frameHeaderOnly(makeReadMemoryHeader(72, 32)),
         hex("02 03 48 00 20 00 FA FA 00 00 00 00 00 00 00 00")},
        {"LED preview", framed(makeLedPreviewHeader({0x00, 0xFF, 0xFF, 0x02, 0x03})),
         padded(hex("02 04 00 FF FF 02 03 00"), 16)},
        {"sensor lift", framed(makeSensorLiftHeader(3)), padded(hex("02 05 03"), 16)},
        {"update phase 0", framed(makeUpdatePhaseHeader(0)), padded(hex("02 06 00"), 16)},
        {"update phase 1", framed(makeUpdatePhaseHeader(1)), padded(hex("02 06 01"), 16)},
        // Code 0 is defined by the framing only: its length is header byte 2.
        {"raw code 0 with 9 data bytes", framed({0, 0, 9, 0, 0, 0, 0, 0}, counting(9)),
         padded(concat(hex("03 00 00 09 00 00 00 00"), counting(9)), 64)},
        // Bit 7 of the code does not hide a memory command's length.
        {"code 0x82 keeps the write length", framed({0x82, 0, 0, 2, 0, 0xFA, 0xFA, 0xFA}, {7, 8}),
         padded(hex("02 82 00 00 02 00 FA FA 07 08"), 16)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toHex(c.actual), toHex(c.expected)) << c.name;
}

TEST(DevicePackets, ReportIdAndLengthFollowTheTotalSize)
{
    struct Case {
        std::size_t needed;
        std::uint8_t id;
        std::size_t length;
    };
    const std::vector<Case> cases = {
        {0, 2, 16},      {16, 2, 16},     {17, 3, 64},     {64, 3, 64},
        {65, 4, 1024},   {1024, 4, 1024}, {1025, 5, 2048}, {2048, 5, 2048},
        {2049, 6, 4096}, {4096, 6, 4096}, {4097, 2, 16},   {70000, 2, 16},
    };
    for (const auto &c : cases) {
        const FeatureReportFormat format = featureReportFormatFor(c.needed);
        EXPECT_EQ(format.reportId, c.id) << "needed " << c.needed;
        EXPECT_EQ(format.length, c.length) << "needed " << c.needed;
    }

    const std::vector<std::pair<std::uint8_t, std::size_t>> lengths = {
        {0, 16}, {1, 16}, {2, 16}, {3, 64}, {4, 1024}, {5, 2048}, {6, 4096}, {7, 16}, {255, 16}};
    for (const auto &[id, length] : lengths)
        EXPECT_EQ(featureReportLength(id), length) << "report " << int(id);
}

TEST(DevicePackets, WriteReportGrowsAtEachBoundaryAndKeepsTheLastByte)
{
    struct Case {
        std::size_t dataLength;
        std::uint8_t id;
    };
    // Data length n travels in a report of n + 8 bytes or more.
    const std::vector<Case> cases = {{1, 2},    {8, 2},    {9, 3},    {56, 3},   {57, 4},
                                     {1016, 4}, {1017, 5}, {2040, 5}, {2041, 6}, {2048, 6}};
    for (const auto &c : cases) {
        const Bytes data(c.dataLength, 0xAB);
        const FeatureReport report = framedWrite(0x1234, data);
        ASSERT_EQ(report.size(), featureReportLength(c.id)) << "n = " << c.dataLength;
        EXPECT_EQ(report[0], c.id) << "n = " << c.dataLength;
        EXPECT_EQ(report[7 + c.dataLength], 0xAB) << "last data byte, n = " << c.dataLength;
        if (report.size() > 8 + c.dataLength) {
            EXPECT_EQ(report[8 + c.dataLength], 0) << "padding, n = " << c.dataLength;
        }
    }
}

TEST(DevicePackets, CommandDataLength)
{
    struct Case {
        DeviceCommandHeader header;
        std::size_t length;
    };
    const std::vector<Case> cases = {
        {makeModeHeader(1, 0), 0},
        {makeWriteMemoryHeader(144, 65), 65},
        {makeReadMemoryHeader(72, 0x0120), 0x0120},
        {makeLedPreviewHeader({9, 9, 9, 9, 9}), 0},
        {makeUpdatePhaseHeader(1), 0},
        {{0x00, 0xFF, 0x21, 0xFF, 0xFF, 0, 0, 0}, 0x21},
        {{0x83, 0, 0, 0x10, 0x02, 0, 0, 0}, 0x0210},
        {{0x81, 0, 0, 0x10, 0x02, 0, 0, 0}, 0},
        {{0x80, 0, 5, 0, 0, 0, 0, 0}, 5},
        {{0x07, 0, 5, 9, 9, 0, 0, 0}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(commandDataLength(c.header), c.length) << toHex(c.header);
}

TEST(DevicePackets, FramingRefusesWhatCannotBeSent)
{
    struct Case {
        const char *name;
        DeviceResult<FeatureReport> result;
        DeviceErrorCode code;
    };
    const std::vector<Case> cases = {
        {"empty write", frameWriteMemory(64, Bytes{}), DeviceErrorCode::EmptyWrite},
        {"write of 2049 bytes", frameWriteMemory(0, Bytes(2049, 1)), DeviceErrorCode::DataTooLong},
        {"header length differs from data", frameCommand(makeWriteMemoryHeader(0, 4), Bytes(3)),
         DeviceErrorCode::LengthMismatch},
        {"data for a command without data", frameCommand(makeModeHeader(1, 0), Bytes(1)),
         DeviceErrorCode::LengthMismatch},
        {"write header over 2048", frameCommand(makeWriteMemoryHeader(0, 2049), Bytes(2049)),
         DeviceErrorCode::DataTooLong},
        // A read header framed as a command would need a report over 4096 bytes.
        {"over 4096 in total", frameCommand(makeReadMemoryHeader(0, 4089), Bytes(4089)),
         DeviceErrorCode::DataTooLong},
    };
    for (const auto &c : cases) {
        ASSERT_FALSE(c.result.ok()) << c.name;
        EXPECT_EQ(c.result.error().code, c.code) << c.name << ": " << c.result.error().message;
    }
}

// --- read replies -------------------------------------------------------------

TEST(DevicePackets, EchoingReadReplyYieldsTheDataAndAnIdenticalFollowUp)
{
    const DeviceCommandHeader request = makeReadMemoryHeader(72, 32);
    EXPECT_EQ(replyFormatFor(request), (FeatureReportFormat{3, 64}));

    const Bytes data = counting(32, 0x40);
    const Bytes report = padded(concat(hex("03 03 48 00 20 00 FA FA"), data), 64);
    auto reply = parseCommandReply(request, report);
    ASSERT_TRUE(reply.ok()) << reply.error().message;
    EXPECT_EQ(toHex(reply->data), toHex(data));
    EXPECT_EQ(toHex(reply->header), "03 48 00 20 00 FA FA 00");
    // The second exchange sends the reply's header; for an echoing mouse it is
    // the very first request again.
    EXPECT_EQ(toHex(frameHeaderOnly(reply->header)), toHex(frameHeaderOnly(request)));

    // One byte at 64: reply in report 2.
    const DeviceCommandHeader oneByte = makeReadMemoryHeader(64, 1);
    auto small = parseCommandReply(oneByte, padded(hex("02 03 40 00 01 00 FA FA 01"), 16));
    ASSERT_TRUE(small.ok()) << small.error().message;
    EXPECT_EQ(toHex(small->data), "01");
}

TEST(DevicePackets, ReadReplyBytesFiveAndSixAreTakenAsSent)
{
    const DeviceCommandHeader request = makeReadMemoryHeader(2376, 32);
    const Bytes report = padded(hex("03 03 48 09 20 00 11 22 AA"), 64);
    auto reply = parseCommandReply(request, report);
    ASSERT_TRUE(reply.ok()) << reply.error().message;
    EXPECT_EQ(toHex(reply->header), "03 48 09 20 00 11 22 00");
    EXPECT_EQ(reply->data.size(), 32u);
    EXPECT_EQ(reply->data[0], 0xAA);
}

TEST(DevicePackets, ReadReplyErrors)
{
    const DeviceCommandHeader request = makeReadMemoryHeader(72, 32);
    const Bytes good = padded(hex("03 03 48 00 20 00 FA FA"), 64);
    auto with = [&](std::size_t at, std::uint8_t value) {
        Bytes bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char *name;
        DeviceCommandHeader request;
        Bytes report;
        DeviceErrorCode code;
    };
    const std::vector<Case> cases = {
        {"empty", request, {}, DeviceErrorCode::EmptyReport},
        {"report 2 instead of 3", request, with(0, 2), DeviceErrorCode::WrongReportId},
        {"report 4 instead of 3", request, with(0, 4), DeviceErrorCode::WrongReportId},
        {"short", request, Bytes(good.begin(), good.end() - 1), DeviceErrorCode::WrongReportLength},
        {"long", request, padded(good, 65), DeviceErrorCode::WrongReportLength},
        {"only the ID", request, hex("03"), DeviceErrorCode::WrongReportLength},
        {"write code echoed", request, with(1, 2), DeviceErrorCode::EchoMismatch},
        {"code with bit 7 echoed", request, with(1, 0x83), DeviceErrorCode::EchoMismatch},
        {"other address low", request, with(2, 0x49), DeviceErrorCode::EchoMismatch},
        {"other address high", request, with(3, 0x01), DeviceErrorCode::EchoMismatch},
        {"other length", request, with(4, 0x1F), DeviceErrorCode::EchoMismatch},
        {"other length high", request, with(5, 0x01), DeviceErrorCode::EchoMismatch},
        {"read over 2040 bytes", makeReadMemoryHeader(0, 2041), Bytes(4096, 6),
         DeviceErrorCode::DataTooLong},
    };
    for (const auto &c : cases) {
        auto reply = parseCommandReply(c.request, c.report);
        ASSERT_FALSE(reply.ok()) << c.name;
        EXPECT_EQ(reply.error().code, c.code) << c.name << ": " << reply.error().message;
    }
}

// --- device side ----------------------------------------------------------------

TEST(DevicePackets, MouseParsesEveryCommandTheHostFrames)
{
    {
        auto command = parseHostReport(framed(makeModeHeader(1, 2)));
        ASSERT_TRUE(command.ok()) << command.error().message;
        const auto *mode = std::get_if<ModeCommand>(&command.value());
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->mode, 1);
        EXPECT_EQ(mode->value, 2);
    }
    for (std::size_t n : {1u, 8u, 9u, 65u, 384u, 1017u, 2048u}) {
        const Bytes data = counting(n, 3);
        auto command = parseHostReport(framedWrite(4481, data));
        ASSERT_TRUE(command.ok()) << "n = " << n << ": " << command.error().message;
        const auto *write = std::get_if<WriteMemoryCommand>(&command.value());
        ASSERT_NE(write, nullptr);
        EXPECT_EQ(write->address, 4481);
        EXPECT_EQ(write->data, data) << "n = " << n;
    }
    {
        auto command = parseHostReport(frameHeaderOnly(makeReadMemoryHeader(2376, 32)));
        ASSERT_TRUE(command.ok()) << command.error().message;
        const auto *read = std::get_if<ReadMemoryCommand>(&command.value());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->address, 2376);
        EXPECT_EQ(read->length, 32);
    }
    {
        auto command = parseHostReport(framed(makeLedPreviewHeader({1, 2, 3, 4, 5})));
        ASSERT_TRUE(command.ok()) << command.error().message;
        const auto *led = std::get_if<LedPreviewCommand>(&command.value());
        ASSERT_NE(led, nullptr);
        EXPECT_EQ(toHex(led->led), "01 02 03 04 05");
    }
    {
        auto command = parseHostReport(framed(makeSensorLiftHeader(7)));
        ASSERT_TRUE(command.ok()) << command.error().message;
        const auto *lift = std::get_if<SensorLiftCommand>(&command.value());
        ASSERT_NE(lift, nullptr);
        EXPECT_EQ(lift->lift, 7);
    }
    for (std::uint8_t phase : std::initializer_list<std::uint8_t>{0, 1}) {
        auto command = parseHostReport(framed(makeUpdatePhaseHeader(phase)));
        ASSERT_TRUE(command.ok()) << command.error().message;
        const auto *update = std::get_if<UpdatePhaseCommand>(&command.value());
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(update->phase, phase);
    }
}

TEST(DevicePackets, MouseRefusesMalformedReports)
{
    const Bytes write8 = framedWrite(16, counting(8)); // report 2, full
    auto with = [](Bytes bytes, std::size_t at, std::uint8_t value) {
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char *name;
        Bytes report;
        DeviceErrorCode code;
    };
    const std::vector<Case> cases = {
        {"empty", {}, DeviceErrorCode::EmptyReport},
        {"report ID 1", padded(hex("01 01 01 00"), 16), DeviceErrorCode::WrongReportId},
        {"report ID 7", padded(hex("07 01 01 00"), 16), DeviceErrorCode::WrongReportId},
        {"report 2 of 15 bytes", padded(hex("02 01 01 00"), 15),
         DeviceErrorCode::WrongReportLength},
        {"report 3 of 16 bytes", padded(hex("03 02 00 00 09 00 FA FA"), 16),
         DeviceErrorCode::WrongReportLength},
        {"small write in too large a report", padded(hex("03 02 10 00 08 00 FA FA"), 64),
         DeviceErrorCode::WrongReportId},
        {"large write in too small a report", padded(hex("03 02 10 00 39 00 FA FA"), 64),
         DeviceErrorCode::WrongReportId},
        {"read in report 3", padded(hex("03 03 48 00 20 00 FA FA"), 64),
         DeviceErrorCode::WrongReportId},
        {"mode in report 3", padded(hex("03 01 01 00"), 64), DeviceErrorCode::WrongReportId},
        {"write without markers", with(write8, 6, 0), DeviceErrorCode::MalformedCommand},
        {"read without second marker", padded(hex("02 03 48 00 20 00 FA 00"), 16),
         DeviceErrorCode::MalformedCommand},
        {"write of zero bytes", padded(hex("02 02 10 00 00 00 FA FA"), 16),
         DeviceErrorCode::MalformedCommand},
        {"read of zero bytes", padded(hex("02 03 10 00 00 00 FA FA"), 16),
         DeviceErrorCode::MalformedCommand},
        {"read over 2040", padded(hex("02 03 00 00 F9 07 FA FA"), 16),
         DeviceErrorCode::DataTooLong},
        {"write over 2048", padded(hex("06 02 00 00 01 08 FA FA"), 4096),
         DeviceErrorCode::DataTooLong},
        {"phase 2", padded(hex("02 06 02"), 16), DeviceErrorCode::MalformedCommand},
        {"code 0", padded(hex("02 00 00 00"), 16), DeviceErrorCode::UnknownCommand},
        {"code 7", padded(hex("02 07 00 00"), 16), DeviceErrorCode::UnknownCommand},
        {"code 0x81", padded(hex("02 81 01 00"), 16), DeviceErrorCode::UnknownCommand},
    };
    for (const auto &c : cases) {
        auto command = parseHostReport(c.report);
        ASSERT_FALSE(command.ok()) << c.name;
        EXPECT_EQ(command.error().code, c.code) << c.name << ": " << command.error().message;
    }
}

TEST(DevicePackets, MouseReadReplyIsWhatTheHostExpects)
{
    auto parsed = parseHostReport(frameHeaderOnly(makeReadMemoryHeader(72, 32)));
    ASSERT_TRUE(parsed.ok());
    const auto &read = std::get<ReadMemoryCommand>(parsed.value());

    const Bytes data = counting(32, 0x80);
    auto reply = buildReadReply(read, data);
    ASSERT_TRUE(reply.ok()) << reply.error().message;
    EXPECT_EQ(toHex(reply.value()),
              toHex(padded(concat(hex("03 03 48 00 20 00 FA FA"), data), 64)));

    auto host = parseCommandReply(makeReadMemoryHeader(72, 32), reply.value());
    ASSERT_TRUE(host.ok()) << host.error().message;
    EXPECT_EQ(host->data, data);

    auto wrongSize = buildReadReply(read, counting(31));
    ASSERT_FALSE(wrongSize.ok());
    EXPECT_EQ(wrongSize.error().code, DeviceErrorCode::LengthMismatch);

    // The largest read fills report 5 exactly.
    auto largest = parseHostReport(frameHeaderOnly(makeReadMemoryHeader(0, 2040)));
    ASSERT_TRUE(largest.ok());
    auto full = buildReadReply(std::get<ReadMemoryCommand>(largest.value()), Bytes(2040, 0x5A));
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full->size(), 2048u);
    EXPECT_EQ(full->front(), 5);
    EXPECT_EQ(full->back(), 0x5A);
}

} // namespace
