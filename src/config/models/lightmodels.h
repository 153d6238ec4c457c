// What the LIGHT page shows of a profile's LED block, and its palette.
#pragma once

#include "shared/records/records.h"

#include <array>
#include <cstdint>

namespace LightModel
{

// The 33 swatches, by rows of seven from the top, as 0xAARRGGBB.
inline constexpr int SwatchCount = 33;
inline constexpr int SwatchColumns = 7;
const std::array<std::uint32_t, SwatchCount> &palette();

struct LightView {
    std::uint8_t r = 0, g = 0, b = 0;
    int brightness = -1; // radio of BRIGHT_LEVEL, -1 for none (outside 0..3)
    int breathing = -1;  // radio of BREATH_SPEED, -1 for none

    bool operator==(const LightView &) const = default;
};

LightView fromLed(const TLEDCONFIG &led);

// The working copy after a colour choice: only R, G and B change.
TLEDCONFIG withColour(TLEDCONFIG cache, std::uint32_t rgb);

} // namespace LightModel
