#include "sim/simmousemodel.h"

#include "shared/device/codec/deviceimage.h"
#include "shared/device/codec/devicepackets.h"

#include <algorithm>
#include <cerrno>
#include <type_traits>
#include <utility>
#include <variant>

namespace
{

constexpr std::size_t CpiLevelCount = 10;

SimOutcome stall(std::string reason)
{
    return SimOutcome{EPIPE, std::move(reason)};
}

std::size_t buttonTableAddress(int location)
{
    return DeviceButtonTableAddress + static_cast<std::size_t>(location) * DeviceLocationStride;
}

bool insideMemory(std::size_t address, std::size_t length)
{
    return address <= SimMemorySize && length <= SimMemorySize - address;
}

std::string rangeText(std::size_t address, std::size_t length)
{
    return std::to_string(length) + " bytes at " + std::to_string(address);
}

} // namespace

std::string simHex(std::span<const std::uint8_t> bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        out.push_back(Digits[b >> 4]);
        out.push_back(Digits[b & 0x0F]);
    }
    return out;
}

std::string simPressLine(const SimPressOutcome &outcome)
{
    std::string line = "button=" + std::to_string(outcome.button);
    if (!outcome.accepted)
        return line + " no-such-button";
    line += " location=" + std::to_string(outcome.location) +
            " function=" + std::to_string(outcome.function);
    for (const SimInputReport &report : outcome.reports)
        line += " sent=" + simHex(report);
    if (outcome.cpiLevel)
        line += " cpi=" + std::to_string(outcome.cpiLevel->first) + "->" +
                std::to_string(outcome.cpiLevel->second);
    return line;
}

std::string simLogLine(const SimLogEntry &entry)
{
    const char *kind = entry.kind == SimLogKind::Set   ? "set "
                       : entry.kind == SimLogKind::Get ? "get "
                                                       : "in ";
    return kind + simHex(entry.bytes);
}

SimMouseModel::SimMouseModel() : m_memory(SimMemorySize, 0) {}

SimOutcome SimMouseModel::setFeatureReport(std::span<const std::uint8_t> report)
{
    auto parsed = parseHostReport(report);
    if (!parsed)
        return stall(parsed.error().message);

    std::optional<std::vector<std::uint8_t>> reply;
    SimOutcome outcome = std::visit(
        [&](const auto &command) -> SimOutcome {
            using T = std::decay_t<decltype(command)>;
            if constexpr (std::is_same_v<T, ModeCommand>) {
                m_lastMode = std::array<std::uint8_t, 2>{command.mode, command.value};
            } else if constexpr (std::is_same_v<T, LedPreviewCommand>) {
                m_lastLed = command.led;
            } else if constexpr (std::is_same_v<T, SensorLiftCommand>) {
                m_sensorLift = command.lift;
            } else if constexpr (std::is_same_v<T, UpdatePhaseCommand>) {
                m_updatePhase = command.phase;
            } else if constexpr (std::is_same_v<T, WriteMemoryCommand>) {
                if (!insideMemory(command.address, command.data.size()))
                    return stall("write of " + rangeText(command.address, command.data.size()) +
                                 " runs past the end of memory");
                storeWrite(command.address, command.data);
            } else if constexpr (std::is_same_v<T, ReadMemoryCommand>) {
                if (!insideMemory(command.address, command.length))
                    return stall("read of " + rangeText(command.address, command.length) +
                                 " runs past the end of memory");
                const auto data = std::span<const std::uint8_t>(m_memory).subspan(command.address,
                                                                                  command.length);
                auto built = buildReadReply(command, data);
                if (!built)
                    return stall(built.error().message);
                reply = std::move(built).value();
            }
            return SimOutcome{};
        },
        parsed.value());
    if (!outcome.ok())
        return outcome;

    // The mouse answers only the latest command: anything else set since a
    // read request replaces its reply.
    m_pendingReply = std::move(reply);
    record(SimLogKind::Set, report);
    return outcome;
}

SimOutcome SimMouseModel::getFeatureReport(std::uint8_t reportId, std::size_t length,
                                           std::vector<std::uint8_t> &reply)
{
    reply.clear();
    if (reportId < 2 || reportId > 6)
        return stall("no feature report with ID " + std::to_string(reportId));
    if (length != featureReportLength(reportId))
        return stall("report " + std::to_string(reportId) + " has " +
                     std::to_string(featureReportLength(reportId)) + " bytes, " +
                     std::to_string(length) + " asked");
    if (!m_pendingReply)
        return stall("no read request is waiting for its reply");
    if ((*m_pendingReply)[0] != reportId)
        return stall("the pending reply is report " + std::to_string((*m_pendingReply)[0]) +
                     ", report " + std::to_string(reportId) + " asked");
    reply = std::move(*m_pendingReply);
    m_pendingReply.reset();
    record(SimLogKind::Get, reply);
    return SimOutcome{};
}

int SimMouseModel::locationInUse() const
{
    return m_memory[DeviceLocationInUseAddress] == 0 ? 0 : 1;
}

SimPressOutcome SimMouseModel::press(int button)
{
    SimPressOutcome outcome;
    outcome.button = button;
    if (button < 0 || button >= SimButtonCount)
        return outcome;
    outcome.accepted = true;
    outcome.location = locationInUse();
    const std::size_t entry =
        buttonTableAddress(outcome.location) + 1 + 4 * static_cast<std::size_t>(button);
    outcome.function = m_memory[entry];

    switch (outcome.function) {
    case SimFunction::HostButton:
        outcome.reports.push_back(SimInputReport{SimButtonReportId, m_memory[entry + 1],
                                                 m_memory[entry + 2], m_memory[entry + 3]});
        break;
    case SimFunction::LocationSwitch: {
        const auto next = static_cast<std::uint8_t>(1 - outcome.location);
        writeMemory(DeviceLocationInUseAddress, std::span(&next, 1));
        outcome.reports.push_back(SimInputReport{SimProfileReportId, 1, next});
        break;
    }
    case SimFunction::CpiCycle:
    case SimFunction::CpiDown:
    case SimFunction::CpiUp:
        outcome.cpiLevel = changeCpiLevel(outcome.function, outcome.location);
        break;
    default:
        // Clicks, keys, macros...: the mouse does them itself on its standard
        // collections, which the simulation does not model.
        break;
    }
    for (const SimInputReport &report : outcome.reports)
        record(SimLogKind::In, report);
    return outcome;
}

std::pair<std::uint8_t, std::uint8_t> SimMouseModel::changeCpiLevel(std::uint8_t function,
                                                                    int location)
{
    const std::size_t block = settingsBlockAddress(location);
    const std::uint8_t current = m_memory[block + 1];
    const auto enabled = [&](std::size_t k) {
        return m_memory[block + 2 + 3 * k] == 1;
    };

    std::optional<std::size_t> target;
    if (function == SimFunction::CpiCycle) {
        // The next enabled level after the current one, wrapping round; from
        // an index outside the table the search starts at level 0.
        for (std::size_t step = 0; step < CpiLevelCount && !target; ++step) {
            const std::size_t k =
                current < CpiLevelCount ? (current + 1 + step) % CpiLevelCount : step;
            if (enabled(k))
                target = k;
        }
    } else if (function == SimFunction::CpiDown) {
        for (std::size_t k = std::min<std::size_t>(current, CpiLevelCount); k-- > 0 && !target;)
            if (enabled(k))
                target = k;
    } else {
        for (std::size_t k = std::size_t{current} + 1; k < CpiLevelCount && !target; ++k)
            if (enabled(k))
                target = k;
    }

    if (!target || *target == current)
        return {current, current};
    const auto value = static_cast<std::uint8_t>(*target);
    writeMemory(block + 1, std::span(&value, 1));
    return {current, value};
}

bool SimMouseModel::loadMemory(std::span<const std::uint8_t> image)
{
    if (image.size() != SimMemorySize)
        return false;
    m_memory.assign(image.begin(), image.end());
    ++m_memoryGeneration;
    return true;
}

void SimMouseModel::writeMemory(std::size_t address, std::span<const std::uint8_t> bytes)
{
    std::copy(bytes.begin(), bytes.end(), m_memory.begin() + static_cast<std::ptrdiff_t>(address));
    ++m_memoryGeneration;
}

void SimMouseModel::storeWrite(std::size_t address, std::span<const std::uint8_t> bytes)
{
    // An armed fault takes the next write, whatever it holds, and is used up.
    if (std::exchange(m_dropNext, false))
        return;
    if (const std::optional<int> offset = std::exchange(m_corruptNext, std::nullopt)) {
        std::vector<std::uint8_t> flipped(bytes.begin(), bytes.end());
        if (static_cast<std::size_t>(*offset) < flipped.size())
            flipped[static_cast<std::size_t>(*offset)] ^= 0xFF;
        writeMemory(address, flipped);
        return;
    }
    writeMemory(address, bytes);
}

void SimMouseModel::corruptNextWrite(int offset)
{
    if (offset >= 0)
        m_corruptNext = offset;
}

std::vector<std::string> SimMouseModel::faultLines() const
{
    return {"corrupt_next=" + (m_corruptNext ? std::to_string(*m_corruptNext) : std::string()),
            std::string("drop_next=") + (m_dropNext ? "1" : "0")};
}

std::vector<std::string> SimMouseModel::stateLines() const
{
    const auto optionalByte = [](const std::optional<std::uint8_t> &value) {
        return value ? std::to_string(*value) : std::string();
    };
    return {
        "location=" + std::to_string(locationInUse()),
        "update_phase=" + optionalByte(m_updatePhase),
        "mode=" + (m_lastMode ? simHex(*m_lastMode) : std::string()),
        "led=" + (m_lastLed ? simHex(*m_lastLed) : std::string()),
        "sensor_lift=" + optionalByte(m_sensorLift),
        std::string("pending_read=") + (m_pendingReply ? "1" : "0"),
    };
}

void SimMouseModel::clearLog()
{
    m_log.clear();
    m_logBytes = 0;
}

void SimMouseModel::record(SimLogKind kind, std::span<const std::uint8_t> bytes)
{
    m_log.push_back(SimLogEntry{kind, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    m_logBytes += bytes.size();
    while (m_logBytes > SimLogByteLimit && m_log.size() > 1) {
        m_logBytes -= m_log.front().bytes.size();
        m_log.pop_front();
    }
}
