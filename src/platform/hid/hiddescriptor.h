// HID report-descriptor parser: finds the top-level collections of one HID
// interface and the report lengths each of them needs, as the Windows HID
// class reports them in its capabilities. The descriptor comes from the
// device, so the parser never trusts it: every read is bounds-checked,
// nesting and the global stack are limited, and sizes saturate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct HidDescriptorCollection {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // Longest report of each kind, report ID byte included, 0 if none. As
    // on Windows the ID byte is counted even when the interface uses no
    // report IDs (it is sent and received as 0 there).
    std::uint32_t inputReportLength = 0;
    std::uint32_t outputReportLength = 0;
    std::uint32_t featureReportLength = 0;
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
} // namespace HidDescriptorLimits

HidDescriptorInfo parseHidReportDescriptor(std::span<const std::uint8_t> descriptor);
