// qxcfg: the configuration window.
#include "config/models/monitorlauncher.h"
#include "config/models/windowprofiles.h"
#include "config/ui/messagedialog.h"
#include "config/ui/qxcfgmain.h"
#include "config/ui/skin.h"
#include "platform/hid/hidbackend.h"
#include "platform/hotplug/hotplugsource.h"
#include "platform/ipc/instancelock.h"
#include "platform/ipc/windowmessenger.h"
#include "platform/registry/registrystore.h"
#include "shared/common/programdata.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/profilemanager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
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
        QStringLiteral("spec"));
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

    QString error;
    QString warning;
    auto registry = openPlatformRegistry(&error, &warning);
    if (!registry) {
        notice(
            QCoreApplication::translate("qxmon", "Cannot open the settings store: %1").arg(error));
        return 4;
    }
    std::unique_ptr<TDM> dm;
    try {
        dm = std::make_unique<TDM>(*registry);
    } catch (const std::exception &e) {
        notice(QCoreApplication::translate("qxmon", "Cannot load the profiles: %1")
                   .arg(QString::fromLocal8Bit(e.what())));
        return 4;
    }
    WindowProfiles profiles(*dm);

    // Start with whatever is there; say once what is missing.
    QStringList notices;
    if (!warning.isEmpty())
        notices << warning;
    const QString configIni = ProgramData::locate(QStringLiteral("config.ini"));
    if (configIni.isEmpty())
        notices << QCoreApplication::translate(
            "TQXCfgMain", "config.ini is missing: the default settings are used.");
    if (language.languageCount() == 0)
        notices << QCoreApplication::translate(
            "TQXCfgMain", "The language file ui.local is missing: texts are shown in English.");

    TQXCfgMain::Services services;
    services.launcher = std::make_unique<ProcessMonitorLauncher>();
    const QString spec = hidBackendSpec(parser.value(deviceOption));
    services.hidBackend = createHidBackend(spec, &error);
    if (!services.hidBackend)
        std::fprintf(stderr, "qxcfg: %s\n", qPrintable(error));
    services.simulatedMouse = spec.startsWith(QLatin1String("sim"));
    services.hotplug = createHotplugSource(spec, &error);
    services.showDialog = [](QWidget *parent, const QString &title, const QString &text) {
        return ShowDialog(title, text, QString(), parent);
    };
    services.open = openWithDesktop;
    services.programFolder =
        configIni.isEmpty() ? ProgramData::programFolder() : QFileInfo(configIni).absolutePath();
    services.helpFiles = dm->FOtherConfig.HelpFile;
    if (!configIni.isEmpty())
        services.website = QSettings(configIni, QSettings::IniFormat)
                               .value(QStringLiteral("About/Website"))
                               .toString();

    Skin::applyLanguageFont(app, language.GetLanguageShortIDByIndex(profiles.languageIndex()));
    TQXCfgMain window(profiles, language, std::move(services));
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
