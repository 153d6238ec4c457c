#include "udevrule.h"

#include <QRegularExpression>

namespace UdevRule
{

namespace
{

// The hid device's name is "BUS:VENDOR:PRODUCT.INSTANCE", each in upper-case
// hex (bus 0003 is USB).
QString kernelsPattern(const Match &m)
{
    return QStringLiteral("0003:%1:%2.*")
        .arg(m.vendor, m.product.isEmpty() ? QStringLiteral("????") : m.product);
}

QString describe(const Match &m)
{
    QString text = QStringLiteral("vendor ") + m.vendor;
    text += m.product.isEmpty() ? QStringLiteral(", any product")
                                : QStringLiteral(", product ") + m.product;
    if (!m.interface.isEmpty())
        text += QStringLiteral(", interface ") + m.interface;
    return text;
}

} // namespace

std::optional<Match> parseHardwareId(const QString &id)
{
    static const QRegularExpression form(
        QStringLiteral(
            "^HID\\\\VID_([0-9A-F]{4})(?:&PID_([0-9A-F]{4}))?(?:&REV_[0-9A-F]{4})?"
            "(?:&MI_([0-9A-F]{2}))?(?:&COL[0-9A-F]{2})?(?:&UP:[0-9A-F]{4}_U:[0-9A-F]{4})?$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto hit = form.match(id.trimmed());
    if (!hit.hasMatch())
        return std::nullopt;
    return Match{hit.captured(1).toUpper(), hit.captured(2).toUpper(), hit.captured(3).toUpper()};
}

Match uhidTestMouse()
{
    return {QStringLiteral("1209"), QStringLiteral("0001"), QString()};
}

namespace
{

QList<Match> distinctMatches(const QStringList &hardwareIds, QStringList *unusable)
{
    QList<Match> matches;
    for (const QString &id : hardwareIds) {
        const auto match = parseHardwareId(id);
        if (!match) {
            if (unusable)
                *unusable << id;
            continue;
        }
        if (!matches.contains(*match))
            matches << *match;
    }
    return matches;
}

} // namespace

QStringList modaliases(const QStringList &hardwareIds)
{
    QStringList result;
    for (const Match &m : distinctMatches(hardwareIds, nullptr)) {
        const QString alias =
            QStringLiteral("hid:b0003g*v0000%1p%2")
                .arg(m.vendor, m.product.isEmpty() ? QStringLiteral("*")
                                                   : QStringLiteral("0000") + m.product);
        if (!result.contains(alias))
            result << alias;
    }
    return result;
}

QString fillMetainfo(const QString &templateText, const QStringList &modaliases)
{
    QStringList lines;
    for (const QString &line : templateText.split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QLatin1String("%MODALIASES%"));
        if (at < 0) {
            lines << line;
            continue;
        }
        const QString indent = line.left(at);
        for (const QString &alias : modaliases)
            lines << indent + QStringLiteral("<modalias>") + alias + QStringLiteral("</modalias>");
    }
    return lines.join(QLatin1Char('\n'));
}

QString ruleText(const QStringList &hardwareIds, QStringList *unusable)
{
    QList<Match> matches = distinctMatches(hardwareIds, unusable);
    const bool configured = !matches.isEmpty();
    if (!configured)
        matches << uhidTestMouse();

    QString text = QStringLiteral(
        "# Vantor mouse suite: the logged-in user may open the mouse's vendor HID\n"
        "# interface (its hidraw node) without root. Made at build time from\n"
        "# config.ini [IncludeHIDDeviceList]; edit that list and rebuild, or copy this\n"
        "# file to /etc/udev/rules.d and add lines there.\n");
    if (!configured)
        text += QStringLiteral("# No hardware ID is configured: only the simulated test mouse of\n"
                               "# qxmouse-uhid (1209:0001) is matched.\n");
    text += QStringLiteral("\nSUBSYSTEM!=\"hidraw\", GOTO=\"vantor_mouse_end\"\n");
    int entry = 0;
    for (const Match &m : matches) {
        text += QStringLiteral("\n# ") + describe(m) + QLatin1Char('\n');
        const QString kernels = QStringLiteral("KERNELS==\"%1\"").arg(kernelsPattern(m));
        if (m.interface.isEmpty()) {
            text += kernels + QStringLiteral(", TAG+=\"uaccess\"\n");
            continue;
        }
        // The interface number is an attribute of the USB interface, a
        // different parent than the hid device: every parent match of one
        // line must hold on one parent, so the two are checked in turn.
        ++entry;
        text += kernels + QStringLiteral(", ENV{VANTOR_MOUSE_ENTRY}=\"%1\"\n").arg(entry);
        text += QStringLiteral("ENV{VANTOR_MOUSE_ENTRY}==\"%1\", SUBSYSTEMS==\"usb\", "
                               "ATTRS{bInterfaceNumber}==\"%2\", TAG+=\"uaccess\"\n")
                    .arg(entry)
                    .arg(m.interface.toLower());
    }
    text += QStringLiteral("\nLABEL=\"vantor_mouse_end\"\n");
    return text;
}

} // namespace UdevRule
