// "Apply": saves the whole profile set, then writes stored profiles 0 and 1
// into the mouse's two memory locations. The configuration window, qxctl and
// the tests drive the same sequence; what differs between them (dialogs, the
// progress display, letting window messages run, sleeping, notifying the
// monitor, the pointer settings worker) sits behind ApplyHost.
#pragma once

#include "shared/apply/pointersettingscache.h"
#include "shared/records/records.h"

#include <QString>

#include <cstdint>

class TDM;
class TuiHIDData;

// The window-wide values the sequence reads and sets.
struct ApplyState {
    bool SettingsChanged = false;
    bool ReportRateChanged = false;
    Byte DriverModeRecord[2] = {0, 0}; // mode, value
    TPointerSettingsCache PointerSettingsCache{};
};

class ApplyHost
{
public:
    virtual ~ApplyHost() = default;
    // The message dialog (title, text), both already translated.
    virtual void showWarning(const QString &title, const QString &text) = 0;
    // Starts the progress display with its timer interval.
    virtual void startProgress(int intervalMs) = 0;
    // One block of the write is done (for a progress figure); done <= total.
    virtual void blockWritten(int done, int total) = 0;
    // Lets window messages run between blocks.
    virtual void processEvents() = 0;
    // The sequence's fixed pauses.
    virtual void sleepMs(int ms) = 0;
    // Hands the pointer settings to a worker thread; must not wait for it.
    virtual void startPointerSettings(const TPointerSettingsCache &settings) = 0;
    // Message 0x1B7B to the monitor's window, when there is one.
    virtual void notifyMonitor(std::int64_t wParam, std::int64_t lParam) = 0;
    // The sequence ends by disabling "Apply" after a polling-rate change.
    virtual void disableApply() {}
};

// How the sequence saves: the profile session saves the set in one
// transaction under its lock (ProfileSession::apply).
class ApplyStorage
{
public:
    virtual ~ApplyStorage() = default;
    // Step 1: the current profile, all stored profiles (registry and files)
    // and the profile-set record.
    virtual void saveProfileSet() = 0;
    // Step 8: the current profile, into the registry.
    virtual void saveCurrentProfile() = 0;
};

enum class ApplyResult {
    Written,       // both locations written, the monitor told
    NoMouse,       // nothing sent; the profile set is saved
    EncodingError, // a profile cannot be encoded; nothing of it was written
    DeviceError,   // the mouse stopped answering part way
};

struct ApplyOutcome {
    ApplyResult result = ApplyResult::NoMouse;
    QString detail;         // for EncodingError and DeviceError, translated
    std::uint32_t code = 0; // the failing transfer's code for DeviceError
    bool ok() const { return result == ApplyResult::Written; }
};

// Fixed pauses of the sequence, in milliseconds.
inline constexpr int ApplyLocationPauseMs = 100;
inline constexpr int ApplyNotifyPauseMs = 100;

// The full apply. The profile set is saved first whatever happens next.
ApplyOutcome ApplySettings(TDM &dm, TuiHIDData &hid, ApplyHost &host, ApplyState &state,
                           ApplyStorage &storage);

// Writes one stored profile into memory location 0 or 1.
ApplyOutcome WriteMemoryLocation(const TMouseProfileInfo &profile, int location, TuiHIDData &hid,
                                 ApplyHost &host);

// The monitor's write after a macro recording: button table and macro slots
// of the current profile into location 0 or 1, between the two phase
// commands. Nothing is written when the profile's first macro is empty.
ApplyOutcome WriteRecordedMacro(const TMouseProfileInfo &profile, int location, TuiHIDData &hid,
                                ApplyHost &host);

// The pointer settings of the current profile, as the window keeps them.
TPointerSettingsCache pointerSettingsOf(const TMouseProfileInfo &profile);
