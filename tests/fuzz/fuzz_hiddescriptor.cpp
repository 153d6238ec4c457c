// Feeds arbitrary bytes to the HID report-descriptor parser. Whatever it
// accepts must describe sane collections: lengths within what the limits
// allow, and the same answer for the same bytes.
#include "hiddescriptor.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace
{

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const HidDescriptorInfo info = parseHidReportDescriptor(bytes);
    if (!info.ok) {
        check(!info.error.empty());
        return 0;
    }
    check(info.collections.size() <= HidDescriptorLimits::MaxTopLevelCollections);
    // Every item adds at most 256 x 12288 bits; there are fewer items than bytes.
    const std::uint64_t maxBytes = static_cast<std::uint64_t>(size) * 256 * 12288 / 8 + 1;
    for (const HidDescriptorCollection &c : info.collections) {
        check(c.inputReportLength <= maxBytes);
        check(c.outputReportLength <= maxBytes);
        check(c.featureReportLength <= maxBytes);
    }
    const HidDescriptorInfo again = parseHidReportDescriptor(bytes);
    check(again.ok && again.usesReportIds == info.usesReportIds);
    check(again.collections.size() == info.collections.size());
    for (std::size_t i = 0; i < info.collections.size(); ++i) {
        const HidDescriptorCollection &a = info.collections[i];
        const HidDescriptorCollection &b = again.collections[i];
        check(a.usagePage == b.usagePage && a.usage == b.usage);
        check(a.inputReportLength == b.inputReportLength &&
              a.outputReportLength == b.outputReportLength &&
              a.featureReportLength == b.featureReportLength);
    }
    return 0;
}
