// GIO on private schemas: the schema files are written and compiled into a
// temporary folder that GIO reads instead of the machine's, with the named
// settings backend. GIO looks for schemas once per process, so this runs as
// a global test environment, before any test. The backend itself is taken
// from its module, as the programs take it.
#pragma once

#include <gio/gio.h>

#include "platform/pointer/gsettingsmodule.h"
#include "platform/pointer/pointerchoice.h"
#include "platform/pointer/pointersettings.h"
#include "platform/pointer/previousvalues.h"
#include "platform/services/adapterfactories.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qxtest
{

class PrivateSchemas : public ::testing::Environment
{
public:
    // files: (file name, XML text); backend: "memory" or "keyfile".
    PrivateSchemas(std::vector<std::pair<QString, const char *>> files, const char *backend)
        : m_files(std::move(files)), m_backend(backend)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const auto &[name, text] : m_files) {
            QFile xml(m_dir.filePath(name));
            ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
            xml.write(text);
        }
        const QString compiler =
            QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas"));
        ASSERT_FALSE(compiler.isEmpty()) << "glib-compile-schemas (libglib2.0-bin) is missing";
        ASSERT_EQ(QProcess::execute(compiler, {m_dir.path()}), 0);
        const QByteArray dir = QFile::encodeName(m_dir.path());
        ::setenv("GSETTINGS_SCHEMA_DIR", dir.constData(), 1);
        ::setenv("GSETTINGS_BACKEND", m_backend, 1);
        // Hides the schemas installed on this machine.
        ::setenv("XDG_DATA_DIRS", dir.constData(), 1);
    }

private:
    std::vector<std::pair<QString, const char *>> m_files;
    const char *m_backend;
    QTemporaryDir m_dir;
};

// A mouse schema's values as the desktop reads them.
class MouseSettings
{
public:
    MouseSettings(const char *schemaId, const char *speedKey)
        : m_settings(g_settings_new(schemaId)), m_speedKey(speedKey)
    {
    }
    ~MouseSettings() { g_object_unref(m_settings); }
    MouseSettings(const MouseSettings &) = delete;
    MouseSettings &operator=(const MouseSettings &) = delete;

    void reset()
    {
        for (const char *key : {m_speedKey, "accel-profile", "double-click"})
            g_settings_reset(m_settings, key);
        g_settings_sync();
    }
    double speed() const { return g_settings_get_double(m_settings, m_speedKey); }
    int doubleClick() const { return g_settings_get_int(m_settings, "double-click"); }
    std::string profile() const
    {
        gchar *text = g_settings_get_string(m_settings, "accel-profile");
        std::string value = text;
        g_free(text);
        return value;
    }
    GSettings *get() const { return m_settings; }

private:
    GSettings *m_settings;
    const char *m_speedKey;
};

// The module's functions from the build folder; null, with a test failure
// naming the loader's reason, when it does not load.
inline const GSettingsModule::Functions *gsettingsModule()
{
    PointerReason why;
    const GSettingsModule::Functions *functions =
        loadGSettingsModule({QStringLiteral(QX_BIN_DIR "/libqxgsettings.so")}, &why);
    if (!functions)
        ADD_FAILURE() << why.text().toStdString();
    return functions;
}

// The module's backend for desktop; null when the module does not load or
// the schema is not installed.
inline std::unique_ptr<PointerSettingsAdapter>
gsettingsAdapter(const PointerPreviousValues &previous, GSettingsDesktop desktop)
{
    const GSettingsModule::Functions *functions = gsettingsModule();
    return std::unique_ptr<PointerSettingsAdapter>(functions ? functions->create(previous, desktop)
                                                             : nullptr);
}

} // namespace qxtest
