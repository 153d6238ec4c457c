// qxmon: the tray monitor.
#include "monitor/monitorwindow.h"
#include "platform/audio/microphonecontrol.h"
#include "platform/hid/hidbackend.h"
#include "platform/inject/inputinjector.h"
#include "platform/ipc/instancelock.h"
#include "platform/ipc/windowmessenger.h"
#include "platform/registry/registrystore.h"
#include "shared/input/tuihook.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/profilemanager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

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
        QStringLiteral("spec"));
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

    // A missing hook library is reported in a message box.
    TuiHook::setMessageBox([](const QString &text, const QString &caption) {
        QMessageBox::critical(nullptr, caption, text);
    });

    QString error;
    QString warning;
    auto registry = openPlatformRegistry(&error, &warning);
    if (!registry) {
        std::fprintf(
            stderr, "qxmon: %s\n",
            qPrintable(QCoreApplication::translate("qxmon", "Cannot open the settings store: %1")
                           .arg(error)));
        return 4;
    }
    if (!warning.isEmpty())
        std::fprintf(stderr, "qxmon: %s\n", qPrintable(warning));
    std::unique_ptr<TDM> dm;
    try {
        dm = std::make_unique<TDM>(*registry);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qxmon: %s\n",
                     qPrintable(QCoreApplication::translate("qxmon", "Cannot load the profiles: %1")
                                    .arg(QString::fromLocal8Bit(e.what()))));
        return 4;
    }

    TQXMonMain::Services services;
    const QString spec = hidBackendSpec(parser.value(deviceOption));
    qputenv("QXMOUSE_DEVICE", spec.toLocal8Bit());
    services.hidBackend = createHidBackend(spec, &error);
    if (!services.hidBackend)
        std::fprintf(stderr, "qxmon: %s\n", qPrintable(error));
    QString why;
    services.microphone = createMicrophoneControl(&why);
    if (!services.microphone)
        std::fprintf(stderr, "qxmon: %s\n", qPrintable(why));
    services.injector = createInputInjector(&why);
    if (!services.injector || !services.injector->isAvailable())
        std::fprintf(stderr, "qxmon: %s\n",
                     qPrintable(services.injector ? services.injector->unavailableReason() : why));

    TQXMonMain window(*dm, language, std::move(services));
    if (!window.startMessaging())
        std::fprintf(stderr, "qxmon: %s\n", qPrintable(window.errorString()));
    window.createHook();
    return app.exec();
}
