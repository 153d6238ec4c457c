// The window-wide values of the configuration window that live beside it:
// the flags and caches the apply sequence reads and the pages edit.
#pragma once

#include "shared/records/records.h"
#include "shared/session/applysequence.h"

#include <QString>

struct ConfigWindowState {
    ApplyState apply;      // SettingsChanged, ReportRateChanged, mode record, pointer cache
    TLEDCONFIG LedCache{}; // working copy of the current profile's LEDConfig
    int FPlaceButtonTag = 0;
    int FCurrentMacro = -1;
    QString FMacroPath;
    QString FProfilePath;
    // True while a choice of the function menu runs (its dialogs are open).
    bool choosing = false;

    // The pointer cache and the first five LED bytes from a profile (at
    // creation and whenever the current profile is replaced).
    void loadCaches(const TMouseProfileInfo &profile);
    void loadLedCache(const TMouseProfileInfo &profile);
};
