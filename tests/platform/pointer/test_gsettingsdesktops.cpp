// Cinnamon and MATE through the real GIO library and its keyfile backend in
// the private XDG_CONFIG_HOME. The schemas are compiled here from copies of
// the keys the desktops' packages install (cinnamon-desktop-data,
// mate-settings-daemon-common): same names, types, defaults and enum values.
#include <gio/gio.h>

#include "privateschemas.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace
{

constexpr char CinnamonSchema[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<schemalist>
  <enum id="org.cinnamon.desktop.CDesktopPointerAccelProfile">
    <value nick="default" value="0"/>
    <value nick="flat" value="1"/>
    <value nick="adaptive" value="2"/>
  </enum>
  <schema id="org.cinnamon.desktop.peripherals.mouse"
          path="/org/cinnamon/desktop/peripherals/mouse/">
    <key name="speed" type="d"><default>0</default><range min="-1" max="1"/></key>
    <key name="accel-profile" enum="org.cinnamon.desktop.CDesktopPointerAccelProfile">
      <default>'default'</default>
    </key>
    <key name="double-click" type="i"><default>400</default></key>
  </schema>
</schemalist>
)";

// MATE's profile enum counts differently from GNOME's; the nicks are the same.
constexpr char MateSchema[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<schemalist>
  <enum id="org.mate.peripherals-mouse.AccelProfile">
    <value nick="default" value="0"/>
    <value nick="adaptive" value="1"/>
    <value nick="flat" value="2"/>
  </enum>
  <schema id="org.mate.peripherals-mouse" path="/org/mate/desktop/peripherals/mouse/">
    <key name="motion-acceleration" type="d"><default>-1</default></key>
    <key name="motion-threshold" type="i"><default>-1</default></key>
    <key name="accel-profile" enum="org.mate.peripherals-mouse.AccelProfile">
      <default>'default'</default>
    </key>
    <key name="double-click" type="i"><default>400</default></key>
  </schema>
</schemalist>
)";

const auto *const environment = ::testing::AddGlobalTestEnvironment(new qxtest::PrivateSchemas(
    {{QStringLiteral("org.cinnamon.desktop.peripherals.gschema.xml"), CinnamonSchema},
     {QStringLiteral("org.mate.peripherals-mouse.gschema.xml"), MateSchema}},
    "keyfile"));

QString keyfileText()
{
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/glib-2.0/settings/keyfile"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

struct DesktopCase {
    const char *currentDesktop;
    GSettingsDesktop desktop;
    const char *name;
    const char *schemaId;
    const char *speedKey;
    const char *keyfileGroup;
    double speed15;    // what speed 15 is written as
    double speedReset; // the schema's default
    const char *unsupported;
};

void PrintTo(const DesktopCase &c, std::ostream *os)
{
    *os << c.name;
}

class GSettingsDesktopTest : public ::testing::TestWithParam<DesktopCase>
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
            PointerPreviousValues(PointerPreviousValues::defaultFilePath()), GetParam().desktop);
    }
    double speed() const { return m_mouse.speed(); }
    int doubleClick() const { return m_mouse.doubleClick(); }
    std::string profile() const { return m_mouse.profile(); }

    qxtest::MouseSettings m_mouse{GetParam().schemaId, GetParam().speedKey};
};

TEST_P(GSettingsDesktopTest, TheDesktopIsChosenAndTakesTheValuesIntoItsKeyfile)
{
    const DesktopCase &c = GetParam();
    ::setenv("XDG_CURRENT_DESKTOP", c.currentDesktop, 1);
    ::unsetenv("QXMOUSE_POINTER");
    PointerReason why;
    const auto chosen = createPointerSettingsAdapter(&why);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::setenv("QXMOUSE_POINTER", "none", 1);
    ASSERT_NE(chosen, nullptr) << why.text().toStdString();
    EXPECT_EQ(chosen->name(), QLatin1String(c.name));

    EXPECT_TRUE(chosen->setMouseAcceleration(0, 0, 0)); // level 0
    EXPECT_TRUE(chosen->setMouseSpeed(15));
    EXPECT_FALSE(chosen->setWheelScrollLines(5));
    EXPECT_TRUE(chosen->setDoubleClickTime(250));
    EXPECT_EQ(profile(), "flat");
    EXPECT_DOUBLE_EQ(speed(), c.speed15);
    EXPECT_EQ(doubleClick(), 250);
    EXPECT_EQ(chosen->unsupported(), QStringList{QString::fromLatin1(c.unsupported)});

    // Stored where the desktop's own programs read it.
    const QString keyfile = keyfileText();
    EXPECT_TRUE(keyfile.contains(QStringLiteral("[%1]").arg(QLatin1String(c.keyfileGroup))))
        << keyfile.toStdString();
    EXPECT_TRUE(keyfile.contains(QStringLiteral("accel-profile='flat'"))) << keyfile.toStdString();
    EXPECT_TRUE(keyfile.contains(QStringLiteral("double-click=250"))) << keyfile.toStdString();

    const auto shown = chosen->currentValues();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].first, QLatin1String(c.speedKey));
    EXPECT_EQ(shown[0].second.toDouble(), c.speed15);
    EXPECT_EQ(shown[1], std::make_pair(QStringLiteral("accel-profile"), QStringLiteral("flat")));
    EXPECT_EQ(shown[2], std::make_pair(QStringLiteral("double-click"), QStringLiteral("250")));

    int restored = 0;
    EXPECT_TRUE(adapter()->restorePrevious(&restored));
    EXPECT_EQ(restored, 3);
    EXPECT_EQ(profile(), "default");
    EXPECT_DOUBLE_EQ(speed(), c.speedReset);
    EXPECT_EQ(doubleClick(), 400);
}

TEST_P(GSettingsDesktopTest, TheFactoryProfileKeepsTheDesktopsDefaults)
{
    const auto desktop = adapter();
    ASSERT_NE(desktop, nullptr);
    EXPECT_TRUE(desktop->setMouseAcceleration(7, 0, 1)); // level 1
    EXPECT_TRUE(desktop->setMouseSpeed(10));
    EXPECT_EQ(profile(), "default");
    EXPECT_DOUBLE_EQ(speed(), GetParam().speedReset);
    EXPECT_FALSE(keyfileText().contains(QLatin1String(GetParam().speedKey)));
    EXPECT_TRUE(PointerPreviousValues(PointerPreviousValues::defaultFilePath())
                    .recorded(desktop->name())
                    .isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, GSettingsDesktopTest,
    ::testing::Values(DesktopCase{"X-Cinnamon", GSettingsDesktop::Cinnamon, "cinnamon",
                                  "org.cinnamon.desktop.peripherals.mouse", "speed",
                                  "org/cinnamon/desktop/peripherals/mouse", 0.5, 0.0,
                                  "Cinnamon has no setting for the wheel scroll lines"},
                      DesktopCase{"MATE", GSettingsDesktop::Mate, "mate",
                                  "org.mate.peripherals-mouse", "motion-acceleration",
                                  "org/mate/desktop/peripherals/mouse", 7.75, -1.0,
                                  "MATE has no setting for the wheel scroll lines"}),
    [](const ::testing::TestParamInfo<DesktopCase> &param) {
        return std::string(param.param.name);
    });

TEST(GSettingsMate, SpeedLeavesTheUnsetValueOnlyForTheFactorySpeed)
{
    qxtest::MouseSettings mouse("org.mate.peripherals-mouse", "motion-acceleration");
    mouse.reset();
    QFile::remove(PointerPreviousValues::defaultFilePath());
    const auto adapter = qxtest::gsettingsAdapter(
        PointerPreviousValues(PointerPreviousValues::defaultFilePath()), GSettingsDesktop::Mate);
    ASSERT_NE(adapter, nullptr);
    EXPECT_TRUE(adapter->setMouseSpeed(12));
    EXPECT_DOUBLE_EQ(mouse.speed(), 6.4);
    // Set by us now: the factory speed writes MATE's middle, libinput's 0.
    EXPECT_TRUE(adapter->setMouseSpeed(10));
    EXPECT_DOUBLE_EQ(mouse.speed(), 5.5);
    EXPECT_TRUE(adapter->setMouseSpeed(1));
    EXPECT_DOUBLE_EQ(mouse.speed(), 1.0);
    // motion-threshold is not ours: libinput has no threshold.
    EXPECT_EQ(g_settings_get_int(mouse.get(), "motion-threshold"), -1);
    int restored = 0;
    EXPECT_TRUE(adapter->restorePrevious(&restored));
    EXPECT_EQ(restored, 1);
    EXPECT_DOUBLE_EQ(mouse.speed(), -1.0);
}

TEST(GSettingsDesktops, ForcedDesktopsAndAMissingSchema)
{
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::setenv("QXMOUSE_POINTER", "cinnamon", 1);
    PointerReason why;
    const auto forced = createPointerSettingsAdapter(&why);
    ASSERT_NE(forced, nullptr) << why.text().toStdString();
    EXPECT_EQ(forced->name(), QStringLiteral("cinnamon"));

    // Only Cinnamon's and MATE's schemas are visible to this process.
    const GSettingsModule::Functions *module = qxtest::gsettingsModule();
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(module->schemaInstalled(GSettingsDesktop::Gnome));
    ::setenv("QXMOUSE_POINTER", "gnome", 1);
    EXPECT_EQ(createPointerSettingsAdapter(&why), nullptr);
    EXPECT_EQ(why.text(),
              QStringLiteral("The GNOME pointer settings (gsettings-desktop-schemas) are not "
                             "installed; pointer settings are left unchanged"));
    ::setenv("QXMOUSE_POINTER", "none", 1);
}

} // namespace
