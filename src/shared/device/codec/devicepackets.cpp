#include "shared/device/codec/devicepackets.h"

#include <algorithm>
#include <optional>
#include <string>

namespace
{

constexpr std::uint8_t commandOf(const DeviceCommandHeader &header)
{
    return static_cast<std::uint8_t>(header[0] & 0x7F);
}

constexpr bool isMemoryCommand(std::uint8_t code)
{
    return code == static_cast<std::uint8_t>(DeviceCommandCode::WriteMemory) ||
           code == static_cast<std::uint8_t>(DeviceCommandCode::ReadMemory);
}

DeviceCommandHeader makeSimpleHeader(DeviceCommandCode code, std::uint8_t p1, std::uint8_t p2)
{
    return {static_cast<std::uint8_t>(code), p1, p2, 0, 0, 0, 0, 0};
}

DeviceCommandHeader makeMemoryHeader(DeviceCommandCode code, std::uint16_t address,
                                     std::uint16_t length)
{
    return {static_cast<std::uint8_t>(code),
            static_cast<std::uint8_t>(address & 0xFF),
            static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(length & 0xFF),
            static_cast<std::uint8_t>(length >> 8),
            DeviceMemoryMarker,
            DeviceMemoryMarker,
            DeviceMemoryMarker};
}

std::uint16_t word(std::uint8_t low, std::uint8_t high)
{
    return static_cast<std::uint16_t>(low | (high << 8));
}

DeviceError error(DeviceErrorCode code, std::string message)
{
    return makeDeviceError(code, std::move(message));
}

// Report ID, header bytes 0..6, data, zeros up to the report length.
FeatureReport buildReport(FeatureReportFormat format, const DeviceCommandHeader &header,
                          std::span<const std::uint8_t> data)
{
    FeatureReport report;
    report.reserve(format.length);
    report.push_back(format.reportId);
    report.insert(report.end(), header.begin(), header.begin() + 7);
    report.insert(report.end(), data.begin(), data.end());
    report.resize(format.length, 0);
    return report;
}

} // namespace

const char *deviceErrorName(DeviceErrorCode code)
{
    switch (code) {
    case DeviceErrorCode::TooManyMacroSlots:
        return "too-many-macro-slots";
    case DeviceErrorCode::ValueOutOfRange:
        return "value-out-of-range";
    case DeviceErrorCode::MacroTooLong:
        return "macro-too-long";
    case DeviceErrorCode::InvalidLocation:
        return "invalid-location";
    case DeviceErrorCode::DataTooLong:
        return "data-too-long";
    case DeviceErrorCode::EmptyWrite:
        return "empty-write";
    case DeviceErrorCode::LengthMismatch:
        return "length-mismatch";
    case DeviceErrorCode::EmptyReport:
        return "empty-report";
    case DeviceErrorCode::WrongReportId:
        return "wrong-report-id";
    case DeviceErrorCode::WrongReportLength:
        return "wrong-report-length";
    case DeviceErrorCode::EchoMismatch:
        return "echo-mismatch";
    case DeviceErrorCode::UnknownCommand:
        return "unknown-command";
    case DeviceErrorCode::MalformedCommand:
        return "malformed-command";
    }
    return "unknown-error";
}

FeatureReportFormat featureReportFormatFor(std::size_t needed)
{
    if (needed <= 16)
        return {2, 16};
    if (needed <= 64)
        return {3, 64};
    if (needed <= 1024)
        return {4, 1024};
    if (needed <= 2048)
        return {5, 2048};
    if (needed <= 4096)
        return {6, 4096};
    return {2, 16};
}

std::size_t featureReportLength(std::uint8_t reportId)
{
    switch (reportId) {
    case 3:
        return 64;
    case 4:
        return 1024;
    case 5:
        return 2048;
    case 6:
        return 4096;
    default:
        return 16;
    }
}

std::size_t commandDataLength(const DeviceCommandHeader &header)
{
    const std::uint8_t code = commandOf(header);
    if (code == static_cast<std::uint8_t>(DeviceCommandCode::Raw))
        return header[2];
    if (isMemoryCommand(code))
        return word(header[3], header[4]);
    return 0;
}

DeviceCommandHeader makeModeHeader(std::uint8_t mode, std::uint8_t value)
{
    return makeSimpleHeader(DeviceCommandCode::Mode, mode, value);
}

DeviceCommandHeader makeWriteMemoryHeader(std::uint16_t address, std::uint16_t length)
{
    return makeMemoryHeader(DeviceCommandCode::WriteMemory, address, length);
}

DeviceCommandHeader makeReadMemoryHeader(std::uint16_t address, std::uint16_t length)
{
    return makeMemoryHeader(DeviceCommandCode::ReadMemory, address, length);
}

DeviceCommandHeader makeLedPreviewHeader(const std::array<std::uint8_t, 5> &led)
{
    return {static_cast<std::uint8_t>(DeviceCommandCode::LedPreview),
            led[0],
            led[1],
            led[2],
            led[3],
            led[4],
            0,
            0};
}

DeviceCommandHeader makeSensorLiftHeader(std::uint8_t lift)
{
    return makeSimpleHeader(DeviceCommandCode::SensorLift, lift, 0);
}

DeviceCommandHeader makeUpdatePhaseHeader(std::uint8_t phase)
{
    return makeSimpleHeader(DeviceCommandCode::UpdatePhase, phase, 0);
}

DeviceResult<FeatureReport> frameCommand(const DeviceCommandHeader &header,
                                         std::span<const std::uint8_t> data)
{
    const std::size_t n = commandDataLength(header);
    if (data.size() != n)
        return error(DeviceErrorCode::LengthMismatch, "header announces " + std::to_string(n) +
                                                          " data bytes, " +
                                                          std::to_string(data.size()) + " given");
    if (commandOf(header) == static_cast<std::uint8_t>(DeviceCommandCode::WriteMemory) &&
        n > MaxWriteDataLength)
        return error(DeviceErrorCode::DataTooLong,
                     "a write carries at most 2048 bytes, " + std::to_string(n) + " given");
    const std::size_t needed = ReportDataOffset + n;
    if (needed > 4096)
        return error(DeviceErrorCode::DataTooLong,
                     "no feature report holds " + std::to_string(needed) + " bytes");

    return buildReport(featureReportFormatFor(needed), header, data);
}

DeviceResult<FeatureReport> frameWriteMemory(std::uint16_t address,
                                             std::span<const std::uint8_t> data)
{
    if (data.empty())
        return error(DeviceErrorCode::EmptyWrite, "a write of no bytes is not sent");
    if (data.size() > MaxWriteDataLength)
        return error(DeviceErrorCode::DataTooLong, "a write carries at most 2048 bytes, " +
                                                       std::to_string(data.size()) + " given");
    return frameCommand(makeWriteMemoryHeader(address, static_cast<std::uint16_t>(data.size())),
                        data);
}

FeatureReport frameHeaderOnly(const DeviceCommandHeader &header)
{
    return buildReport({HeaderOnlyReportId, HeaderOnlyReportLength}, header, {});
}

FeatureReportFormat replyFormatFor(const DeviceCommandHeader &request)
{
    return featureReportFormatFor(ReportDataOffset + commandDataLength(request));
}

DeviceResult<CommandReply> parseCommandReply(const DeviceCommandHeader &request,
                                             std::span<const std::uint8_t> report)
{
    if (report.empty())
        return error(DeviceErrorCode::EmptyReport, "empty reply");
    const std::size_t n = commandDataLength(request);
    const FeatureReportFormat format = replyFormatFor(request);
    const bool isRead =
        commandOf(request) == static_cast<std::uint8_t>(DeviceCommandCode::ReadMemory);
    if ((isRead && n > MaxReadDataLength) || ReportDataOffset + n > format.length)
        return error(DeviceErrorCode::DataTooLong,
                     "no reply report holds " + std::to_string(n) + " data bytes");
    if (report[0] != format.reportId)
        return error(DeviceErrorCode::WrongReportId, "reply has report ID " +
                                                         std::to_string(report[0]) + ", expected " +
                                                         std::to_string(format.reportId));
    if (report.size() != format.length)
        return error(DeviceErrorCode::WrongReportLength,
                     "reply has " + std::to_string(report.size()) + " bytes, expected " +
                         std::to_string(format.length));
    const std::size_t echoed = isMemoryCommand(commandOf(request)) ? 5 : 1;
    for (std::size_t i = 0; i < echoed; ++i) {
        if (report[1 + i] != request[i])
            return error(DeviceErrorCode::EchoMismatch, "reply header byte " + std::to_string(i) +
                                                            " is " + std::to_string(report[1 + i]) +
                                                            ", request had " +
                                                            std::to_string(request[i]));
    }

    CommandReply reply;
    std::copy_n(report.begin() + 1, 7, reply.header.begin());
    reply.data.assign(report.begin() + ReportDataOffset,
                      report.begin() + static_cast<std::ptrdiff_t>(ReportDataOffset + n));
    return reply;
}

DeviceResult<DeviceCommand> parseHostReport(std::span<const std::uint8_t> report)
{
    if (report.empty())
        return error(DeviceErrorCode::EmptyReport, "empty report");
    const std::uint8_t reportId = report[0];
    if (reportId < 2 || reportId > 6)
        return error(DeviceErrorCode::WrongReportId,
                     "no feature report with ID " + std::to_string(reportId));
    if (report.size() != featureReportLength(reportId))
        return error(DeviceErrorCode::WrongReportLength,
                     "report " + std::to_string(reportId) + " has " +
                         std::to_string(report.size()) + " bytes, expected " +
                         std::to_string(featureReportLength(reportId)));

    DeviceCommandHeader header{};
    std::copy_n(report.begin() + 1, 7, header.begin());
    const std::uint8_t code = header[0];

    const auto requireHeaderOnlyReport = [&]() -> std::optional<DeviceError> {
        if (reportId != HeaderOnlyReportId)
            return error(DeviceErrorCode::WrongReportId, "command " + std::to_string(code) +
                                                             " must come in report 2, not " +
                                                             std::to_string(reportId));
        return std::nullopt;
    };

    switch (code) {
    case static_cast<std::uint8_t>(DeviceCommandCode::Mode):
        if (auto e = requireHeaderOnlyReport())
            return *e;
        return DeviceCommand{ModeCommand{header[1], header[2]}};
    case static_cast<std::uint8_t>(DeviceCommandCode::LedPreview):
        if (auto e = requireHeaderOnlyReport())
            return *e;
        return DeviceCommand{
            LedPreviewCommand{{header[1], header[2], header[3], header[4], header[5]}}};
    case static_cast<std::uint8_t>(DeviceCommandCode::SensorLift):
        if (auto e = requireHeaderOnlyReport())
            return *e;
        return DeviceCommand{SensorLiftCommand{header[1]}};
    case static_cast<std::uint8_t>(DeviceCommandCode::UpdatePhase):
        if (auto e = requireHeaderOnlyReport())
            return *e;
        if (header[1] > 1)
            return error(DeviceErrorCode::MalformedCommand,
                         "update phase " + std::to_string(header[1]) + " is neither 0 nor 1");
        return DeviceCommand{UpdatePhaseCommand{header[1]}};
    case static_cast<std::uint8_t>(DeviceCommandCode::WriteMemory):
    case static_cast<std::uint8_t>(DeviceCommandCode::ReadMemory):
        break;
    default:
        return error(DeviceErrorCode::UnknownCommand,
                     "unknown command code " + std::to_string(code));
    }

    // Memory commands: address, length, two markers (the third is not sent).
    if (header[5] != DeviceMemoryMarker || header[6] != DeviceMemoryMarker)
        return error(DeviceErrorCode::MalformedCommand, "memory command without its markers");
    header[7] = DeviceMemoryMarker;
    const std::uint16_t address = word(header[1], header[2]);
    const std::uint16_t length = word(header[3], header[4]);
    if (length == 0)
        return error(DeviceErrorCode::MalformedCommand, "memory command of zero bytes");

    if (code == static_cast<std::uint8_t>(DeviceCommandCode::ReadMemory)) {
        if (auto e = requireHeaderOnlyReport())
            return *e;
        if (length > MaxReadDataLength)
            return error(DeviceErrorCode::DataTooLong,
                         "a read returns at most 2040 bytes, " + std::to_string(length) + " asked");
        return DeviceCommand{ReadMemoryCommand{address, length, header}};
    }

    if (length > MaxWriteDataLength)
        return error(DeviceErrorCode::DataTooLong,
                     "a write carries at most 2048 bytes, " + std::to_string(length) + " sent");
    const FeatureReportFormat format = featureReportFormatFor(ReportDataOffset + length);
    if (reportId != format.reportId)
        return error(DeviceErrorCode::WrongReportId,
                     "a write of " + std::to_string(length) + " bytes belongs in report " +
                         std::to_string(format.reportId) + ", not " + std::to_string(reportId));
    WriteMemoryCommand write{address, {}};
    write.data.assign(report.begin() + ReportDataOffset,
                      report.begin() + static_cast<std::ptrdiff_t>(ReportDataOffset + length));
    return DeviceCommand{std::move(write)};
}

DeviceResult<FeatureReport> buildReadReply(const ReadMemoryCommand &request,
                                           std::span<const std::uint8_t> data)
{
    if (request.length > MaxReadDataLength)
        return error(DeviceErrorCode::DataTooLong, "a read returns at most 2040 bytes, " +
                                                       std::to_string(request.length) + " asked");
    if (data.size() != request.length)
        return error(DeviceErrorCode::LengthMismatch,
                     "read asks for " + std::to_string(request.length) + " bytes, " +
                         std::to_string(data.size()) + " given");
    return buildReport(featureReportFormatFor(ReportDataOffset + request.length), request.header,
                       data);
}
