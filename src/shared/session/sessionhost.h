// What a program does for its profile session where the programs differ:
// dialogs, the progress display, letting window messages run, sleeping,
// the pointer settings worker and telling the monitor. The window, qxctl
// and the monitor each implement it once.
#pragma once

#include "shared/apply/pointersettingscache.h"
#include "shared/device/link/mouselink.h"

#include <QString>

#include <cstdint>

class SessionHost : public WritePacing
{
public:
    // The message dialog (title, text), both already translated.
    virtual void showWarning(const QString &title, const QString &text) = 0;
    // Hands the pointer settings to a worker thread; must not wait for it.
    virtual void startPointerSettings(const TPointerSettingsCache &settings) = 0;
    // Message 0x1B7B to the monitor's window, when there is one.
    virtual void notifyMonitor(std::int64_t wParam, std::int64_t lParam) = 0;
    // An apply after a polling-rate change ends by disabling "Apply".
    virtual void disableApply() {}
};
