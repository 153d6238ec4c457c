// Feeds arbitrary bytes to the HID report-descriptor parser. Whatever it
// accepts must describe sane collections: lengths within what the limits
// allow, and the same answer for the same bytes. The same bytes, read as an
// input report, then go through the button fields of every collection: the
// usages listed must be named by a field and never more than the fields can
// turn on.
#include "platform/hid/hiddescriptor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
        check(a.inputButtons == b.inputButtons);
    }

    for (const HidDescriptorCollection &c : info.collections) {
        for (const HidButtonField &f : c.inputButtons) {
            check(!f.usages.empty() && f.count > 0);
            check(f.isArray
                      ? f.bitSize >= 1 && f.bitSize <= HidDescriptorLimits::MaxArrayElementBits
                      : f.bitSize == 1);
        }
        const std::uint32_t most = hidMaxUsageListLength(c.inputButtons);
        std::vector<HidUsage> usages;
        for (const std::size_t max : {std::size_t{4}, std::size_t{100}}) {
            const HidUsagesStatus status = hidUsagesOn(c.inputButtons, bytes, max, usages);
            if (status != HidUsagesStatus::Success) {
                check(usages.empty());
                continue;
            }
            check(usages.size() <= max && usages.size() <= most);
            for (const HidUsage &u : usages) {
                check(u.usage != 0);
                const bool named =
                    std::any_of(c.inputButtons.begin(), c.inputButtons.end(), [&](const auto &f) {
                        return f.reportId == bytes[0] &&
                               std::any_of(f.usages.begin(), f.usages.end(), [&](const auto &r) {
                                   return r.page == u.page && r.first <= u.usage &&
                                          u.usage <= r.last;
                               });
                    });
                check(named);
            }
        }
    }
    return 0;
}
