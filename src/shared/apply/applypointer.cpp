#include "shared/apply/applypointer.h"

#include "platform/pointer/pointersettings.h"
#include "shared/apply/tuithread.h"

#include <cstring>

bool accelerationForLevel(Integer level, PointerAcceleration *values)
{
    static constexpr PointerAcceleration Levels[] = {
        {0, 0, 0}, // off
        {7, 0, 1},
        {4, 6, 2},
        {4, 0, 1},
    };
    if (level < 0 || level > 3)
        return false;
    *values = Levels[level];
    return true;
}

bool ApplyPointerSettings(const TPointerSettingsCache &settings, PointerSettingsAdapter &adapter)
{
    PointerAcceleration acceleration{};
    if (!accelerationForLevel(settings.AccelerationLevel, &acceleration))
        return false;
    // Each setting is independent: one the desktop refuses does not keep
    // the others from being set.
    bool ok = adapter.setMouseAcceleration(acceleration.threshold1, acceleration.threshold2,
                                           acceleration.acceleration);
    ok = adapter.setMouseSpeed(settings.PointerSpeed) && ok;
    ok = adapter.setWheelScrollLines(settings.WheelScrollLines) && ok;
    return ok;
}

bool startApplyPointerSettings(const TPointerSettingsCache &settings,
                               std::shared_ptr<PointerSettingsAdapter> adapter)
{
    if (!adapter)
        return false;
    return TuiThread::ThreadCallFunction(
        [adapter = std::move(adapter)](void *Buffer, quint32 BufferSize) {
            TPointerSettingsCache copy{};
            if (BufferSize != sizeof copy)
                return;
            std::memcpy(&copy, Buffer, sizeof copy);
            ApplyPointerSettings(copy, *adapter);
        },
        &settings, sizeof settings);
}
