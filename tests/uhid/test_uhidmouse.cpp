// The UHID mouse's device side without /dev/uhid: the report descriptor the
// kernel will parse, the answers to its feature requests, the faults and the
// line commands.
#include "platform/hid/hiddescriptor.h"
#include "shared/device/codec/deviceimage.h"
#include "shared/device/codec/devicepackets.h"
#include "uhid/uhidmouse.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using Bytes = std::vector<std::uint8_t>;

uhid_event setRequest(std::uint32_t id, const Bytes &report,
                      std::uint8_t rtype = UHID_FEATURE_REPORT)
{
    uhid_event event;
    std::memset(&event, 0, sizeof event);
    event.type = UHID_SET_REPORT;
    event.u.set_report.id = id;
    event.u.set_report.rnum = report.empty() ? 0 : report[0];
    event.u.set_report.rtype = rtype;
    event.u.set_report.size = static_cast<std::uint16_t>(report.size());
    std::memcpy(event.u.set_report.data, report.data(), report.size());
    return event;
}

uhid_event getRequest(std::uint32_t id, std::uint8_t reportId,
                      std::uint8_t rtype = UHID_FEATURE_REPORT)
{
    uhid_event event;
    std::memset(&event, 0, sizeof event);
    event.type = UHID_GET_REPORT;
    event.u.get_report.id = id;
    event.u.get_report.rnum = reportId;
    event.u.get_report.rtype = rtype;
    return event;
}

Bytes replyData(const uhid_event &reply)
{
    return Bytes(reply.u.get_report_reply.data,
                 reply.u.get_report_reply.data + reply.u.get_report_reply.size);
}

class UhidMouseTest : public ::testing::Test
{
protected:
    void SetUp() override { m_mouse.create(); }

    // Sends a framed command as the kernel would pass it on; the reply's err.
    std::uint16_t set(const Bytes &report, std::uint32_t id = 1)
    {
        const UhidReaction r = m_mouse.handle(setRequest(id, report), sizeof(uhid_event));
        EXPECT_EQ(r.events.size(), 1u);
        if (r.events.empty())
            return 0xFFFF;
        EXPECT_EQ(r.events[0].type, UHID_SET_REPORT_REPLY);
        EXPECT_EQ(r.events[0].u.set_report_reply.id, id);
        return r.events[0].u.set_report_reply.err;
    }

    // Asks the model for `length` bytes at `address`: the read request goes
    // out as a set, the reply's report ID is the one the host fetches.
    std::uint8_t requestRead(std::uint16_t address, std::uint16_t length)
    {
        const DeviceCommandHeader header = makeReadMemoryHeader(address, length);
        EXPECT_EQ(set(frameHeaderOnly(header)), 0);
        return replyFormatFor(header).reportId;
    }

    UhidMouse m_mouse;
};

TEST(UhidMouseDescriptor, ParsesIntoTheMouseAndTheVendorCollectionWithTheirReportLengths)
{
    const Bytes descriptor = uhidMouseReportDescriptor();
    ASSERT_LE(descriptor.size(), std::size_t{HID_MAX_DESCRIPTOR_SIZE});
    const HidDescriptorInfo info = parseHidReportDescriptor(descriptor);
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_TRUE(info.usesReportIds);
    ASSERT_EQ(info.collections.size(), 2u);

    const HidDescriptorCollection &mouse = info.collections[0];
    EXPECT_EQ(mouse.usagePage, 0x01);
    EXPECT_EQ(mouse.usage, 0x02);
    EXPECT_EQ(mouse.inputReportLength, 7u); // ID, buttons, X, Y, wheel
    EXPECT_EQ(mouse.featureReportLength, 0u);

    const HidDescriptorCollection &vendor = info.collections[1];
    EXPECT_EQ(vendor.usagePage, 0xFFA0);
    EXPECT_EQ(vendor.usage, 0x01);
    EXPECT_EQ(vendor.inputReportLength, SimInputReportLength);
    EXPECT_EQ(vendor.outputReportLength, 0u);
    EXPECT_EQ(vendor.featureReportLength, 4096u);
}

TEST_F(UhidMouseTest, ReadRequestAndReplyTravelThroughUhidEvents)
{
    const Bytes stored = {0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_EQ(set(*frameWriteMemory(300, stored)), 0);

    const std::uint8_t replyId = requestRead(300, 5);
    const UhidReaction r = m_mouse.handle(getRequest(7, replyId), sizeof(uhid_event));
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].type, UHID_GET_REPORT_REPLY);
    EXPECT_EQ(r.events[0].u.get_report_reply.id, 7u);
    EXPECT_EQ(r.events[0].u.get_report_reply.err, 0);
    // The whole report, ID first: the kernel cuts it to the host's buffer.
    const Bytes data = replyData(r.events[0]);
    ASSERT_EQ(data.size(), featureReportLength(replyId));
    const auto parsed = parseCommandReply(makeReadMemoryHeader(300, 5), data);
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(parsed->data, stored);

    const auto &log = m_mouse.model().log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.back().kind, SimLogKind::Get);
}

TEST_F(UhidMouseTest, RefusedRequestsAnswerWithAnErrorAndChangeNothing)
{
    const Bytes memoryBefore(m_mouse.model().memory().begin(), m_mouse.model().memory().end());
    Bytes tooShort = *frameWriteMemory(16, Bytes{1, 2, 3});
    tooShort.pop_back();
    Bytes idMismatch = *frameWriteMemory(16, Bytes{1, 2, 3});

    struct Case {
        const char *what;
        uhid_event event;
    };
    uhid_event mismatch = setRequest(3, idMismatch);
    mismatch.u.set_report.rnum = 3; // the data say report 2
    const Case cases[] = {
        {"report shorter than its ID's length", setRequest(1, tooShort)},
        {"output report sent as a set request",
         setRequest(2, *frameWriteMemory(16, Bytes{1, 2, 3}), UHID_OUTPUT_REPORT)},
        {"data not starting with the report ID", mismatch},
        {"fetch with no read waiting", getRequest(4, 3)},
        {"fetch of a report the mouse does not have", getRequest(5, 9)},
        {"fetch of an input report", getRequest(6, 7, UHID_INPUT_REPORT)},
    };
    for (const Case &c : cases) {
        const UhidReaction r = m_mouse.handle(c.event, sizeof(uhid_event));
        ASSERT_EQ(r.events.size(), 1u) << c.what;
        const std::uint16_t err = r.events[0].type == UHID_SET_REPORT_REPLY
                                      ? r.events[0].u.set_report_reply.err
                                      : r.events[0].u.get_report_reply.err;
        EXPECT_EQ(err, EPIPE) << c.what;
        EXPECT_FALSE(r.diagnostic.empty()) << c.what;
    }
    EXPECT_TRUE(
        std::equal(memoryBefore.begin(), memoryBefore.end(), m_mouse.model().memory().begin()));
    EXPECT_TRUE(m_mouse.model().log().empty());
}

TEST_F(UhidMouseTest, FaultsBendTheReplyAsConfigured)
{
    struct Case {
        const char *fault;
        bool answered;
        std::size_t size; // of a 64-byte report 3
        std::uint8_t firstByte;
    };
    const Case cases[] = {
        {"none", true, 64, 3},
        {"short", true, 32, 3},
        {"wrong", true, 64, 4},
        {"silent", false, 0, 0},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(m_mouse.command(std::string("fault ") + c.fault).ok) << c.fault;
        const std::uint8_t replyId = requestRead(64, 32);
        ASSERT_EQ(replyId, 3);
        const UhidReaction r = m_mouse.handle(getRequest(9, replyId), sizeof(uhid_event));
        if (!c.answered) {
            EXPECT_TRUE(r.events.empty()) << c.fault;
            continue;
        }
        ASSERT_EQ(r.events.size(), 1u) << c.fault;
        EXPECT_EQ(r.events[0].u.get_report_reply.err, 0) << c.fault;
        const Bytes data = replyData(r.events[0]);
        EXPECT_EQ(data.size(), c.size) << c.fault;
        ASSERT_FALSE(data.empty());
        EXPECT_EQ(data[0], c.firstByte) << c.fault;
    }
    EXPECT_FALSE(m_mouse.command("fault sometimes").ok);
    EXPECT_EQ(m_mouse.fault(), UhidFault::Silent);
}

TEST_F(UhidMouseTest, UnplugAfterAnswersThatManySetsAndRemovesTheDeviceOnTheNext)
{
    ASSERT_TRUE(m_mouse.command("unplug-after 2").ok);
    const Bytes phase = frameHeaderOnly(makeUpdatePhaseHeader(0));
    EXPECT_EQ(set(phase, 1), 0);
    EXPECT_EQ(set(phase, 2), 0);

    const UhidReaction r = m_mouse.handle(setRequest(3, phase), sizeof(uhid_event));
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].type, UHID_DESTROY) << "the third request is left unanswered";
    EXPECT_TRUE(r.destroyed);
    EXPECT_FALSE(m_mouse.plugged());
    EXPECT_EQ(m_mouse.model().log().size(), 2u);

    EXPECT_FALSE(m_mouse.command("press 0").ok);
    EXPECT_FALSE(m_mouse.command("unplug").ok);
    const UhidCommandResult plug = m_mouse.command("plug");
    ASSERT_TRUE(plug.ok);
    ASSERT_EQ(plug.reaction.events.size(), 1u);
    EXPECT_EQ(plug.reaction.events[0].type, UHID_CREATE2);
    EXPECT_TRUE(m_mouse.plugged());
    // Plugged in again, the count no longer applies.
    EXPECT_EQ(set(phase, 4), 0);
}

TEST_F(UhidMouseTest, CreateCarriesTheDescriptorAndIdentity)
{
    m_mouse.setUniq("unit-1");
    const uhid_event event = m_mouse.create();
    EXPECT_EQ(event.type, UHID_CREATE2);
    const Bytes descriptor = uhidMouseReportDescriptor();
    ASSERT_EQ(event.u.create2.rd_size, descriptor.size());
    EXPECT_EQ(0, std::memcmp(event.u.create2.rd_data, descriptor.data(), descriptor.size()));
    EXPECT_EQ(event.u.create2.bus, BUS_USB);
    EXPECT_EQ(event.u.create2.vendor, UhidMouseVendorId);
    EXPECT_EQ(event.u.create2.product, UhidMouseProductId);
    EXPECT_STREQ(reinterpret_cast<const char *>(event.u.create2.uniq), "unit-1");
}

TEST_F(UhidMouseTest, PressSendsTheButtonsReportAsInput)
{
    // Button 3 of location 0 asks the host: function 19, mask 0x000080.
    Bytes memory(SimMemorySize, 0);
    const std::size_t entry = DeviceButtonTableAddress + 1 + 4 * 3;
    memory[entry] = SimFunction::HostButton;
    memory[entry + 1] = 0x80;
    ASSERT_TRUE(m_mouse.model().loadMemory(memory));

    const UhidCommandResult pressed = m_mouse.command("press 3");
    ASSERT_TRUE(pressed.ok) << pressed.error;
    ASSERT_EQ(pressed.reaction.events.size(), 1u);
    const uhid_event &input = pressed.reaction.events[0];
    EXPECT_EQ(input.type, UHID_INPUT2);
    EXPECT_EQ(Bytes(input.u.input2.data, input.u.input2.data + input.u.input2.size),
              (Bytes{7, 0x80, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(pressed.lines.size(), 1u);
    EXPECT_EQ(pressed.lines[0], "button=3 location=0 function=19 sent=0780000000000000");

    // A button whose function the mouse does itself sends nothing.
    const UhidCommandResult plain = m_mouse.command("press 0");
    ASSERT_TRUE(plain.ok);
    EXPECT_TRUE(plain.reaction.events.empty());

    for (const char *bad : {"press 10", "press -1", "press", "press 1 2", "jump", ""})
        EXPECT_FALSE(m_mouse.command(bad).ok) << bad;
    EXPECT_EQ(m_mouse.command("log").lines, std::vector<std::string>{"in 0780000000000000"});
    const auto state = m_mouse.command("state").lines;
    EXPECT_NE(std::find(state.begin(), state.end(), "plugged=1"), state.end());
}

} // namespace
