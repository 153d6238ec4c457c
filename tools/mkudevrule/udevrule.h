// The udev rule that gives the logged-in user the mouse's hidraw node, made
// from the hardware IDs of config.ini [IncludeHIDDeviceList].
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace UdevRule
{

// What a hidraw rule can match of one hardware ID. A hidraw node stands for a
// whole HID interface, so the collection (ColNN) and revision are not used.
struct Match {
    QString vendor;    // 4 upper-case hex digits
    QString product;   // 4 upper-case hex digits; empty: any product of the vendor
    QString interface; // bInterfaceNumber, 2 hex digits; empty: any interface
    bool operator==(const Match &) const = default;
};

// "HID\VID_1234&PID_ABCD&REV_0100&MI_01&Col02" -> 1234, ABCD, 01. IDs without
// a vendor (HID_DEVICE_UP:..., HID_DEVICE) or of any other form give nothing.
std::optional<Match> parseHardwareId(const QString &id);

// The simulated mouse that qxmouse-uhid creates (USB, 1209:0001).
Match uhidTestMouse();

// The rule file's text: one uaccess rule per distinct match, in the order of
// the IDs. Without any usable ID only the simulated mouse is matched.
// unusable receives the IDs that could not be turned into a match.
QString ruleText(const QStringList &hardwareIds, QStringList *unusable = nullptr);

// The HID modaliases of the configured IDs ("hid:b0003g*v00001234p0000ABCD"),
// for the AppStream data; none without a configured ID.
QStringList modaliases(const QStringList &hardwareIds);

// The AppStream template with its "%MODALIASES%" line replaced by one
// <modalias> element per modalias (the line is dropped when there is none).
QString fillMetainfo(const QString &templateText, const QStringList &modaliases);

} // namespace UdevRule
