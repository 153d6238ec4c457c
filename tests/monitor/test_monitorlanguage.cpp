// The monitor's language: it is applied at creation and on the language
// message only, and a stored index without a language changes nothing. An
// idle monitor receives no events and does not wake up, whatever the
// language state.
#include "monitor/monitorcontroller.h"
#include "monitor/monitorwindow.h"
#include "platform/focus/fake/fakefocuswatcher.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "sessionsetup.h"
#include "shared/appprofiles/appprofilerules.h"
#include "shared/common/programconfig.h"
#include "shared/lang/uilanguage.h"
#include "shared/lang/uilocalfile.h"
#include "shared/lang/uitranslation.h"
#include "shared/profiles/profilemanager.h"
#include "shared/session/profilesession.h"
#include "testhome.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

// What reaches the event loop while nothing happens.
struct IdleCount {
    int events = 0;
    int wakeUps = 0;
};

class EventCounter : public QObject
{
public:
    explicit EventCounter(const QObject *ignored) : m_ignored(ignored) {}
    bool eventFilter(QObject *receiver, QEvent *) override
    {
        if (receiver != m_ignored)
            ++events;
        return false;
    }
    int events = 0;

private:
    const QObject *m_ignored;
};

// Lets the start-up events pass, then watches the event loop for a while.
// Counted are the events delivered to any object and the dispatcher's
// wake-ups, less the one of the timer that ends the watch.
IdleCount watchIdle()
{
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    EventCounter counter(&end);
    int wakeUps = 0;
    const auto connection = QObject::connect(QAbstractEventDispatcher::instance(),
                                             &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
    QCoreApplication::instance()->installEventFilter(&counter);
    end.start(400);
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&counter);
    QObject::disconnect(connection);
    return {counter.events, std::max(0, wakeUps - 1)};
}

QString menuText(const TQXMonMain &window, int item)
{
    const auto *menu = window.findChild<QMenu *>();
    return menu ? menu->actions().value(item)->text() : QString();
}

class MonitorLanguage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // One language only, so that index 1 is a valid setting without a
        // language.
        UiLocalData data;
        data.source = {QStringLiteral("Config"), QStringLiteral("About"), QStringLiteral("Exit")};
        data.languages.append({QStringLiteral("0804"),
                               {QStringLiteral("Config=配置"), QStringLiteral("About=关于"),
                                QStringLiteral("Exit=退出")}});
        m_chinese = m_dir.filePath(QStringLiteral("ui.local"));
        ASSERT_TRUE(UiLocalFile::save(m_chinese, data));
        UiTranslation::setCurrent(nullptr);
    }
    void TearDown() override { UiTranslation::setCurrent(nullptr); }

    std::unique_ptr<ProfileSession> makeSession(int storedLanguage)
    {
        TDM::Environment env;
        env.osDefaultLang = [] {
            return QStringLiteral("0409");
        };
        env.documentsFolder = qxtest::processDocuments();
        auto session = std::make_unique<ProfileSession>(m_registry, env);
        TDM &dm = setupDm(*session);
        dm.FAllProfileSettingInfo.CurrentLanguage = static_cast<Byte>(storedLanguage);
        dm.SaveBackAllProfileSettingInfo();
        return session;
    }

    QTemporaryDir m_dir;
    QString m_chinese;
    FakeRegistryStore m_registry;
    ProgramConfig m_config;
};

TEST_F(MonitorLanguage, AnIndexWithoutALanguageLeavesAnIdleMonitorAtRest)
{
    struct Case {
        const char *what;
        bool languageFile; // false: a file that is not there, no languages
        int storedIndex;
    };
    const Case cases[] = {
        {"no language list, index 0", false, 0},
        {"no language list, index 1", false, 1},
        {"index past the language list", true, 1},
        {"a valid index", true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto session = makeSession(c.storedIndex);
        TuiLanguage language(
            c.languageFile ? m_chinese : m_dir.filePath(QStringLiteral("missing.local")), nullptr);
        MonitorController controller(*session, language, m_config, {});
        TQXMonMain window(controller, m_config);
        const IdleCount idle = watchIdle();
        EXPECT_EQ(idle.events, 0);
        EXPECT_EQ(idle.wakeUps, 0);
        EXPECT_EQ(menuText(window, 0), c.languageFile && c.storedIndex == 0
                                           ? QStringLiteral("配置")
                                           : QStringLiteral("Config"));
        UiTranslation::setCurrent(nullptr);
    }
}

TEST_F(MonitorLanguage, TheLanguageMessageWithABadIndexChangesNothing)
{
    auto session = makeSession(0);
    TDM *dm = &setupDm(*session);
    TuiLanguage language(m_chinese, nullptr);
    MonitorController controller(*session, language, m_config, {});
    TQXMonMain window(controller, m_config);
    ASSERT_EQ(menuText(window, 2), QStringLiteral("退出"));
    ASSERT_EQ(language.Lang(), QStringLiteral("0804"));

    // The configuration program stored an index this list lacks and sent
    // 0x1B7D.
    dm->FAllProfileSettingInfo.CurrentLanguage = 1;
    dm->SaveBackAllProfileSettingInfo();
    dm->FAllProfileSettingInfo.CurrentLanguage = 0;
    controller.languageChanged();

    EXPECT_EQ(dm->FAllProfileSettingInfo.CurrentLanguage, 1);
    EXPECT_EQ(UiTranslation::translate(QStringLiteral("Exit")), QStringLiteral("退出"));
    EXPECT_EQ(menuText(window, 2), QStringLiteral("退出"));
    const IdleCount idle = watchIdle();
    EXPECT_EQ(idle.events, 0);
    EXPECT_EQ(idle.wakeUps, 0);

    // A valid index again switches as before.
    dm->FAllProfileSettingInfo.CurrentLanguage = 0;
    dm->SaveBackAllProfileSettingInfo();
    UiTranslation::setCurrent(nullptr);
    language.setLang(QString());
    controller.languageChanged();
    EXPECT_EQ(menuText(window, 2), QStringLiteral("退出"));
    EXPECT_EQ(language.Lang(), QStringLiteral("0804"));
}

} // namespace

TEST_F(MonitorLanguage, TheDriftBalloonIsSaidInTheLanguageInUse)
{
    // The balloon's text from a language file that has it.
    UiLocalData data;
    data.source = {QStringLiteral("The mouse holds other settings than the saved profiles")};
    data.languages.append({QStringLiteral("0804"),
                           {QStringLiteral("The mouse holds other settings than the saved "
                                           "profiles=鼠标中的设置与已保存的配置不同")}});
    const QString file = m_dir.filePath(QStringLiteral("drift.local"));
    ASSERT_TRUE(UiLocalFile::save(file, data));
    auto session = makeSession(0);
    TuiLanguage language(file, nullptr);
    MonitorController controller(*session, language, m_config, {});
    TQXMonMain window(controller, m_config);
    EXPECT_TRUE(window.lastBalloon().isEmpty());
    emit controller.mouseDiffers();
    EXPECT_EQ(window.lastBalloon(), QStringLiteral("鼠标中的设置与已保存的配置不同"));
    UiTranslation::setCurrent(nullptr);
}

// The tray's pause entry shows and sets the stored switch, which qxctl and
// the window change too; without a focus watcher there is no entry.
TEST_F(MonitorLanguage, ThePauseEntryIsTheStoredSwitch)
{
    auto session = makeSession(0);
    TuiLanguage language(m_chinese, nullptr);
    auto pauseEntry = [](const TQXMonMain &window) -> QAction * {
        for (QAction *action : window.findChild<QMenu *>()->actions())
            if (action->text() == QStringLiteral("Pause Application Profiles"))
                return action;
        return nullptr;
    };
    {
        MonitorController controller(*session, language, m_config, {});
        TQXMonMain window(controller, m_config);
        EXPECT_EQ(pauseEntry(window), nullptr);
    }
    MonitorController::Services services;
    services.focusWatcher = std::make_unique<FakeFocusWatcher>();
    MonitorController controller(*session, language, m_config, std::move(services));
    TQXMonMain window(controller, m_config);
    QAction *pause = pauseEntry(window);
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(pause->isCheckable());
    EXPECT_FALSE(pause->isChecked());
    pause->trigger(); // what a click and the accessible action do
    EXPECT_TRUE(pause->isChecked());
    EXPECT_TRUE(AppProfileRules(m_registry).load().paused);
    AppProfileRules(m_registry).setPaused(false); // qxctl app-profile resume
    emit window.findChild<QMenu *>()->aboutToShow();
    EXPECT_FALSE(pause->isChecked());
}
