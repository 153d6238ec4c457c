// HID report-descriptor parser: finds the top-level collections of one HID
// interface, the report lengths each of them needs, as the Windows HID class
// reports them in its capabilities, and where the button fields of their
// input reports lie, so that the usages a report turns on can be listed. The
// descriptor comes from the device, so the parser never trusts it: every
// read is bounds-checked, nesting and the global stack are limited, and
// sizes saturate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A usage or a range of usages of one page, first..last inclusive.
struct HidUsageRange {
    std::uint16_t page = 0;
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    friend bool operator==(const HidUsageRange &, const HidUsageRange &) = default;
};

// One button field of an input report: a variable item of one-bit elements
// (each element is one button, on when its bit is set) or an array item
// (each element holds the index of a usage that is on). Everything else in
// a report (values, padding) is not a button.
struct HidButtonField {
    std::uint8_t reportId = 0;   // 0 when the interface numbers no reports
    std::uint64_t bitOffset = 0; // from the first byte after the report ID byte
    std::uint32_t bitSize = 0;   // bits per element
    std::uint32_t count = 0;     // elements
    bool isArray = false;
    std::int64_t logicalMinimum = 0;
    std::int64_t logicalMaximum = 0;
    // In descriptor order. Element i of a variable item takes usage i (the
    // last one repeats when there are fewer usages than elements); an array
    // element holding logicalMinimum + i names usage i.
    std::vector<HidUsageRange> usages;
    friend bool operator==(const HidButtonField &, const HidButtonField &) = default;
};

struct HidUsage {
    std::uint16_t page = 0;
    std::uint16_t usage = 0;
    friend bool operator==(const HidUsage &, const HidUsage &) = default;
};

struct HidDescriptorCollection {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // Longest report of each kind, report ID byte included, 0 if none. As
    // on Windows the ID byte is counted even when the interface uses no
    // report IDs (it is sent and received as 0 there).
    std::uint32_t inputReportLength = 0;
    std::uint32_t outputReportLength = 0;
    std::uint32_t featureReportLength = 0;
    // Button fields of the input reports, in descriptor order.
    std::vector<HidButtonField> inputButtons;
};

struct HidDescriptorInfo {
    std::vector<HidDescriptorCollection> collections; // in descriptor order
    bool usesReportIds = false;                       // a Report ID item occurs anywhere
    bool ok = true;    // false: malformed, collections must not be trusted
    std::string error; // why not ok (developer diagnostic)
};

// Upper bounds the parser enforces.
namespace HidDescriptorLimits
{
constexpr std::size_t MaxDescriptorSize = 64 * 1024; // larger than any real one (kernel: 4 KiB)
constexpr int MaxCollectionDepth = 32;
constexpr int MaxGlobalStackDepth = 16;
constexpr std::size_t MaxTopLevelCollections = 256;
// Array elements wider than this cannot name a usage index we could hold.
constexpr std::uint32_t MaxArrayElementBits = 32;
} // namespace HidDescriptorLimits

HidDescriptorInfo parseHidReportDescriptor(std::span<const std::uint8_t> descriptor);

// The most usages the button fields can turn on in one report, all reports
// together (the sum of their element counts; saturates).
std::uint32_t hidMaxUsageListLength(std::span<const HidButtonField> fields);

enum class HidUsagesStatus {
    Success,
    NoSuchReport, // no button field belongs to the report's ID
    TooMany,      // more usages are on than the caller can take
};

// The usages that are on in report (report ID byte first, as the Windows HID
// class hands reports over), in field and element order; at most maxUsages.
// Usage 0 means "no usage" and is never listed. Bits beyond the end of the
// report count as off.
HidUsagesStatus hidUsagesOn(std::span<const HidButtonField> fields,
                            std::span<const std::uint8_t> report, std::size_t maxUsages,
                            std::vector<HidUsage> &usages);
