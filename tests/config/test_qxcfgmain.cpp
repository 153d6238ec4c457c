// The main window on the offscreen platform: pages and tabs, the save
// question, the monitor's messages through the real message endpoint, the
// language switch, the connection indicator and keyboard use.
#include "config/ui/configpages.h"
#include "config/ui/mainpage.h"
#include "config/ui/menuex.h"
#include "config/ui/qxcfgmain.h"
#include "mainwindowfixture.h"
#include "otheruserpeer.h"
#include "platform/hid/fake/fakehidbackend.h"
#include "platform/hotplug/fake/fakehotplugsource.h"
#include "platform/ipc/runtimedir.h"
#include "platform/ipc/windowmessenger.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "shared/commands/uicommandsetting.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/profilemanager.h"
#include "shared/records/assignment.h"
#include "shared/session/profilesession.h"
#include "taborder.h"
#include "ui/fontmap.h"
#include "waituntil.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

TEST_F(MainWindowTest, FramelessFixedSizeCaptionAndCreationState)
{
    makeWindow();
    EXPECT_EQ(m_window->size(), QSize(800, 638));
    EXPECT_TRUE(m_window->windowFlags() & Qt::FramelessWindowHint);
    // The taskbar shows the product's name and the suite's icon; the monitor
    // still reaches the window under its caption alias (see the messages).
    EXPECT_EQ(m_window->windowTitle(), u"Mouse Config"_qs);
    EXPECT_FALSE(m_window->windowIcon().isNull());
    EXPECT_EQ(m_window->currentPage(), 0);
    EXPECT_FALSE(m_window->state().apply.SettingsChanged);
    EXPECT_FALSE(m_window->state().apply.ReportRateChanged);
    EXPECT_EQ(m_window->state().FCurrentMacro, 0);
    EXPECT_FALSE(m_window->state().FProfilePath.isEmpty());
    // Caches come from the current profile.
    const TMOUSECONFIGINFO &config = m_dm->FCurrentProfileInfo.ConfigInfo;
    EXPECT_EQ(m_window->state().LedCache.R, config.LEDConfig.R);
    EXPECT_EQ(m_window->state().LedCache.BREATH_SECOND, 0);
    EXPECT_EQ(child<QProgressBar>("ProgressBarTime")->isVisible(), false);
}

// The suite's own icon is there from the start; a desktop icon theme that
// draws the suite its own way is looked through after the first frame, and
// its icon then replaces ours.
TEST_F(MainWindowTest, TheIconThemesPictureComesAfterTheFirstFrame)
{
    QTemporaryDir themes;
    const QString theme = themes.filePath(QStringLiteral("qxtest-theme"));
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/32x32/apps")));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=qxtest-theme\nDirectories=32x32/apps\n\n"
                "[32x32/apps]\nSize=32\nType=Fixed\n");
    index.close();
    QImage themed(32, 32, QImage::Format_ARGB32);
    themed.fill(Qt::green);
    ASSERT_TRUE(themed.save(theme + QStringLiteral("/32x32/apps/vantor-mouse.png")));
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(themeName);
    });
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("qxtest-theme"));

    makeWindow();
    // Built in: not the theme's.
    EXPECT_FALSE(m_window->windowIcon().isNull());
    EXPECT_NE(m_window->windowIcon().name(), u"vantor-mouse"_qs);
    bool painted = false;
    QObject::connect(m_window.get(), &TQXCfgMain::firstFramePainted, [&] { painted = true; });
    m_window->show();
    ASSERT_TRUE(
        qxtest::waitUntil([&] { return m_window->windowIcon().name() == u"vantor-mouse"_qs; }));
    EXPECT_TRUE(painted);
    EXPECT_EQ(m_window->windowIcon().pixmap(32, 32).toImage().pixelColor(16, 16),
              QColor(Qt::green));
}

TEST_F(MainWindowTest, TabsShowTheirPageAndStayPressed)
{
    makeWindow();
    m_window->show();
    const char *tabs[] = {"BtnMain", "BtnDpi", "BtnLight", "BtnInfo"};
    auto *pages = child<QStackedWidget>("TabControl");
    for (int tag : {2, 1, 3, 3, 0}) {
        click(tabs[tag]);
        EXPECT_EQ(pages->currentIndex(), tag);
        for (int other = 0; other < 4; ++other)
            EXPECT_EQ(child<QPushButton>(tabs[other])->isChecked(), other == tag)
                << "after tag " << tag << ", button " << other;
    }
    // Out of range changes nothing.
    m_window->ShowPage(7);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_FALSE(m_window->state().apply.SettingsChanged);
}

TEST_F(MainWindowTest, AskSaveChangesCases)
{
    makeWindow();
    // Nothing changed: no question.
    EXPECT_FALSE(m_window->AskSaveChanges());
    EXPECT_TRUE(m_dialogs.isEmpty());

    // Changed, answered Cancel: asked once, nothing saved.
    m_window->state().apply.SettingsChanged = true;
    m_dm->FCurrentProfileInfo.ConfigInfo.PointerSpeed = 19;
    m_dm->SaveBackToCurrentProfileInfo();
    m_answer = 2;
    EXPECT_FALSE(m_window->AskSaveChanges());
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_EQ(m_dialogs[0].first, u"Warning"_qs);
    EXPECT_EQ(m_dialogs[0].second,
              u"The settings was changed, save the current setting anyway?"_qs);
    {
        TDM reloaded(m_registry);
        EXPECT_NE(reloaded.FCurrentProfileInfo.ConfigInfo.PointerSpeed, 19);
    }

    // Answered OK: saved to the registry; the flag stays set.
    m_answer = 1;
    EXPECT_TRUE(m_window->AskSaveChanges());
    EXPECT_TRUE(m_window->state().apply.SettingsChanged);
    {
        TDM reloaded(m_registry);
        EXPECT_EQ(reloaded.FCurrentProfileInfo.ConfigInfo.PointerSpeed, 19);
    }
    // Nothing was sent to the mouse.
    EXPECT_TRUE(m_hid->transfers().empty());
}

TEST_F(MainWindowTest, CloseAndCancelAskOnceThenClose)
{
    for (const char *button : {"BtnClose", "BtnCancel"}) {
        makeWindow();
        m_window->show();
        m_dialogs.clear();
        m_window->state().apply.SettingsChanged = true;
        m_answer = 2;
        click(button);
        EXPECT_EQ(m_dialogs.size(), 1) << button;
        EXPECT_FALSE(m_window->isVisible()) << button;
    }
    // Unchanged: closes without a question.
    makeWindow();
    m_window->show();
    m_dialogs.clear();
    click("BtnClose");
    EXPECT_TRUE(m_dialogs.isEmpty());
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(MainWindowTest, ShownWindowStartsTheMonitorOnlyWhenItIsNotRunning)
{
    makeWindow(/*monitorRunning=*/true);
    m_window->show();
    EXPECT_TRUE(m_starts.isEmpty());
    EXPECT_EQ(m_window->lastMonitorStart(), MonitorStart::Outcome::AlreadyRunning);

    makeWindow(/*monitorRunning=*/false);
    m_window->show();
    ASSERT_EQ(m_starts.size(), 1);
    EXPECT_EQ(m_starts[0], QDir(m_dir.path()).filePath(u"qxmon"_qs));
    // Shown again (after minimising): the rule runs again.
    m_window->hide();
    m_window->show();
    EXPECT_EQ(m_starts.size(), 2);
}

TEST_F(MainWindowTest, MonitorMessagesThroughTheRealEndpoint)
{
    makeWindow();
    ASSERT_TRUE(m_window->startMessaging()) << m_window->errorString().toStdString();
    m_window->show();

    // 7040: the mouse switched to location 1, then back to 0.
    ASSERT_TRUE(WindowMessenger::send(u"TQXCfgMain"_qs, WindowMessages::SwitchProfile, 1, 0));
    EXPECT_EQ(m_dm->FProfileGroupIndex, 1);
    EXPECT_TRUE(child<QPushButton>("BtnProfile2")->isChecked());
    EXPECT_FALSE(child<QPushButton>("BtnProfile1")->isChecked());
    ASSERT_TRUE(WindowMessenger::send(u"TQXCfgMain"_qs, WindowMessages::SwitchProfile, 0, 0));
    EXPECT_EQ(m_dm->FProfileGroupIndex, 0);
    EXPECT_TRUE(child<QPushButton>("BtnProfile1")->isChecked());
    EXPECT_FALSE(m_window->state().apply.SettingsChanged);

    // 7038: the recorded macro is taken into the buttons that play it.
    m_dm->FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[4].FunctionIndex = 31;
    m_dm->SaveBackToCurrentProfileInfo();
    TMACROKEYINFO recorded{};
    recorded.MacroListCount = 3;
    m_dm->SaveBackRecordMacroInfoToRegistry(recorded);
    m_dm->FRecordMacroInfo = TMACROKEYINFO{};
    ASSERT_TRUE(WindowMessenger::send(u"TQXCfgMain"_qs, WindowMessages::MacroRecorded, 0, 0));
    EXPECT_EQ(m_dm->FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[4].MacroKeyInfo.MacroListCount,
              3);

    // The monitor's "Config" while the window is open brings it back.
    m_window->showMinimized();
    ASSERT_TRUE(WindowMessenger::post(u"QX_CONFIG_EX"_qs, WindowMessages::ShowConfig, 0, 0));
    ASSERT_TRUE(qxtest::waitUntil([&] { return !m_window->isMinimized(); }));
    EXPECT_TRUE(m_window->isVisible());

    // Numbers the window does not take are dropped.
    EXPECT_FALSE(
        WindowMessenger::send(u"TQXCfgMain"_qs, WindowMessages::ProfilesChanged, 0, 0, 500));

    // 7036 to the caption: the program ends without asking, even with changes.
    m_window->state().apply.SettingsChanged = true;
    ASSERT_TRUE(WindowMessenger::post(u"QX_CONFIG_EX"_qs, WindowMessages::CloseConfig, 0, 0));
    ASSERT_TRUE(qxtest::waitUntil([&] { return m_terminated == 1; }));
    m_window->close();
    EXPECT_TRUE(m_dialogs.isEmpty());
}

// A program of another user that reaches the window's socket is turned away:
// no profile switch, no macro taken over, no close, and no answer.
TEST_F(MainWindowTest, AnotherUsersMessagesAreTurnedAway)
{
    if (!qxtest::canActAsOtherUser())
        GTEST_SKIP() << "only root can act as another user";
    makeWindow();
    ASSERT_TRUE(m_window->startMessaging()) << m_window->errorString().toStdString();
    m_window->show();
    m_dm->FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[4].FunctionIndex = 31;
    m_dm->SaveBackToCurrentProfileInfo();
    TMACROKEYINFO recorded{};
    recorded.MacroListCount = 3;
    m_dm->SaveBackRecordMacroInfoToRegistry(recorded);
    const auto macroBefore =
        m_dm->FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[4].MacroKeyInfo.MacroListCount;
    ASSERT_NE(macroBefore, 3);

    using WindowMessageFrame::Kind;
    const WindowMessageFrame::Request requests[] = {
        {Kind::Send, WindowMessages::SwitchProfile, 1, 0},
        {Kind::Send, WindowMessages::MacroRecorded, 0, 0},
        {Kind::Post, WindowMessages::CloseConfig, 0, 0},
    };
    const QString folder = RuntimeDir::path();
    for (const QString &name : {u"TQXCfgMain"_qs, u"QX_CONFIG_EX"_qs}) {
        for (const auto &request : requests) {
            SCOPED_TRACE(name.toStdString() + " " + std::to_string(request.message));
            const qxtest::OtherUserOutcome outcome = qxtest::talkAsOtherUser(
                QDir(folder).filePath(name), WindowMessageFrame::encodeRequest(request));
            ASSERT_TRUE(outcome.ranAsOtherUser);
            EXPECT_TRUE(outcome.connected);
            EXPECT_TRUE(outcome.reply.isEmpty());
        }
    }
    qxtest::waitUntil([] { return false; }, 300); // a post would have run by now
    EXPECT_EQ(m_terminated, 0);
    EXPECT_EQ(m_dm->FProfileGroupIndex, 0);
    EXPECT_TRUE(child<QPushButton>("BtnProfile1")->isChecked());
    EXPECT_EQ(m_dm->FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[4].MacroKeyInfo.MacroListCount,
              macroBefore);

    // The same switch from this user is taken.
    ASSERT_TRUE(WindowMessenger::send(u"TQXCfgMain"_qs, WindowMessages::SwitchProfile, 1, 0));
    EXPECT_EQ(m_dm->FProfileGroupIndex, 1);
    m_window->close();
}

TEST_F(MainWindowTest, LanguageSwitchRetranslatesAtOnceSavesAndMarksChanged)
{
    ASSERT_EQ(m_profiles->editCurrentProfile([](TMouseProfileInfo &p) {
        return assignButtonFunction(p, 8, 1001, CapturedKeys{}) == AssignResult::Assigned
                   ? SessionResult::Done
                   : SessionResult::OutOfRange;
    }),
              SessionResult::Done);
    ASSERT_LT(m_profiles->currentProfile().ConfigInfo.ButtonCount, 9u);
    makeWindow();
    m_window->show();
    auto *box = child<QComboBox>("PopBoxLanguage");
    ASSERT_EQ(box->count(), 3);
    struct Expected {
        int index;
        QString main, apply, profile1, title, open, close, menuFont, button9, qtCancel;
    };
    const QList<Expected> table = {
        {1, u"主页"_qs, u"应用"_qs, u"配置 1"_qs, u"鼠标设置"_qs, u"打开"_qs, u"关闭"_qs,
         u"黑体"_qs, u"播放/暂停"_qs, u"取消"_qs},
        {2, u"主頁"_qs, u"套用"_qs, u"設定檔 1"_qs, u"滑鼠設定"_qs, u"開啟"_qs, u"關閉"_qs,
         u"黑体"_qs, u"播放/暫停"_qs, u"取消"_qs},
        {0, u"MAIN"_qs, u"Apply"_qs, u"Profile 1"_qs, u"Mouse Config"_qs, u"OPEN"_qs, u"Close"_qs,
         u"Verdana"_qs, u"Play/Pause"_qs, u"Cancel"_qs},
    };
    for (const Expected &e : table) {
        m_window->setLanguageBoxIndex(e.index);
        // Every sampled text changed right away, with no event loop turn.
        EXPECT_EQ(child<QPushButton>("BtnMain")->text(), e.main);
        EXPECT_EQ(child<QPushButton>("BtnApply")->text(), e.apply);
        EXPECT_EQ(child<QPushButton>("BtnApply")->accessibleName(), e.apply);
        EXPECT_EQ(child<QPushButton>("BtnProfile1")->text(), e.profile1);
        EXPECT_EQ(child<QLabel>("TextTitle")->text(), e.title);
        EXPECT_EQ(m_window->windowTitle(), e.title);
        // Button 9 lies beyond the profile's ButtonCount (7): its caption and
        // name follow too.
        EXPECT_EQ(child<QPushButton>("Btnset9")->text(), e.button9);
        EXPECT_TRUE(child<QPushButton>("Btnset9")->accessibleName().endsWith(e.button9));
        // Qt's own texts (file and colour dialogs) come from Qt's files.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), e.qtCancel);
        EXPECT_EQ(child<QPushButton>("BSBTNOPENMANUAL")->text(), e.open);
        EXPECT_EQ(child<QPushButton>("BtnClose")->accessibleName(), e.close);
        EXPECT_EQ(m_window->menuFontFamily(), e.menuFont);
        EXPECT_EQ(m_window->functionMenu()->Parameters().ItemFont.families().value(0),
                  FontMap::installedFamilies(e.menuFont).value(0));
        EXPECT_EQ(m_dm->FAllProfileSettingInfo.CurrentLanguage, e.index);
        TDM reloaded(m_registry);
        EXPECT_EQ(reloaded.FAllProfileSettingInfo.CurrentLanguage, e.index);
        // And still after the language events have gone round.
        QCoreApplication::processEvents();
        EXPECT_EQ(child<QPushButton>("BtnApply")->text(), e.apply);
    }
    EXPECT_TRUE(m_window->state().apply.SettingsChanged);
}

TEST_F(MainWindowTest, StoredLanguageIsShownAtStartWithoutCountingAsAChange)
{
    m_dm->FAllProfileSettingInfo.CurrentLanguage = 2;
    makeWindow();
    EXPECT_EQ(child<QComboBox>("PopBoxLanguage")->currentIndex(), 2);
    EXPECT_EQ(child<QPushButton>("BtnApply")->text(), u"套用"_qs);
    EXPECT_FALSE(m_window->state().apply.SettingsChanged);
}

TEST_F(MainWindowTest, LanguageBoxCannotBeTypedInto)
{
    makeWindow();
    m_window->show();
    auto *box = child<QComboBox>("PopBoxLanguage");
    box->setFocus();
    for (int key : {int(Qt::Key_Down), int(Qt::Key_End), int(Qt::Key_S), int(Qt::Key_PageDown)})
        QTest::keyClick(box, Qt::Key(key));
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"简"_qs);
    QApplication::sendEvent(box, &typed);
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(m_dm->FAllProfileSettingInfo.CurrentLanguage, 0);
    EXPECT_FALSE(m_window->state().apply.SettingsChanged);
}

TEST_F(MainWindowTest, HelpOpensTheManualOfTheLanguageOrEnglish)
{
    QDir(m_dir.path()).mkpath(u"manuals"_qs);
    QFile en(m_dir.filePath(u"manuals/en.pdf"_qs));
    ASSERT_TRUE(en.open(QIODevice::WriteOnly));
    en.close();
    makeWindow();
    // No help list (as without config.ini): nothing happens.
    click("BtnHelp");
    EXPECT_TRUE(m_opened.isEmpty());

    // Only an English manual: Traditional Chinese opens it too, from the
    // title bar and from the INFO page.
    m_helpFiles = {u"0409=manuals\\en.pdf"_qs};
    makeWindow();
    m_window->show();
    m_window->setLanguageBoxIndex(2);
    click("BtnHelp");
    m_window->ShowPage(3);
    click("BSBTNOPENMANUAL");
    const QString manual = QDir::cleanPath(m_dir.filePath(u"manuals/en.pdf"_qs));
    EXPECT_EQ(m_opened, QStringList({manual, manual}));

    // A listed manual whose file is gone does nothing.
    m_opened.clear();
    ASSERT_TRUE(QFile::remove(manual));
    click("BtnHelp");
    EXPECT_TRUE(m_opened.isEmpty());

    // The website button opens the address of config.ini.
    click("BSBTNOPENWEBSITE");
    EXPECT_EQ(m_opened, QStringList{u"https://vantor.example"_qs});
}

TEST_F(MainWindowTest, InfoPageShowsOnlyTheSupportContactsThatAreSet)
{
    struct Case {
        QString email;
        QString phone;
        const char *mail; // shown text, nullptr when hidden
        const char *tel;  // likewise
        bool heading;
    };
    const Case cases[] = {
        {{}, {}, nullptr, nullptr, false},
        {u"help@vantor.example"_qs, {}, "E-mail: help@vantor.example", nullptr, true},
        {{}, u"+1 555 0199"_qs, nullptr, "Tel: +1 555 0199", true},
        {u"a@b.example"_qs, u"0800 1"_qs, "E-mail: a@b.example", "Tel: 0800 1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email.toStdString() + " / " + c.phone.toStdString());
        m_supportEmail = c.email;
        m_supportPhone = c.phone;
        makeWindow();
        m_window->ShowPage(3);
        const auto shown = [this](const char *name) -> std::string {
            const QLabel *label = child<QLabel>(name);
            return label && !label->isHidden() ? label->text().toStdString() : std::string("-");
        };
        EXPECT_EQ(shown("TextContactMail"), c.mail ? c.mail : "-");
        EXPECT_EQ(shown("TextContactPhone"), c.tel ? c.tel : "-");
        EXPECT_EQ(shown("TextContactInfo") != "-", c.heading);
    }
    // In Simplified Chinese the e-mail line keeps the address.
    m_window->setLanguageBoxIndex(1);
    EXPECT_EQ(child<QLabel>("TextContactMail")->text(), u"电子邮件：a@b.example"_qs);
}

TEST_F(MainWindowTest, RefreshAllRunsTheSixCommandsInOrder)
{
    makeWindow();
    const TuiCommands &commands = m_window->commandSetting()->Commands();
    ASSERT_EQ(commands.Count(), 6);
    const QStringList names = {u"SetButton"_qs,     u"SetCPI"_qs,    u"SetMouseParam"_qs,
                               u"SetProfileBtn"_qs, u"SetReport"_qs, u"SetLED"_qs};
    EXPECT_EQ(commands.names(), names);
    // The profile buttons follow the current profile on a refresh.
    m_dm->SwitchToProfileGroup(1);
    m_window->RefreshAll();
    EXPECT_TRUE(child<QPushButton>("BtnProfile2")->isChecked());
    EXPECT_FALSE(child<QPushButton>("BtnProfile1")->isChecked());
}

// What changes the profile through the session shows in the window at once;
// a refresh gives nothing to the desktop or the mouse. A profile that becomes
// current does, once: its double-click time and its colour's preview.
TEST_F(MainWindowTest, TheWindowShowsTheSessionsChangesAndARefreshWritesNothingOutsideIt)
{
    useSimMouse();
    makeWindow();
    const MainPage *page = m_window->pages()->mainPage();
    m_pointer->clear();
    clearSimLog();

    ASSERT_EQ(m_profiles->editCurrentProfile([](TMouseProfileInfo &p) {
        p.ConfigInfo.PointerSpeed = 7;
        p.ConfigInfo.DoubleClickSpeed = 350;
        p.ConfigInfo.LEDConfig.R = 0x12;
        p.ConfigInfo.LEDConfig.G = 0x34;
        p.ConfigInfo.LEDConfig.B = 0x56;
        return SessionResult::Done;
    }),
              SessionResult::Done);
    EXPECT_EQ(page->TrackPointSpeed->value(), 7);
    EXPECT_EQ(page->TrackMouseDBClick->value(), 350);
    EXPECT_EQ(child<QLabel>("TextColorValue")->text(), u"#123456"_qs);
    m_window->RefreshAll();
    EXPECT_TRUE(m_pointer->calls().empty());
    EXPECT_TRUE(simSets().isEmpty()) << simSets().join(u' ').toStdString();
    EXPECT_FALSE(m_window->state().apply.SettingsChanged);

    // Restore (answered with OK) makes the factory profile current.
    click("BtnRestor");
    using S = FakePointerSettings::Setting;
    EXPECT_EQ(m_pointer->calls(),
              (std::vector<FakePointerSettings::Call>{
                  {S::DoubleClickTime, {m_dm->FCurrentProfileInfo.ConfigInfo.DoubleClickSpeed}}}));
    EXPECT_NE(page->TrackMouseDBClick->value(), 350);
    const QStringList sets = simSets();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_TRUE(sets[0].startsWith(u"0204"_qs)) << sets[0].toStdString();
}

TEST_F(MainWindowTest, ConnectionIndicatorAndApplyFollowArrivals)
{
    makeWindow();
    EXPECT_EQ(m_window->connectionState(), u"absent"_qs);
    EXPECT_EQ(child<QLabel>("TextConnection")->text(), u"Mouse not connected"_qs);
    child<QPushButton>("BtnApply")->setEnabled(false);
    m_hid->addCollection(vendorCollection());
    ASSERT_TRUE(m_hotplug->isStarted());
    m_hotplug->arrive();
    ASSERT_TRUE(qxtest::waitUntil([&] { return m_window->connectionState() == u"connected"_qs; }));
    EXPECT_EQ(child<QLabel>("TextConnection")->text(), u"Mouse connected"_qs);
    EXPECT_TRUE(child<QPushButton>("BtnApply")->isEnabled());
    m_hid->removeDevice(u"/dev/fake-mouse"_qs);
    m_hotplug->remove();
    ASSERT_TRUE(qxtest::waitUntil([&] { return m_window->connectionState() == u"absent"_qs; }));
}

TEST_F(MainWindowTest, EveryControlHasAnAccessibleNameAndTabReachesThem)
{
    makeWindow();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    const QList<QPushButton *> buttons = m_window->findChildren<QPushButton *>();
    ASSERT_GE(buttons.size(), 17);
    for (QPushButton *b : buttons)
        EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
    EXPECT_FALSE(child<QComboBox>("PopBoxLanguage")->accessibleName().isEmpty());

    // Tab walks the tabs, the page, the bottom bar and the title bar in order.
    child<QPushButton>("BtnMain")->setFocus();
    const QStringList order = qxtest::tabOrder();
    // In the group of polling-rate radios Tab reaches the chosen one.
    const QString radio = u"Radio%1"_qs.arg(m_dm->FCurrentProfileInfo.ConfigInfo.ReportRate);
    const QStringList expected = {u"BtnMain"_qs,
                                  u"BtnDpi"_qs,
                                  u"BtnLight"_qs,
                                  u"BtnInfo"_qs,
                                  u"BtnSet1"_qs,
                                  u"BtnSet2"_qs,
                                  u"BtnSet3"_qs,
                                  u"BtnSet4"_qs,
                                  u"BtnSet5"_qs,
                                  u"BtnSet6"_qs,
                                  u"BtnSet7"_qs,
                                  u"BtnSet8"_qs,
                                  u"Btnset9"_qs,
                                  u"TrackPointSpeed"_qs,
                                  u"TrackAccele"_qs,
                                  u"TrackScrollSpeed"_qs,
                                  u"TrackMouseDBClick"_qs,
                                  radio,
                                  u"BtnProfile1"_qs,
                                  u"BtnProfile2"_qs,
                                  u"BtnApplications"_qs,
                                  u"BtnSave"_qs,
                                  u"BtnLoad"_qs,
                                  u"BtnRestor"_qs,
                                  u"BtnOK"_qs,
                                  u"BtnCancel"_qs,
                                  u"BtnApply"_qs,
                                  u"PopBoxLanguage"_qs,
                                  u"BtnHelp"_qs,
                                  u"BTNMIN"_qs,
                                  u"BtnClose"_qs};
    EXPECT_EQ(order, expected);
}

TEST_F(MainWindowTest, ChineseFontsAreInstalled)
{
    // Without them Chinese texts show as boxes.
    const QStringList families = QFontDatabase::families();
    for (const QString &family :
         {u"Noto Sans CJK SC"_qs, u"Noto Sans CJK TC"_qs, u"DejaVu Sans"_qs})
        EXPECT_TRUE(families.contains(family)) << family.toStdString();
}

namespace
{

// What a window shows and holds after one control was used.
struct WindowOutcome {
    int page = -1;
    QMap<QString, bool> checked;
    QByteArray profile;
    int group = -1;
    int reportRate = 0;
    bool changed = false;
    int dialogs = 0;
    bool operator==(const WindowOutcome &) const = default;
};

void PrintTo(const WindowOutcome &o, std::ostream *os)
{
    *os << "page " << o.page << ", group " << o.group << ", rate " << o.reportRate << ", changed "
        << o.changed << ", dialogs " << o.dialogs << ", profile " << qHash(o.profile)
        << ", checked";
    for (auto it = o.checked.cbegin(); it != o.checked.cend(); ++it)
        if (it.value())
            *os << " " << it.key().toStdString();
}

} // namespace

TEST_F(MainWindowTest, EveryCheckableButtonsAccessibleActionDoesWhatAClickDoes)
{
    TDM::Environment environment;
    environment.osDefaultLang = [] {
        return u"0409"_qs;
    };
    // Each use starts from the same fresh store, files and window.
    std::unique_ptr<FakeRegistryStore> registry;
    std::unique_ptr<QTemporaryDir> home;
    // The window and session go before the store they use.
    const auto release = qScopeGuard([this] {
        m_window.reset();
        m_profiles.reset();
    });
    auto freshWindow = [&] {
        m_window.reset();
        m_profiles.reset();
        registry = std::make_unique<FakeRegistryStore>();
        home = std::make_unique<QTemporaryDir>();
        environment.documentsFolder = home->filePath(u"Documents"_qs);
        m_profiles = std::make_unique<ProfileSession>(*registry, environment);
        m_dm = &setupDm(*m_profiles);
        m_dialogs.clear();
        makeWindow();
        m_window->show();
        // Every page once, so that every page's controls exist.
        for (int page : {3, 2, 1, 0})
            m_window->ShowPage(page);
    };
    auto checkable = [&] {
        QList<QAbstractButton *> buttons;
        for (QAbstractButton *b : m_window->findChildren<QAbstractButton *>())
            if (b->isCheckable() && b->isEnabled() && !b->objectName().isEmpty())
                buttons << b;
        return buttons;
    };
    auto outcome = [&] {
        WindowOutcome o;
        o.page = m_window->currentPage();
        for (QAbstractButton *b : checkable())
            o.checked.insert(b->objectName(), b->isChecked());
        auto p = std::make_unique<TMouseProfileInfo>(m_profiles->currentProfile());
        // The profile's creation stamp differs from store to store.
        p->ProfileHeader.FProfileUID = TProfileUIDData{};
        o.profile = QByteArray(reinterpret_cast<const char *>(p.get()), sizeof *p);
        o.group = m_dm->FProfileIndex;
        o.reportRate = int(p->ConfigInfo.ReportRate);
        o.changed = m_window->state().apply.SettingsChanged;
        o.dialogs = int(m_dialogs.size());
        return o;
    };

    freshWindow();
    QStringList names;
    for (QAbstractButton *b : checkable())
        names << b->objectName();
    // Tabs, profiles, DPI levels with their links, polling and light radios.
    for (const char *name : {"BtnMain", "BtnInfo", "BtnProfile1", "BtnProfile2", "BtnCPI1",
                             "BtnCPI4", "CheckCPI2", "Radio500"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;

    for (const QString &name : std::as_const(names)) {
        SCOPED_TRACE(name.toStdString());
        freshWindow();
        auto *button = m_window->findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr);
        // The page that holds the button, as a user would see it.
        for (int page = 0; page < 4 && !button->isVisible(); ++page)
            m_window->ShowPage(page);
        const int shownPage = m_window->currentPage();
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        const WindowOutcome clicked = outcome();

        freshWindow();
        m_window->ShowPage(shownPage);
        button = m_window->findChild<QAbstractButton *>(name);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(iface, nullptr);
        QAccessibleActionInterface *actions = iface->actionInterface();
        ASSERT_NE(actions, nullptr);
        // The default action, the one screen readers and voice control use.
        ASSERT_FALSE(actions->actionNames().isEmpty());
        actions->doAction(actions->actionNames().first());
        QCoreApplication::processEvents();
        EXPECT_EQ(outcome(), clicked);
    }
}

TEST_F(MainWindowTest, ApplyByKeyboardKeepsTheFocusOnApply)
{
    makeWindow();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    auto *apply = child<QPushButton>("BtnApply");
    apply->setFocus();
    ASSERT_TRUE(apply->hasFocus());
    // No mouse here: the profiles are saved and the warning shown.
    QTest::keyClick(apply, Qt::Key_Space);
    EXPECT_EQ(m_dialogs.size(), 1);
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_TRUE(apply->hasFocus())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("no focus"));
}

TEST_F(MainWindowTest, TabEntersThePollingRatesAtTheChosenRate)
{
    const std::pair<int, Qt::Key> cases[] = {
        {500, Qt::Key_Left}, {1000, Qt::Key_Left}, {125, Qt::Key_Right}};
    for (const auto &[rate, arrow] : cases) {
        SCOPED_TRACE(rate);
        ASSERT_EQ(m_profiles->setReportRate(rate), SessionResult::Done);
        makeWindow();
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        auto *dbl = child<QWidget>("TrackMouseDBClick");
        dbl->setFocus();
        QTest::keyClick(dbl, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), u"Radio%1"_qs.arg(rate));
        // The arrow keys choose another rate; Tab then enters there.
        QTest::keyClick(QApplication::focusWidget(), arrow);
        const QString chosen = QApplication::focusWidget()->objectName();
        EXPECT_NE(chosen, u"Radio%1"_qs.arg(rate));
        dbl->setFocus();
        QTest::keyClick(dbl, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), chosen);
        m_window.reset();
    }
}
