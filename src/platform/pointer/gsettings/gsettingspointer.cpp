#include "platform/pointer/gsettings/gsettingspointer.h"

#include "platform/pointer/pointermapping.h"

#include <QCoreApplication>

#include <gio/gio.h>

namespace
{

const QString SpeedKey = QStringLiteral("speed");
const QString ProfileKey = QStringLiteral("accel-profile");
const QString DoubleClickKey = QStringLiteral("double-click");

// One GSettings object per call: GSettings delivers its signals to the
// thread that made it, and the worker threads of an apply come and go.
class Settings
{
public:
    explicit Settings(const QByteArray &schemaId) : m_settings(g_settings_new(schemaId.constData()))
    {
    }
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
    GSettingsPointerSettings(PointerPreviousValues previous, const QString &schemaId)
        : NativePointerSettings(std::move(previous)), m_schemaId(schemaId.toUtf8())
    {
    }

    QString name() const override { return QStringLiteral("gnome"); }

    bool setAccelerationLevel(int level) override
    {
        std::lock_guard lock(m_mutex);
        // The factory level keeps GNOME's own "default" profile as it is.
        if (level == 1 && readNative(ProfileKey) == QStringLiteral("default"))
            return true;
        const bool flat =
            pointermapping::libinputProfile(level) == pointermapping::AccelProfile::Flat;
        return change(ProfileKey, flat ? QStringLiteral("flat") : QStringLiteral("adaptive"));
    }

    bool setMouseSpeed(int speed) override
    {
        return change(SpeedKey, QString::number(pointermapping::libinputSpeed(speed)));
    }

    bool setWheelScrollLines(int) override { return false; }

    bool setDoubleClickTime(int ms) override { return change(DoubleClickKey, QString::number(ms)); }

    QStringList unsupported() const override
    {
        return {QCoreApplication::translate("PointerSettings",
                                            "GNOME has no setting for the wheel scroll lines")};
    }

protected:
    QStringList nativeKeys() const override { return {SpeedKey, ProfileKey, DoubleClickKey}; }

    std::optional<QString> readNative(const QString &key) override
    {
        Settings settings(m_schemaId);
        if (key == SpeedKey)
            return QString::number(g_settings_get_double(settings.get(), "speed"));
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
        Settings settings(m_schemaId);
        bool ok = false;
        if (key == SpeedKey) {
            const double speed = value.toDouble(&ok);
            return ok && g_settings_set_double(settings.get(), "speed", speed);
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
    QByteArray m_schemaId;
};

} // namespace

QString gnomeMouseSchemaId()
{
    return QStringLiteral("org.gnome.desktop.peripherals.mouse");
}

bool gsettingsSchemaInstalled(const QString &schemaId)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    GSettingsSchema *schema =
        g_settings_schema_source_lookup(source, schemaId.toUtf8().constData(), TRUE);
    if (!schema)
        return false;
    const bool hasKeys = g_settings_schema_has_key(schema, "speed") &&
                         g_settings_schema_has_key(schema, "accel-profile") &&
                         g_settings_schema_has_key(schema, "double-click");
    g_settings_schema_unref(schema);
    return hasKeys;
}

std::unique_ptr<PointerSettingsAdapter>
createGSettingsPointerSettings(PointerPreviousValues previous, const QString &schemaId)
{
    if (!gsettingsSchemaInstalled(schemaId))
        return nullptr;
    return std::make_unique<GSettingsPointerSettings>(std::move(previous), schemaId);
}
