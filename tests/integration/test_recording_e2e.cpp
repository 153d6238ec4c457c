// Macro recording with the mouse, end to end: the monitor's window in this
// process on the offscreen platform, the simulated mouse daemon, the test hook
// library standing in for the desktop, and a stand-in configuration window.
#include "monitor/monitorcontroller.h"
#include "monitor/monitorwindow.h"
#include "platform/hid/hidbackend.h"
#include "platform/hooklib/fake/fakehook.h"
#include "platform/ipc/windowmessenger.h"
#include "platform/registry/registrystore.h"
#include "platform/services/platformservices.h"
#include "shared/common/programconfig.h"
#include "shared/input/tuihook.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/profilemanager.h"
#include "shared/session/profilesession.h"
#include "testhome.h"
#include "waituntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace
{

const QString Bin = QStringLiteral(QX_BIN_DIR);
const QString KeyPath = QStringLiteral("software\\Vantorgmmouse");

using qxtest::waitUntil;

int run(const QString &program, const QStringList &args, QString *out = nullptr)
{
    QProcess process;
    process.start(Bin + QLatin1Char('/') + program, args);
    // Keep this thread's events moving: the monitor lives here.
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000))
        return -1;
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitCode();
}

TEST(RecordingEndToEnd, MacroRecordButtonRecordsStoresWritesAndAnnounces)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qxtest::useSettingsFolder(dir.path());
    const QString socket = dir.filePath(QStringLiteral("sim.sock"));
    qputenv("QXMOUSE_DEVICE", (QStringLiteral("sim:") + socket).toLocal8Bit());
    const QString fakeHook = QStringLiteral(QX_LIB_DIR "/libuiHookFake.so");
    qputenv("QX_UIHOOK_LIBRARY", fakeHook.toLocal8Bit());

    QProcess sim;
    sim.start(Bin + QStringLiteral("/qxmouse-sim"),
              {QStringLiteral("serve"), QStringLiteral("--socket"), socket});
    ASSERT_TRUE(sim.waitForReadyRead(10000));
    const QStringList onSocket = {QStringLiteral("--socket"), socket};
    // The factory profiles in the mouse: its button 8 reports "Macro Record".
    ASSERT_EQ(run(QStringLiteral("qxctl"), {QStringLiteral("apply")}), 0);
    ASSERT_EQ(
        run(QStringLiteral("qxmouse-sim"), QStringList{QStringLiteral("clear-log")} + onSocket), 0);

    // As qxmon's main() sets the monitor up.
    PlatformOptions options;
    options.hotplug = true;
    options.hookLibrary = true;
    PlatformServices platform = createPlatformServices(options, nullptr);
    ASSERT_TRUE(platform.registry) << platform.registryError.toStdString();
    RegistryStore *registry = platform.registry.get();
    const ProgramConfig programConfig = ProgramConfig::load();
    TDM::Environment environment;
    environment.documentsFolder = dir.filePath(QStringLiteral("Documents"));
    ProfileSession session(*registry, environment);
    TuiLanguage language;
    MonitorController::Services services;
    services.hidBackend = platform.hidBackend;
    ASSERT_TRUE(services.hidBackend);
    services.hotplugSource = std::move(platform.hotplugSource);
    services.hookLibrary = platform.hookLibrary;
    MonitorController monitor(session, language, programConfig, std::move(services));
    TQXMonMain window(monitor, programConfig);
    ASSERT_TRUE(monitor.startMessaging()) << monitor.errorString().toStdString();
    monitor.createHook();
    ASSERT_TRUE(monitor.hook()->DLLLoaded());

    WindowMessenger config;
    std::vector<std::pair<quint32, qint64>> received;
    ASSERT_TRUE(config.listen(QStringLiteral("TQXCfgMain"), QStringLiteral("QX_CONFIG_EX"),
                              {WindowMessages::MacroRecorded, WindowMessages::SwitchProfile},
                              [&](quint32 message, qint64 wParam, qint64) -> qint64 {
                                  received.emplace_back(message, wParam);
                                  return 0;
                              }));

    ASSERT_TRUE(waitUntil([&] { return monitor.readerRestarts() >= 1; }));
    ASSERT_EQ(run(QStringLiteral("qxmouse-sim"),
                  QStringList{QStringLiteral("press"), QStringLiteral("8")} + onSocket),
              0);
    ASSERT_TRUE(waitUntil([&] { return monitor.isRecording(); }));
    ASSERT_NE(window.recordOverlay(), nullptr);

    // The user clicks: down, a move 50 ms later, up 50 ms after that.
    QLibrary library(fakeHook);
    const auto send =
        reinterpret_cast<FakeHookSendMouseFunc>(library.resolve(FakeHookAbi::SendMouse));
    ASSERT_NE(send, nullptr);
    auto mouse = [&](std::uintptr_t message, std::uint32_t time) {
        MSLLHOOKSTRUCT event{};
        event.pt.x = 100;
        event.pt.y = 200;
        event.time = time;
        return send(0, message, &event);
    };
    EXPECT_EQ(mouse(0x201, 1000), FakeHookPassed); // WM_LBUTTONDOWN
    EXPECT_EQ(mouse(0x200, 1050), FakeHookPassed); // WM_MOUSEMOVE
    EXPECT_EQ(mouse(0x202, 1100), FakeHookPassed); // WM_LBUTTONUP
    EXPECT_EQ(window.recordOverlay()->lines(),
              (QStringList{QStringLiteral("Mouse ClickDown"), QStringLiteral("100ms"),
                           QStringLiteral("Mouse ClickUp")}));

    ASSERT_EQ(run(QStringLiteral("qxmouse-sim"),
                  QStringList{QStringLiteral("press"), QStringLiteral("8")} + onSocket),
              0);
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    EXPECT_FALSE(monitor.isRecording());
    EXPECT_EQ(received[0], std::make_pair(quint32{WindowMessages::MacroRecorded}, qint64{0}));

    // Stored: the profile's first macro and the recorded-macro value.
    const auto profile =
        registry->readBinary(RegistryRoot::CurrentUser, KeyPath, QStringLiteral("PM3Profile1.pfd"));
    ASSERT_TRUE(profile);
    TMouseProfileInfo stored;
    std::memcpy(&stored, profile->constData(), sizeof stored);
    const TMACROKEYINFO &macro = stored.MacroKeyInfoList.MacroInfos[0];
    ASSERT_EQ(macro.MacroListCount, 3);
    EXPECT_EQ(macro.MacroList[1].nKeyType, 6);
    EXPECT_EQ(macro.MacroList[1].DELAY_L + 256 * macro.MacroList[1].DELAY_H, 100);
    EXPECT_EQ(readWide(macro.szMacroName), u"User Recorded");
    const auto recorded = registry->readBinary(RegistryRoot::CurrentUser, KeyPath,
                                               QStringLiteral("RecordRPROFILE.pfd"));
    ASSERT_TRUE(recorded);
    EXPECT_EQ(std::memcmp(recorded->constData(), &macro, sizeof macro), 0);

    // Written into the mouse: phase 0, button table and slot 0 of location 0,
    // phase 1.
    QString log;
    run(QStringLiteral("qxmouse-sim"), QStringList{QStringLiteral("log")} + onSocket, &log);
    QStringList sets;
    for (const QString &line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QStringLiteral("set ")))
            sets << line.mid(4, 16);
    EXPECT_EQ(sets,
              (QStringList{QStringLiteral("0206000000000000"), QStringLiteral("040290004100fafa"),
                           QStringLiteral("0302d1000900fafa"), QStringLiteral("0206010000000000")}))
        << log.toStdString();
    QString dump;
    run(QStringLiteral("qxmouse-sim"), QStringList{QStringLiteral("dump")} + onSocket, &dump);
    const QByteArray memory = QByteArray::fromHex(dump.trimmed().toLatin1());
    EXPECT_EQ(memory.mid(209, 9).toHex(), QByteArray("810101060a00010101"));

    ASSERT_EQ(run(QStringLiteral("qxmouse-sim"), QStringList{QStringLiteral("stop")} + onSocket),
              0);
    sim.waitForFinished(10000);
}

} // namespace
