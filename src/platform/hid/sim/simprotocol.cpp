#include "platform/hid/sim/simprotocol.h"

#include <algorithm>
#include <type_traits>

namespace SimProtocol
{

namespace
{

enum class Type : std::uint8_t {
    Hello = 0x01,
    Open = 0x03,
    SetFeature = 0x04,
    GetFeature = 0x05,
    WriteOutput = 0x06,
    Subscribe = 0x07,
    Command = 0x08,
    Welcome = 0x81,
    Result = 0x83,
    FeatureData = 0x84,
    Input = 0x85,
    Gone = 0x86,
    Hotplug = 0x87,
    Output = 0x88,
    Done = 0x89,
};

constexpr std::size_t MaxMessage = 4096;

// Appends a body after a length prefix that is filled in by finish().
class Writer
{
public:
    explicit Writer(Type type)
    {
        m_bytes.resize(LengthPrefixSize);
        u8(static_cast<std::uint8_t>(type));
    }
    Writer &u8(std::uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    Writer &u16(std::uint16_t v)
    {
        for (int i = 0; i < 2; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Writer &u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    template <typename Range> Writer &bytes(const Range &range)
    {
        for (auto b : range)
            m_bytes.push_back(static_cast<std::uint8_t>(b));
        return *this;
    }
    std::vector<std::uint8_t> finish()
    {
        const auto body = static_cast<std::uint32_t>(m_bytes.size() - LengthPrefixSize);
        for (std::size_t i = 0; i < LengthPrefixSize; ++i)
            m_bytes[i] = static_cast<std::uint8_t>(body >> (8 * i));
        return std::move(m_bytes);
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Reads fields of a body; any read past the end fails the whole decode.
class Reader
{
public:
    explicit Reader(std::span<const std::uint8_t> body) : m_body(body) {}
    bool u8(std::uint8_t &v)
    {
        if (m_pos + 1 > m_body.size())
            return false;
        v = m_body[m_pos++];
        return true;
    }
    bool u16(std::uint16_t &v)
    {
        if (m_pos + 2 > m_body.size())
            return false;
        v = static_cast<std::uint16_t>(m_body[m_pos] | (m_body[m_pos + 1] << 8));
        m_pos += 2;
        return true;
    }
    bool u32(std::uint32_t &v)
    {
        if (m_pos + 4 > m_body.size())
            return false;
        v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(m_body[m_pos + i]) << (8 * i);
        m_pos += 4;
        return true;
    }
    bool flag(bool &v)
    {
        std::uint8_t raw = 0;
        if (!u8(raw) || raw > 1)
            return false;
        v = raw == 1;
        return true;
    }
    std::span<const std::uint8_t> rest()
    {
        auto r = m_body.subspan(m_pos);
        m_pos = m_body.size();
        return r;
    }
    bool atEnd() const { return m_pos == m_body.size(); }

private:
    std::span<const std::uint8_t> m_body;
    std::size_t m_pos = 0;
};

bool reportSizeOk(std::size_t size)
{
    return size >= 1 && size <= MaxReportSize;
}

std::vector<std::uint8_t> toVector(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

std::string toText(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

template <typename T> std::optional<T> done(Reader &reader, T value)
{
    if (!reader.atEnd())
        return std::nullopt;
    return value;
}

} // namespace

std::vector<std::uint8_t> encode(const Request &request)
{
    return std::visit(
        [](const auto &r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, Hello>)
                return Writer(Type::Hello).u32(Magic).u16(r.version).finish();
            else if constexpr (std::is_same_v<T, Open>)
                return Writer(Type::Open).u8(static_cast<std::uint8_t>(r.collection)).finish();
            else if constexpr (std::is_same_v<T, SetFeature>)
                return Writer(Type::SetFeature).u32(r.sequence).bytes(r.report).finish();
            else if constexpr (std::is_same_v<T, GetFeature>)
                return Writer(Type::GetFeature)
                    .u32(r.sequence)
                    .u8(r.reportId)
                    .u16(r.length)
                    .finish();
            else if constexpr (std::is_same_v<T, WriteOutput>)
                return Writer(Type::WriteOutput).u32(r.sequence).bytes(r.report).finish();
            else if constexpr (std::is_same_v<T, Subscribe>)
                return Writer(Type::Subscribe).finish();
            else
                return Writer(Type::Command)
                    .u8(static_cast<std::uint8_t>(r.command))
                    .u8(r.argument)
                    .finish();
        },
        request);
}

std::vector<std::uint8_t> encode(const Reply &reply)
{
    return std::visit(
        [](const auto &r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, Welcome>)
                return Writer(Type::Welcome)
                    .u32(Magic)
                    .u16(r.version)
                    .u8(r.plugged ? 1 : 0)
                    .u32(r.latencyMicroseconds)
                    .finish();
            else if constexpr (std::is_same_v<T, Result>)
                return Writer(Type::Result).u32(r.sequence).u32(r.code).finish();
            else if constexpr (std::is_same_v<T, FeatureData>)
                return Writer(Type::FeatureData)
                    .u32(r.sequence)
                    .u32(r.code)
                    .bytes(r.report)
                    .finish();
            else if constexpr (std::is_same_v<T, Input>)
                return Writer(Type::Input).bytes(r.report).finish();
            else if constexpr (std::is_same_v<T, Gone>)
                return Writer(Type::Gone).finish();
            else if constexpr (std::is_same_v<T, Hotplug>)
                return Writer(Type::Hotplug).u8(r.plugged ? 1 : 0).finish();
            else if constexpr (std::is_same_v<T, Output>)
                return Writer(Type::Output).bytes(r.text).finish();
            else
                return Writer(Type::Done)
                    .u8(static_cast<std::uint8_t>(r.status))
                    .bytes(r.message)
                    .finish();
        },
        reply);
}

std::optional<Request> decodeRequest(std::span<const std::uint8_t> body)
{
    Reader in(body);
    std::uint8_t type = 0;
    if (!in.u8(type))
        return std::nullopt;
    switch (static_cast<Type>(type)) {
    case Type::Hello: {
        std::uint32_t magic = 0;
        Hello hello;
        if (!in.u32(magic) || magic != Magic || !in.u16(hello.version))
            return std::nullopt;
        return done<Request>(in, hello);
    }
    case Type::Open: {
        std::uint8_t collection = 0;
        if (!in.u8(collection) || collection >= CollectionCount)
            return std::nullopt;
        return done<Request>(in, Open{static_cast<Collection>(collection)});
    }
    case Type::SetFeature:
    case Type::WriteOutput: {
        std::uint32_t sequence = 0;
        if (!in.u32(sequence))
            return std::nullopt;
        const auto report = in.rest();
        if (!reportSizeOk(report.size()))
            return std::nullopt;
        if (static_cast<Type>(type) == Type::SetFeature)
            return Request{SetFeature{sequence, toVector(report)}};
        return Request{WriteOutput{sequence, toVector(report)}};
    }
    case Type::GetFeature: {
        GetFeature get{};
        if (!in.u32(get.sequence) || !in.u8(get.reportId) || !in.u16(get.length) ||
            !reportSizeOk(get.length))
            return std::nullopt;
        return done<Request>(in, get);
    }
    case Type::Subscribe:
        return done<Request>(in, Subscribe{});
    case Type::Command: {
        std::uint8_t command = 0;
        std::uint8_t argument = 0;
        if (!in.u8(command) || !in.u8(argument) ||
            command < static_cast<std::uint8_t>(Command::Press) ||
            command > static_cast<std::uint8_t>(Command::DropNext))
            return std::nullopt;
        // A press names a button, a timed removal a count of at least one, a
        // corruption any offset; every other command carries 0.
        const auto kind = static_cast<Command>(command);
        const bool takesArgument = kind == Command::Press || kind == Command::CorruptNext;
        if (kind == Command::UnplugAfter ? argument == 0 : !takesArgument && argument != 0)
            return std::nullopt;
        return done<Request>(in, CommandRequest{static_cast<Command>(command), argument});
    }
    default:
        return std::nullopt;
    }
}

std::optional<Reply> decodeReply(std::span<const std::uint8_t> body)
{
    Reader in(body);
    std::uint8_t type = 0;
    if (!in.u8(type))
        return std::nullopt;
    switch (static_cast<Type>(type)) {
    case Type::Welcome: {
        std::uint32_t magic = 0;
        Welcome welcome;
        if (!in.u32(magic) || magic != Magic || !in.u16(welcome.version) ||
            !in.flag(welcome.plugged) || !in.u32(welcome.latencyMicroseconds))
            return std::nullopt;
        return done<Reply>(in, welcome);
    }
    case Type::Result: {
        Result result;
        if (!in.u32(result.sequence) || !in.u32(result.code))
            return std::nullopt;
        return done<Reply>(in, result);
    }
    case Type::FeatureData: {
        FeatureData data;
        if (!in.u32(data.sequence) || !in.u32(data.code))
            return std::nullopt;
        const auto report = in.rest();
        // A failed transfer carries nothing; a good one a whole report.
        if ((data.code != 0 && !report.empty()) || (data.code == 0 && !reportSizeOk(report.size())))
            return std::nullopt;
        data.report = toVector(report);
        return Reply{std::move(data)};
    }
    case Type::Input: {
        const auto report = in.rest();
        if (!reportSizeOk(report.size()))
            return std::nullopt;
        return Reply{Input{toVector(report)}};
    }
    case Type::Gone:
        return done<Reply>(in, Gone{});
    case Type::Hotplug: {
        Hotplug hotplug;
        if (!in.flag(hotplug.plugged))
            return std::nullopt;
        return done<Reply>(in, hotplug);
    }
    case Type::Output: {
        const auto text = in.rest();
        if (text.size() > MaxOutputChunk)
            return std::nullopt;
        return Reply{Output{toText(text)}};
    }
    case Type::Done: {
        std::uint8_t status = 0;
        if (!in.u8(status) || status > static_cast<std::uint8_t>(DoneStatus::Failed))
            return std::nullopt;
        const auto message = in.rest();
        if (message.size() > MaxMessage)
            return std::nullopt;
        return Reply{Done{static_cast<DoneStatus>(status), toText(message)}};
    }
    default:
        return std::nullopt;
    }
}

void FrameReader::append(std::span<const std::uint8_t> bytes)
{
    // Reclaim consumed space before growing.
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > 65536) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

bool FrameReader::hasFrame() const
{
    if (m_malformed)
        return true;
    if (buffered() < LengthPrefixSize)
        return false;
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < LengthPrefixSize; ++i)
        length |= static_cast<std::uint32_t>(m_buffer[m_start + i]) << (8 * i);
    // An impossible length is reported at once, without waiting for the body.
    return length == 0 || length > m_maxBody || buffered() - LengthPrefixSize >= length;
}

FrameReader::Status FrameReader::next(std::vector<std::uint8_t> &body)
{
    body.clear();
    if (m_malformed)
        return Status::Malformed;
    if (buffered() < LengthPrefixSize)
        return Status::NeedMore;
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < LengthPrefixSize; ++i)
        length |= static_cast<std::uint32_t>(m_buffer[m_start + i]) << (8 * i);
    if (length == 0 || length > m_maxBody) {
        m_malformed = true;
        m_buffer.clear();
        m_start = 0;
        return Status::Malformed;
    }
    if (buffered() - LengthPrefixSize < length)
        return Status::NeedMore;
    const auto first = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start + LengthPrefixSize);
    body.assign(first, first + static_cast<std::ptrdiff_t>(length));
    m_start += LengthPrefixSize + length;
    return Status::Frame;
}

} // namespace SimProtocol
