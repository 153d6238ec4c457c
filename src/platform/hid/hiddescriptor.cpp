#include "platform/hid/hiddescriptor.h"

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
constexpr std::uint8_t TagLogicalMinimum = 0x1;
constexpr std::uint8_t TagLogicalMaximum = 0x2;
constexpr std::uint8_t TagReportSize = 0x7;
constexpr std::uint8_t TagReportId = 0x8;
constexpr std::uint8_t TagReportCount = 0x9;
constexpr std::uint8_t TagPush = 0xA;
constexpr std::uint8_t TagPop = 0xB;
// Local item tags
constexpr std::uint8_t TagUsage = 0x0;
constexpr std::uint8_t TagUsageMinimum = 0x1;
constexpr std::uint8_t TagUsageMaximum = 0x2;
// Main item data bits
constexpr std::uint32_t FlagConstant = 0x1;
constexpr std::uint32_t FlagVariable = 0x2;

constexpr std::uint8_t LongItemPrefix = 0xFE;

// The kernel refuses descriptors beyond these; so do we, which also keeps
// every sum far from overflow.
constexpr std::uint32_t MaxReportSize = 256;        // bits per field
constexpr std::uint32_t MaxReportCount = 12288;     // fields per item
constexpr std::uint64_t MaxReportBits = 1ULL << 35; // saturation point

struct GlobalState {
    std::uint32_t usagePage = 0;
    std::int64_t logicalMinimum = 0;
    std::int64_t logicalMaximum = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

// A Usage, Usage Minimum or Usage Maximum item as written; short ones take
// their page from the Usage Page in force at the main item.
struct LocalUsage {
    std::uint32_t value = 0;
    bool extended = false; // four bytes: the page is the high half
};

struct LocalState {
    std::vector<std::pair<LocalUsage, LocalUsage>> usages; // first, last
    bool haveMinimum = false;
    bool haveMaximum = false;
    LocalUsage minimum;
    LocalUsage maximum;

    void addRangeIfComplete()
    {
        if (!haveMinimum || !haveMaximum)
            return;
        usages.emplace_back(minimum, maximum);
        haveMinimum = haveMaximum = false;
    }
    void clear() { *this = LocalState(); }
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

std::int64_t signExtend(std::uint32_t value, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned bits = static_cast<unsigned>(8 * size);
    const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
    const auto wide = static_cast<std::int64_t>(value);
    return (value & sign) != 0 ? wide - static_cast<std::int64_t>(sign << 1) : wide;
}

std::vector<HidUsageRange> resolveUsages(const LocalState &local, std::uint32_t usagePage)
{
    const auto pageOf = [usagePage](const LocalUsage &u) {
        return static_cast<std::uint16_t>(u.extended ? u.value >> 16 : usagePage & 0xFFFFu);
    };
    std::vector<HidUsageRange> ranges;
    ranges.reserve(local.usages.size());
    for (const auto &[first, last] : local.usages) {
        HidUsageRange range;
        range.page = pageOf(first);
        range.first = static_cast<std::uint16_t>(first.value & 0xFFFFu);
        range.last = static_cast<std::uint16_t>(last.value & 0xFFFFu);
        // A backwards range names nothing we could count on.
        if (range.first <= range.last)
            ranges.push_back(range);
    }
    return ranges;
}

// Maps an element index to its usage through the ranges' running sizes.
class UsageIndex
{
public:
    explicit UsageIndex(const std::vector<HidUsageRange> &ranges) : m_ranges(ranges)
    {
        m_ends.reserve(ranges.size());
        std::uint64_t total = 0;
        for (const HidUsageRange &r : ranges) {
            total += static_cast<std::uint64_t>(r.last - r.first) + 1;
            m_ends.push_back(total);
        }
    }
    std::uint64_t size() const { return m_ends.empty() ? 0 : m_ends.back(); }
    // index < size()
    HidUsage at(std::uint64_t index) const
    {
        const auto it = std::upper_bound(m_ends.begin(), m_ends.end(), index);
        const auto k = static_cast<std::size_t>(it - m_ends.begin());
        const std::uint64_t start = k == 0 ? 0 : m_ends[k - 1];
        const HidUsageRange &r = m_ranges[k];
        return HidUsage{r.page, static_cast<std::uint16_t>(r.first + (index - start))};
    }

private:
    const std::vector<HidUsageRange> &m_ranges;
    std::vector<std::uint64_t> m_ends;
};

bool bitAt(std::span<const std::uint8_t> data, std::uint64_t bit)
{
    return ((data[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1u) != 0;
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

// Records an Input item as a button field when it is one: not constant,
// and either an array or a variable item of one-bit elements.
void addButtonField(HidDescriptorCollection &collection, const GlobalState &global,
                    const LocalState &local, std::uint32_t flags, std::uint64_t bitOffset)
{
    if ((flags & FlagConstant) != 0 || global.reportSize == 0 || global.reportCount == 0)
        return;
    const bool isArray = (flags & FlagVariable) == 0;
    if (isArray ? global.reportSize > HidDescriptorLimits::MaxArrayElementBits
                : global.reportSize != 1)
        return;
    HidButtonField field;
    field.usages = resolveUsages(local, global.usagePage);
    if (field.usages.empty())
        return; // nothing for its elements to name
    field.reportId = static_cast<std::uint8_t>(global.reportId);
    field.bitOffset = bitOffset;
    field.bitSize = global.reportSize;
    field.count = global.reportCount;
    field.isArray = isArray;
    field.logicalMinimum = global.logicalMinimum;
    field.logicalMaximum = global.logicalMaximum;
    collection.inputButtons.push_back(std::move(field));
}

} // namespace

HidDescriptorInfo parseHidReportDescriptor(std::span<const std::uint8_t> descriptor)
{
    HidDescriptorInfo info;
    if (descriptor.size() > HidDescriptorLimits::MaxDescriptorSize)
        return fail(std::move(info), "descriptor too large");

    GlobalState global;
    std::vector<GlobalState> globalStack;
    LocalState local;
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
                if (kind == 0)
                    addButtonField(info.collections.back(), global, local, value, bits);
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
            local.clear();
            break;
        case Global:
            switch (tag) {
            case TagUsagePage:
                global.usagePage = value;
                break;
            case TagLogicalMinimum:
                global.logicalMinimum = signExtend(value, dataSize);
                break;
            case TagLogicalMaximum:
                // Read as unsigned unless the minimum is negative, as Linux
                // does: many devices write 0..255 as "25 FF".
                global.logicalMaximum = global.logicalMinimum < 0
                                            ? signExtend(value, dataSize)
                                            : static_cast<std::int64_t>(value);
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
        case Local: {
            const LocalUsage usage{value, dataSize == 4};
            if (tag == TagUsage) {
                if (!haveUsage) {
                    haveUsage = true;
                    firstUsage = value;
                    firstUsageSize = dataSize;
                }
                local.usages.emplace_back(usage, usage);
            } else if (tag == TagUsageMinimum) {
                local.minimum = usage;
                local.haveMinimum = true;
                local.addRangeIfComplete();
            } else if (tag == TagUsageMaximum) {
                local.maximum = usage;
                local.haveMaximum = true;
                local.addRangeIfComplete();
            }
            break;
        }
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

std::uint32_t hidMaxUsageListLength(std::span<const HidButtonField> fields)
{
    std::uint64_t total = 0;
    for (const HidButtonField &field : fields)
        total =
            std::min<std::uint64_t>(total + field.count, std::numeric_limits<std::uint32_t>::max());
    return static_cast<std::uint32_t>(total);
}

HidUsagesStatus hidUsagesOn(std::span<const HidButtonField> fields,
                            std::span<const std::uint8_t> report, std::size_t maxUsages,
                            std::vector<HidUsage> &usages)
{
    usages.clear();
    if (report.empty())
        return HidUsagesStatus::NoSuchReport;
    const std::uint8_t reportId = report[0];
    const std::span<const std::uint8_t> data = report.subspan(1);
    const std::uint64_t dataBits = static_cast<std::uint64_t>(data.size()) * 8;
    bool found = false;
    for (const HidButtonField &field : fields) {
        if (field.reportId != reportId)
            continue;
        found = true;
        const UsageIndex index(field.usages);
        if (index.size() == 0)
            continue;
        for (std::uint32_t i = 0; i < field.count; ++i) {
            const std::uint64_t start =
                field.bitOffset + static_cast<std::uint64_t>(i) * field.bitSize;
            if (start >= dataBits || dataBits - start < field.bitSize)
                break; // the rest of the field lies beyond the report
            HidUsage usage;
            if (!field.isArray) {
                if (!bitAt(data, start))
                    continue;
                usage = index.at(std::min<std::uint64_t>(i, index.size() - 1));
            } else {
                std::uint64_t raw = 0;
                for (std::uint32_t b = 0; b < field.bitSize; ++b)
                    if (bitAt(data, start + b))
                        raw |= std::uint64_t{1} << b;
                auto value = static_cast<std::int64_t>(raw);
                if (field.logicalMinimum < 0 && field.bitSize > 0 &&
                    (raw >> (field.bitSize - 1)) != 0)
                    value -= static_cast<std::int64_t>(std::uint64_t{1} << field.bitSize);
                // Out of range means "no usage in this slot".
                if (value < field.logicalMinimum || value > field.logicalMaximum)
                    continue;
                const auto position = static_cast<std::uint64_t>(value - field.logicalMinimum);
                if (position >= index.size())
                    continue;
                usage = index.at(position);
            }
            if (usage.usage == 0)
                continue;
            if (usages.size() >= maxUsages) {
                usages.clear();
                return HidUsagesStatus::TooMany;
            }
            usages.push_back(usage);
        }
    }
    return found ? HidUsagesStatus::Success : HidUsagesStatus::NoSuchReport;
}
