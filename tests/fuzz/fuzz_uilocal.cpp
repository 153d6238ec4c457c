// Fuzzes the ui.local reader: any accepted buffer must survive a write and a
// second read unchanged, and its translation lists must build tables.
#include "shared/lang/uilocalfile.h"
#include "shared/lang/uitranslation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto parsed = UiLocalFile::parse(bytes);
    if (!parsed)
        return 0;
    const auto again = UiLocalFile::parse(UiLocalFile::serialize(*parsed));
    if (!again || !(*again == *parsed))
        std::abort();
    for (const UiLocalLanguage &language : parsed->languages) {
        const UiTranslationTable table(language.lines);
        for (const QString &text : parsed->source)
            (void)table.lookup(text);
    }
    return 0;
}
