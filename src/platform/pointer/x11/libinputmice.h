// The live pointer change of a Plasma session on X11: the X input device
// properties the libinput X driver (xf86-input-libinput) offers on each
// pointer device, "libinput Accel Speed" (FLOAT, 32 bits, one value -1..1)
// and "libinput Accel Profile Enabled" (8-bit booleans in the order
// adaptive, flat[, custom], one of them set). Plasma's mouse settings module
// changes these on every pointer device that is not a touchpad.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct XInputDeviceInfo {
    int id = 0;
    QString name;
    bool pointer = false;  // a physical (extension) pointer, not the core pointer
    bool touchpad = false; // its device type is TOUCHPAD
};

struct XInputProperty {
    QByteArray type; // the type atom's name: "FLOAT", "INTEGER"...
    int format = 0;  // bits per item: 8, 16 or 32
    QByteArray data; // items as the server sends them, 4 bytes for 32-bit ones
    bool operator==(const XInputProperty &) const = default;
};

// What the X server offers; the X11 one is openXInputDevices().
class XInputDevices
{
public:
    virtual ~XInputDevices() = default;
    virtual std::vector<XInputDeviceInfo> devices() = 0;
    // nullopt when the device has no such property.
    virtual std::optional<XInputProperty> property(int device, const QByteArray &name) = 0;
    virtual bool setProperty(int device, const QByteArray &name, const XInputProperty &value) = 0;
};

// Null when the display cannot be opened or has no XInput 2.
std::unique_ptr<XInputDevices> openXInputDevices(const QString &displayName = {});

namespace libinputprops
{

inline constexpr char AccelSpeed[] = "libinput Accel Speed";
inline constexpr char AccelProfileEnabled[] = "libinput Accel Profile Enabled";

// The speed of a property that is libinput's speed; nullopt for any other.
std::optional<double> accelSpeedOf(const XInputProperty &property);
XInputProperty accelSpeedProperty(double speed);

// Whether the enabled profile is flat; nullopt for anything but one of
// adaptive or flat enabled (the custom profile included).
std::optional<bool> profileFlatOf(const XInputProperty &property);
// The device's profile property with only adaptive or only flat enabled,
// as long as the device has (counts) both; nullopt for anything else.
std::optional<XInputProperty> withProfile(const XInputProperty &current, bool flat);

} // namespace libinputprops

// The mice driven by libinput, by device name (X device ids are given out
// anew each time a device is plugged in). Several devices can share a name
// (a mouse and its keyboard part): all of them are changed.
class LibinputMice
{
public:
    explicit LibinputMice(std::unique_ptr<XInputDevices> devices);

    // Pointer devices that are not touchpads and carry libinput's speed.
    QStringList names();
    std::optional<double> speed(const QString &name);
    std::optional<bool> flat(const QString &name);
    // False when no device of that name took the value.
    bool setSpeed(const QString &name, double speed);
    bool setFlat(const QString &name, bool flat);

private:
    std::vector<XInputDeviceInfo> mice();
    std::vector<int> idsOf(const QString &name);

    std::mutex m_mutex;
    std::unique_ptr<XInputDevices> m_devices;
};
