#include "app/programstart.h"
#include "cli/cli.h"
#include "shared/lang/uilanguage.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qxctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    int code = Cli::Success;
    const std::optional<Cli::Invocation> invocation = Cli::parseInvocation(arguments, code);
    if (!invocation)
        return code;

    ProgramStart start;
    // New profiles are named in the user's language until the stored choice
    // is known.
    TuiLanguage language;
    language.setAutoSelect(true);
    // No instance lock: any number of commands may run at once.
    ProgramStartOptions options;
    options.platform.device = invocation->device;
    options.platform.registry = options.platform.hid = Cli::needsPlatform(*invocation);
    options.platform.pointerSettings = Cli::needsPlatform(*invocation);
    // Only app-profile says whether this desktop can be watched.
    options.platform.focusWatcher = Cli::needsPlatform(*invocation) &&
                                    invocation->command.value(0) == QLatin1String("app-profile");
    start.begin(options);
    return Cli::run(*invocation, start, language);
}
