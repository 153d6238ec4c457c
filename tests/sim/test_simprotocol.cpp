#include "platform/hid/sim/simprotocol.h"
#include "simtesthex.h"

#include <gtest/gtest.h>

using namespace SimProtocol;
using simtest::Bytes;
using simtest::hex;

namespace
{

Bytes bodyOf(const Bytes &frame)
{
    return {frame.begin() + LengthPrefixSize, frame.end()};
}

TEST(SimProtocol, EveryMessageSurvivesARoundTrip)
{
    const std::vector<Request> requests = {
        Hello{},
        Open{Collection::Vendor},
        SetFeature{7, Bytes(4096, 0x11)},
        GetFeature{8, 3, 64},
        WriteOutput{9, {1, 2}},
        Subscribe{},
        CommandRequest{Command::Press, 9},
        CommandRequest{Command::Stop, 0},
        CommandRequest{Command::UnplugAfter, 255},
        CommandRequest{Command::CorruptNext, 0},
        CommandRequest{Command::CorruptNext, 255},
        CommandRequest{Command::DropNext, 0},
    };
    for (const Request &request : requests) {
        const Bytes frame = encode(request);
        const auto decoded = decodeRequest(bodyOf(frame));
        ASSERT_TRUE(decoded.has_value()) << "request type index " << request.index();
        EXPECT_EQ(encode(*decoded), frame);
    }
    const std::vector<Reply> replies = {
        Welcome{Version, true, 250},
        Result{7, 32},
        FeatureData{8, 0, Bytes(64, 3)},
        FeatureData{9, 19, {}},
        Input{{7, 0, 1, 0, 0, 0, 0, 0}},
        Gone{},
        Hotplug{false},
        Output{std::string(MaxOutputChunk, 'x')},
        Done{DoneStatus::Refused, "unplugged"},
    };
    for (const Reply &reply : replies) {
        const Bytes frame = encode(reply);
        const auto decoded = decodeReply(bodyOf(frame));
        ASSERT_TRUE(decoded.has_value()) << "reply type index " << reply.index();
        EXPECT_EQ(encode(*decoded), frame);
    }
    // The wire form: length, type, sequence, report.
    EXPECT_EQ(encode(SetFeature{1, {2, 6, 1}}), hex("08000000 04 01000000 020601"));
    EXPECT_EQ(encode(Hello{}), hex("07000000 01 5158534D 0100"));
}

TEST(SimProtocol, MalformedBodiesAreRejected)
{
    const std::vector<std::pair<const char *, Bytes>> requests = {
        {"empty body", {}},
        {"unknown type", hex("7F")},
        {"a reply type", hex("81 5158534D 0100 01 00000000")},
        {"hello with a wrong magic", hex("01 5158534E 0100")},
        {"hello cut short", hex("01 5158534D 01")},
        {"hello with a trailing byte", hex("01 5158534D 0100 00")},
        {"open of collection 3", hex("03 03")},
        {"set without a report", hex("04 01000000")},
        {"set of 4097 bytes",
         [] {
             Bytes b = hex("04 01000000");
             b.resize(b.size() + 4097, 2);
             return b;
         }()},
        {"get of 0 bytes", hex("05 01000000 02 0000")},
        {"get of 4097 bytes", hex("05 01000000 02 0110")},
        {"get with a trailing byte", hex("05 01000000 02 1000 00")},
        {"command 12", hex("08 0C 00")},
        {"drop-next with an argument", hex("08 0B 01")},
        {"a removal after no report", hex("08 09 00")},
        {"command 0", hex("08 00 00")},
        {"stop with an argument", hex("08 08 01")},
        {"subscribe with a trailing byte", hex("07 00")},
    };
    for (const auto &[name, body] : requests)
        EXPECT_FALSE(decodeRequest(body).has_value()) << name;

    const std::vector<std::pair<const char *, Bytes>> replies = {
        {"a request type", hex("01 5158534D 0100")},
        {"welcome with plugged = 2", hex("81 5158534D 0100 02 00000000")},
        {"failed get with data", hex("84 01000000 20000000 03")},
        {"good get without data", hex("84 01000000 00000000")},
        {"empty input report", hex("85")},
        {"gone with a trailing byte", hex("86 00")},
        {"done with status 3", hex("89 03")},
        {"output chunk too long",
         [] {
             Bytes b = hex("88");
             b.resize(1 + MaxOutputChunk + 1, 'x');
             return b;
         }()},
    };
    for (const auto &[name, body] : replies)
        EXPECT_FALSE(decodeReply(body).has_value()) << name;
}

TEST(SimProtocol, FrameReaderReassemblesAndRejectsImpossibleLengths)
{
    const Bytes first = encode(GetFeature{1, 3, 64});
    const Bytes second = encode(CommandRequest{Command::Dump, 0});
    Bytes stream = first;
    stream.insert(stream.end(), second.begin(), second.end());

    // Byte by byte: each frame comes out exactly once, when it is whole.
    FrameReader reader(MaxRequestBody);
    std::vector<Bytes> bodies;
    Bytes body;
    for (const std::uint8_t b : stream) {
        reader.append(std::span(&b, 1));
        while (reader.next(body) == FrameReader::Status::Frame)
            bodies.push_back(body);
    }
    EXPECT_EQ(bodies, (std::vector<Bytes>{bodyOf(first), bodyOf(second)}));
    EXPECT_EQ(reader.buffered(), 0u);

    for (const Bytes &prefix : {hex("00000000"), hex("06100000"), hex("FFFFFFFF")}) {
        FrameReader bad(MaxRequestBody);
        bad.append(prefix); // no body needed to know
        EXPECT_TRUE(bad.hasFrame());
        EXPECT_EQ(bad.next(body), FrameReader::Status::Malformed);
        bad.append(second);
        EXPECT_EQ(bad.next(body), FrameReader::Status::Malformed) << "stays malformed";
    }
    // The largest request still fits.
    FrameReader large(MaxRequestBody);
    large.append(encode(SetFeature{1, Bytes(MaxReportSize, 1)}));
    EXPECT_EQ(large.next(body), FrameReader::Status::Frame);
}

} // namespace
