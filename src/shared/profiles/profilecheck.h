// Checks a profile record from outside (an imported file, a stored value) for
// what the window's controls could never have produced and for what the
// mouse cannot store. Pure: no storage, no widgets; texts are translated in
// the context "Profiles".
#pragma once

#include "shared/device/codec/deviceresult.h"
#include "shared/records/records.h"

#include <QString>

#include <optional>
#include <vector>

namespace ProfileCheck
{

enum class Field {
    DpiX, // index: DPI level 0..3
    DpiY,
    DpiEnabled,
    CurrentDpiLevel,
    DpiLevelCount,
    PollingRate,
    PointerSpeed,
    Acceleration,
    ScrollLines,
    DoubleClickTime,
    Brightness,
    Breathing,
    MacroCount,
    Button, // index: button position as the window numbers them
    Macro,  // index: macro of the profile's list
    Other,  // nothing the window shows (e.g. a memory location)
};

struct Finding {
    Field field = Field::Other;
    int index = -1;
    qint64 value = 0;
    // True for the field that stops the device encoder: an apply of this
    // profile writes nothing.
    bool stopsEncoding = false;
    // Names the field, its value and the allowed values or the reason.
    QString text;
};

// Values outside the ranges of the window's controls, in the order the
// window shows them, followed by the field that stops the device encoder,
// if any. Empty for every profile the window and qxctl can make.
std::vector<Finding> checkProfile(const TMouseProfileInfo &profile);

// The field that stops the device encoder, or nothing when the profile
// encodes.
std::optional<Finding> encodingStop(const TMouseProfileInfo &profile);

// The finding for an error of the device encoder on this profile.
Finding findingFor(const TMouseProfileInfo &profile, const DeviceError &error);

// Stable name of a field for scripts ("pointerSpeed", "dpiX", ...).
const char *fieldName(Field field);

// Whether any finding concerns that field (and index, unless it is -1).
bool concerns(const std::vector<Finding> &findings, Field field, int index = -1);

} // namespace ProfileCheck
