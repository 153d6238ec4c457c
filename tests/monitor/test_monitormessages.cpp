// The monitor's messages: while it waits in a send, only sent messages run;
// what is posted to it meanwhile runs after the send returned, in order.
// And device arrivals: a burst of them restarts the readers once. And the
// profile set: what another program saved is what the monitor acts on.
#include "monitor/dispatch.h"
#include "monitor/monitorcontroller.h"
#include "otheruserpeer.h"
#include "platform/hid/fake/fakehidbackend.h"
#include "platform/hotplug/fake/fakehotplugsource.h"
#include "platform/ipc/runtimedir.h"
#include "platform/ipc/windowmessenger.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "shared/common/programconfig.h"
#include "shared/device/link/mouselink.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/profiles/profilemanager.h"
#include "shared/records/catalogue.h"
#include "shared/session/applysequence.h"
#include "shared/session/profilesession.h"
#include "sim/siminprocessbackend.h"
#include "waituntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

using qxtest::waitUntil;

// What a monitor needs besides its services: profiles in a registry and a
// documents folder of its own (no test loads the files another test of the
// process saved), and no languages. Another program of the same user shares
// both through environment().
struct MonitorParts {
    TDM::Environment environment() const
    {
        TDM::Environment env;
        env.osDefaultLang = [] {
            return QStringLiteral("0409");
        };
        env.documentsFolder = dir.filePath(QStringLiteral("Documents"));
        return env;
    }
    QTemporaryDir dir;
    FakeRegistryStore registry;
    ProfileSession session{registry, environment()};
    ProgramConfig config;
    TuiLanguage language{dir.filePath(QStringLiteral("none.local")), nullptr};
};

TEST(MonitorMessages, WhatIsPostedDuringASendRunsAfterIt)
{
    MonitorParts parts;
    TuiLanguage &language = parts.language;
    MonitorController monitor(parts.session, language, parts.config, {});
    ASSERT_TRUE(monitor.startMessaging()) << monitor.errorString().toStdString();

    QStringList order;
    QObject::connect(&monitor, &MonitorController::actionDispatched, [&](int, qint64 wParam) {
        order.append(QStringLiteral("dispatch %1").arg(wParam));
    });
    // A stand-in configuration window: told of the mouse's profile switch,
    // it asks the monitor to reload (a send of its own, which the monitor
    // serves while it waits). Meanwhile the mouse toggles again (a reader's
    // report 8).
    WindowMessenger config;
    int switches = 0;
    ASSERT_TRUE(config.listen(
        QStringLiteral("TQXCfgMain"), QStringLiteral("QX_CONFIG_EX"),
        {WindowMessages::SwitchProfile}, [&](quint32, qint64 wParam, qint64) -> qint64 {
            order.append(QStringLiteral("switch %1").arg(wParam));
            if (++switches == 1)
                monitor.uiHIDData1Data({}, {}, 8, QByteArray("\x01\x01\0\0\0\0\0", 7));
            EXPECT_TRUE(WindowMessenger::send(QStringLiteral("TQXMonMain"),
                                              WindowMessages::ProfilesChanged, 1, 0));
            order.append(QStringLiteral("reloaded"));
            return 0;
        }));

    // The mouse switched to location 0 (report 8).
    monitor.handleDeviceEvent(Dispatch::FirstProfile, 0);
    order.append(QStringLiteral("returned"));
    EXPECT_EQ(order.join(u", ").toStdString(), "dispatch 21, switch 0, reloaded, returned");
    // The posted event, after the first dispatch was done with its send.
    ASSERT_TRUE(waitUntil([&] { return order.size() >= 7; }));
    EXPECT_EQ(order.join(u", ").toStdString(),
              "dispatch 21, switch 0, reloaded, returned, dispatch 22, switch 1, reloaded");
}

TEST(MonitorArrivals, ThreeArrivalsInARowRestartTheReadersOnce)
{
    MonitorParts parts;
    TuiLanguage &language = parts.language;
    auto source = std::make_unique<FakeHotplugSource>();
    FakeHotplugSource *arrivals = source.get();
    MonitorController::Services services;
    services.hidBackend = std::make_shared<FakeHidBackend>();
    services.hotplugSource = std::move(source);
    MonitorController monitor(parts.session, language, parts.config, std::move(services));

    // The start arrival's restart.
    ASSERT_TRUE(waitUntil([&] { return monitor.readerRestarts() == 1; }));
    arrivals->arrive();
    arrivals->arrive();
    arrivals->arrive();
    ASSERT_TRUE(waitUntil([&] { return monitor.readerRestarts() >= 2; }));
    // Well past the debounce interval of the last arrival: still one.
    waitUntil([] { return false; }, 3000);
    EXPECT_EQ(monitor.readerRestarts(), 2);
}

// Applies the saved profiles as another program would.
class QuietHost : public SessionHost
{
public:
    void showWarning(const QString &, const QString &) override {}
    void startProgress(int) override {}
    void blockWritten(int, int) override {}
    void processEvents() override {}
    void sleepMs(int) override {}
    void startPointerSettings(const TPointerSettingsCache &) override {}
    void notifyMonitor(std::int64_t, std::int64_t) override {}
};

TEST(MonitorArrivals, EachConnectionComparesTheMouseOnceAndSaysWhenItDiffers)
{
    MonitorParts parts;
    auto mouse = std::make_shared<InProcessSimMouse>();
    auto source = std::make_unique<FakeHotplugSource>();
    FakeHotplugSource *arrivals = source.get();
    MonitorController::Services services;
    services.hidBackend = createInProcessSimBackend(mouse);
    services.hotplugSource = std::move(source);
    services.checkDrift = true;
    MonitorController monitor(parts.session, parts.language, parts.config, std::move(services));
    int differs = 0;
    QObject::connect(&monitor, &MonitorController::mouseDiffers, [&] { ++differs; });

    // The start arrival: a fresh mouse holds nothing of the saved profiles.
    ASSERT_TRUE(waitUntil([&] { return differs == 1; }));
    EXPECT_EQ(monitor.driftChecks(), 1);

    // Applied by another program, then connected again: nothing to say.
    {
        MouseLink link(createInProcessSimBackend(mouse), QStringList());
        ProfileSession other(parts.registry, parts.environment());
        other.setMouse(&link);
        QuietHost host;
        ApplyState state;
        ASSERT_EQ(other.apply(host, state), SessionResult::Done);
    }
    arrivals->arrive();
    ASSERT_TRUE(waitUntil([&] { return monitor.driftChecks() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !monitor.isCheckingDrift(); }));
    // Its answer, queued before the thread ended, has run.
    QCoreApplication::processEvents();
    EXPECT_EQ(differs, 1);
}

std::optional<quint32> storedProfileId(FakeRegistryStore &registry)
{
    return registry.readDword(RegistryRoot::CurrentUser,
                              QString::fromUtf16(ProfileDefaults::RegistryKeyPath),
                              QString::fromUtf16(ProfileDefaults::ProfileIdValueName));
}

// Another program's session on the same store puts "Mute(Microphone)" on
// button entry 2 and saves.
void muteOnButton2(MonitorParts &parts)
{
    ProfileSession other(parts.registry, parts.environment());
    ASSERT_EQ(other.editCurrentProfile([](TMouseProfileInfo &profile) {
        profile.ConfigInfo.ButtonFuncInfo[2].FunctionIndex = RowMicrophoneMute;
        return SessionResult::Done;
    }),
              SessionResult::Done);
}

TEST(MonitorProfiles, ADeviceEventActsOnWhatAnotherProgramSaved)
{
    MonitorParts parts;
    MonitorController monitor(parts.session, parts.language, parts.config, {});
    ASSERT_NE(parts.session.currentProfile().ConfigInfo.ButtonFuncInfo[2].FunctionIndex,
              RowMicrophoneMute);
    muteOnButton2(parts);

    // No message came; the key press alone finds the set stale.
    std::vector<int> actions;
    QObject::connect(&monitor, &MonitorController::actionDispatched,
                     [&](int action, qint64) { actions.push_back(action); });
    monitor.handleDeviceEvent(2, 1);
    EXPECT_EQ(actions, std::vector<int>{static_cast<int>(Dispatch::Action::MuteMicrophone)});
    EXPECT_FALSE(parts.session.isStale());
}

TEST(MonitorProfiles, TheReloadMessageReloadsAndStoresTheProfileId)
{
    MonitorParts parts;
    MonitorController monitor(parts.session, parts.language, parts.config, {});
    muteOnButton2(parts);

    monitor.reloadProfiles(1);
    EXPECT_EQ(parts.session.currentProfile().ConfigInfo.ButtonFuncInfo[2].FunctionIndex,
              RowMicrophoneMute);
    EXPECT_EQ(storedProfileId(parts.registry), std::optional<quint32>(1));

    // The mouse's own profile toggle stores its choice too.
    monitor.handleDeviceEvent(Dispatch::FirstProfile, 0);
    EXPECT_EQ(storedProfileId(parts.registry), std::optional<quint32>(0));
    monitor.handleDeviceEvent(Dispatch::SecondProfile, 0);
    EXPECT_EQ(storedProfileId(parts.registry), std::optional<quint32>(1));
}

TEST(MonitorProfiles, WhileAnotherProgramHoldsTheStoreTheMonitorKeepsServingAndCatchesUp)
{
    MonitorParts parts;
    MonitorController monitor(parts.session, parts.language, parts.config, {});
    std::vector<qint64> dispatched;
    QObject::connect(&monitor, &MonitorController::actionDispatched,
                     [&](int, qint64 wParam) { dispatched.push_back(wParam); });
    muteOnButton2(parts);
    parts.registry.setHeldElsewhere(true);

    // Two profile toggles and a key press arrive while another program
    // saves: none of them waits on the event loop's thread.
    monitor.handleDeviceEvent(Dispatch::SecondProfile, 0);
    monitor.handleDeviceEvent(Dispatch::FirstProfile, 0);
    monitor.handleDeviceEvent(2, 1);
    bool loopRan = false;
    QTimer::singleShot(0, [&] { loopRan = true; });
    EXPECT_TRUE(waitUntil([&] { return loopRan; }));
    EXPECT_TRUE(dispatched.empty());
    EXPECT_EQ(parts.registry.exclusiveLockDepth(), 0);

    // Once the store is free they run in their order, on what was saved.
    parts.registry.setHeldElsewhere(false);
    EXPECT_TRUE(waitUntil([&] { return dispatched.size() == 3; }));
    EXPECT_EQ(dispatched,
              (std::vector<qint64>{Dispatch::SecondProfile, Dispatch::FirstProfile, 2}));
    EXPECT_EQ(storedProfileId(parts.registry), std::optional<quint32>(0));
    EXPECT_EQ(parts.session.currentProfile().ConfigInfo.ButtonFuncInfo[2].FunctionIndex,
              RowMicrophoneMute);
    EXPECT_EQ(parts.registry.exclusiveLockDepth(), 0);

    // A free store: the work is done before the call returns.
    monitor.reloadProfiles(1);
    EXPECT_EQ(storedProfileId(parts.registry), std::optional<quint32>(1));
}

// A monitor that records what it dispatches.
struct ListeningMonitor {
    ListeningMonitor()
    {
        QObject::connect(&monitor, &MonitorController::actionDispatched,
                         [this](int, qint64 wParam) { dispatched.push_back(wParam); });
    }
    MonitorParts parts;
    MonitorController monitor{parts.session, parts.language, parts.config, {}};
    std::vector<qint64> dispatched;
};

// The device event is the monitor's own message: another program that
// sends or posts it, with any button, is dropped and nothing is dispatched,
// while the messages the configuration program sends are still taken.
TEST(MonitorMessages, TheDeviceEventIsNotTakenFromOtherPrograms)
{
    ListeningMonitor listening;
    ASSERT_TRUE(listening.monitor.startMessaging())
        << listening.monitor.errorString().toStdString();
    MonitorParts &parts = listening.parts;
    const std::vector<qint64> &dispatched = listening.dispatched;

    const QString monitorName = QStringLiteral("TQXMonMain");
    for (const auto &[wParam, lParam] :
         {std::pair<qint64, qint64>{0, 1}, {5, 1}, {Dispatch::FirstProfile, 0}}) {
        EXPECT_FALSE(
            WindowMessenger::send(monitorName, WindowMessages::DeviceEvent, wParam, lParam, 2000));
        EXPECT_TRUE(
            WindowMessenger::post(monitorName, WindowMessages::DeviceEvent, wParam, lParam));
    }
    // A reload is still taken; the posts, had they been queued, would run
    // right after it.
    EXPECT_EQ(WindowMessenger::send(monitorName, WindowMessages::ProfilesChanged, 1, 1), 0);
    EXPECT_EQ(storedProfileId(parts.registry), std::optional<quint32>(1));
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(dispatched.empty());

    // A reader's report still reaches the dispatch.
    listening.monitor.uiHIDData1Data({}, {}, 8, QByteArray("\x01\x01\0\0\0\0\0", 7));
    ASSERT_TRUE(waitUntil([&] { return !dispatched.empty(); }));
    EXPECT_EQ(dispatched, std::vector<qint64>{Dispatch::SecondProfile});
}

// A program of another user that reaches the monitor's socket is turned away
// before any message is read: nothing is reloaded or stored, and it gets no
// answer.
TEST(MonitorMessages, AnotherUserIsTurnedAway)
{
    if (!qxtest::canActAsOtherUser())
        GTEST_SKIP() << "only root can act as another user";
    ListeningMonitor listening;
    ASSERT_TRUE(listening.monitor.startMessaging())
        << listening.monitor.errorString().toStdString();
    MonitorParts &parts = listening.parts;
    const std::vector<qint64> &dispatched = listening.dispatched;
    muteOnButton2(parts); // a reload would take this in
    const std::optional<quint32> profileIdBefore = storedProfileId(parts.registry);

    using WindowMessageFrame::Kind;
    const WindowMessageFrame::Request requests[] = {
        {Kind::Send, WindowMessages::ProfilesChanged, 1, 3},
        {Kind::Post, WindowMessages::ProfilesChanged, 1, 3},
        {Kind::Send, WindowMessages::LanguageChanged, 1, 0},
        {Kind::Post, WindowMessages::DeviceEvent, 2, 1},
    };
    const QString socket = QDir(RuntimeDir::path()).filePath(QStringLiteral("TQXMonMain"));
    for (const auto &request : requests) {
        SCOPED_TRACE(request.message);
        const qxtest::OtherUserOutcome outcome =
            qxtest::talkAsOtherUser(socket, WindowMessageFrame::encodeRequest(request));
        ASSERT_TRUE(outcome.ranAsOtherUser);
        EXPECT_TRUE(outcome.connected);
        EXPECT_TRUE(outcome.reply.isEmpty());
    }
    waitUntil([] { return false; }, 300); // posts would have run by now
    EXPECT_EQ(storedProfileId(parts.registry), profileIdBefore);
    EXPECT_NE(parts.session.currentProfile().ConfigInfo.ButtonFuncInfo[2].FunctionIndex,
              RowMicrophoneMute);
    EXPECT_TRUE(dispatched.empty());

    // The same reload from this user is taken.
    ASSERT_TRUE(
        WindowMessenger::send(QStringLiteral("TQXMonMain"), WindowMessages::ProfilesChanged, 1, 3));
    EXPECT_EQ(storedProfileId(parts.registry), std::optional<quint32>(3));
    EXPECT_EQ(parts.session.currentProfile().ConfigInfo.ButtonFuncInfo[2].FunctionIndex,
              RowMicrophoneMute);
}

} // namespace
