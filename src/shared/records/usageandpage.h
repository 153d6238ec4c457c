// The HID top-level collection every device transfer addresses: usage, then
// usage page, 16 bits each.
#pragma once

#include <cstdint>

struct USAGE_AND_PAGE {
    std::uint16_t Usage;
    std::uint16_t UsagePage;
};

static_assert(sizeof(USAGE_AND_PAGE) == 4);

// The mouse's vendor collection: usage page 0xFFA0, usage 1.
inline constexpr USAGE_AND_PAGE VantorMouseUsageAndPage{1, 0xFFA0};
