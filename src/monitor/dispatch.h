// The monitor's reading of the mouse's input reports: which message a report
// becomes, and what that message asks the monitor to do. Pure functions.
#pragma once

#include "shared/records/records.h"

#include <QByteArray>

#include <optional>

namespace Dispatch
{

// wParam of message 0x1D64 for the profile toggle of report 8.
inline constexpr int FirstProfile = 21;
inline constexpr int SecondProfile = 22;

struct DeviceEventMessage {
    int wParam;
    int lParam;
    bool operator==(const DeviceEventMessage &) const = default;
};

// Report 7 with a one-hot mask: the key index (lParam 1). Report 8 with data
// byte 0 = 1: the profile toggle. Anything else (other IDs, data not exactly
// 7 bytes, a mask naming no single key): nothing.
std::optional<DeviceEventMessage> messageForReport(quint8 reportId, const QByteArray &data);

enum class Action {
    None,
    MuteMicrophone,  // "Mute(Microphone)"
    PlayMacro,       // "Macro Play"
    ToggleRecording, // "Macro Record"
    SelectProfile,   // profile toggle: profile 0 or 1
};

struct Decision {
    Action action = Action::None;
    int profile = 0; // for SelectProfile
};

// What message 0x1D64 asks for, given the current profile. lParam tells the
// key path (1) from the profile toggle (0), so that a mask naming key 21 or
// 22 is not taken for a toggle.
Decision decide(const TMouseProfileInfo &profile, qint64 wParam, qint64 lParam);

} // namespace Dispatch
