// qxcfg: the configuration window.
#include "config/models/monitorlauncher.h"
#include "config/ui/messagedialog.h"
#include "config/ui/qxcfgmain.h"
#include "config/ui/skin.h"
#include "platform/hid/hidbackend.h"
#include "platform/hotplug/hotplugsource.h"
#include "platform/ipc/instancelock.h"
#include "platform/ipc/windowmessenger.h"
#include "platform/registry/registrystore.h"
#include "platform/services/platformservices.h"
#include "shared/common/programconfig.h"
#include "shared/common/programdata.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/otherconfig.h"
#include "shared/session/profilesession.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace
{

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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qxcfg"));
    QApplication::setApplicationVersion(QStringLiteral(QX_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption deviceOption(
        QStringLiteral("device"),
        QCoreApplication::translate("qxcfg", "Mouse backend: hid (default), sim or sim:SOCKET."),
        QStringLiteral("backend"));
    parser.addOption(deviceOption);
    parser.process(app);

    // A second window ends at once, silently, leaving the first alone.
    // Any other failure of the lock is said.
    InstanceLock lock(QString::fromLatin1(ConfigClassName));
    switch (lock.tryLock()) {
    case InstanceLock::Outcome::Locked:
        break;
    case InstanceLock::Outcome::HeldElsewhere:
        return 0;
    case InstanceLock::Outcome::Failed:
        std::fprintf(stderr, "qxcfg: %s\n", qPrintable(lock.errorString()));
        return 3;
    }

    TuiLanguage language(&app);
    if (!Skin::apply(app))
        std::fprintf(stderr, "qxcfg: the skin is missing from this build\n");

    PlatformOptions options;
    options.device = parser.value(deviceOption);
    options.hotplug = true;
    options.hookLibrary = true;
    options.pointerSettings = true;
    std::vector<PlatformNotice> platformNotices;
    PlatformServices platform = createPlatformServices(options, &platformNotices);
    if (!platform.registry) {
        notice(QCoreApplication::translate("qxmon", "Cannot open the settings store: %1")
                   .arg(platform.registryError));
        return 4;
    }
    // After the services: they say where the program data is.
    const ProgramConfig config = ProgramConfig::load();
    std::unique_ptr<ProfileSession> profiles;
    try {
        TDM::Environment environment;
        environment.otherConfig = OtherConfig::fromConfig(config);
        profiles = std::make_unique<ProfileSession>(*platform.registry, environment);
    } catch (const std::exception &e) {
        notice(QCoreApplication::translate("qxmon", "Cannot load the profiles: %1")
                   .arg(resultText(e)));
        return 4;
    }

    // Start with whatever is there; say once what is missing or was repaired.
    QStringList notices;
    // A repaired settings store concerns the user's data and is shown; what
    // this desktop cannot do is said where it matters and logged here.
    for (const PlatformNotice &platformNotice : platformNotices) {
        if (platformNotice.topic == PlatformNotice::Topic::Registry)
            notices << platformNotice.text;
        else
            std::fprintf(stderr, "qxcfg: %s\n", qPrintable(platformNotice.text));
    }
    notices << profiles->takeNotices();
    if (config.path().isEmpty())
        notices << QCoreApplication::translate(
            "TQXCfgMain", "config.ini is missing: the default settings are used.");
    if (language.languageCount() == 0)
        notices << QCoreApplication::translate(
            "TQXCfgMain", "The language file ui.local is missing: texts are shown in English.");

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
    services.mainPage.pointerNotice =
        noticeText(platformNotices, PlatformNotice::Topic::PointerSettings);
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
                                     profiles->dm().FAllProfileSettingInfo.CurrentLanguage));
    TQXCfgMain window(*profiles, language, std::move(services));
    if (!window.startMessaging())
        std::fprintf(stderr, "qxcfg: %s\n", qPrintable(window.errorString()));

    // Benchmarks measure the start up to the first painted frame.
    if (qEnvironmentVariableIsSet("QXCFG_QUIT_AFTER_FIRST_FRAME"))
        QObject::connect(&window, &TQXCfgMain::firstFramePainted, &app, [] {
            std::fputs("first frame\n", stdout);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    window.show();
    for (const QString &text : notices)
        notice(text, &window);
    return app.exec();
}
