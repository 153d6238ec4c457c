// The edits a user makes to the current profile, with the rules and ranges of
// the configuration window's controls. The window and qxctl both call these;
// each returns what happened and changes nothing unless it is Done.
#pragma once

#include "shared/records/records.h"

#include <optional>

class TDM;

namespace ProfileEdits
{

enum class Result {
    Done,
    OutOfRange, // a value outside the control's range
    LastLevel,  // switching off the only DPI level that is on
    LinkedAxes, // different X and Y for a level whose axes are linked
};

// Lowest and highest value a control takes.
struct ControlRange {
    int low;
    int high;
    constexpr bool contains(int value) const { return value >= low && value <= high; }
};

inline constexpr ControlRange PointerSpeedRange{1, 20};
inline constexpr ControlRange AccelerationRange{0, 3};
inline constexpr ControlRange ScrollLinesRange{1, 10};
inline constexpr ControlRange DoubleClickRange{200, 900}; // milliseconds
inline constexpr ControlRange LedLevelRange{0, 3};        // brightness and breathing

inline constexpr int DpiLevels = 4;
inline constexpr int MinCpi = 50;
inline constexpr int MaxCpi = 8200;
inline constexpr int CpiStep = 50;

// A DPI track takes multiples of 50 only: the nearest one.
int roundCpi(int value);

// Sets level `level` (0..3). Without y, a level with linked axes gets x on
// both axes and an unlinked one only its X value. Values are rounded to a
// multiple of 50 and must lie within 50..8200.
Result setDpi(TMouseProfileInfo &profile, int level, int x, std::optional<int> y = {});
// Turns a level on or off; the last level that is on cannot be turned off.
// The current level becomes the first level that is on.
Result setDpiEnabled(TMouseProfileInfo &profile, int level, bool on);
// "Link XY": the values are made equal only by the next setDpi.
Result setLinkXY(TMouseProfileInfo &profile, int level, bool on);
// A DPI track moved: value (rounded to a multiple of 50, within 50..8200) on
// axis 0 (X) or 1 (Y) of the level; a level with linked axes takes it on both.
Result setDpiAxis(TMouseProfileInfo &profile, int level, int axis, int value);
// A stored DPI value as a track shows it: clamped to 50..8200, then rounded
// to a multiple of 50.
int trackCpi(int value);
// What a refresh of the DPI page stores back: every level's X and Y as the
// tracks show them. True when a value changed.
bool normaliseDpiLevels(TMouseProfileInfo &profile);

Result setPointerSpeed(TMouseProfileInfo &profile, int speed);           // 1..20
Result setAcceleration(TMouseProfileInfo &profile, int level);           // 0..3
Result setScrollLines(TMouseProfileInfo &profile, int lines);            // 1..10
Result setDoubleClickTime(TMouseProfileInfo &profile, int milliseconds); // 200..900

// LED: every change stores 0 in BREATH_SECOND, as the lighting page does.
Result setLedColor(TMouseProfileInfo &profile, Byte r, Byte g, Byte b);
Result setBrightness(TMouseProfileInfo &profile, int level); // 0..3
Result setBreathing(TMouseProfileInfo &profile, int speed);  // 0..3

// The lighting page's working copy becomes the profile's LED block, all six
// bytes, with 0 in BREATH_SECOND. Brightness and breathing must be 0..3.
Result setLedConfig(TMouseProfileInfo &profile, const TLEDCONFIG &cache);

// The five LED bytes of the preview command for the profile's colour.
void ledPreviewBytes(const TMouseProfileInfo &profile, Byte out[5]);
void ledPreviewBytes(const TLEDCONFIG &led, Byte out[5]);

bool isValidReportRate(int hz); // 125, 250, 500, 1000
// The polling rate is one value for all profiles: sets it in the current
// profile and writes it into each of the five stored profiles.
Result setReportRate(TDM &dm, int hz);

} // namespace ProfileEdits
