#include "shared/device/link/devicelink.h"

#include "platform/hid/hidbackend.h"
#include "shared/device/codec/deviceimage.h"
#include "shared/device/link/tuihiddata.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <memory>

namespace DeviceLink
{

namespace
{

// The request record holds a 64 KiB buffer: never on the stack, and not
// cleared, since only the first DATASIZE bytes are ever sent or filled.
std::unique_ptr<THIDDataParam> makeRequest(USAGE_AND_PAGE usage)
{
    std::unique_ptr<THIDDataParam> request(new THIDDataParam);
    request->UsageAndPage = usage;
    request->DeviceHandle = 0;
    request->Data.ReportID = 0;
    request->Data.DATASIZE = 0;
    return request;
}

std::uint32_t setReport(TuiHIDData &hid, const FeatureReport &report, USAGE_AND_PAGE usage)
{
    auto request = makeRequest(usage);
    request->Data.ReportID = report[0];
    std::copy(report.begin() + 1, report.end(), request->Data.DATAReally);
    request->Data.DATASIZE = static_cast<std::uint32_t>(report.size());
    return hid.HidFindAndSetFeatureReport(*request);
}

} // namespace

QString errorText(std::uint32_t code)
{
    if (code == BadReply)
        return QCoreApplication::translate("DeviceLink", "The mouse gave a wrong answer.");
    if (code == CannotFrame)
        return QCoreApplication::translate("DeviceLink", "The command does not fit a report.");
    return hidErrorText(code);
}

std::uint32_t SendDeviceCommand(TuiHIDData &hid, const DeviceCommandHeader &header,
                                std::span<const std::uint8_t> data, USAGE_AND_PAGE usage)
{
    const auto report = frameCommand(header, data);
    if (!report)
        return CannotFrame;
    return setReport(hid, *report, usage);
}

std::uint32_t ExchangeDeviceCommand(TuiHIDData &hid, const DeviceCommandHeader &header,
                                    CommandReply &reply, USAGE_AND_PAGE usage)
{
    if (const std::uint32_t code = setReport(hid, frameHeaderOnly(header), usage))
        return code;
    const FeatureReportFormat format = replyFormatFor(header);
    auto request = makeRequest(usage);
    request->Data.ReportID = format.reportId;
    request->Data.DATASIZE = static_cast<std::uint32_t>(format.length);
    if (const std::uint32_t code = hid.HidFindAndGetFeatureReport(*request))
        return code;
    const auto *raw = reinterpret_cast<const std::uint8_t *>(&request->Data);
    const auto parsed = parseCommandReply(header, std::span(raw, format.length));
    if (!parsed)
        return BadReply;
    reply = *parsed;
    return 0;
}

std::uint32_t WriteDeviceMemory(TuiHIDData &hid, std::span<const std::uint8_t> data,
                                std::uint16_t address)
{
    if (data.empty())
        return 0;
    const auto report = frameWriteMemory(address, data);
    if (!report)
        return CannotFrame;
    return setReport(hid, *report, VantorMouseUsageAndPage);
}

std::uint32_t ReadDeviceMemory(TuiHIDData &hid, std::span<std::uint8_t> data, std::uint16_t address)
{
    if (data.empty() || data.size() > MaxReadDataLength)
        return CannotFrame;
    const DeviceCommandHeader first =
        makeReadMemoryHeader(address, static_cast<std::uint16_t>(data.size()));
    CommandReply reply;
    if (const std::uint32_t code = ExchangeDeviceCommand(hid, first, reply))
        return code;
    // The second exchange repeats what the mouse answered; the reply check
    // has made sure that is still this read.
    const DeviceCommandHeader second = reply.header;
    if (const std::uint32_t code = ExchangeDeviceCommand(hid, second, reply))
        return code;
    std::copy_n(reply.data.begin(), data.size(), data.begin());
    return 0;
}

std::uint32_t SendModeCommand(TuiHIDData &hid, std::uint8_t mode, std::uint8_t value)
{
    return SendDeviceCommand(hid, makeModeHeader(mode, value));
}

std::uint32_t SendLedPreview(TuiHIDData &hid, const std::array<std::uint8_t, 5> &led)
{
    return SendDeviceCommand(hid, makeLedPreviewHeader(led));
}

std::uint32_t SendSensorLift(TuiHIDData &hid, std::uint8_t lift)
{
    return SendDeviceCommand(hid, makeSensorLiftHeader(lift));
}

std::uint32_t SendUpdatePhase(TuiHIDData &hid, std::uint8_t phase)
{
    return SendDeviceCommand(hid, makeUpdatePhaseHeader(phase));
}

std::uint32_t ReadLocationCPIIndex(TuiHIDData &hid, int location, Integer &index)
{
    std::array<std::uint8_t, 32> block{};
    if (const std::uint32_t code = ReadDeviceMemory(hid, block, settingsBlockAddress(location)))
        return code;
    index = block[1];
    return 0;
}

std::uint32_t ReadCurrentCPIIndex(TuiHIDData &hid, Integer &index)
{
    std::array<std::uint8_t, 1> inUse{};
    if (const std::uint32_t code = ReadDeviceMemory(hid, inUse, 64))
        return code;
    return ReadLocationCPIIndex(hid, inUse[0] == 0 ? 0 : 1, index);
}

bool IsMousePresent(TuiHIDData &hid, USAGE_AND_PAGE usage)
{
    auto request = makeRequest(usage);
    return hid.IsDeviceExist(*request);
}

} // namespace DeviceLink
