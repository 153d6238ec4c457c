// Command packets of the mouse's vendor collection, both directions.
//
// The host frames 8-byte command headers (plus data for a write) into feature
// reports and parses the mouse's read replies; the simulated mouse parses the
// host's reports into commands and builds the replies. Both sides share these
// functions so the two ends cannot drift apart. Plain C++, pure functions.
#pragma once

#include "shared/device/codec/deviceresult.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

using DeviceCommandHeader = std::array<std::uint8_t, 8>;
// One feature report as it travels: report ID first, then the payload.
using FeatureReport = std::vector<std::uint8_t>;

enum class DeviceCommandCode : std::uint8_t {
    Raw = 0, // framing only; its data length is header byte 2; nobody sends it
    Mode = 1,
    WriteMemory = 2,
    ReadMemory = 3,
    LedPreview = 4,
    SensorLift = 5,
    UpdatePhase = 6,
};

inline constexpr std::uint8_t DeviceMemoryMarker = 0xFA; // header bytes 5..7 of reads/writes
inline constexpr std::size_t MaxWriteDataLength = 2048;
inline constexpr std::size_t MaxReadDataLength = 2040; // reply must fit a 2048-byte report
// Report bytes 1..7 carry header bytes 0..6; the data start right after.
inline constexpr std::size_t ReportDataOffset = 8;
// Exchange requests always go out as the header alone in the smallest report.
inline constexpr std::uint8_t HeaderOnlyReportId = 2;
inline constexpr std::size_t HeaderOnlyReportLength = 16;

struct FeatureReportFormat {
    std::uint8_t reportId;
    std::size_t length; // includes the report ID byte
    bool operator==(const FeatureReportFormat &) const = default;
};

// Report ID and length for a report that must carry `needed` bytes (report ID
// byte and header included). Above 4096 the mouse has no report; the answer
// is then the 16-byte report 2, which callers must not use to send.
FeatureReportFormat featureReportFormatFor(std::size_t needed);
// Length of a feature report by ID: 3..6 have their own sizes, any other ID 16.
std::size_t featureReportLength(std::uint8_t reportId);

// Data length of a command: code bit 7 ignored; code 0 takes header byte 2,
// codes 2 and 3 header bytes 3..4 (little-endian), every other code 0.
std::size_t commandDataLength(const DeviceCommandHeader &header);

// --- host side: headers ----------------------------------------------------

DeviceCommandHeader makeModeHeader(std::uint8_t mode, std::uint8_t value);
DeviceCommandHeader makeWriteMemoryHeader(std::uint16_t address, std::uint16_t length);
DeviceCommandHeader makeReadMemoryHeader(std::uint16_t address, std::uint16_t length);
DeviceCommandHeader makeLedPreviewHeader(const std::array<std::uint8_t, 5> &led);
DeviceCommandHeader makeSensorLiftHeader(std::uint8_t lift);
DeviceCommandHeader makeUpdatePhaseHeader(std::uint8_t phase);

// --- host side: framing ------------------------------------------------------

// One command as one feature report, the report ID chosen from 8 + data
// length. `data` must be exactly commandDataLength(header) bytes; a write
// over 2048 bytes and a report over 4096 bytes are refused.
DeviceResult<FeatureReport> frameCommand(const DeviceCommandHeader &header,
                                         std::span<const std::uint8_t> data);
// A memory write in one report. An empty write is refused: the operation
// sends nothing for it.
DeviceResult<FeatureReport> frameWriteMemory(std::uint16_t address,
                                             std::span<const std::uint8_t> data);
// The request half of an exchange: the header alone in report 2 (16 bytes),
// whatever data length the header announces.
FeatureReport frameHeaderOnly(const DeviceCommandHeader &header);
// Report ID and length with which the reply to `request` is fetched.
FeatureReportFormat replyFormatFor(const DeviceCommandHeader &request);

// --- host side: replies --------------------------------------------------------

struct CommandReply {
    // Reply report bytes 1..7 as header bytes 0..6; byte 7 is never
    // transmitted and stays 0.
    DeviceCommandHeader header{};
    std::vector<std::uint8_t> data; // the data length the request announced
};

// Checks a fetched reply against its request: report ID and length as
// replyFormatFor(request), and an echo of the command code and, for memory
// commands, of address and length (a mouse that answers something else must
// not steer the follow-up exchange). Header bytes 5 and 6 are taken as sent.
DeviceResult<CommandReply> parseCommandReply(const DeviceCommandHeader &request,
                                             std::span<const std::uint8_t> report);

// --- device side ---------------------------------------------------------------

struct ModeCommand {
    std::uint8_t mode;
    std::uint8_t value;
};
struct WriteMemoryCommand {
    std::uint16_t address;
    std::vector<std::uint8_t> data;
};
struct ReadMemoryCommand {
    std::uint16_t address;
    std::uint16_t length;
    DeviceCommandHeader header; // as received, echoed in the reply
};
struct LedPreviewCommand {
    std::array<std::uint8_t, 5> led;
};
struct SensorLiftCommand {
    std::uint8_t lift;
};
struct UpdatePhaseCommand {
    std::uint8_t phase; // 0 before a configuration write, 1 after it
};
using DeviceCommand = std::variant<ModeCommand, WriteMemoryCommand, ReadMemoryCommand,
                                   LedPreviewCommand, SensorLiftCommand, UpdatePhaseCommand>;

// Parses a feature report the host set. Strict, as the mouse is: the report
// must have exactly the length of its ID, a write must come in the report its
// size selects, every other command (a read request too) in report 2, the
// 0xFA markers must be in place, lengths within limits, the phase 0 or 1.
DeviceResult<DeviceCommand> parseHostReport(std::span<const std::uint8_t> report);

// The mouse's reply to a read: report chosen from 8 + length, header bytes
// 0..6 of the request echoed, then the data. `data` must be exactly the
// requested length.
DeviceResult<FeatureReport> buildReadReply(const ReadMemoryCommand &request,
                                           std::span<const std::uint8_t> data);
