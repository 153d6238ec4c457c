// "Apply": saves the whole profile set, then writes stored profiles 0 and 1
// into the mouse's two memory locations through its MouseLink and reads
// them back. The configuration window, qxctl and the tests drive the same
// sequence; what differs between them sits behind SessionHost, how the set
// is saved behind ApplyStorage.
#pragma once

#include "shared/apply/pointersettingscache.h"
#include "shared/records/records.h"
#include "shared/session/sessionhost.h"

#include <QString>

#include <cstdint>

class TDM;
class MouseLink;

// The window-wide values the sequence reads and sets.
struct ApplyState {
    bool SettingsChanged = false;
    bool ReportRateChanged = false;
    Byte DriverModeRecord[2] = {0, 0}; // mode, value
    TPointerSettingsCache PointerSettingsCache{};
    // Every location is read back after its writes; off only to measure what
    // the read-back costs.
    bool Verify = true;
};

// How the sequence saves. The profile session takes the store's lock for
// each of these alone: never while the mouse is written or a dialog is open.
class ApplyStorage
{
public:
    virtual ~ApplyStorage() = default;
    // Step 1: the current profile, all stored profiles (registry and files)
    // and the profile-set record.
    virtual void saveProfileSet() = 0;
    // Step 8: the level read from the mouse becomes the current profile's
    // current level, saved into the registry.
    virtual void saveCurrentLevel(Integer level) = 0;
    // The mouse took everything; the monitor is told next.
    virtual void written() {}
};

enum class ApplyResult {
    Written,          // both locations written and read back, the monitor told
    NoMouse,          // nothing sent; the profile set is saved
    EncodingError,    // a profile cannot be encoded; nothing of it was written
    DeviceError,      // the mouse refused a transfer part way
    StoppedAnswering, // the mouse did not answer in time; nothing sent after that
    Unreachable,      // this program has no way to the mouse
    Mismatch,         // the mouse holds other bytes than were written
};

struct ApplyOutcome {
    ApplyResult result = ApplyResult::NoMouse;
    QString detail;         // translated, for everything but Written and NoMouse
    std::uint32_t code = 0; // the failing transfer's code for DeviceError
    bool ok() const { return result == ApplyResult::Written; }
};

// The full apply. The profile set is saved first whatever happens next.
ApplyOutcome ApplySettings(TDM &dm, MouseLink &mouse, SessionHost &host, ApplyState &state,
                           ApplyStorage &storage);

// The outcome of a link operation, encoding errors named for `profile`.
ApplyOutcome applyOutcomeOf(const LinkOutcome &outcome, const TMouseProfileInfo &profile);

// The pointer settings of the current profile, as the window keeps them.
TPointerSettingsCache pointerSettingsOf(const TMouseProfileInfo &profile);
