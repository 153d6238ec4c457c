// The mouse's command operations on top of the HID access component: one
// command is one feature report on the vendor collection. Writes and single
// commands return their transfer code too; callers that follow the original
// fire-and-forget rule may ignore it, the apply sequence does not.
#pragma once

#include "shared/device/codec/devicepackets.h"
#include "shared/records/records.h"
#include "shared/records/usageandpage.h"

#include <QString>

#include <cstdint>
#include <span>

class TuiHIDData;

namespace DeviceLink
{

// Transfer codes of this layer besides the HID codes: a reply that is not an
// answer to the request, or a command that cannot be framed.
inline constexpr std::uint32_t BadReply = 0xE0000001;
inline constexpr std::uint32_t CannotFrame = 0xE0000002;

// Readable (translated) text for a code of this layer or of the HID access.
QString errorText(std::uint32_t code);

// Frames one command and sets it as a feature report.
std::uint32_t SendDeviceCommand(TuiHIDData &hid, const DeviceCommandHeader &header,
                                std::span<const std::uint8_t> data = {},
                                USAGE_AND_PAGE usage = VantorMouseUsageAndPage);
// Sends the header alone (report 2), then fetches the reply in the report
// that belongs to the command's data length and checks that it answers it.
std::uint32_t ExchangeDeviceCommand(TuiHIDData &hid, const DeviceCommandHeader &header,
                                    CommandReply &reply,
                                    USAGE_AND_PAGE usage = VantorMouseUsageAndPage);

// Nothing is sent for an empty write.
std::uint32_t WriteDeviceMemory(TuiHIDData &hid, std::span<const std::uint8_t> data,
                                std::uint16_t address);
// Two exchanges, the second with the header the first reply returned; the
// data of the second reply land in `data`. 0 = success.
std::uint32_t ReadDeviceMemory(TuiHIDData &hid, std::span<std::uint8_t> data,
                               std::uint16_t address);

std::uint32_t SendModeCommand(TuiHIDData &hid, std::uint8_t mode, std::uint8_t value);
std::uint32_t SendLedPreview(TuiHIDData &hid, const std::array<std::uint8_t, 5> &led);
std::uint32_t SendSensorLift(TuiHIDData &hid, std::uint8_t lift);
std::uint32_t SendUpdatePhase(TuiHIDData &hid, std::uint8_t phase);

// The memory location in use (address 64), then byte 1 of its settings
// block. On failure the index keeps its value and the first failing code is
// returned.
std::uint32_t ReadCurrentCPIIndex(TuiHIDData &hid, Integer &index);
std::uint32_t ReadLocationCPIIndex(TuiHIDData &hid, int location, Integer &index);

// True when a collection of the mouse is present.
bool IsMousePresent(TuiHIDData &hid, USAGE_AND_PAGE usage = VantorMouseUsageAndPage);

} // namespace DeviceLink
