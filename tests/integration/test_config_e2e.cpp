// The configuration window against a qxmouse-sim daemon: the edits of the
// MAIN, DPI and LIGHT pages and "Apply" leave the mouse exactly as `qxctl apply`
// leaves another simulated mouse for the same profiles, and a profile button
// sends only what a switch sends.
#include "simdaemon.h"

#include "config/ui/configpages.h"
#include "config/ui/mainpage.h"
#include "config/ui/menuex.h"
#include "config/ui/qxcfgmain.h"
#include "platform/hid/hidbackend.h"
#include "platform/hotplug/hotplugsource.h"
#include "platform/registry/registrystore.h"
#include "platform/services/platformservices.h"
#include "shared/common/programconfig.h"
#include "shared/lang/uilanguage.h"
#include "shared/session/profilesession.h"

#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

const QString Bin = QStringLiteral(QX_BIN_DIR);

class ConfigWindowAgainstSim : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral(".config")).toLocal8Bit());
        qputenv("LANG", "C.UTF-8");
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // The window as qxcfg builds it, on the settings store the programs share.
    void openWindow(const qxtest::SimDaemon &mouse)
    {
        PlatformOptions options;
        options.device = mouse.spec();
        m_platform = createPlatformServices(options, nullptr);
        ASSERT_TRUE(m_platform.registry) << m_platform.registryError.toStdString();
        m_session = std::make_unique<ProfileSession>(*m_platform.registry);
        m_language = std::make_unique<TuiLanguage>(Bin + QStringLiteral("/ui.local"), nullptr);
        TQXCfgMain::Services services;
        services.hidBackend = m_platform.hidBackend;
        services.hidFilter = ProgramConfig::load().hidFilter();
        services.simulatedMouse = true;
        services.showDialog = [this](QWidget *, const QString &title, const QString &text) {
            m_dialogs << title + QStringLiteral(": ") + text;
            return 1;
        };
        services.programFolder = m_dir.path();
        m_window = std::make_unique<TQXCfgMain>(*m_session, *m_language, std::move(services));
        m_window->show();
    }
    void closeWindow()
    {
        m_window.reset();
        m_session.reset();
        m_platform = PlatformServices();
    }

    // Clicks assignment button k (0-based) and picks the menu item with that
    // identifier, as the user does; the button's caption afterwards.
    QString chooseFromMenu(int k, quint32 id)
    {
        QPushButton *button = m_window->pages()->mainPage()->assignmentButton(k);
        TuiMenuEx *menu = m_window->functionMenu();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(menu->isOpen()) << k;
        TuiMenuItemEx *item = menu->Items()->FindByID(id);
        EXPECT_NE(item, nullptr) << id;
        menu->closeMenu();
        if (item)
            menu->executeItem(item);
        return button->text();
    }

    template <typename T = QPushButton> T *child(const char *name)
    {
        T *w = m_window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char *name) { QTest::mouseClick(child(name), Qt::LeftButton); }

    qxtest::ProgramRun qxctl(const qxtest::SimDaemon &mouse, QStringList args)
    {
        args.prepend(mouse.spec());
        args.prepend(QStringLiteral("--device"));
        return qxtest::runProgram(Bin, QStringLiteral("qxctl"), args);
    }
    QString dump(const qxtest::SimDaemon &mouse, int location)
    {
        const auto run = qxctl(mouse, {QStringLiteral("dump"), QStringLiteral("--location"),
                                       QString::number(location)});
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        return run.out;
    }

    QTemporaryDir m_dir;
    PlatformServices m_platform;
    std::unique_ptr<ProfileSession> m_session;
    std::unique_ptr<TuiLanguage> m_language;
    std::unique_ptr<TQXCfgMain> m_window;
    QStringList m_dialogs;
};

// The time stamp differs from run to run: written at address 16.
bool isTimeStamp(const QString &report)
{
    return report.startsWith(QStringLiteral("020210000800fafa"));
}

QStringList withoutTimeStamp(QStringList reports)
{
    reports.removeIf(isTimeStamp);
    return reports;
}

} // namespace

TEST_F(ConfigWindowAgainstSim, ApplyFromTheWindowWritesWhatQxctlApplyWrites)
{
    qxtest::SimDaemon windowMouse(Bin, m_dir.filePath(QStringLiteral("window.sock")));
    ASSERT_TRUE(windowMouse.start());
    openWindow(windowMouse);

    // Through the buttons' function menu: button 4 becomes the middle
    // button, button 5 "Copy" (Ctrl+C) from the "Basic" submenu.
    m_window->ShowPage(0);
    EXPECT_EQ(chooseFromMenu(3, 3), QStringLiteral("Middle Button"));
    EXPECT_EQ(chooseFromMenu(4, 802), QStringLiteral("Copy"));

    // DPI level 2's X to 1650 (its Y unlinked stays), the colour FF6B01.
    m_window->ShowPage(1);
    child<QSlider>("TrackCPI2X")->setValue(1650);
    m_window->ShowPage(2);
    click("Rectangle13");
    ASSERT_TRUE(windowMouse.clearLog());
    click("BtnApply");
    EXPECT_TRUE(m_dialogs.isEmpty()) << m_dialogs.join(u'\n').toStdString();
    const QStringList windowReports = windowMouse.setReports();
    const QString windowDump[2] = {dump(windowMouse, 0), dump(windowMouse, 1)};

    // A profile button: the location byte and the mode command, then the
    // preview of the new profile's colour; nothing else.
    ASSERT_TRUE(windowMouse.clearLog());
    click("BtnProfile2");
    const QStringList switched = windowMouse.setReports();
    ASSERT_EQ(switched.size(), 3) << switched.join(u'\n').toStdString();
    EXPECT_TRUE(switched[0].startsWith(QStringLiteral("020240000100fafa01")));
    EXPECT_TRUE(switched[1].startsWith(QStringLiteral("020101")));
    EXPECT_TRUE(switched[2].startsWith(QStringLiteral("0204")));
    click("BtnProfile1");
    closeWindow();

    // The same profiles through qxctl into a second simulated mouse.
    qxtest::SimDaemon cliMouse(Bin, m_dir.filePath(QStringLiteral("cli.sock")));
    ASSERT_TRUE(cliMouse.start());
    const auto applied = qxctl(cliMouse, {QStringLiteral("apply")});
    ASSERT_EQ(applied.code, 0) << applied.err.toStdString();
    const QStringList cliReports = cliMouse.setReports();

    ASSERT_GE(windowReports.size(), 20);
    EXPECT_EQ(std::count_if(windowReports.begin(), windowReports.end(), isTimeStamp), 1);
    EXPECT_EQ(withoutTimeStamp(windowReports), withoutTimeStamp(cliReports));
    for (int location : {0, 1})
        EXPECT_EQ(windowDump[location], dump(cliMouse, location)) << location;
    // The edited profile is memory location 0: its LED block has the colour
    // inverted, its settings block level 2 at 1650 on both (linked) axes in
    // steps of 50 (0x21). Location 1 keeps the factory's.
    EXPECT_TRUE(windowDump[0].contains(QStringLiteral("2177 0094fe")))
        << windowDump[0].toStdString();
    EXPECT_TRUE(windowDump[0].contains(QStringLiteral("72 04000114140121210150")))
        << windowDump[0].toStdString();
    EXPECT_TRUE(windowDump[1].contains(QStringLiteral("2376 04000114140128280150")))
        << windowDump[1].toStdString();
    // The button table of location 0: ten entries in the mouse's order, where
    // positions 4 and 5 are exchanged: button 4 the middle button (code 3),
    // button 5's "Copy" at position 5 (code 15, HID Ctrl 01, C 06), left Alt
    // at position 4; the last entry is the profile switch. Location 1 keeps
    // the factory's left Ctrl and left Shift there.
    const QString table0 = QStringLiteral("144 0a"
                                          "01000000020000000300000003000000"
                                          "1000e2000f010600110015000800000013800000"
                                          "0d000000") +
                           QString(48, u'0');
    const QString table1 = QStringLiteral("2448 0a"
                                          "010000000200000003000000"
                                          "1000e0001000e2001000e100"
                                          "110015000800000013800000"
                                          "0d000000") +
                           QString(48, u'0');
    EXPECT_TRUE(windowDump[0].split(u'\n').contains(table0)) << windowDump[0].toStdString();
    EXPECT_TRUE(windowDump[1].split(u'\n').contains(table1)) << windowDump[1].toStdString();
}
