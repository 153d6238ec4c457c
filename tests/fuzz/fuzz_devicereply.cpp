// Feeds arbitrary bytes to both report parsers: the host's read-reply parser
// (the first 8 bytes serve as the request header) and the mouse's parser of
// host reports. Whatever parses must survive a round trip through the
// matching builder.
#include "shared/device/codec/devicepackets.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <variant>

namespace
{

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void fuzzHostReport(std::span<const std::uint8_t> report)
{
    auto command = parseHostReport(report);
    if (!command)
        return;
    if (const auto *write = std::get_if<WriteMemoryCommand>(&command.value())) {
        auto reframed = frameWriteMemory(write->address, write->data);
        check(reframed.ok());
        auto again = parseHostReport(reframed.value());
        check(again.ok());
        const auto *second = std::get_if<WriteMemoryCommand>(&again.value());
        check(second != nullptr && second->address == write->address &&
              second->data == write->data);
    } else if (const auto *read = std::get_if<ReadMemoryCommand>(&command.value())) {
        // The mouse's reply to a parsed read must satisfy the host's parser.
        const std::vector<std::uint8_t> data(read->length, 0x5A);
        auto reply = buildReadReply(*read, data);
        check(reply.ok());
        auto parsed =
            parseCommandReply(makeReadMemoryHeader(read->address, read->length), reply.value());
        check(parsed.ok() && parsed->data == data);
    }
}

void fuzzReply(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 8)
        return;
    DeviceCommandHeader request{};
    std::memcpy(request.data(), bytes.data(), request.size());
    const auto report = bytes.subspan(8);
    auto reply = parseCommandReply(request, report);
    if (!reply)
        return;
    check(reply->data.size() == commandDataLength(request));
    check(report.size() == replyFormatFor(request).length);
    check(reply->header[0] == request[0]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    fuzzHostReport(bytes);
    fuzzReply(bytes);
    return 0;
}
