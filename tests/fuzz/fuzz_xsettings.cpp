// Fuzzes the XSETTINGS property parser (bytes another program owns): any
// bytes are refused or give settings that write back to bytes no longer
// than the input and parse again to the same settings; setting the
// double-click time then changes that setting only.
#include "platform/pointer/x11/xsettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

bool sameSetting(const XSetting &a, const XSetting &b)
{
    return a.type == b.type && a.name == b.name && a.lastChangeSerial == b.lastChangeSerial &&
           a.value == b.value;
}

bool sameBlock(const XSettingsBlock &a, const XSettingsBlock &b)
{
    if (a.bigEndian != b.bigEndian || a.serial != b.serial ||
        a.settings.size() != b.settings.size())
        return false;
    for (std::size_t i = 0; i < a.settings.size(); ++i) {
        if (!sameSetting(a.settings[i], b.settings[i]))
            return false;
    }
    return true;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<XSettingsBlock> block = parseXSettings(bytes);
    if (!block)
        return 0;
    for (const XSetting &setting : block->settings) {
        const qsizetype expected = setting.type == XSetting::Integer ? 4
                                   : setting.type == XSetting::Color ? 8
                                                                     : -1;
        check(expected < 0 || setting.value.size() == expected);
        check(setting.value.size() % 4 == 0);
    }

    const QByteArray written = serializeXSettings(*block);
    check(written.size() <= bytes.size());
    const std::optional<XSettingsBlock> again = parseXSettings(written);
    check(again && sameBlock(*block, *again));

    // The value to set comes from the input's last bytes.
    std::int32_t ms = 400;
    if (size >= 4)
        std::memcpy(&ms, data + size - 4, 4);
    const QByteArray name("Net/DoubleClickTime");
    XSettingsBlock changed = *block;
    setXSettingsInteger(changed, name, ms);
    check(changed.serial == block->serial + 1);
    const std::optional<XSettingsBlock> reread = parseXSettings(serializeXSettings(changed));
    check(reread && sameBlock(changed, *reread));
    check(xsettingsInteger(*reread, name) == ms);
    // Every other setting is kept as it was, in its place.
    std::size_t kept = 0;
    bool nameSeen = false;
    for (const XSetting &setting : block->settings) {
        if (setting.name == name && !nameSeen) {
            nameSeen = true;
            ++kept;
            continue;
        }
        check(kept < reread->settings.size() && sameSetting(setting, reread->settings[kept]));
        ++kept;
    }
    check(reread->settings.size() == block->settings.size() + (nameSeen ? 0 : 1));
    return 0;
}
