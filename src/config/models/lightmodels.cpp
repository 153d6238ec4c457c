#include "config/models/lightmodels.h"

namespace LightModel
{

const std::array<std::uint32_t, SwatchCount> &palette()
{
    // Opaque except FF6B01; alpha is not part of the stored colour.
    static const std::array<std::uint32_t, SwatchCount> colours = {
        0xFFB90001, 0xFFFE0000, 0xFFFF4700, 0xFEFF6B01, 0xFFFF9D45, 0xFFFFBA58, 0xFFF8E801,
        0xFFF6FF4E, 0xFFC9FF4F, 0xFFA6FF4F, 0xFF84FF4E, 0xFF00FF01, 0xFF02B534, 0xFF00A536,
        0xFF00CF7B, 0xFF00D09E, 0xFF00CBCF, 0xFF6BE1E3, 0xFF29C5FE, 0xFF26A2EA, 0xFF649EF0,
        0xFF2484EA, 0xFF0048FE, 0xFF0E0FFF, 0xFF0F0FBD, 0xFF5907FF, 0xFF790CFF, 0xFFA10CFE,
        0xFFAA6CE7, 0xFFB30AD7, 0xFFC90BFF, 0xFFCE0ADA, 0xFFD90A7E,
    };
    return colours;
}

LightView fromLed(const TLEDCONFIG &led)
{
    auto radio = [](int level) {
        return level >= 0 && level <= 3 ? level : -1;
    };
    return {led.R, led.G, led.B, radio(led.BRIGHT_LEVEL), radio(led.BREATH_SPEED)};
}

TLEDCONFIG withColour(TLEDCONFIG cache, std::uint32_t rgb)
{
    cache.R = static_cast<Byte>((rgb >> 16) & 0xFF);
    cache.G = static_cast<Byte>((rgb >> 8) & 0xFF);
    cache.B = static_cast<Byte>(rgb & 0xFF);
    return cache;
}

} // namespace LightModel
