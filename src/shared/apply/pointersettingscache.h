// The window's copy of the pointer settings: kept up to date by the MAIN
// page and handed whole to the worker of an apply.
#pragma once

#include "shared/records/records.h"

struct TPointerSettingsCache {
    Integer PointerSpeed;      // 1..20
    Integer WheelScrollLines;  // 1..10
    Integer AccelerationLevel; // 0..3
};

static_assert(sizeof(TPointerSettingsCache) == 12);
