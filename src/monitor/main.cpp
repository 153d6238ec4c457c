// qxmon: the tray monitor.
#include "config/ui/skin.h"
#include "monitor/monitorcontroller.h"
#include "monitor/monitorwindow.h"
#include "platform/ipc/instancelock.h"
#include "platform/ipc/windowmessenger.h"
#include "platform/registry/registrystore.h"
#include "platform/services/platformservices.h"
#include "shared/common/programconfig.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/otherconfig.h"
#include "shared/session/profilesession.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qxmon"));
    QApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption deviceOption(
        QStringLiteral("device"),
        QCoreApplication::translate("qxmon", "Mouse backend: hid (default), sim or sim:SOCKET."),
        QStringLiteral("backend"));
    parser.addOption(deviceOption);
    parser.process(app);

    // Until the stored choice is loaded, texts follow the user's language.
    TuiLanguage language;
    language.setAutoSelect(true);

    // A second monitor ends at once, silently; any other failure is said.
    InstanceLock lock(QString::fromLatin1(MonitorClassName));
    switch (lock.tryLock()) {
    case InstanceLock::Outcome::Locked:
        break;
    case InstanceLock::Outcome::HeldElsewhere:
        return 0;
    case InstanceLock::Outcome::Failed:
        std::fprintf(stderr, "qxmon: %s\n",
                     qPrintable(QCoreApplication::translate(
                                    "qxmon", "Cannot make sure that only one monitor runs: %1")
                                    .arg(lock.errorString())));
        return 3;
    }

    PlatformOptions options;
    options.device = parser.value(deviceOption);
    options.hotplug = true;
    options.hookLibrary = true;
    options.microphone = true;
    options.injector = true;
    std::vector<PlatformNotice> notices;
    PlatformServices platform = createPlatformServices(options, &notices);
    if (!platform.registry) {
        std::fprintf(
            stderr, "qxmon: %s\n",
            qPrintable(QCoreApplication::translate("qxmon", "Cannot open the settings store: %1")
                           .arg(platform.registryError)));
        return 4;
    }
    // Said once; the monitor keeps doing what it still can.
    for (const PlatformNotice &notice : notices)
        std::fprintf(stderr, "qxmon: %s\n", qPrintable(notice.text));

    // After the services: they say where the program data is.
    const ProgramConfig config = ProgramConfig::load();

    std::unique_ptr<ProfileSession> session;
    try {
        TDM::Environment environment;
        environment.otherConfig = OtherConfig::fromConfig(config);
        session = std::make_unique<ProfileSession>(*platform.registry, environment);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qxmon: %s\n",
                     qPrintable(QCoreApplication::translate("qxmon", "Cannot load the profiles: %1")
                                    .arg(resultText(e))));
        return 4;
    }
    for (const QString &notice : session->takeNotices())
        std::fprintf(stderr, "qxmon: %s\n", qPrintable(notice));

    MonitorController::Services services;
    services.hidBackend = platform.hidBackend;
    services.hotplugSource = std::move(platform.hotplugSource);
    services.hookLibrary = platform.hookLibrary;
    services.microphone = std::move(platform.microphone);
    services.injector = platform.injector;
    services.checkDrift = true;

    // The suite's skin, in the fonts of the language in use.
    if (!Skin::apply(app))
        std::fprintf(stderr, "qxmon: the skin is missing from this build\n");
    MonitorController controller(*session, language, config, std::move(services));
    Skin::applyLanguageFont(app, language.Lang());
    QObject::connect(&controller, &MonitorController::languageApplied, &app,
                     [&app, &language] { Skin::applyLanguageFont(app, language.Lang()); });
    TQXMonMain window(controller, config);
    if (!controller.startMessaging())
        std::fprintf(stderr, "qxmon: %s\n", qPrintable(controller.errorString()));
    // A missing hook library is said in a modal message box: by now the
    // monitor answers messages, so the configuration program is not kept
    // waiting.
    controller.createHook();
    return app.exec();
}
