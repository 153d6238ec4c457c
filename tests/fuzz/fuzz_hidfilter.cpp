// Feeds arbitrary bytes as config.ini to the reader of the HID device filter:
// at most 101 entries, none of them empty.
#include "shared/common/programconfig.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList list = ProgramConfig(content).hidFilter();
    if (list.size() > 101)
        __builtin_trap();
    for (const QString &entry : list)
        if (entry.isEmpty())
            __builtin_trap();
    return 0;
}
