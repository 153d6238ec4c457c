// qxmon: the tray monitor.
#include "app/programstart.h"
#include "monitor/monitorcontroller.h"
#include "monitor/monitorwindow.h"
#include "platform/ipc/windowmessenger.h"
#include "shared/lang/uilanguage.h"
#include "ui/skin.h"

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

    ProgramStart start;
    // Until the stored choice is loaded, texts follow the user's language.
    TuiLanguage language;
    language.setAutoSelect(true);

    ProgramStartOptions options;
    options.instanceName = QString::fromLatin1(MonitorClassName);
    options.platform.device = parser.value(deviceOption);
    options.platform.hotplug = true;
    options.platform.hookLibrary = true;
    options.platform.microphone = true;
    options.platform.injector = true;
    options.platform.focusWatcher = true;
    // A second monitor ends at once, silently; any other failure is said.
    if (const std::optional<int> exitCode = start.beginOrExit(options))
        return *exitCode;
    if (!start.openSession(language)) {
        std::fprintf(stderr, "qxmon: %s\n", qPrintable(start.errorText()));
        return start.exitCode();
    }
    PlatformServices &platform = start.services();
    const ProgramConfig &config = start.config();
    // Said once; the monitor keeps doing what it still can.
    start.logPlatformNotices("qxmon");
    for (const QString &notice : start.takeNotices())
        std::fprintf(stderr, "qxmon: %s\n", qPrintable(notice));

    MonitorController::Services services;
    services.hidBackend = platform.hidBackend;
    services.hotplugSource = std::move(platform.hotplugSource);
    services.hookLibrary = platform.hookLibrary;
    services.microphone = std::move(platform.microphone);
    services.injector = platform.injector;
    services.focusWatcher = std::move(platform.focusWatcher);
    services.checkDrift = true;

    // The suite's skin, in the fonts of the language in use.
    if (!Skin::apply(app))
        std::fprintf(stderr, "qxmon: the skin is missing from this build\n");
    MonitorController controller(start.session(), language, config, std::move(services));
    Skin::applyLanguageFont(app, language.Lang());
    QObject::connect(&controller, &MonitorController::languageApplied, &app,
                     [&app, &language] { Skin::applyLanguageFont(app, language.Lang()); });
    TQXMonMain window(controller, config);
    if (!controller.startMessaging())
        std::fprintf(stderr, "qxmon: %s\n", qPrintable(controller.errorString()));
    // Per-application profiles need a desktop that names the focused
    // application; elsewhere they are said to be off, once.
    if (QString why; !controller.startAppProfiles(&why))
        std::fprintf(stderr, "qxmon: %s\n", qPrintable(why));
    // A missing hook library is said once, by the tray (or on stderr): by
    // now the monitor answers messages and its tray icon is up.
    controller.createHook();
    return app.exec();
}
