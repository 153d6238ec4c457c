#include "platform/hid/hardwareids.h"

namespace
{

QString hex4(unsigned value)
{
    return QStringLiteral("%1").arg(value & 0xFFFFu, 4, 16, QLatin1Char('0')).toUpper();
}

QString hex2(unsigned value)
{
    return QStringLiteral("%1").arg(value & 0xFFu, 2, 16, QLatin1Char('0')).toUpper();
}

// "0003:00001234:0000ABCD" -> vendor and product (their low 16 bits, as
// USB and Windows use them).
bool parseHidId(const QString &hidId, unsigned *vendor, unsigned *product)
{
    const QStringList parts = hidId.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3)
        return false;
    bool okBus = false, okVendor = false, okProduct = false;
    parts[0].toUInt(&okBus, 16);
    const uint v = parts[1].toUInt(&okVendor, 16);
    const uint p = parts[2].toUInt(&okProduct, 16);
    if (!okBus || !okVendor || !okProduct || v > 0xFFFFu || p > 0xFFFFu)
        return false;
    *vendor = v;
    *product = p;
    return true;
}

QString systemClass(std::uint16_t page, std::uint16_t usage)
{
    if (page == 0x01) {
        switch (usage) {
        case 0x02:
            return QStringLiteral("HID_DEVICE_SYSTEM_MOUSE");
        case 0x04:
        case 0x05:
            return QStringLiteral("HID_DEVICE_SYSTEM_GAME");
        case 0x06:
        case 0x07:
            return QStringLiteral("HID_DEVICE_SYSTEM_KEYBOARD");
        case 0x80:
            return QStringLiteral("HID_DEVICE_SYSTEM_CONTROL");
        default:
            break;
        }
    } else if (page == 0x0C && usage == 0x01) {
        return QStringLiteral("HID_DEVICE_SYSTEM_CONSUMER");
    }
    return QString();
}

} // namespace

QStringList composeHidHardwareIds(const HidUdevIdentity &identity, const HidCollectionPlace &place)
{
    unsigned vendor = 0, product = 0;
    if (!parseHidId(identity.hidId, &vendor, &product))
        return {};

    const QString vidPid = QStringLiteral("HID\\VID_%1&PID_%2").arg(hex4(vendor), hex4(product));

    QString suffix;
    bool okCount = false;
    const uint interfaces = identity.numInterfaces.trimmed().toUInt(&okCount, 10);
    bool okNumber = false;
    const uint number = identity.interfaceNumber.trimmed().toUInt(&okNumber, 16);
    if (okCount && interfaces > 1 && okNumber)
        suffix += QStringLiteral("&MI_") + hex2(number);
    if (place.count > 1)
        suffix += QStringLiteral("&Col") + hex2(static_cast<unsigned>(place.index + 1));

    QStringList ids;
    bool okRev = false;
    const uint rev = identity.bcdDevice.trimmed().toUInt(&okRev, 16);
    if (okRev && rev <= 0xFFFFu)
        ids << vidPid + QStringLiteral("&REV_") + hex4(rev) + suffix;
    ids << vidPid + suffix;

    const QString upU = QStringLiteral("UP:%1_U:%2").arg(hex4(place.usagePage), hex4(place.usage));
    ids << QStringLiteral("HID\\VID_%1&").arg(hex4(vendor)) + upU;
    const QString system = systemClass(place.usagePage, place.usage);
    if (!system.isEmpty())
        ids << system;
    ids << QStringLiteral("HID_DEVICE_") + upU;
    ids << QStringLiteral("HID_DEVICE");
    return ids;
}
