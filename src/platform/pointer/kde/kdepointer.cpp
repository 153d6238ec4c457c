#include "platform/pointer/kde/kdepointer.h"

#include "platform/pointer/kde/kconfigfile.h"
#include "platform/pointer/pointermapping.h"
#include "platform/pointer/x11/libinputmice.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QHash>

namespace
{

const QString KWinService = QStringLiteral("org.kde.KWin");
const QString DevicesPath = QStringLiteral("/org/kde/KWin/InputDevice");
const QString ManagerInterface = QStringLiteral("org.kde.KWin.InputDeviceManager");
const QString DeviceInterface = QStringLiteral("org.kde.KWin.InputDevice");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Native keys: "<file>:<group>:<key>" for file entries, "kwin:<device>:<property>"
// for KWin's devices, "xinput:<device name>:<property>" for X input devices.
const QString SpeedKey = QStringLiteral("kcminputrc:Mouse:XLbInptPointerAcceleration");
const QString FlatKey = QStringLiteral("kcminputrc:Mouse:XLbInptAccelProfileFlat");
const QString LinesKey = QStringLiteral("kdeglobals:KDE:WheelScrollLines");
const QString DoubleClickKey = QStringLiteral("kdeglobals:KDE:DoubleClickInterval");
const QString KWinSpeed = QStringLiteral("pointerAcceleration");
const QString KWinFlat = QStringLiteral("pointerAccelerationProfileFlat");
const QString KWinAdaptive = QStringLiteral("pointerAccelerationProfileAdaptive");
const QString XSpeed = QStringLiteral("speed");
const QString XFlat = QStringLiteral("flat");

struct NativeKey {
    QString source; // file, "kwin" or "xinput"
    QString device; // or group
    QString property;
};

// Device names may hold ':'; sources and properties do not.
std::optional<NativeKey> splitKey(const QString &key)
{
    const qsizetype first = key.indexOf(QLatin1Char(':'));
    const qsizetype last = key.lastIndexOf(QLatin1Char(':'));
    if (first <= 0 || last == first)
        return std::nullopt;
    return NativeKey{key.left(first), key.mid(first + 1, last - first - 1), key.mid(last + 1)};
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// KGlobalSettings: change type SettingsChanged, category SETTINGS_MOUSE.
constexpr int SettingsChanged = 3;
constexpr int SettingsMouse = 0;

using ChangedKeys = QHash<QString, QByteArrayList>;

std::optional<QVariant> kwinProperty(QDBusConnection bus, const QString &path,
                                     const QString &interface, const QString &property)
{
    QDBusMessage call = QDBusMessage::createMethodCall(KWinService, path, PropertiesInterface,
                                                       QStringLiteral("Get"));
    call << interface << property;
    const QDBusMessage reply = bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().value<QDBusVariant>().variant();
}

bool setKWinProperty(QDBusConnection bus, const QString &path, const QString &property,
                     const QVariant &value)
{
    QDBusMessage call = QDBusMessage::createMethodCall(KWinService, path, PropertiesInterface,
                                                       QStringLiteral("Set"));
    call << DeviceInterface << property << QVariant::fromValue(QDBusVariant(value));
    return bus.call(call).type() == QDBusMessage::ReplyMessage;
}

class KdePointerSettings : public NativePointerSettings
{
public:
    KdePointerSettings(PointerPreviousValues previous, KdePointerOptions options)
        : NativePointerSettings(std::move(previous)), m_options(std::move(options))
    {
        qDBusRegisterMetaType<QByteArrayList>();
        qDBusRegisterMetaType<ChangedKeys>();
    }

    QString name() const override { return QStringLiteral("kde"); }

    bool setAccelerationLevel(int level) override
    {
        const bool flat =
            pointermapping::libinputProfile(level) == pointermapping::AccelProfile::Flat;
        const QString value = boolText(flat);
        std::lock_guard lock(m_mutex);
        bool ok = changeUnlessUnset(FlatKey, value, level == 1);
        for (const QString &device : pointerDevices())
            ok = change(kwinKey(device, KWinFlat), value) && ok;
        for (const QString &mouse : x11Mice())
            ok = change(xinputKey(mouse, XFlat), value) && ok;
        return ok;
    }

    bool setMouseSpeed(int speed) override
    {
        const QString value = QString::number(pointermapping::libinputSpeed(speed), 'f', 3);
        std::lock_guard lock(m_mutex);
        bool ok = changeUnlessUnset(SpeedKey, value, speed == pointermapping::FactorySpeed);
        for (const QString &device : pointerDevices())
            ok = change(kwinKey(device, KWinSpeed), value) && ok;
        for (const QString &mouse : x11Mice())
            ok = change(xinputKey(mouse, XSpeed), value) && ok;
        return ok;
    }

    bool setWheelScrollLines(int lines) override
    {
        return change(LinesKey, QString::number(lines));
    }

    bool setDoubleClickTime(int ms) override { return change(DoubleClickKey, QString::number(ms)); }

    QStringList unsupported() const override
    {
        if (m_options.kwin || m_options.x11Mice)
            return {};
        return {QCoreApplication::translate("PointerSettings",
                                            "On Plasma under X11 the pointer speed and "
                                            "acceleration take effect at the next login")};
    }

protected:
    QStringList nativeKeys() const override
    {
        QStringList keys{SpeedKey, FlatKey, LinesKey, DoubleClickKey};
        auto *self = const_cast<KdePointerSettings *>(this);
        for (const QString &device : self->pointerDevices())
            keys << kwinKey(device, KWinSpeed) << kwinKey(device, KWinFlat);
        for (const QString &mouse : self->x11Mice())
            keys << xinputKey(mouse, XSpeed) << xinputKey(mouse, XFlat);
        return keys;
    }

    std::optional<QString> readNative(const QString &key) override
    {
        const std::optional<NativeKey> parts = splitKey(key);
        if (!parts)
            return std::nullopt;
        if (parts->source == QLatin1String("kwin")) {
            const std::optional<QVariant> value =
                kwinProperty(bus(), devicePath(parts->device), DeviceInterface, parts->property);
            if (!value)
                return std::nullopt;
            if (value->typeId() == QMetaType::Bool)
                return boolText(value->toBool());
            return QString::number(value->toDouble(), 'f', 3);
        }
        if (parts->source == QLatin1String("xinput"))
            return readXInput(parts->device, parts->property);
        KConfigText text;
        if (!readKConfigFile(filePath(parts->source), &text))
            return std::nullopt;
        // An absent key reads as "" (Plasma's default), which restores as absent.
        return QString::fromUtf8(
            text.value(parts->device.toUtf8(), parts->property.toUtf8()).value_or(QByteArray()));
    }

    bool writeNative(const QString &key, const QString &value) override
    {
        const std::optional<NativeKey> parts = splitKey(key);
        if (!parts)
            return false;
        if (parts->source == QLatin1String("kwin"))
            return writeKWin(parts->device, parts->property, value);
        if (parts->source == QLatin1String("xinput"))
            return writeXInput(parts->device, parts->property, value);
        const QByteArray group = parts->device.toUtf8();
        const QByteArray entry = parts->property.toUtf8();
        const bool written = editKConfigFile(filePath(parts->source), [&](KConfigText &text) {
            return value.isEmpty() ? text.remove(group, entry)
                                   : text.set(group, entry, value.toUtf8());
        });
        if (written)
            notifyChanged(parts->source, parts->device, entry);
        return written;
    }

private:
    // The factory value leaves a key the user never set unset, so that
    // Plasma's own default stays in charge.
    bool changeUnlessUnset(const QString &key, const QString &value, bool factoryValue)
    {
        if (factoryValue && readNative(key) == QString())
            return true;
        return change(key, value);
    }

    QString filePath(const QString &file) const
    {
        return m_options.configDir + QLatin1Char('/') + file;
    }

    static QString kwinKey(const QString &device, const QString &property)
    {
        return QStringLiteral("kwin:%1:%2").arg(device, property);
    }

    static QString xinputKey(const QString &mouse, const QString &property)
    {
        return QStringLiteral("xinput:%1:%2").arg(mouse, property);
    }

    QStringList x11Mice() { return m_options.x11Mice ? m_options.x11Mice->names() : QStringList(); }

    std::optional<QString> readXInput(const QString &mouse, const QString &property)
    {
        if (!m_options.x11Mice)
            return std::nullopt;
        if (property == XSpeed) {
            const std::optional<double> speed = m_options.x11Mice->speed(mouse);
            return speed ? std::optional(QString::number(*speed, 'f', 3)) : std::nullopt;
        }
        if (property == XFlat) {
            const std::optional<bool> flat = m_options.x11Mice->flat(mouse);
            return flat ? std::optional(boolText(*flat)) : std::nullopt;
        }
        return std::nullopt;
    }

    bool writeXInput(const QString &mouse, const QString &property, const QString &value)
    {
        if (!m_options.x11Mice)
            return false;
        if (property == XSpeed) {
            bool ok = false;
            const double speed = value.toDouble(&ok);
            return ok && m_options.x11Mice->setSpeed(mouse, speed);
        }
        if (property == XFlat)
            return m_options.x11Mice->setFlat(mouse, value == QLatin1String("true"));
        return false;
    }

    static QString devicePath(const QString &device)
    {
        return DevicesPath + QLatin1Char('/') + device;
    }

    // KWin's mice: pointer devices that are not touchpads.
    QStringList pointerDevices()
    {
        if (!m_options.kwin)
            return {};
        const std::optional<QVariant> names =
            kwinProperty(bus(), DevicesPath, ManagerInterface, QStringLiteral("devicesSysNames"));
        QStringList mice;
        if (!names)
            return mice;
        for (const QString &device : names->toStringList()) {
            const QString path = devicePath(device);
            const std::optional<QVariant> pointer =
                kwinProperty(bus(), path, DeviceInterface, QStringLiteral("pointer"));
            const std::optional<QVariant> touchpad =
                kwinProperty(bus(), path, DeviceInterface, QStringLiteral("touchpad"));
            if (pointer && pointer->toBool() && !(touchpad && touchpad->toBool()))
                mice << device;
        }
        return mice;
    }

    // KWin keeps what is set here in kcminputrc itself, per device.
    bool writeKWin(const QString &device, const QString &property, const QString &value)
    {
        if (property == KWinSpeed) {
            bool ok = false;
            const double speed = value.toDouble(&ok);
            return ok && setKWinProperty(bus(), devicePath(device), KWinSpeed, speed);
        }
        if (property == KWinFlat) {
            // Choosing a profile is switching the other one off.
            const bool flat = value == QLatin1String("true");
            return setKWinProperty(bus(), devicePath(device), flat ? KWinFlat : KWinAdaptive, true);
        }
        return false;
    }

    // Running KDE applications re-read the file: KConfigWatcher follows
    // ConfigChanged, the Plasma platform theme follows notifyChange.
    void notifyChanged(const QString &file, const QString &group, const QByteArray &entry)
    {
        QDBusConnection connection = bus();
        if (!connection.isConnected())
            return;
        QDBusMessage changed = QDBusMessage::createSignal(QLatin1Char('/') + file,
                                                          QStringLiteral("org.kde.kconfig.notify"),
                                                          QStringLiteral("ConfigChanged"));
        changed << QVariant::fromValue(ChangedKeys{{group, {entry}}});
        connection.send(changed);
        if (file == QLatin1String("kdeglobals")) {
            QDBusMessage notify = QDBusMessage::createSignal(
                QStringLiteral("/KGlobalSettings"), QStringLiteral("org.kde.KGlobalSettings"),
                QStringLiteral("notifyChange"));
            notify << SettingsChanged << SettingsMouse;
            connection.send(notify);
        }
    }

    QDBusConnection bus() const
    {
        if (m_options.busAddress.isEmpty())
            return QDBusConnection::sessionBus();
        // Connections are kept by name: one name per address.
        return QDBusConnection::connectToBus(m_options.busAddress,
                                             QStringLiteral("qx-pointer ") + m_options.busAddress);
    }

    KdePointerOptions m_options;
};

} // namespace

std::unique_ptr<PointerSettingsAdapter> createKdePointerSettings(PointerPreviousValues previous,
                                                                 KdePointerOptions options)
{
    return std::make_unique<KdePointerSettings>(std::move(previous), std::move(options));
}
