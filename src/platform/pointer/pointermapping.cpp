#include "platform/pointer/pointermapping.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pointermapping
{

namespace
{

struct LevelTriple {
    int threshold1;
    int threshold2;
    int acceleration;
};

// The triples the apply hands over for levels 0..3.
constexpr LevelTriple LevelTriples[] = {{0, 0, 0}, {7, 0, 1}, {4, 6, 2}, {4, 0, 1}};

// Per level: factor (in halves) and threshold of the X pointer control at
// speed 10. Level 0 multiplies almost every movement by the speed alone;
// level 3 starts accelerating sooner than level 1, level 2 harder.
struct XLevel {
    int factorHalves;
    int threshold;
};
constexpr XLevel XLevels[] = {{2, 1}, {4, 4}, {6, 4}, {4, 2}};

} // namespace

std::optional<int> levelOfAcceleration(int threshold1, int threshold2, int acceleration)
{
    for (int level = 0; level < 4; ++level) {
        const LevelTriple &t = LevelTriples[level];
        if (t.threshold1 == threshold1 && t.threshold2 == threshold2 &&
            t.acceleration == acceleration)
            return level;
    }
    return std::nullopt;
}

double libinputSpeed(int speed)
{
    speed = std::clamp(speed, 1, 20);
    if (speed <= 10)
        return (speed - 10) / 9.0;
    return (speed - 10) / 10.0;
}

int speedOfLibinput(double value)
{
    value = std::clamp(value, -1.0, 1.0);
    const double speed = value <= 0 ? 10 + value * 9 : 10 + value * 10;
    return static_cast<int>(std::lround(speed));
}

double mateMotionAcceleration(int speed)
{
    return 1 + (libinputSpeed(speed) + 1) * 4.5;
}

AccelProfile libinputProfile(int level)
{
    return level == 0 ? AccelProfile::Flat : AccelProfile::Adaptive;
}

int speedMultiplier32(int speed)
{
    // Slow end halves the multiplier per step, then eighths up to 1 at 10,
    // then quarters up to 3.5 at 20.
    static constexpr int Table[] = {1,  2,  4,  8,  12, 16, 20, 24, 28,  32,
                                    40, 48, 56, 64, 72, 80, 88, 96, 104, 112};
    return Table[std::clamp(speed, 1, 20) - 1];
}

std::optional<XPointerControl> xPointerControl(int level, int speed)
{
    if (level < 0 || level > 3)
        return std::nullopt;
    const XLevel &x = XLevels[level];
    // factor = halves/2 * multiplier/32 = halves * multiplier / 64
    int numerator = x.factorHalves * speedMultiplier32(speed);
    int denominator = 64;
    const int divisor = std::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
    return XPointerControl{numerator, denominator, x.threshold};
}

} // namespace pointermapping
