#include "shared/profiles/otherconfig.h"

#include "shared/common/inireader.h"

namespace OtherConfig
{

namespace
{

OtherConfigOptions fromIni(const IniReader &ini)
{
    OtherConfigOptions options;
    options.Nologo = ini.readInteger(QStringLiteral("OtherConfig"), QStringLiteral("NoLogo"), 0);
    for (const auto &[key, value] : ini.sectionEntries(QStringLiteral("HelpFiles")))
        options.HelpFile << key + QLatin1Char('=') + value;
    return options;
}

} // namespace

OtherConfigOptions parse(const QByteArray &content)
{
    return fromIni(IniReader(content));
}

OtherConfigOptions read(const QString &iniPath)
{
    if (iniPath.isEmpty())
        return {};
    return fromIni(IniReader::fromFile(iniPath));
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
