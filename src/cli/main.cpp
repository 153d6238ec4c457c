#include "cli/cli.h"
#include "platform/services/platformservices.h"
#include "shared/common/programconfig.h"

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

    PlatformOptions options;
    options.device = invocation->device;
    options.registry = options.hid = Cli::needsPlatform(*invocation);
    options.pointerSettings = Cli::needsPlatform(*invocation);
    std::vector<PlatformNotice> notices;
    PlatformServices services = createPlatformServices(options, &notices);
    // After the services: they say where the program data is.
    const ProgramConfig config = ProgramConfig::load();
    return Cli::run(*invocation, services, notices, config);
}
