// The configuration window against a qxmouse-sim daemon: the edits of the
// MAIN, DPI and LIGHT pages and "Apply" leave the mouse exactly as `qxctl apply`
// leaves another simulated mouse for the same profiles, a profile button
// sends only what a switch sends, and a macro recorded in the macro manager
// reaches the mouse as `qxctl encode` lays it out.
#include "fakehookkeys.h"
#include "simdaemon.h"
#include "whenmodal.h"

#include "config/ui/configpages.h"
#include "config/ui/createmacrodialog.h"
#include "config/ui/macromanager.h"
#include "config/ui/mainpage.h"
#include "config/ui/menuex.h"
#include "config/ui/qxcfgmain.h"
#include "platform/hid/hidbackend.h"
#include "platform/hooklib/hooklibrary.h"
#include "platform/hotplug/hotplugsource.h"
#include "platform/registry/registrystore.h"
#include "platform/services/platformservices.h"
#include "shared/common/programconfig.h"
#include "shared/device/codec/deviceimage.h"
#include "shared/lang/uilanguage.h"
#include "shared/macros/uimacroclass.h"
#include "shared/records/assignment.h"
#include "shared/records/catalogue.h"
#include "shared/session/profilesession.h"
#include "testhome.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace
{

const QString Bin = QStringLiteral(QX_BIN_DIR);

class ConfigWindowAgainstSim : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qxtest::useSettingsFolder(m_dir.path());
        qputenv("LANG", "C.UTF-8");
        // Keys reach the window's dialogs through the fake hook library.
        qputenv(HookLibrary::OverrideVariable, QX_UIHOOK_FAKE);
        qunsetenv("XDG_SESSION_TYPE");
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override
    {
        closeWindow();
        qunsetenv(HookLibrary::OverrideVariable);
    }

    // The window as qxcfg builds it, on the settings store the programs share.
    void openWindow(const qxtest::SimDaemon &mouse)
    {
        PlatformOptions options;
        options.device = mouse.spec();
        options.hookLibrary = true;
        m_platform = createPlatformServices(options, nullptr);
        ASSERT_TRUE(m_platform.registry) << m_platform.registryError.toStdString();
        TDM::Environment environment;
        environment.documentsFolder = m_dir.filePath(QStringLiteral("Documents"));
        m_session = std::make_unique<ProfileSession>(*m_platform.registry, environment);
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
        services.mainPage.hookLibrary = m_platform.hookLibrary;
        m_window = std::make_unique<TQXCfgMain>(*m_session, *m_language, std::move(services));
        m_window->show();
    }
    void closeWindow()
    {
        m_window.reset();
        m_session.reset();
        m_platform = PlatformServices();
    }

    template <typename T = QPushButton> T *child(const char *name)
    {
        T *w = m_window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char *name) { QTest::mouseClick(child(name), Qt::LeftButton); }

    // Opens assignment button k's function menu with a click and chooses the
    // item `id` there; a dialog the item opens runs before this returns.
    void chooseFunction(int k, quint32 id)
    {
        QPushButton *button = m_window->pages()->mainPage()->assignmentButton(k);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        TuiMenuEx *menu = m_window->functionMenu();
        ASSERT_TRUE(menu->isOpen());
        TuiMenuItemEx *item = menu->Items()->FindByID(id);
        ASSERT_NE(item, nullptr) << id;
        menu->closeMenu();
        menu->executeItem(item);
    }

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

// The blocks qxctl prints, one "address hex-bytes" line each, by address.
QMap<int, QByteArray> blocksByAddress(const QString &output)
{
    QMap<int, QByteArray> blocks;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u' ');
        if (fields.size() == 2)
            blocks.insert(fields[0].toInt(), QByteArray::fromHex(fields[1].toLatin1()));
    }
    return blocks;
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
    const MainPage *page = m_window->pages()->mainPage();
    chooseFunction(3, 3);
    EXPECT_EQ(page->assignmentButton(3)->text(), QStringLiteral("Middle Button"));
    chooseFunction(4, 802);
    EXPECT_EQ(page->assignmentButton(4)->text(), QStringLiteral("Copy"));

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

// The user's way to a macro on the mouse: the macro manager from button 3's
// function menu, "New", a recording through the hook, OK; the new macro also
// on button 4 through the macro submenu; Apply. The mouse then holds exactly
// the blocks `qxctl encode` gives for the stored profile, and both buttons
// play the recorded macro's slot.
TEST_F(ConfigWindowAgainstSim, MacroRecordedInTheManagerReachesTheMouseAsEncoded)
{
    constexpr std::uint32_t VK_A = 0x41;
    constexpr std::uint32_t VK_B = 0x42;
    qxtest::SimDaemon mouse(Bin, m_dir.filePath(QStringLiteral("macro.sock")));
    ASSERT_TRUE(mouse.start());
    openWindow(mouse);
    ASSERT_TRUE(m_platform.hookLibrary && m_platform.hookLibrary->isLoaded());
    const qxtest::FakeHookKeyboard keyboard;
    ASSERT_TRUE(keyboard.isValid());
    keyboard.reset();
    m_window->ShowPage(0);

    bool managerRan = false;
    qxtest::whenModal<TFrmMacro>([&](TFrmMacro &manager) {
        managerRan = true;
        auto button = [&](const char *name) {
            auto *b = manager.findChild<QPushButton *>(QString::fromLatin1(name));
            EXPECT_NE(b, nullptr) << name;
            return b;
        };
        qxtest::whenModal<TFrmCreat>([](TFrmCreat &naming) {
            QTest::keyClicks(naming.TextboxMacroName(), QStringLiteral("Jump"));
            QTest::mouseClick(naming.BTNOK(), Qt::LeftButton);
        });
        QTest::mouseClick(button("BSBTNNEWMACRO"), Qt::LeftButton);
        // Delays as they came.
        manager.findChild<QCheckBox *>(QStringLiteral("BtnAutoDelay"))->setChecked(true);
        manager.findChild<QCheckBox *>(QStringLiteral("BtnCustomDelay"))->setChecked(false);
        QTest::mouseClick(button("BtnMacroStart"), Qt::LeftButton);
        EXPECT_EQ(
            keyboard.sendKeys(
                {{VK_A, true, 5000}, {VK_A, false, 5080}, {VK_B, true, 5200}, {VK_B, false, 5250}}),
            std::vector<std::int32_t>(4, FakeHookBlocked));
        QTest::mouseClick(button("BtnMacroStop"), Qt::LeftButton);
        QTest::mouseClick(button("BTNOK"), Qt::LeftButton);
    });
    chooseFunction(2, quint32(MacroManagerCommand));
    ASSERT_TRUE(managerRan);
    EXPECT_TRUE(m_dialogs.isEmpty()) << m_dialogs.join(u'\n').toStdString();

    // The stored profile holds the recording; the manager gave it to button 3.
    const TMACROKEYINFOLIST &macros = m_session->currentProfile().MacroKeyInfoList;
    TMACROKEYINFO named{};
    TuiMacroClass::SetMacroName(named, QStringLiteral("Jump"));
    const int jump = IndexOfMacroName(macros, named);
    ASSERT_GE(jump, 0);
    const TMACROKEYINFO &recorded = macros.MacroInfos[jump];
    using Action = std::array<int, 4>; // type, state, first and second byte
    std::vector<Action> actions;
    for (int i = 0; i < recorded.MacroListCount; ++i)
        actions.push_back({recorded.MacroList[i].nKeyType, recorded.MacroList[i].nKeyState,
                           recorded.MacroList[i].VALUE1, recorded.MacroList[i].VALUE2});
    const std::vector<Action> expected = {
        {4, 1, int(VK_A), 0}, {6, 0, 80, 0}, {4, 0, int(VK_A), 0}, {6, 0, 120, 0},
        {4, 1, int(VK_B), 0}, {6, 0, 50, 0}, {4, 0, int(VK_B), 0}};
    EXPECT_EQ(actions, expected);

    chooseFunction(3, quint32(FirstMacroItemCommand + jump));
    MainPage *page = m_window->pages()->mainPage();
    for (int k : {2, 3}) {
        const TBTNFUNCINFO &entry = m_session->currentProfile().ConfigInfo.ButtonFuncInfo[k];
        EXPECT_EQ(entry.MenuCommand, FirstMacroItemCommand + jump) << k;
        QPushButton *button = page->assignmentButton(k);
        EXPECT_EQ(button->text(), QStringLiteral("Macro #%1").arg(jump + 1)) << k;
        EXPECT_TRUE(button->toolTip().contains(QStringLiteral("Jump"))) << k;
    }

    click("BtnApply");
    EXPECT_TRUE(m_dialogs.isEmpty()) << m_dialogs.join(u'\n').toStdString();
    closeWindow();

    // The stored profile through qxctl encode, and the mouse's memory.
    const QString pfd = m_dir.filePath(QStringLiteral("stored.pfd"));
    const auto exported = qxctl(mouse, {QStringLiteral("export"), pfd});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    const auto encodedRun = qxctl(
        mouse, {QStringLiteral("encode"), pfd, QStringLiteral("--location"), QStringLiteral("0")});
    ASSERT_EQ(encodedRun.code, 0) << encodedRun.err.toStdString();
    const QMap<int, QByteArray> encoded = blocksByAddress(encodedRun.out);
    const QMap<int, QByteArray> dumped = blocksByAddress(dump(mouse, 0));

    // Buttons 3 and 4 are entries 2 and 3 of the table: the macro type, one
    // slot, the slot's length, 3 bytes per action.
    const QByteArray table = dumped.value(DeviceButtonTableAddress);
    ASSERT_EQ(table.size(), 65);
    EXPECT_EQ(table.toHex().toStdString(),
              encoded.value(DeviceButtonTableAddress).toHex().toStdString());
    const QByteArray entry = table.mid(1 + 4 * 2, 4);
    EXPECT_EQ(table.mid(1 + 4 * 3, 4), entry);
    ASSERT_EQ(entry[0], 17);
    const int slot = entry[1];
    ASSERT_GE(slot, 0);
    ASSERT_LT(slot, DeviceMacroSlotCount);
    EXPECT_EQ(quint8(entry[2]) + 256 * quint8(entry[3]), 3 * int(expected.size()));

    const int slotAddress = DeviceMacroSlotAddress + DeviceMacroSlotSize * slot;
    EXPECT_EQ(dumped.value(slotAddress).size(), 3 * int(expected.size()));
    // Every macro slot the table uses reads back exactly as encoded.
    const auto slotAddresses = [](const QMap<int, QByteArray> &blocks) {
        QList<int> addresses = blocks.keys();
        addresses.removeIf(
            [](int a) { return a < DeviceMacroSlotAddress || a >= DeviceLedBlockAddress; });
        return addresses;
    };
    const QList<int> encodedSlots = slotAddresses(encoded);
    EXPECT_EQ(slotAddresses(dumped), encodedSlots);
    for (int address : encodedSlots)
        EXPECT_EQ(dumped.value(address).toHex().toStdString(),
                  encoded.value(address).toHex().toStdString())
            << address;
}
