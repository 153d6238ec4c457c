// What the DPI page shows of a profile: per level whether it is on, whether
// its axes are linked, and its X and Y as the tracks take them.
#pragma once

#include "shared/records/records.h"

#include <array>

struct DpiLevelView {
    bool on = false;
    bool linked = false;
    int x = 0;
    int y = 0;

    bool operator==(const DpiLevelView &) const = default;
};

namespace DpiModel
{

inline constexpr int Levels = 4;

std::array<DpiLevelView, Levels> fromProfile(const TMouseProfileInfo &profile);

} // namespace DpiModel
