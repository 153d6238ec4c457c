// qxcfg: the configuration window.
#include "app/programstart.h"
#include "config/models/monitorlauncher.h"
#include "config/ui/qxcfgmain.h"
#include "config/ui/startuptrace.h"
#include "platform/focus/focuswatcher.h"
#include "platform/hid/hidbackend.h"
#include "platform/hotplug/hotplugsource.h"
#include "platform/ipc/windowmessenger.h"
#include "shared/common/programdata.h"
#include "shared/lang/uilanguage.h"
#include "shared/session/profilesession.h"
#include "ui/fontlistreader.h"
#include "ui/messagedialog.h"
#include "ui/skin.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <memory>

namespace
{

// What the applications dialog lists. The watcher starts when the dialog
// first asks, not with the window. Plasma's and GNOME's watchers are left
// to the monitor: they own one name on the session bus and have the desktop
// run our script, so a second one in the window could only disturb it.
RunningApplications runningApplications(std::unique_ptr<FocusWatcher> focusWatcher)
{
    if (!focusWatcher)
        return {};
    const QString name = focusWatcher->name();
    if (name == QLatin1String("kwin") || name == QLatin1String("gnome"))
        return {};
    // A watcher that could not start is tried again at the next ask: the
    // reason then comes in the language of the moment, and a window manager
    // started meanwhile is found.
    struct Watch {
        std::unique_ptr<FocusWatcher> watcher;
        bool running = false;
        QString started()
        {
            QString why;
            if (!running)
                running = watcher->start(&why);
            return running ? QString() : why;
        }
    };
    auto watch = std::make_shared<Watch>(Watch{std::move(focusWatcher), false});
    RunningApplications running;
    running.list = [watch] {
        watch->started();
        return watch->watcher->runningApplications();
    };
    running.unavailableReason = [watch] {
        return watch->started();
    };
    return running;
}

void notice(const QString &text, QWidget *parent = nullptr)
{
    std::fprintf(stderr, "qxcfg: %s\n", qPrintable(text));
    ShowDialog(QCoreApplication::translate("TQXCfgMain", "Warning"), text, QString(), parent);
}

bool openWithDesktop(const QString &pathOrUrl)
{
    const QUrl url = QFileInfo(pathOrUrl).isAbsolute() ? QUrl::fromLocalFile(pathOrUrl)
                                                       : QUrl::fromUserInput(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

// The monotonic clock in nanoseconds: the start-up benchmark splits the
// time with it.
qint64 clockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 startedNs = clockNs();
    StartupTrace::mark("main");
    Skin::FontListReader fontList;
    QApplication app(argc, argv);
    const Skin::FontListReader::Reading fontListReading(fontList);
    StartupTrace::mark("application");
    QApplication::setApplicationName(QStringLiteral("qxcfg"));
    QApplication::setApplicationVersion(QStringLiteral(QX_VERSION));

    QCommandLineParser parser;
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption deviceOption(
        QStringLiteral("device"),
        QCoreApplication::translate("qxcfg", "Mouse backend: hid (default), sim or sim:SOCKET."),
        QStringLiteral("backend"));
    parser.addOption(deviceOption);
    // Answered here rather than by the parser's own exit(), so the font
    // reader's thread ends before the program does.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "qxcfg: %s\n", qPrintable(parser.errorText()));
        return 1;
    }
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }

    ProgramStart start;
    TuiLanguage language(&app);
    if (!Skin::apply(app))
        std::fprintf(stderr, "qxcfg: the skin is missing from this build\n");
    StartupTrace::mark("language and skin");

    ProgramStartOptions options;
    options.instanceName = QString::fromLatin1(ConfigClassName);
    options.platform.device = parser.value(deviceOption);
    options.platform.hotplug = true;
    options.platform.hookLibrary = true;
    options.platform.pointerSettings = true;
    options.platform.focusWatcher = true;
    // A second window ends at once, silently, leaving the first alone.
    if (const std::optional<int> exitCode = start.beginOrExit(options))
        return *exitCode;
    if (!start.openSession(language)) {
        notice(start.errorText());
        return start.exitCode();
    }
    PlatformServices &platform = start.services();
    const std::vector<PlatformNotice> &platformNotices = start.platformNotices();
    const ProgramConfig &config = start.config();
    ProfileSession &profiles = start.session();

    StartupTrace::mark("services and profiles");

    // Start with whatever is there; say once what is missing or was repaired.
    // What this desktop cannot do is said where it matters and logged here.
    const QStringList notices = start.takeNotices();
    start.logPlatformNotices("qxcfg");

    TQXCfgMain::Services services;
    services.launcher = std::make_unique<ProcessMonitorLauncher>();
    services.hidBackend = platform.hidBackend;
    services.simulatedMouse = platform.deviceSpec.startsWith(QLatin1String("sim"));
    services.hotplug = std::move(platform.hotplugSource);
    services.showDialog = [](QWidget *parent, const QString &title, const QString &text) {
        return ShowDialog(title, text, QString(), parent);
    };
    services.open = openWithDesktop;
    services.mainPage.hookLibrary = platform.hookLibrary;
    services.mainPage.pointerSettings = platform.pointerSettings;
    services.runningApplications = runningApplications(std::move(platform.focusWatcher));
    if (const QString cache =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        !cache.isEmpty())
        services.mainPage.pictureCache = QDir(cache).filePath(QStringLiteral("vantor-mouse"));
    services.mainPage.pointerNotice =
        noticeTextLater(platformNotices, PlatformNotice::Topic::PointerSettings);
    services.hidFilter = config.hidFilter();
    services.checkDrift = true;
    services.programFolder = config.path().isEmpty() ? ProgramData::programFolder()
                                                     : QFileInfo(config.path()).absolutePath();
    // The monitor of the same install, next to this program.
    services.monitorFolder = ProgramData::programFolder();
    services.helpFiles = config.helpFileLines();
    services.website = config.website();
    services.supportEmail = config.supportEmail();
    services.supportPhone = config.supportPhone();

    Skin::applyLanguageFont(app, language.GetLanguageShortIDByIndex(
                                     profiles.dm().FAllProfileSettingInfo.CurrentLanguage));
    const qint64 windowNs = clockNs();
    TQXCfgMain window(profiles, language, std::move(services));
    if (!window.startMessaging())
        std::fprintf(stderr, "qxcfg: %s\n", qPrintable(window.errorString()));
    const qint64 builtNs = clockNs();

    // Benchmarks measure the start up to the first painted frame, and split
    // it: until main, until the window is made, its making, its first paint.
    if (qEnvironmentVariableIsSet("QXCFG_QUIT_AFTER_FIRST_FRAME"))
        QObject::connect(&window, &TQXCfgMain::firstFramePainted, &app, [=] {
            std::printf("startup main=%lld window=%lld built=%lld painted=%lld\n",
                        static_cast<long long>(startedNs), static_cast<long long>(windowNs),
                        static_cast<long long>(builtNs), static_cast<long long>(clockNs()));
            std::fputs("first frame\n", stdout);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    window.show();
    StartupTrace::mark("shown");
    for (const QString &text : notices)
        notice(text, &window);
    return app.exec();
}
