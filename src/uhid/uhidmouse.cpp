#include "uhid/uhidmouse.h"

#include "shared/device/codec/devicepackets.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <span>

namespace
{

constexpr char DeviceName[] = "Vantor QX mouse (UHID)";
constexpr char DevicePhys[] = "qxmouse-uhid";
constexpr std::uint16_t DeviceVersion = 0x0100;

// Short items of a report descriptor: prefix byte, then 0, 1 or 2 data bytes
// (little-endian), the size picked from the value.
class DescriptorWriter
{
public:
    void item(std::uint8_t tag, std::uint32_t value)
    {
        if (value <= 0xFF) {
            m_bytes.push_back(static_cast<std::uint8_t>(tag | 1));
            m_bytes.push_back(static_cast<std::uint8_t>(value));
        } else {
            m_bytes.push_back(static_cast<std::uint8_t>(tag | 2));
            m_bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
            m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        }
    }
    // Logical minimum/maximum are signed: a value with the top bit of its
    // data size set would read as negative, so it takes the next size up.
    void signedItem(std::uint8_t tag, std::int32_t value)
    {
        if (value >= -128 && value <= 127) {
            m_bytes.push_back(static_cast<std::uint8_t>(tag | 1));
            m_bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        } else {
            const auto v = static_cast<std::uint32_t>(value);
            m_bytes.push_back(static_cast<std::uint8_t>(tag | 2));
            m_bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            m_bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
    }
    void end() { m_bytes.push_back(0xC0); } // End Collection
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Item tags (size bits cleared).
constexpr std::uint8_t UsagePage = 0x04, LogicalMin = 0x14, LogicalMax = 0x24, ReportSize = 0x74,
                       ReportId = 0x84, ReportCount = 0x94, Usage = 0x08, UsageMin = 0x18,
                       UsageMax = 0x28, Input = 0x80, Feature = 0xB0, Collection = 0xA0;
constexpr std::uint32_t Application = 0x01, Physical = 0x00;
constexpr std::uint32_t DataVariableAbsolute = 0x02, ConstantPadding = 0x01,
                        DataVariableRelative = 0x06;

uhid_event zeroedEvent(std::uint32_t type)
{
    uhid_event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    return event;
}

void copyText(std::uint8_t *target, std::size_t capacity, const char *text)
{
    const std::size_t n = std::min(std::strlen(text), capacity - 1);
    std::memcpy(target, text, n);
}

std::optional<std::uint64_t> parseCount(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
            ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        if (end > at)
            out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

const char *faultName(UhidFault fault)
{
    switch (fault) {
    case UhidFault::None:
        return "none";
    case UhidFault::Short:
        return "short";
    case UhidFault::Wrong:
        return "wrong";
    case UhidFault::Silent:
        return "silent";
    }
    return "none";
}

UhidCommandResult failure(std::string error)
{
    UhidCommandResult result;
    result.ok = false;
    result.error = std::move(error);
    return result;
}

} // namespace

std::vector<std::uint8_t> uhidMouseReportDescriptor()
{
    DescriptorWriter d;

    // 1. Standard mouse: five buttons, X/Y (16 bit), wheel.
    d.item(UsagePage, 0x01);
    d.item(Usage, 0x02);
    d.item(Collection, Application);
    d.item(ReportId, UhidMousePointerReportId);
    d.item(Usage, 0x01); // pointer
    d.item(Collection, Physical);
    d.item(UsagePage, 0x09);
    d.item(UsageMin, 1);
    d.item(UsageMax, 5);
    d.signedItem(LogicalMin, 0);
    d.signedItem(LogicalMax, 1);
    d.item(ReportCount, 5);
    d.item(ReportSize, 1);
    d.item(Input, DataVariableAbsolute);
    d.item(ReportCount, 1);
    d.item(ReportSize, 3);
    d.item(Input, ConstantPadding);
    d.item(UsagePage, 0x01);
    d.item(Usage, 0x30);
    d.item(Usage, 0x31);
    d.signedItem(LogicalMin, -32767);
    d.signedItem(LogicalMax, 32767);
    d.item(ReportSize, 16);
    d.item(ReportCount, 2);
    d.item(Input, DataVariableRelative);
    d.item(Usage, 0x38);
    d.signedItem(LogicalMin, -127);
    d.signedItem(LogicalMax, 127);
    d.item(ReportSize, 8);
    d.item(ReportCount, 1);
    d.item(Input, DataVariableRelative);
    d.end();
    d.end();

    // 2. Vendor collection: the configuration reports and the host events.
    d.item(UsagePage, 0xFFA0);
    d.item(Usage, 0x01);
    d.item(Collection, Application);
    d.signedItem(LogicalMin, 0);
    d.signedItem(LogicalMax, 255);
    d.item(ReportSize, 8);
    for (std::uint8_t id = 2; id <= 6; ++id) {
        d.item(ReportId, id);
        d.item(ReportCount, static_cast<std::uint32_t>(featureReportLength(id) - 1));
        d.item(Usage, id);
        d.item(Feature, DataVariableAbsolute);
    }
    for (std::uint8_t id : {SimButtonReportId, SimProfileReportId}) {
        d.item(ReportId, id);
        d.item(ReportCount, static_cast<std::uint32_t>(SimInputReportLength - 1));
        d.item(Usage, id);
        d.item(Input, DataVariableAbsolute);
    }
    d.end();
    return d.take();
}

const char *uhidEventName(std::uint32_t type)
{
    switch (type) {
    case UHID_START:
        return "start";
    case UHID_STOP:
        return "stop";
    case UHID_OPEN:
        return "open";
    case UHID_CLOSE:
        return "close";
    case UHID_OUTPUT:
        return "output";
    case UHID_GET_REPORT:
        return "get-report";
    case UHID_SET_REPORT:
        return "set-report";
    default:
        return "unknown";
    }
}

uhid_event UhidMouse::create()
{
    uhid_event event = zeroedEvent(UHID_CREATE2);
    copyText(event.u.create2.name, sizeof event.u.create2.name, DeviceName);
    copyText(event.u.create2.phys, sizeof event.u.create2.phys, DevicePhys);
    copyText(event.u.create2.uniq, sizeof event.u.create2.uniq, m_uniq.c_str());
    const std::vector<std::uint8_t> descriptor = uhidMouseReportDescriptor();
    static_assert(HID_MAX_DESCRIPTOR_SIZE <= 0xFFFF);
    const std::size_t size = std::min<std::size_t>(descriptor.size(), HID_MAX_DESCRIPTOR_SIZE);
    std::memcpy(event.u.create2.rd_data, descriptor.data(), size);
    event.u.create2.rd_size = static_cast<std::uint16_t>(size);
    event.u.create2.bus = BUS_USB;
    event.u.create2.vendor = UhidMouseVendorId;
    event.u.create2.product = UhidMouseProductId;
    event.u.create2.version = DeviceVersion;
    m_plugged = true;
    m_setsBeforeUnplug.reset();
    return event;
}

uhid_event UhidMouse::destroy()
{
    m_plugged = false;
    m_setsBeforeUnplug.reset();
    // What was asked for is lost with the device.
    m_model.dropPendingReadReply();
    return zeroedEvent(UHID_DESTROY);
}

UhidReaction UhidMouse::handle(const uhid_event &event, std::size_t readLength)
{
    if (readLength < sizeof event.type)
        return {{}, false, "short event of " + std::to_string(readLength) + " bytes"};
    switch (event.type) {
    case UHID_SET_REPORT:
        return onSetReport(event);
    case UHID_GET_REPORT:
        return onGetReport(event);
    case UHID_OUTPUT:
        // The mouse has no output reports; a write lands nowhere, as on USB.
        return {{}, false, "output report ignored"};
    case UHID_START:
    case UHID_STOP:
    case UHID_OPEN:
    case UHID_CLOSE:
        return {};
    default:
        return {{}, false, "unknown event " + std::to_string(event.type)};
    }
}

UhidReaction UhidMouse::onSetReport(const uhid_event &event)
{
    UhidReaction reaction;
    const std::uint32_t id = event.u.set_report.id;
    if (m_setsBeforeUnplug) {
        if (*m_setsBeforeUnplug == 0) {
            // Pulled out with the request in flight: the kernel fails it.
            reaction.events.push_back(destroy());
            reaction.destroyed = true;
            reaction.diagnostic = "unplugged during a set request";
            return reaction;
        }
        --*m_setsBeforeUnplug;
    }

    uhid_event reply = zeroedEvent(UHID_SET_REPORT_REPLY);
    reply.u.set_report_reply.id = id;
    const std::size_t size = std::min<std::size_t>(event.u.set_report.size, UHID_DATA_MAX);
    const std::span<const std::uint8_t> report(event.u.set_report.data, size);
    if (event.u.set_report.rtype != UHID_FEATURE_REPORT) {
        reply.u.set_report_reply.err = EPIPE;
        reaction.diagnostic = "set request for a report that is not a feature report";
    } else if (report.empty() || report[0] != event.u.set_report.rnum) {
        reply.u.set_report_reply.err = EPIPE;
        reaction.diagnostic = "set request whose data does not start with its report ID";
    } else {
        const SimOutcome outcome = m_model.setFeatureReport(report);
        reply.u.set_report_reply.err = static_cast<std::uint16_t>(outcome.code);
        if (!outcome.ok())
            reaction.diagnostic =
                "set report " + std::to_string(report[0]) + " refused: " + outcome.reason;
    }
    reaction.events.push_back(reply);
    return reaction;
}

UhidReaction UhidMouse::onGetReport(const uhid_event &event)
{
    UhidReaction reaction;
    const std::uint8_t reportId = event.u.get_report.rnum;
    if (m_fault == UhidFault::Silent) {
        reaction.diagnostic = "get report " + std::to_string(reportId) + " left unanswered";
        return reaction;
    }
    uhid_event reply = zeroedEvent(UHID_GET_REPORT_REPLY);
    reply.u.get_report_reply.id = event.u.get_report.id;
    if (event.u.get_report.rtype != UHID_FEATURE_REPORT) {
        reply.u.get_report_reply.err = EPIPE;
        reaction.diagnostic = "get request for a report that is not a feature report";
        reaction.events.push_back(reply);
        return reaction;
    }
    // The kernel does not say how much the host asked for: the device sends
    // its report whole and the kernel cuts it to the host's buffer.
    std::vector<std::uint8_t> data;
    const SimOutcome outcome =
        m_model.getFeatureReport(reportId, featureReportLength(reportId), data);
    if (!outcome.ok()) {
        reply.u.get_report_reply.err = static_cast<std::uint16_t>(outcome.code);
        reaction.diagnostic =
            "get report " + std::to_string(reportId) + " refused: " + outcome.reason;
        reaction.events.push_back(reply);
        return reaction;
    }
    if (m_fault == UhidFault::Short)
        data.resize(data.size() / 2);
    else if (m_fault == UhidFault::Wrong && !data.empty())
        data[0] = static_cast<std::uint8_t>(reportId >= 6 ? 2 : reportId + 1);
    const std::size_t size = std::min<std::size_t>(data.size(), UHID_DATA_MAX);
    std::memcpy(reply.u.get_report_reply.data, data.data(), size);
    reply.u.get_report_reply.size = static_cast<std::uint16_t>(size);
    reaction.events.push_back(reply);
    return reaction;
}

UhidCommandResult UhidMouse::command(std::string_view line)
{
    const std::vector<std::string_view> w = words(line);
    if (w.empty())
        return failure("empty command");
    const std::string_view name = w[0];
    const auto wantArguments = [&](std::size_t n) {
        return w.size() == n + 1;
    };

    UhidCommandResult result;
    if (name == "press" && wantArguments(1)) {
        const auto button = parseCount(w[1]);
        if (!m_plugged)
            return failure("the mouse is unplugged");
        if (!button || *button >= static_cast<std::uint64_t>(SimButtonCount))
            return failure("no such button: " + std::string(w[1]));
        const SimPressOutcome outcome = m_model.press(static_cast<int>(*button));
        for (const SimInputReport &report : outcome.reports) {
            uhid_event input = zeroedEvent(UHID_INPUT2);
            std::memcpy(input.u.input2.data, report.data(), report.size());
            input.u.input2.size = static_cast<std::uint16_t>(report.size());
            result.reaction.events.push_back(input);
        }
        result.lines.push_back(simPressLine(outcome));
    } else if (name == "log" && wantArguments(0)) {
        for (const SimLogEntry &entry : m_model.log())
            result.lines.push_back(simLogLine(entry));
    } else if (name == "clear-log" && wantArguments(0)) {
        m_model.clearLog();
    } else if (name == "dump" && wantArguments(0)) {
        result.lines.push_back(simHex(m_model.memory()));
    } else if (name == "state" && wantArguments(0)) {
        result.lines = m_model.stateLines();
        result.lines.push_back(std::string("plugged=") + (m_plugged ? "1" : "0"));
        result.lines.push_back(std::string("fault=") + faultName(m_fault));
    } else if (name == "fault" && wantArguments(1)) {
        static constexpr UhidFault All[] = {UhidFault::None, UhidFault::Short, UhidFault::Wrong,
                                            UhidFault::Silent};
        const auto found = std::find_if(std::begin(All), std::end(All),
                                        [&](UhidFault f) { return w[1] == faultName(f); });
        if (found == std::end(All))
            return failure("unknown fault: " + std::string(w[1]));
        m_fault = *found;
    } else if (name == "unplug-after" && wantArguments(1)) {
        const auto count = parseCount(w[1]);
        if (!count)
            return failure("unplug-after takes a number of set requests");
        if (!m_plugged)
            return failure("the mouse is unplugged");
        m_setsBeforeUnplug = *count;
    } else if (name == "unplug" && wantArguments(0)) {
        if (!m_plugged)
            return failure("the mouse is unplugged");
        result.reaction.events.push_back(destroy());
        result.reaction.destroyed = true;
    } else if (name == "plug" && wantArguments(0)) {
        if (m_plugged)
            return failure("the mouse is plugged in");
        result.reaction.events.push_back(create());
    } else if (name == "stop" && wantArguments(0)) {
        if (m_plugged) {
            result.reaction.events.push_back(destroy());
            result.reaction.destroyed = true;
        }
        result.stop = true;
    } else {
        return failure("unknown command or wrong arguments: " + std::string(line));
    }
    return result;
}
