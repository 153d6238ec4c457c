// Fuzzes the config.ini reader: any text gives options whose help-file list
// holds "name=value" lines with a non-empty name, each name once.
#include "shared/profiles/otherconfig.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const OtherConfigOptions options = OtherConfig::parse(bytes);
    QStringList names;
    for (const QString &line : options.HelpFile) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            std::abort();
        const QString name = line.left(eq);
        for (const QString &earlier : names) {
            if (earlier.compare(name, Qt::CaseInsensitive) == 0)
                std::abort();
        }
        names << name;
        if (OtherConfig::valueOf(options.HelpFile, line.left(eq)) != line.mid(eq + 1))
            std::abort();
    }
    return 0;
}
