#include "shared/profiles/otherconfig.h"

#include "shared/common/programconfig.h"

namespace OtherConfig
{

OtherConfigOptions fromConfig(const ProgramConfig &config)
{
    OtherConfigOptions options;
    options.Nologo = config.noLogo();
    options.HelpFile = config.helpFileLines();
    return options;
}

OtherConfigOptions parse(const QByteArray &content)
{
    return fromConfig(ProgramConfig(content));
}

QString valueOf(const QStringList &nameValueLines, const QString &name)
{
    for (const QString &line : nameValueLines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq) == name)
            return line.mid(eq + 1);
    }
    return {};
}

} // namespace OtherConfig
