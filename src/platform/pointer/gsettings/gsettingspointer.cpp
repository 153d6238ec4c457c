#include "platform/pointer/gsettings/gsettingspointer.h"

#include "platform/pointer/pointermapping.h"

#include <QCoreApplication>

#include <gio/gio.h>

namespace
{

const QString ProfileKey = QStringLiteral("accel-profile");
const QString DoubleClickKey = QStringLiteral("double-click");

struct Desktop {
    const char *name;
    const char *schemaId;
    // GNOME and Cinnamon keep libinput's speed; MATE keeps the multiplier
    // of its own slider (1..10, -1 for the system's default).
    const char *speedKey;
    bool mateMotion;
};

const Desktop &desktopOf(GSettingsDesktop desktop)
{
    static const Desktop desktops[] = {
        {"gnome", "org.gnome.desktop.peripherals.mouse", "speed", false},
        {"cinnamon", "org.cinnamon.desktop.peripherals.mouse", "speed", false},
        {"mate", "org.mate.peripherals-mouse", "motion-acceleration", true},
    };
    return desktops[static_cast<int>(desktop)];
}

// One GSettings object per call: GSettings delivers its signals to the
// thread that made it, and the worker threads of an apply come and go.
class Settings
{
public:
    explicit Settings(const char *schemaId) : m_settings(g_settings_new(schemaId)) {}
    ~Settings()
    {
        // Writes go to the backend (dconf) asynchronously: hand them over
        // before the calling thread ends.
        g_settings_sync();
        g_object_unref(m_settings);
    }
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;
    GSettings *get() const { return m_settings; }

private:
    GSettings *m_settings;
};

class GSettingsPointerSettings : public NativePointerSettings
{
public:
    GSettingsPointerSettings(PointerPreviousValues previous, GSettingsDesktop desktop)
        : NativePointerSettings(std::move(previous)), m_desktop(desktop),
          m_speedKey(QString::fromLatin1(desktopOf(desktop).speedKey))
    {
    }

    QString name() const override { return QString::fromLatin1(desktopOf(m_desktop).name); }

    bool setAccelerationLevel(int level) override
    {
        std::lock_guard lock(m_mutex);
        // The factory level keeps the desktop's own "default" profile as it is.
        if (level == 1 && readNative(ProfileKey) == QStringLiteral("default"))
            return true;
        const bool flat =
            pointermapping::libinputProfile(level) == pointermapping::AccelProfile::Flat;
        return change(ProfileKey, flat ? QStringLiteral("flat") : QStringLiteral("adaptive"));
    }

    bool setMouseSpeed(int speed) override
    {
        if (!desktopOf(m_desktop).mateMotion)
            return change(m_speedKey, QString::number(pointermapping::libinputSpeed(speed)));
        std::lock_guard lock(m_mutex);
        // MATE's unset -1 is the system's default speed: the factory speed
        // keeps it.
        if (speed == pointermapping::FactorySpeed && readNative(m_speedKey) == QStringLiteral("-1"))
            return true;
        return change(m_speedKey, QString::number(pointermapping::mateMotionAcceleration(speed)));
    }

    bool setWheelScrollLines(int) override { return false; }

    bool setDoubleClickTime(int ms) override { return change(DoubleClickKey, QString::number(ms)); }

    QStringList unsupported() const override
    {
        switch (m_desktop) {
        case GSettingsDesktop::Gnome:
            break;
        case GSettingsDesktop::Cinnamon:
            return {QCoreApplication::translate(
                "PointerSettings", "Cinnamon has no setting for the wheel scroll lines")};
        case GSettingsDesktop::Mate:
            return {QCoreApplication::translate("PointerSettings",
                                                "MATE has no setting for the wheel scroll lines")};
        }
        return {QCoreApplication::translate("PointerSettings",
                                            "GNOME has no setting for the wheel scroll lines")};
    }

protected:
    QStringList nativeKeys() const override { return {m_speedKey, ProfileKey, DoubleClickKey}; }

    std::optional<QString> readNative(const QString &key) override
    {
        Settings settings(desktopOf(m_desktop).schemaId);
        if (key == m_speedKey)
            return QString::number(
                g_settings_get_double(settings.get(), desktopOf(m_desktop).speedKey));
        if (key == DoubleClickKey)
            return QString::number(g_settings_get_int(settings.get(), "double-click"));
        if (key == ProfileKey) {
            gchar *profile = g_settings_get_string(settings.get(), "accel-profile");
            const QString text = QString::fromUtf8(profile);
            g_free(profile);
            return text;
        }
        return std::nullopt;
    }

    bool writeNative(const QString &key, const QString &value) override
    {
        Settings settings(desktopOf(m_desktop).schemaId);
        bool ok = false;
        if (key == m_speedKey) {
            const double speed = value.toDouble(&ok);
            return ok &&
                   g_settings_set_double(settings.get(), desktopOf(m_desktop).speedKey, speed);
        }
        if (key == DoubleClickKey) {
            const int ms = value.toInt(&ok);
            return ok && g_settings_set_int(settings.get(), "double-click", ms);
        }
        if (key == ProfileKey)
            return g_settings_set_string(settings.get(), "accel-profile",
                                         value.toUtf8().constData());
        return false;
    }

private:
    GSettingsDesktop m_desktop;
    QString m_speedKey;
};

} // namespace

bool gsettingsPointerSchemaInstalled(GSettingsDesktop desktop)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    const Desktop &d = desktopOf(desktop);
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, d.schemaId, TRUE);
    if (!schema)
        return false;
    const bool hasKeys = g_settings_schema_has_key(schema, d.speedKey) &&
                         g_settings_schema_has_key(schema, "accel-profile") &&
                         g_settings_schema_has_key(schema, "double-click");
    g_settings_schema_unref(schema);
    return hasKeys;
}

std::unique_ptr<PointerSettingsAdapter>
createGSettingsPointerSettings(PointerPreviousValues previous, GSettingsDesktop desktop)
{
    if (!gsettingsPointerSchemaInstalled(desktop))
        return nullptr;
    return std::make_unique<GSettingsPointerSettings>(std::move(previous), desktop);
}
