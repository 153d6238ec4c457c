// How the profile's pointer values (speed 1..20, acceleration level 0..3,
// wheel lines, double-click time) become each desktop's own settings. Pure
// functions: every table is chosen so that the factory profile (speed 10,
// level 1) gives the desktop's default feel.
#pragma once

#include <optional>

namespace pointermapping
{

// The level whose acceleration triple (threshold1, threshold2, factor) this
// is, as the apply hands it over; nullopt for a triple of no level.
std::optional<int> levelOfAcceleration(int threshold1, int threshold2, int acceleration);

// The speed of the factory profile: each desktop's own default speed.
constexpr int FactorySpeed = 10;

// libinput's speed (-1..1, 0 = the desktop's default) for speed 1..20:
// 1 -> -1, 10 -> 0, 20 -> 1, linear on each side of 10. Clamped.
double libinputSpeed(int speed);
// The nearest speed 1..20 for a libinput speed (the inverse, for display).
int speedOfLibinput(double value);

// MATE's motion acceleration (its slider's 1..10) for speed 1..20. MATE's
// settings daemon turns 1..10 into libinput's -1..1 linearly, so this is
// the libinput speed carried over: 1 -> 1, 10 -> 5.5 (libinput's 0), 20 -> 10.
double mateMotionAcceleration(int speed);

// libinput acceleration profile of a level: level 0 is flat (no
// acceleration), levels 1..3 adaptive.
enum class AccelProfile { Flat, Adaptive };
AccelProfile libinputProfile(int level);

// The X core pointer control: pointer movement faster than `threshold`
// pixels per event is multiplied by numerator/denominator.
struct XPointerControl {
    int numerator;
    int denominator;
    int threshold;
    bool operator==(const XPointerControl &) const = default;
};
// Speed scales the level's factor by the multiplier a pointer speed stands
// for (1/32 at speed 1, 1 at 10, 3.5 at 20). Level 1 at speed 10 is the X
// server's default 2/1 above 4 pixels. Level outside 0..3: nullopt.
std::optional<XPointerControl> xPointerControl(int level, int speed);

// Multiplier of a pointer speed 1..20, in 32nds (speed 10 -> 32). Clamped.
int speedMultiplier32(int speed);

} // namespace pointermapping
