#include "hiddescriptor.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>

namespace
{

enum ItemType : std::uint8_t { Main = 0, Global = 1, Local = 2, Reserved = 3 };

// Main item tags
constexpr std::uint8_t TagInput = 0x8;
constexpr std::uint8_t TagOutput = 0x9;
constexpr std::uint8_t TagCollection = 0xA;
constexpr std::uint8_t TagFeature = 0xB;
constexpr std::uint8_t TagEndCollection = 0xC;
// Global item tags
constexpr std::uint8_t TagUsagePage = 0x0;
constexpr std::uint8_t TagReportSize = 0x7;
constexpr std::uint8_t TagReportId = 0x8;
constexpr std::uint8_t TagReportCount = 0x9;
constexpr std::uint8_t TagPush = 0xA;
constexpr std::uint8_t TagPop = 0xB;
// Local item tags
constexpr std::uint8_t TagUsage = 0x0;

constexpr std::uint8_t LongItemPrefix = 0xFE;

// The kernel refuses descriptors beyond these; so do we, which also keeps
// every sum far from overflow.
constexpr std::uint32_t MaxReportSize = 256;        // bits per field
constexpr std::uint32_t MaxReportCount = 12288;     // fields per item
constexpr std::uint64_t MaxReportBits = 1ULL << 35; // saturation point

struct GlobalState {
    std::uint32_t usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

struct CollectionSizes {
    // bits per report ID, per kind (input, output, feature)
    std::array<std::map<std::uint32_t, std::uint64_t>, 3> bits;
};

std::uint32_t readUnsigned(const std::uint8_t *data, std::size_t size)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    return value;
}

std::uint32_t lengthFromBits(const std::map<std::uint32_t, std::uint64_t> &reports)
{
    if (reports.empty())
        return 0;
    std::uint64_t longest = 0;
    for (const auto &entry : reports)
        longest = std::max(longest, entry.second);
    const std::uint64_t bytes = (longest + 7) / 8 + 1; // + the report ID byte
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max()));
}

HidDescriptorInfo fail(HidDescriptorInfo info, std::string why)
{
    info.ok = false;
    info.error = std::move(why);
    return info;
}

} // namespace

HidDescriptorInfo parseHidReportDescriptor(std::span<const std::uint8_t> descriptor)
{
    HidDescriptorInfo info;
    if (descriptor.size() > HidDescriptorLimits::MaxDescriptorSize)
        return fail(std::move(info), "descriptor too large");

    GlobalState global;
    std::vector<GlobalState> globalStack;
    bool haveUsage = false;
    std::uint32_t firstUsage = 0;
    std::size_t firstUsageSize = 0;
    int depth = 0;
    std::vector<CollectionSizes> sizes;

    const std::uint8_t *data = descriptor.data();
    const std::size_t total = descriptor.size();
    std::size_t pos = 0;
    while (pos < total) {
        const std::uint8_t prefix = data[pos];
        if (prefix == LongItemPrefix) {
            // Long items carry no information we need; skip them whole.
            if (total - pos < 3)
                return fail(std::move(info), "truncated long item");
            const std::size_t dataSize = data[pos + 1];
            if (total - pos - 3 < dataSize)
                return fail(std::move(info), "truncated long item");
            pos += 3 + dataSize;
            continue;
        }
        const std::size_t sizeCode = prefix & 0x3u;
        const std::size_t dataSize = sizeCode == 3 ? 4 : sizeCode;
        const auto type = static_cast<ItemType>((prefix >> 2) & 0x3u);
        const std::uint8_t tag = static_cast<std::uint8_t>(prefix >> 4);
        if (total - pos - 1 < dataSize)
            return fail(std::move(info), "truncated item");
        const std::uint32_t value = readUnsigned(data + pos + 1, dataSize);
        pos += 1 + dataSize;

        switch (type) {
        case Main:
            switch (tag) {
            case TagCollection:
                if (depth >= HidDescriptorLimits::MaxCollectionDepth)
                    return fail(std::move(info), "collections nested too deeply");
                if (depth == 0) {
                    if (info.collections.size() >= HidDescriptorLimits::MaxTopLevelCollections)
                        return fail(std::move(info), "too many top-level collections");
                    HidDescriptorCollection collection;
                    if (haveUsage) {
                        collection.usage = static_cast<std::uint16_t>(firstUsage & 0xFFFFu);
                        // A four-byte usage names its own page.
                        collection.usagePage = firstUsageSize == 4
                                                   ? static_cast<std::uint16_t>(firstUsage >> 16)
                                                   : static_cast<std::uint16_t>(global.usagePage);
                    }
                    info.collections.push_back(collection);
                    sizes.emplace_back();
                }
                ++depth;
                break;
            case TagEndCollection:
                if (depth == 0)
                    return fail(std::move(info), "end collection without collection");
                --depth;
                break;
            case TagInput:
            case TagOutput:
            case TagFeature: {
                // Fields outside any collection belong to no collection;
                // the kernel ignores them for the same reason.
                if (depth == 0)
                    break;
                const std::size_t kind = tag == TagInput ? 0 : tag == TagOutput ? 1 : 2;
                std::uint64_t &bits = sizes.back().bits[kind][global.reportId];
                const std::uint64_t add =
                    static_cast<std::uint64_t>(global.reportSize) * global.reportCount;
                bits = std::min(bits + add, MaxReportBits);
                break;
            }
            default:
                break; // reserved main items carry nothing for us
            }
            // Local items apply to the next main item only.
            haveUsage = false;
            break;
        case Global:
            switch (tag) {
            case TagUsagePage:
                global.usagePage = value;
                break;
            case TagReportSize:
                if (value > MaxReportSize)
                    return fail(std::move(info), "report size too large");
                global.reportSize = value;
                break;
            case TagReportCount:
                if (value > MaxReportCount)
                    return fail(std::move(info), "report count too large");
                global.reportCount = value;
                break;
            case TagReportId:
                if (value == 0 || value > 255)
                    return fail(std::move(info), "invalid report ID");
                global.reportId = value;
                info.usesReportIds = true;
                break;
            case TagPush:
                if (globalStack.size() >= HidDescriptorLimits::MaxGlobalStackDepth)
                    return fail(std::move(info), "global stack overflow");
                globalStack.push_back(global);
                break;
            case TagPop:
                if (globalStack.empty())
                    return fail(std::move(info), "pop without push");
                global = globalStack.back();
                globalStack.pop_back();
                break;
            default:
                break; // logical/physical ranges and units do not change sizes
            }
            break;
        case Local:
            if (tag == TagUsage && !haveUsage) {
                haveUsage = true;
                firstUsage = value;
                firstUsageSize = dataSize;
            }
            break;
        case Reserved:
            break;
        }
    }
    if (depth != 0)
        return fail(std::move(info), "collection not closed");

    for (std::size_t i = 0; i < info.collections.size(); ++i) {
        info.collections[i].inputReportLength = lengthFromBits(sizes[i].bits[0]);
        info.collections[i].outputReportLength = lengthFromBits(sizes[i].bits[1]);
        info.collections[i].featureReportLength = lengthFromBits(sizes[i].bits[2]);
    }
    return info;
}
