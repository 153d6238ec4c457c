// The GSettings backend against the real GIO library: a compiled copy of
// our own minimal mouse schema in a private schema folder and GIO's memory
// backend, so nothing reaches the user's dconf database.
#include <gio/gio.h>

#include "privateschemas.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <dlfcn.h>

namespace
{

constexpr char Schema[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<schemalist>
  <enum id="org.gnome.desktop.GDesktopPointerAccelProfile">
    <value nick="default" value="0"/>
    <value nick="flat" value="1"/>
    <value nick="adaptive" value="2"/>
  </enum>
  <schema id="org.gnome.desktop.peripherals.mouse" path="/org/gnome/desktop/peripherals/mouse/">
    <key name="speed" type="d"><default>0</default><range min="-1" max="1"/></key>
    <key name="accel-profile" enum="org.gnome.desktop.GDesktopPointerAccelProfile">
      <default>'default'</default>
    </key>
    <key name="double-click" type="i"><default>400</default></key>
  </schema>
</schemalist>
)";

const auto *const environment = ::testing::AddGlobalTestEnvironment(new qxtest::PrivateSchemas(
    {{QStringLiteral("org.gnome.desktop.peripherals.mouse.gschema.xml"), Schema}}, "memory"));

class GSettingsPointerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_mouse.reset();
        QFile::remove(PointerPreviousValues::defaultFilePath());
    }

    std::unique_ptr<PointerSettingsAdapter> adapter()
    {
        return qxtest::gsettingsAdapter(
            PointerPreviousValues(PointerPreviousValues::defaultFilePath()),
            GSettingsDesktop::Gnome);
    }
    double speed() const { return m_mouse.speed(); }
    int doubleClick() const { return m_mouse.doubleClick(); }
    std::string profile() const { return m_mouse.profile(); }

    qxtest::MouseSettings m_mouse{"org.gnome.desktop.peripherals.mouse", "speed"};
};

TEST_F(GSettingsPointerTest, TheFourValuesReachGSettingsAndScrollLinesAreRefused)
{
    // The programs' path: the factory loads the module beside this program.
    ::setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    ::unsetenv("QXMOUSE_POINTER");
    PointerReason why;
    const auto gnome = createPointerSettingsAdapter(&why);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ASSERT_NE(gnome, nullptr) << why.text().toStdString();
    EXPECT_EQ(gnome->name(), QStringLiteral("gnome"));

    EXPECT_TRUE(gnome->setMouseAcceleration(0, 0, 0)); // level 0
    EXPECT_TRUE(gnome->setMouseSpeed(15));
    EXPECT_FALSE(gnome->setWheelScrollLines(5));
    EXPECT_TRUE(gnome->setDoubleClickTime(250));
    EXPECT_EQ(profile(), "flat");
    EXPECT_DOUBLE_EQ(speed(), 0.5);
    EXPECT_EQ(doubleClick(), 250);
    EXPECT_EQ(gnome->unsupported(),
              QStringList{QStringLiteral("GNOME has no setting for the wheel scroll lines")});

    EXPECT_TRUE(gnome->setMouseSpeed(1));
    EXPECT_DOUBLE_EQ(speed(), -1.0);
    const auto shown = gnome->currentValues();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], std::make_pair(QStringLiteral("speed"), QStringLiteral("-1")));
    EXPECT_EQ(shown[1], std::make_pair(QStringLiteral("accel-profile"), QStringLiteral("flat")));
    EXPECT_EQ(shown[2], std::make_pair(QStringLiteral("double-click"), QStringLiteral("250")));
}

TEST_F(GSettingsPointerTest, FactoryLevelLeavesGnomesDefaultProfileAlone)
{
    const auto gnome = adapter();
    ASSERT_NE(gnome, nullptr);
    EXPECT_TRUE(gnome->setMouseAcceleration(7, 0, 1)); // level 1
    EXPECT_EQ(profile(), "default");
    EXPECT_TRUE(gnome->setMouseAcceleration(4, 6, 2)); // level 2
    EXPECT_EQ(profile(), "adaptive");
    EXPECT_TRUE(gnome->setMouseAcceleration(0, 0, 0));
    EXPECT_EQ(profile(), "flat");
    EXPECT_TRUE(gnome->setMouseAcceleration(7, 0, 1)); // no longer GNOME's default
    EXPECT_EQ(profile(), "adaptive");
    EXPECT_FALSE(gnome->setMouseAcceleration(6, 10, 1)); // no level of ours
    EXPECT_EQ(profile(), "adaptive");
}

TEST_F(GSettingsPointerTest, RestoreBringsBackWhatTheUserHadBeforeTheFirstChange)
{
    g_settings_set_double(m_mouse.get(), "speed", -0.25);
    g_settings_set_int(m_mouse.get(), "double-click", 600);
    g_settings_sync();
    {
        const auto gnome = adapter();
        ASSERT_NE(gnome, nullptr);
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(gnome->setMouseAcceleration(4, 0, 1)); // level 3
            EXPECT_TRUE(gnome->setMouseSpeed(18 + round));
            EXPECT_TRUE(gnome->setDoubleClickTime(300 + round));
        }
        EXPECT_EQ(profile(), "adaptive");
        EXPECT_EQ(doubleClick(), 301);
    }
    const auto later = adapter();
    int restored = 0;
    EXPECT_TRUE(later->restorePrevious(&restored));
    EXPECT_EQ(restored, 3);
    EXPECT_DOUBLE_EQ(speed(), -0.25);
    EXPECT_EQ(doubleClick(), 600);
    EXPECT_EQ(profile(), "default");
}

TEST_F(GSettingsPointerTest, MissingSchemaGivesNoBackend)
{
    const GSettingsModule::Functions *module = qxtest::gsettingsModule();
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(module->schemaInstalled(GSettingsDesktop::Gnome));
    // Only our GNOME schema is visible to this process.
    EXPECT_FALSE(module->schemaInstalled(GSettingsDesktop::Mate));
    EXPECT_EQ(module->create(PointerPreviousValues(QString()), GSettingsDesktop::Mate), nullptr);
}

TEST(GSettingsModule, AnswersOnlyItsOwnVersion)
{
    void *handle = ::dlopen(QX_BIN_DIR "/libqxgsettings.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    const auto entry =
        reinterpret_cast<GSettingsModule::EntryFunc>(::dlsym(handle, GSettingsModule::EntrySymbol));
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry(GSettingsModule::Version), nullptr);
    EXPECT_EQ(entry(GSettingsModule::Version - 1), nullptr);
    EXPECT_EQ(entry(GSettingsModule::Version + 1), nullptr);
    // The backend's own code stays inside the module.
    EXPECT_EQ(
        ::dlsym(handle,
                "_Z30createGSettingsPointerSettings21PointerPreviousValues16GSettingsDesktop"),
        nullptr);
    ::dlclose(handle);
}

} // namespace
