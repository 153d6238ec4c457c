// Gives the pointer settings of an apply to the desktop: acceleration from
// the level, then pointer speed, then wheel scroll lines. Runs on a worker
// thread so that a slow desktop does not hold up the window.
#pragma once

#include "shared/apply/pointersettingscache.h"

#include <functional>
#include <memory>

class PointerSettingsAdapter;

struct PointerAcceleration {
    int threshold1;
    int threshold2;
    int acceleration;
};

// The three acceleration values of a level 0..3; false for any other level.
bool accelerationForLevel(Integer level, PointerAcceleration *values);

// Which settings the desktop did not take.
struct PointerSettingsRefused {
    bool acceleration = false;
    bool speed = false;
    bool scrollLines = false;
    bool any() const { return acceleration || speed || scrollLines; }
};

// Sets acceleration, speed and scroll lines in that order. A level outside
// 0..3 is a caller error: nothing is set and false is returned. Otherwise
// all three are attempted and true means the desktop took all three;
// *refused (if given) says which it did not take.
bool ApplyPointerSettings(const TPointerSettingsCache &settings, PointerSettingsAdapter &adapter,
                          PointerSettingsRefused *refused = nullptr);

// Runs ApplyPointerSettings with a copy of the settings on its own thread
// (TuiThread) and returns at once; the thread keeps the adapter alive and
// hands what was refused to `done` (if given) on that thread. False when no
// thread was started (no adapter, or the system refused one).
bool startApplyPointerSettings(const TPointerSettingsCache &settings,
                               std::shared_ptr<PointerSettingsAdapter> adapter,
                               std::function<void(const PointerSettingsRefused &)> done = {});
