// The mouse follows the focused application: rules read afresh at each focus
// change, the user's last choice for applications without a rule, nothing
// while paused or while the configuration window is in front, no command
// when the mouse is on that location already, and the mouse told before the
// store. Driven by the fake focus watcher and the in-process simulated mouse.
#include "monitor/appprofileswitcher.h"
#include "monitor/dispatch.h"
#include "monitor/monitorcontroller.h"
#include "platform/focus/fake/fakefocuswatcher.h"
#include "platform/ipc/windowmessenger.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "shared/common/programconfig.h"
#include "shared/device/link/mouselink.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/session/profilesession.h"
#include "sim/siminprocessbackend.h"
#include "testhome.h"
#include "waituntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using qxtest::waitUntil;

TDM::Environment environment()
{
    TDM::Environment env;
    env.osDefaultLang = [] {
        return QStringLiteral("0409");
    };
    env.documentsFolder = qxtest::processDocuments();
    return env;
}

FocusedApplication app(const QStringList &ids)
{
    return {ids, ids.value(0)};
}

// The mouse's side: mode commands (report 2, command 1) as the mouse got them.
struct SimMouse {
    std::shared_ptr<InProcessSimMouse> mouse = std::make_shared<InProcessSimMouse>();

    int modeCommands() const
    {
        return mouse->withModel([](SimMouseModel &m) {
            int n = 0;
            for (const SimLogEntry &entry : m.log())
                n += entry.kind == SimLogKind::Set && entry.bytes.size() > 1 &&
                     entry.bytes[0] == 2 && entry.bytes[1] == 1;
            return n;
        });
    }
    int location() const
    {
        return mouse->withModel([](SimMouseModel &m) { return m.locationInUse(); });
    }
};

class AppProfileSwitcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.setMouse(&link);
        QObject::connect(&switcher, &AppProfileSwitcher::switched,
                         [this](int location) { switched.append(location); });
        QString error;
        ASSERT_TRUE(switcher.start(&error)) << error.toStdString();
        rules.setRule(QStringLiteral("firefox"), 1);
        rules.setRule(QStringLiteral("Gimp"), 0);
    }

    std::optional<quint32> storedProfileId() const
    {
        return registry.readDword(RegistryRoot::CurrentUser,
                                  QString::fromUtf16(ProfileDefaults::RegistryKeyPath),
                                  QString::fromUtf16(ProfileDefaults::ProfileIdValueName));
    }

    FakeRegistryStore registry;
    ProfileSession session{registry, environment()};
    SimMouse sim;
    MouseLink link{createInProcessSimBackend(sim.mouse), QStringList()};
    FakeFocusWatcher watcher;
    AppProfileSwitcher switcher{watcher, session};
    // What qxctl and the window use: the same store, another reader.
    AppProfileRules rules{registry};
    QList<int> switched;
};

TEST_F(AppProfileSwitcherTest, ARuleSwitchesAndAnApplicationWithoutOneBringsBackTheUsersChoice)
{
    ASSERT_EQ(switcher.chosenLocation(), 0);
    // X11 offers instance and class; the class has the rule here.
    watcher.focus(app({QStringLiteral("Navigator"), QStringLiteral("firefox")}));
    EXPECT_EQ(sim.location(), 1);
    EXPECT_EQ(sim.modeCommands(), 1);
    EXPECT_EQ(sim.mouse->withModel([](SimMouseModel &m) { return m.lastMode(); }),
              (std::array<std::uint8_t, 2>{1, 1}));
    // What the session's switch stores: the group, the set records, "ProfileID".
    EXPECT_EQ(session.dm().FProfileGroupIndex, 1);
    EXPECT_EQ(ProfileSession(registry, environment()).dm().FProfileGroupIndex, 1);
    EXPECT_EQ(storedProfileId(), 1u);
    EXPECT_EQ(switched, QList<int>{1});
    // The automatic switch is not the user's choice.
    EXPECT_EQ(switcher.chosenLocation(), 0);

    watcher.focus(app({QStringLiteral("xterm"), QStringLiteral("XTerm")}));
    EXPECT_EQ(sim.location(), 0);
    EXPECT_EQ(sim.modeCommands(), 2);
    EXPECT_EQ(switched, (QList<int>{1, 0}));

    // The user picks location 1 (the mouse's own switch): applications
    // without a rule keep it, and firefox finds the mouse there already.
    switcher.userChose(1);
    watcher.focus(app({QStringLiteral("firefox")}));
    watcher.focus(app({QStringLiteral("nautilus")}));
    EXPECT_EQ(sim.modeCommands(), 2);
    watcher.focus(app({QStringLiteral("gimp")})); // rules match without case
    EXPECT_EQ(sim.location(), 0);
    watcher.focus(app({QStringLiteral("nautilus2")}));
    EXPECT_EQ(sim.location(), 1);
    EXPECT_EQ(sim.modeCommands(), 4);
}

TEST_F(AppProfileSwitcherTest, NothingIsSentWhereTheSwitcherMustStayStill)
{
    struct Case {
        const char *what;
        std::function<void()> prepare;
        FocusedApplication focused;
    };
    const Case cases[] = {
        {"paused", [this] { rules.setPaused(true); }, app({QStringLiteral("firefox")})},
        {"the configuration window, by instance", [] {},
         app({QStringLiteral("qxcfg"), QStringLiteral("Qxcfg")})},
        {"the configuration window as a Wayland app id", [] {}, app({QStringLiteral("QXCFG")})},
        {"no application in front", [] {}, FocusedApplication{}},
        {"already on the rule's location", [this] { switcher.userChose(1); },
         app({QStringLiteral("firefox")})},
        {"already on the user's location", [] {}, app({QStringLiteral("nautilus")})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rules.setPaused(false);
        switcher.userChose(0);
        watcher.focus(app({QStringLiteral("start")}));
        c.prepare();
        const int before = sim.modeCommands();
        const QList<int> switchedBefore = switched;
        watcher.focus(c.focused);
        EXPECT_EQ(sim.modeCommands(), before);
        EXPECT_EQ(switched, switchedBefore);
    }
    // Even a rule written into the store for it is never applied.
    registry.writeDword(RegistryRoot::CurrentUser,
                        QStringLiteral("software\\Vantorgmmouse\\ApplicationProfiles\\Rules"),
                        QStringLiteral("qxcfg"), 1);
    watcher.focus(app({QStringLiteral("qxcfg")}));
    EXPECT_EQ(sim.location(), 0);
}

TEST_F(AppProfileSwitcherTest, RulesEditedBetweenFocusChangesApplyAtTheNextOne)
{
    // Where the mouse stands is not known at first: the user's location is
    // sent once.
    watcher.focus(app({QStringLiteral("code")}));
    EXPECT_EQ(sim.modeCommands(), 1);
    watcher.focus(app({QStringLiteral("other")}));
    EXPECT_EQ(sim.modeCommands(), 1);
    rules.setRule(QStringLiteral("code"), 1);
    watcher.focus(app({QStringLiteral("other")}));
    watcher.focus(app({QStringLiteral("code")}));
    EXPECT_EQ(sim.location(), 1);
    rules.removeRule(QStringLiteral("code"));
    watcher.focus(app({QStringLiteral("other")}));
    watcher.focus(app({QStringLiteral("code")}));
    EXPECT_EQ(sim.location(), 0);
    rules.setPaused(true);
    watcher.focus(app({QStringLiteral("firefox")}));
    EXPECT_EQ(sim.location(), 0);
    rules.setPaused(false);
    watcher.focus(app({QStringLiteral("other")}));
    watcher.focus(app({QStringLiteral("firefox")}));
    EXPECT_EQ(sim.location(), 1);
}

TEST_F(AppProfileSwitcherTest, TheMouseIsToldBeforeTheStoreAndAFailedSaveIsTriedAgain)
{
    // A store that refuses writes: the mouse has switched all the same,
    // which it could not have if the saves came first.
    registry.setWritable(false);
    watcher.focus(app({QStringLiteral("firefox")}));
    EXPECT_EQ(sim.location(), 1);
    EXPECT_EQ(sim.modeCommands(), 1);
    EXPECT_TRUE(switched.isEmpty());
    // The next focus change does the whole switch again, saves included.
    registry.setWritable(true);
    watcher.focus(app({QStringLiteral("Navigator"), QStringLiteral("firefox")}));
    EXPECT_EQ(sim.modeCommands(), 2);
    EXPECT_EQ(storedProfileId(), 1u);
    EXPECT_EQ(switched, QList<int>{1});
    // A mouse plugged in again may be anywhere: the next switch is sent.
    switcher.forgetMouseLocation();
    watcher.focus(app({QStringLiteral("firefox")}));
    EXPECT_EQ(sim.modeCommands(), 3);
}

// The whole monitor: the window is told (7040) and answers with its own
// switch, which must not count as the user's choice; qxctl's switch and the
// mouse's own switch do.
TEST(MonitorAppProfiles, TheWindowFollowsAndItsAnswerIsNotTheUsersChoice)
{
    FakeRegistryStore registry;
    ProfileSession session{registry, environment()};
    QTemporaryDir dir;
    TuiLanguage language{dir.filePath(QStringLiteral("none.local")), nullptr};
    ProgramConfig config;
    SimMouse sim;
    auto focus = std::make_unique<FakeFocusWatcher>();
    FakeFocusWatcher &watcher = *focus;
    MonitorController::Services services;
    services.hidBackend = createInProcessSimBackend(sim.mouse);
    services.focusWatcher = std::move(focus);
    MonitorController monitor(session, language, config, std::move(services));
    ASSERT_TRUE(monitor.startMessaging()) << monitor.errorString().toStdString();
    QString error;
    ASSERT_TRUE(monitor.startAppProfiles(&error)) << error.toStdString();
    AppProfileRules(registry).setRule(QStringLiteral("firefox"), 1);
    AppProfileSwitcher &switcher = *monitor.appProfiles();

    int reloads = 0;
    QObject::connect(&session, &ProfileSession::profileChanged, [&] { ++reloads; });
    auto tellMonitor = [&](qint64 location) {
        const int before = reloads;
        ASSERT_TRUE(WindowMessenger::post(QStringLiteral("TQXMonMain"),
                                          WindowMessages::ProfilesChanged, 1, location));
        ASSERT_TRUE(waitUntil([&] { return reloads > before; }));
    };
    // A stand-in window: it switches as told and announces that, as the
    // window's profile buttons do.
    WindowMessenger window;
    QList<qint64> told;
    ASSERT_TRUE(window.listen(QStringLiteral("TQXCfgMain"), QStringLiteral("QX_CONFIG_EX"),
                              {WindowMessages::SwitchProfile},
                              [&](quint32, qint64 wParam, qint64) -> qint64 {
                                  told.append(wParam);
                                  WindowMessenger::post(QStringLiteral("TQXMonMain"),
                                                        WindowMessages::ProfilesChanged, 1, wParam);
                                  return 0;
                              }));

    int reloadsBefore = reloads;
    watcher.focus(app({QStringLiteral("firefox")}));
    EXPECT_EQ(sim.location(), 1);
    EXPECT_EQ(told, QList<qint64>{1});
    ASSERT_TRUE(waitUntil([&] { return reloads > reloadsBefore + 1; })); // the window's answer
    EXPECT_EQ(switcher.chosenLocation(), 0);
    watcher.focus(app({QStringLiteral("xterm")}));
    EXPECT_EQ(sim.location(), 0);
    EXPECT_EQ(told, (QList<qint64>{1, 0}));

    // qxctl switch 1 announces itself the same way: that is the user's.
    tellMonitor(1);
    EXPECT_EQ(switcher.chosenLocation(), 1);
    // The mouse's own switch (report 8) to location 0.
    reloadsBefore = reloads;
    monitor.handleDeviceEvent(Dispatch::FirstProfile, 0);
    EXPECT_EQ(switcher.chosenLocation(), 0);
    ASSERT_TRUE(waitUntil([&] { return reloads > reloadsBefore; }));
    EXPECT_EQ(switcher.chosenLocation(), 0);

    // The tray's pause switch is the store's.
    monitor.setAppProfilesPaused(true);
    EXPECT_TRUE(AppProfileRules(registry).load().paused);
    EXPECT_TRUE(monitor.appProfilesPaused());
}

} // namespace
