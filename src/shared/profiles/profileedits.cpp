#include "shared/profiles/profileedits.h"

#include "shared/profiles/profilemanager.h"

#include <algorithm>

namespace ProfileEdits
{

namespace
{

bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

bool validLevel(int level)
{
    return inRange(level, 0, DpiLevels - 1);
}

TLEDCONFIG ledCache(const TMouseProfileInfo &profile)
{
    TLEDCONFIG cache = profile.ConfigInfo.LEDConfig;
    cache.BREATH_SECOND = 0;
    return cache;
}

} // namespace

int roundCpi(int value)
{
    const int down = (value / CpiStep) * CpiStep;
    return value - down >= CpiStep / 2 ? down + CpiStep : down;
}

Result setDpi(TMouseProfileInfo &profile, int level, int x, std::optional<int> y)
{
    if (!validLevel(level) || !inRange(x, MinCpi, MaxCpi) || (y && !inRange(*y, MinCpi, MaxCpi)))
        return Result::OutOfRange;
    auto &config = profile.ConfigInfo;
    auto &state = config.CPIState[level];
    const int rx = roundCpi(x);
    const bool linked = config.UseDiffentXY[level] == 1;
    if (linked && y && roundCpi(*y) != rx)
        return Result::LinkedAxes;
    state.CPIX = static_cast<Word>(rx);
    if (linked)
        state.CPIY = static_cast<Word>(rx);
    else if (y)
        state.CPIY = static_cast<Word>(roundCpi(*y));
    return Result::Done;
}

Result setDpiEnabled(TMouseProfileInfo &profile, int level, bool on)
{
    if (!validLevel(level))
        return Result::OutOfRange;
    auto &config = profile.ConfigInfo;
    if (!on) {
        bool otherOn = false;
        for (int i = 0; i < DpiLevels; ++i)
            otherOn = otherOn || (i != level && config.CPIState[i].Enabled == 1);
        if (!otherOn)
            return Result::LastLevel;
    }
    config.CPIState[level].Enabled = on ? 1 : 0;
    for (int i = 0; i < DpiLevels; ++i) {
        if (config.CPIState[i].Enabled == 1) {
            config.CurrentCPIIndex = i;
            break;
        }
    }
    config.CPILevel = DpiLevels;
    return Result::Done;
}

Result setLinkXY(TMouseProfileInfo &profile, int level, bool on)
{
    if (!validLevel(level))
        return Result::OutOfRange;
    profile.ConfigInfo.UseDiffentXY[level] = on ? 1 : 0;
    return Result::Done;
}

Result setDpiAxis(TMouseProfileInfo &profile, int level, int axis, int value)
{
    if (!validLevel(level) || (axis != 0 && axis != 1) || !inRange(value, MinCpi, MaxCpi))
        return Result::OutOfRange;
    auto &config = profile.ConfigInfo;
    auto &state = config.CPIState[level];
    const auto v = static_cast<Word>(roundCpi(value));
    if (config.UseDiffentXY[level] == 1 || axis == 0)
        state.CPIX = v;
    if (config.UseDiffentXY[level] == 1 || axis == 1)
        state.CPIY = v;
    return Result::Done;
}

int trackCpi(int value)
{
    return roundCpi(std::clamp(value, MinCpi, MaxCpi));
}

bool normaliseDpiLevels(TMouseProfileInfo &profile)
{
    bool changed = false;
    for (int i = 0; i < DpiLevels; ++i) {
        auto &state = profile.ConfigInfo.CPIState[i];
        const auto x = static_cast<Word>(trackCpi(state.CPIX));
        const auto y = static_cast<Word>(trackCpi(state.CPIY));
        changed = changed || x != state.CPIX || y != state.CPIY;
        state.CPIX = x;
        state.CPIY = y;
    }
    return changed;
}

Result setPointerSpeed(TMouseProfileInfo &profile, int speed)
{
    if (!PointerSpeedRange.contains(speed))
        return Result::OutOfRange;
    profile.ConfigInfo.PointerSpeed = static_cast<Word>(speed);
    return Result::Done;
}

Result setAcceleration(TMouseProfileInfo &profile, int level)
{
    if (!AccelerationRange.contains(level))
        return Result::OutOfRange;
    profile.ConfigInfo.PointerAcceleration = static_cast<Word>(level);
    return Result::Done;
}

Result setScrollLines(TMouseProfileInfo &profile, int lines)
{
    if (!ScrollLinesRange.contains(lines))
        return Result::OutOfRange;
    profile.ConfigInfo.VWheelSpeed = static_cast<Word>(lines);
    return Result::Done;
}

Result setDoubleClickTime(TMouseProfileInfo &profile, int milliseconds)
{
    if (!DoubleClickRange.contains(milliseconds))
        return Result::OutOfRange;
    profile.ConfigInfo.DoubleClickSpeed = static_cast<Word>(milliseconds);
    return Result::Done;
}

Result setLedColor(TMouseProfileInfo &profile, Byte r, Byte g, Byte b)
{
    TLEDCONFIG cache = ledCache(profile);
    cache.R = r;
    cache.G = g;
    cache.B = b;
    profile.ConfigInfo.LEDConfig = cache;
    return Result::Done;
}

Result setBrightness(TMouseProfileInfo &profile, int level)
{
    if (!LedLevelRange.contains(level))
        return Result::OutOfRange;
    TLEDCONFIG cache = ledCache(profile);
    cache.BRIGHT_LEVEL = static_cast<Byte>(level);
    profile.ConfigInfo.LEDConfig = cache;
    return Result::Done;
}

Result setBreathing(TMouseProfileInfo &profile, int speed)
{
    if (!LedLevelRange.contains(speed))
        return Result::OutOfRange;
    TLEDCONFIG cache = ledCache(profile);
    cache.BREATH_SPEED = static_cast<Byte>(speed);
    profile.ConfigInfo.LEDConfig = cache;
    return Result::Done;
}

Result setLedConfig(TMouseProfileInfo &profile, const TLEDCONFIG &cache)
{
    if (!LedLevelRange.contains(cache.BRIGHT_LEVEL) || !LedLevelRange.contains(cache.BREATH_SPEED))
        return Result::OutOfRange;
    profile.ConfigInfo.LEDConfig = cache;
    profile.ConfigInfo.LEDConfig.BREATH_SECOND = 0;
    return Result::Done;
}

void ledPreviewBytes(const TMouseProfileInfo &profile, Byte out[5])
{
    ledPreviewBytes(profile.ConfigInfo.LEDConfig, out);
}

void ledPreviewBytes(const TLEDCONFIG &led, Byte out[5])
{
    out[0] = static_cast<Byte>(255 - led.R);
    out[1] = static_cast<Byte>(255 - led.G);
    out[2] = static_cast<Byte>(255 - led.B);
    out[3] = led.BRIGHT_LEVEL;
    out[4] = led.BREATH_SPEED;
}

bool isValidReportRate(int hz)
{
    return hz == 125 || hz == 250 || hz == 500 || hz == 1000;
}

Result setReportRate(TDM &dm, int hz)
{
    if (!isValidReportRate(hz))
        return Result::OutOfRange;
    dm.FCurrentProfileInfo.ConfigInfo.ReportRate = static_cast<Word>(hz);
    dm.SaveBackToCurrentProfileInfo();
    for (int i = 0; i < StoredProfileCount; ++i) {
        auto stored = zeroedRecord<TMouseProfileInfo>();
        if (!dm.ReadProfileInfo(stored, i))
            continue;
        stored.ConfigInfo.ReportRate = static_cast<Word>(hz);
        dm.FProfileGroup[static_cast<std::size_t>(i)]->writeRecord(stored);
    }
    return Result::Done;
}

} // namespace ProfileEdits
