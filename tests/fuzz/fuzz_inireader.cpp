// Fuzzes the config.ini reader: any bytes give sections whose keys are
// non-empty and unique (without regard to case), each read back as listed,
// and numbered lists of at most the asked length without empty entries.
#include "shared/common/inireader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const IniReader ini(bytes);
    for (const QString &section : {QStringLiteral("devicelist"), QStringLiteral("DEVICE")}) {
        const auto entries = ini.sectionEntries(section);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const QString &key = entries[i].first;
            if (key.isEmpty() || key != key.trimmed())
                std::abort();
            for (std::size_t j = 0; j < i; ++j) {
                if (entries[j].first.compare(key, Qt::CaseInsensitive) == 0)
                    std::abort();
            }
            if (ini.readString(section, key, QStringLiteral("\x01")) != entries[i].second)
                std::abort();
            (void)ini.readInteger(section, key, 0);
        }
        const QStringList list = ini.readNumberedList(section, QStringLiteral("id"), 101);
        if (list.size() > 101)
            std::abort();
        for (const QString &value : list) {
            if (value.isEmpty())
                std::abort();
        }
    }
    return 0;
}
