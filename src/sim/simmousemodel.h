// The simulated mouse's firmware: its configuration memory, the device side
// of the command protocol and what its buttons do. Plain C++ and not
// thread-safe; the daemon drives it from one thread, the in-process backend
// behind a lock.
//
// Input reports (8 bytes, report ID first, unused bytes zero):
//   report 7, button mask:    07 m0 m1 m2 00 00 00 00
//                             m0..m2 = parameter bytes 1..3 of the button's
//                             table entry (a 24-bit mask, low byte first)
//   report 8, profile toggle: 08 01 ll 00 00 00 00 00
//                             ll = the memory location now in use (0 or 1)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

inline constexpr std::size_t SimMemorySize = 8192;
inline constexpr int SimButtonCount = 10; // buttons that can be pressed
inline constexpr std::size_t SimInputReportLength = 8;
inline constexpr std::uint8_t SimButtonReportId = 7;
inline constexpr std::uint8_t SimProfileReportId = 8;
// Oldest transfer-log entries are dropped beyond this many report bytes, so a
// long-running daemon cannot grow without bound.
inline constexpr std::size_t SimLogByteLimit = 16u * 1024u * 1024u;

// Device function codes of a button table entry that the mouse acts on.
namespace SimFunction
{
inline constexpr std::uint8_t CpiCycle = 8;
inline constexpr std::uint8_t CpiDown = 9;
inline constexpr std::uint8_t CpiUp = 10;
inline constexpr std::uint8_t LocationSwitch = 13;
inline constexpr std::uint8_t HostButton = 19; // tell the host through report 7
} // namespace SimFunction

using SimInputReport = std::array<std::uint8_t, SimInputReportLength>;

// errno-style result of one transfer (0 = done, EPIPE = stalled); reason says
// why a transfer was refused, for the daemon's diagnostics.
struct SimOutcome {
    std::uint32_t code = 0;
    std::string reason;
    bool ok() const { return code == 0; }
};

enum class SimLogKind { Set, Get, In };

struct SimLogEntry {
    SimLogKind kind;
    std::vector<std::uint8_t> bytes; // whole report, ID first
};

// "set 0202...", "get 0303...", "in 0701...": lowercase hex, no spaces.
std::string simLogLine(const SimLogEntry &entry);
std::string simHex(std::span<const std::uint8_t> bytes);

struct SimPressOutcome {
    bool accepted = false; // false: no such button
    int button = 0;
    std::uint8_t function = 0; // device function code of the entry
    int location = 0;          // memory location whose table was used
    std::vector<SimInputReport> reports;
    // CPI functions: the level before and after (equal when none to move to).
    std::optional<std::pair<std::uint8_t, std::uint8_t>> cpiLevel;
};

// "button=3 location=0 function=19 sent=0780000000000000",
// "button=7 location=0 function=8 cpi=0->2", "button=1 location=0 function=2".
std::string simPressLine(const SimPressOutcome &outcome);

class SimMouseModel
{
public:
    SimMouseModel();

    // A feature report the host sets (report ID first). Accepted only with
    // the exact length of its ID and a command the mouse knows; a read or a
    // write must lie inside the memory. Anything else is a stall (EPIPE) and
    // changes nothing.
    SimOutcome setFeatureReport(std::span<const std::uint8_t> report);
    // A feature report the host fetches: only the reply to the last read
    // request, with that reply's report ID and length; it is handed out once.
    // Anything else is a stall.
    SimOutcome getFeatureReport(std::uint8_t reportId, std::size_t length,
                                std::vector<std::uint8_t> &reply);
    // The mouse is being removed: a reply not yet fetched is lost with it.
    void dropPendingReadReply() { m_pendingReply.reset(); }

    // Button 0..9 pressed: does what its entry in the table of the memory
    // location in use says. The reports it sends are logged and returned.
    SimPressOutcome press(int button);

    std::span<const std::uint8_t> memory() const { return m_memory; }
    // Replaces the whole memory; false (and nothing changes) unless the size
    // is exactly SimMemorySize.
    bool loadMemory(std::span<const std::uint8_t> image);
    // Moves on every change of the memory; the daemon saves when it moved.
    std::uint64_t memoryGeneration() const { return m_memoryGeneration; }

    // The byte at address 64 as the mouse reads it: 0 is location 0, any
    // other value location 1.
    int locationInUse() const;
    std::optional<std::uint8_t> updatePhase() const { return m_updatePhase; }
    std::optional<std::array<std::uint8_t, 2>> lastMode() const { return m_lastMode; }
    std::optional<std::array<std::uint8_t, 5>> lastLedPreview() const { return m_lastLed; }
    std::optional<std::uint8_t> sensorLift() const { return m_sensorLift; }
    bool hasPendingReadReply() const { return m_pendingReply.has_value(); }
    // "location=0", "update_phase=1", "mode=0100", "led=00ffff0a02",
    // "sensor_lift=" (empty: never received), "pending_read=0".
    std::vector<std::string> stateLines() const;

    // Faults for tests of a host's read-back. The next memory write is
    // stored with the byte at `offset` of its data flipped (all bits; an
    // offset past its end stores it unchanged), or answered but not stored.
    // Each is used up by that one write.
    void corruptNextWrite(int offset);
    void dropNextWrite() { m_dropNext = true; }
    // "corrupt_next=N" (empty when none is armed) and "drop_next=0|1".
    std::vector<std::string> faultLines() const;

    const std::deque<SimLogEntry> &log() const { return m_log; }
    void clearLog();

private:
    void record(SimLogKind kind, std::span<const std::uint8_t> bytes);
    void writeMemory(std::size_t address, std::span<const std::uint8_t> bytes);
    // A host's write, through the armed fault if there is one.
    void storeWrite(std::size_t address, std::span<const std::uint8_t> bytes);
    std::pair<std::uint8_t, std::uint8_t> changeCpiLevel(std::uint8_t function, int location);

    std::vector<std::uint8_t> m_memory;
    std::uint64_t m_memoryGeneration = 0;
    std::optional<std::uint8_t> m_updatePhase;
    std::optional<std::array<std::uint8_t, 2>> m_lastMode;
    std::optional<std::array<std::uint8_t, 5>> m_lastLed;
    std::optional<std::uint8_t> m_sensorLift;
    std::optional<std::vector<std::uint8_t>> m_pendingReply;
    std::optional<int> m_corruptNext;
    bool m_dropNext = false;
    std::deque<SimLogEntry> m_log;
    std::size_t m_logBytes = 0;
};
