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

bool ApplyPointerSettings(const TPointerSettingsCache &settings, PointerSettingsAdapter &adapter,
                          PointerSettingsRefused *refused)
{
    PointerAcceleration acceleration{};
    if (!accelerationForLevel(settings.AccelerationLevel, &acceleration)) {
        if (refused)
            refused->acceleration = true;
        return false;
    }
    // Each setting is independent: one the desktop refuses does not keep
    // the others from being set.
    PointerSettingsRefused result;
    result.acceleration = !adapter.setMouseAcceleration(
        acceleration.threshold1, acceleration.threshold2, acceleration.acceleration);
    result.speed = !adapter.setMouseSpeed(settings.PointerSpeed);
    result.scrollLines = !adapter.setWheelScrollLines(settings.WheelScrollLines);
    if (refused)
        *refused = result;
    return !result.any();
}

bool startApplyPointerSettings(const TPointerSettingsCache &settings,
                               std::shared_ptr<PointerSettingsAdapter> adapter,
                               std::function<void(const PointerSettingsRefused &)> done)
{
    if (!adapter)
        return false;
    return TuiThread::ThreadCallFunction(
        [adapter = std::move(adapter), done = std::move(done)](void *Buffer, quint32 BufferSize) {
            TPointerSettingsCache copy{};
            if (BufferSize != sizeof copy)
                return;
            std::memcpy(&copy, Buffer, sizeof copy);
            PointerSettingsRefused refused;
            ApplyPointerSettings(copy, *adapter, &refused);
            if (done)
                done(refused);
        },
        &settings, sizeof settings);
}
