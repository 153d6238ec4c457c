// Wire protocol between qxmouse-sim and its clients (the sim HID backend, the
// hot-plug watcher and the qxmouse-sim command line). Plain C++.
//
// A stream socket carries frames: a 32-bit little-endian body length, then
// the body: one type byte and the type's fields (integers little-endian).
// Bodies are bounded in both directions; a frame that is too long, of an
// unknown type or of the wrong size for its type is malformed, and the peer
// that receives it drops the connection.
//
// A client begins with Hello and gets Welcome, which says whether the mouse
// is plugged in (that is all an enumeration needs). Then the connection
// takes one role by its next frame:
// - control: Command, answered by Output chunks and one Done, any number;
// - device: Open(collection), answered by Result; then SetFeature,
//   GetFeature and WriteOutput, each answered by Result or FeatureData with
//   the request's sequence number. A device of the vendor collection also
//   receives Input frames for every input report from the moment it is
//   open, and one Gone when the mouse is unplugged (every later transfer
//   then fails with ENODEV);
// - subscriber: Subscribe, answered by Hotplug with the current state, then
//   one Hotplug frame for every plug or unplug.
// Nothing else is allowed: a frame out of place is malformed too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace SimProtocol
{

inline constexpr std::uint32_t Magic = 0x4D535851; // "QXSM" on the wire
inline constexpr std::uint16_t Version = 1;
inline constexpr std::size_t LengthPrefixSize = 4;
inline constexpr std::size_t MaxReportSize = 4096;
// Longest client frame body: a SetFeature with the largest report.
inline constexpr std::size_t MaxRequestBody = 1 + 4 + MaxReportSize;
// Longest daemon frame body: an Output chunk.
inline constexpr std::size_t MaxOutputChunk = 60000;
inline constexpr std::size_t MaxReplyBody = 1 + MaxOutputChunk;

enum class Collection : std::uint8_t { Mouse = 0, Keyboard = 1, Vendor = 2 };
inline constexpr int CollectionCount = 3;

enum class Command : std::uint8_t {
    Press = 1, // argument: button 0..9
    Dump = 2,
    Log = 3,
    ClearLog = 4,
    State = 5,
    Unplug = 6,
    Plug = 7,
    Stop = 8,
    UnplugAfter = 9,  // argument: set reports 1..255 still answered
    CorruptNext = 10, // argument: offset 0..255 in the data of the next memory write
    DropNext = 11,    // the next memory write is answered but not stored
};

enum class DoneStatus : std::uint8_t {
    Ok = 0,
    Refused = 1, // the command cannot be done now or with that argument
    Failed = 2,  // it was tried and went wrong (e.g. the state could not be saved)
};

// --- client -> daemon -----------------------------------------------------------

struct Hello {
    std::uint16_t version = Version;
};
struct Open {
    Collection collection;
};
struct SetFeature {
    std::uint32_t sequence;
    std::vector<std::uint8_t> report; // 1..4096 bytes, report ID first
};
struct GetFeature {
    std::uint32_t sequence;
    std::uint8_t reportId;
    std::uint16_t length; // 1..4096, report ID included
};
struct WriteOutput {
    std::uint32_t sequence;
    std::vector<std::uint8_t> report; // 1..4096 bytes
};
struct Subscribe {
};
struct CommandRequest {
    Command command;
    std::uint8_t argument = 0;
};
using Request =
    std::variant<Hello, Open, SetFeature, GetFeature, WriteOutput, Subscribe, CommandRequest>;

// --- daemon -> client -----------------------------------------------------------

struct Welcome {
    std::uint16_t version = Version;
    bool plugged = false;
    std::uint32_t latencyMicroseconds = 0; // every transfer takes at least this long
};
struct Result {
    std::uint32_t sequence = 0; // 0 for Open
    std::uint32_t code = 0;     // errno value, 0 = done
};
struct FeatureData {
    std::uint32_t sequence = 0;
    std::uint32_t code = 0;
    std::vector<std::uint8_t> report; // empty unless code is 0
};
struct Input {
    std::vector<std::uint8_t> report; // 1..4096 bytes, report ID first
};
struct Gone {
};
struct Hotplug {
    bool plugged = false;
};
struct Output {
    std::string text; // up to MaxOutputChunk bytes of the command's output
};
struct Done {
    DoneStatus status = DoneStatus::Ok;
    std::string message; // for the user when not Ok
};
using Reply = std::variant<Welcome, Result, FeatureData, Input, Gone, Hotplug, Output, Done>;

// Whole frames (length prefix included).
std::vector<std::uint8_t> encode(const Request &request);
std::vector<std::uint8_t> encode(const Reply &reply);

// Strict decoding of one frame body; nullopt for anything malformed.
std::optional<Request> decodeRequest(std::span<const std::uint8_t> body);
std::optional<Reply> decodeReply(std::span<const std::uint8_t> body);

// Cuts a byte stream into frame bodies. Holds at most one partial frame plus
// what was appended since the last next().
class FrameReader
{
public:
    explicit FrameReader(std::size_t maxBody) : m_maxBody(maxBody) {}

    enum class Status { Frame, NeedMore, Malformed };

    void append(std::span<const std::uint8_t> bytes);
    // Frame: body holds the next frame's body. Malformed stays malformed.
    Status next(std::vector<std::uint8_t> &body);
    std::size_t buffered() const { return m_buffer.size() - m_start; }
    // True when a whole frame is waiting (or the stream is already malformed).
    bool hasFrame() const;

private:
    std::size_t m_maxBody;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_start = 0;
    bool m_malformed = false;
};

} // namespace SimProtocol
