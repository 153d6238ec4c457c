#include "platform/pointer/x11/libinputmice.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

// Xlib after Qt: its macros clash with Qt names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XI.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>

namespace libinputprops
{

std::optional<double> accelSpeedOf(const XInputProperty &property)
{
    if (property.type != "FLOAT" || property.format != 32 || property.data.size() != 4)
        return std::nullopt;
    std::uint32_t bits = 0;
    std::memcpy(&bits, property.data.constData(), sizeof bits);
    return static_cast<double>(std::bit_cast<float>(bits));
}

XInputProperty accelSpeedProperty(double speed)
{
    const auto bits =
        std::bit_cast<std::uint32_t>(static_cast<float>(std::clamp(speed, -1.0, 1.0)));
    QByteArray data(4, '\0');
    std::memcpy(data.data(), &bits, sizeof bits);
    return {"FLOAT", 32, data};
}

namespace
{

// Adaptive and flat lead the list; newer drivers add custom after them.
bool isProfileList(const XInputProperty &property)
{
    return property.type == "INTEGER" && property.format == 8 && property.data.size() >= 2;
}

} // namespace

std::optional<bool> profileFlatOf(const XInputProperty &property)
{
    if (!isProfileList(property))
        return std::nullopt;
    const qsizetype enabled = std::count_if(property.data.cbegin(), property.data.cend(),
                                            [](char item) { return item != 0; });
    if (enabled != 1 || (property.data[0] == 0 && property.data[1] == 0))
        return std::nullopt;
    return property.data[1] != 0;
}

std::optional<XInputProperty> withProfile(const XInputProperty &current, bool flat)
{
    if (!isProfileList(current))
        return std::nullopt;
    XInputProperty changed = current;
    changed.data.fill('\0');
    changed.data[flat ? 1 : 0] = 1;
    return changed;
}

} // namespace libinputprops

namespace
{

// Xlib's default error handler ends the process; a device can go away
// between listing and changing it, and a driver can refuse a value.
std::atomic<int> g_xinputError{0};

int keepXInputError(Display *, XErrorEvent *error)
{
    g_xinputError = error->error_code;
    return 0;
}

class X11InputDevices : public XInputDevices
{
public:
    explicit X11InputDevices(Display *display) : m_display(display) {}
    ~X11InputDevices() override { XCloseDisplay(m_display); }
    X11InputDevices(const X11InputDevices &) = delete;
    X11InputDevices &operator=(const X11InputDevices &) = delete;

    std::vector<XInputDeviceInfo> devices() override
    {
        std::vector<XInputDeviceInfo> list;
        int count = 0;
        XDeviceInfo *info = XListInputDevices(m_display, &count);
        if (!info)
            return list;
        const Atom touchpad = XInternAtom(m_display, XI_TOUCHPAD, True);
        for (int i = 0; i < count; ++i) {
            XInputDeviceInfo device;
            device.id = static_cast<int>(info[i].id);
            device.name = QString::fromLocal8Bit(info[i].name);
            device.pointer = info[i].use == IsXExtensionPointer;
            device.touchpad = touchpad != None && info[i].type == touchpad;
            list.push_back(device);
        }
        XFreeDeviceList(info);
        return list;
    }

    std::optional<XInputProperty> property(int device, const QByteArray &name) override
    {
        const Atom atom = XInternAtom(m_display, name.constData(), True);
        if (atom == None)
            return std::nullopt;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        // Long enough (in 4-byte units) for every property we read.
        constexpr long Length = 16;
        const int status = trapped([&] {
            return XIGetProperty(m_display, device, atom, 0, Length, False, AnyPropertyType, &type,
                                 &format, &items, &after, &data);
        });
        if (status != Success || type == None || !data) {
            if (data)
                XFree(data);
            return std::nullopt;
        }
        XInputProperty property;
        char *typeName = XGetAtomName(m_display, type);
        property.type = typeName;
        XFree(typeName);
        property.format = format;
        property.data = QByteArray(reinterpret_cast<const char *>(data),
                                   static_cast<qsizetype>(items) * format / 8);
        XFree(data);
        return property;
    }

    bool setProperty(int device, const QByteArray &name, const XInputProperty &value) override
    {
        const int itemBytes = value.format / 8;
        if (itemBytes <= 0 || value.data.size() % itemBytes != 0)
            return false;
        const Atom atom = XInternAtom(m_display, name.constData(), False);
        const Atom type = XInternAtom(m_display, value.type.constData(), False);
        QByteArray data = value.data;
        const int status = trapped([&] {
            XIChangeProperty(m_display, device, atom, type, value.format, XIPropModeReplace,
                             reinterpret_cast<unsigned char *>(data.data()),
                             static_cast<int>(data.size() / itemBytes));
            return Success;
        });
        return status == Success;
    }

private:
    // Runs the requests and waits for the server's answer: an X error comes
    // back as its code instead of ending the process.
    template <typename Requests> int trapped(Requests requests)
    {
        XSync(m_display, False);
        g_xinputError = 0;
        const XErrorHandler previous = XSetErrorHandler(keepXInputError);
        int status = requests();
        XSync(m_display, False);
        XSetErrorHandler(previous);
        const int error = g_xinputError.exchange(0);
        return error != 0 ? error : status;
    }

    Display *m_display;
};

} // namespace

std::unique_ptr<XInputDevices> openXInputDevices(const QString &displayName)
{
    const QByteArray name = displayName.toLocal8Bit();
    Display *display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return nullptr;
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<X11InputDevices>(display);
}

LibinputMice::LibinputMice(std::unique_ptr<XInputDevices> devices) : m_devices(std::move(devices))
{
}

std::vector<XInputDeviceInfo> LibinputMice::mice()
{
    std::vector<XInputDeviceInfo> mice;
    for (const XInputDeviceInfo &device : m_devices->devices()) {
        if (!device.pointer || device.touchpad)
            continue;
        const std::optional<XInputProperty> speed =
            m_devices->property(device.id, libinputprops::AccelSpeed);
        if (speed && libinputprops::accelSpeedOf(*speed))
            mice.push_back(device);
    }
    return mice;
}

std::vector<int> LibinputMice::idsOf(const QString &name)
{
    std::vector<int> ids;
    for (const XInputDeviceInfo &device : mice()) {
        if (device.name == name)
            ids.push_back(device.id);
    }
    return ids;
}

QStringList LibinputMice::names()
{
    std::lock_guard lock(m_mutex);
    QStringList names;
    for (const XInputDeviceInfo &device : mice()) {
        if (!names.contains(device.name))
            names << device.name;
    }
    return names;
}

std::optional<double> LibinputMice::speed(const QString &name)
{
    std::lock_guard lock(m_mutex);
    for (int id : idsOf(name)) {
        if (const auto value = m_devices->property(id, libinputprops::AccelSpeed))
            return libinputprops::accelSpeedOf(*value);
    }
    return std::nullopt;
}

std::optional<bool> LibinputMice::flat(const QString &name)
{
    std::lock_guard lock(m_mutex);
    for (int id : idsOf(name)) {
        if (const auto value = m_devices->property(id, libinputprops::AccelProfileEnabled))
            return libinputprops::profileFlatOf(*value);
    }
    return std::nullopt;
}

bool LibinputMice::setSpeed(const QString &name, double speed)
{
    std::lock_guard lock(m_mutex);
    bool any = false;
    for (int id : idsOf(name))
        any = m_devices->setProperty(id, libinputprops::AccelSpeed,
                                     libinputprops::accelSpeedProperty(speed)) ||
              any;
    return any;
}

bool LibinputMice::setFlat(const QString &name, bool flat)
{
    std::lock_guard lock(m_mutex);
    bool any = false;
    for (int id : idsOf(name)) {
        const auto current = m_devices->property(id, libinputprops::AccelProfileEnabled);
        const auto changed = current ? libinputprops::withProfile(*current, flat) : std::nullopt;
        if (changed)
            any = m_devices->setProperty(id, libinputprops::AccelProfileEnabled, *changed) || any;
    }
    return any;
}
