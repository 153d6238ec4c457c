#include "udevrule.h"

#include <gtest/gtest.h>

namespace
{

struct IdCase {
    const char *id;
    bool usable;
    const char *vendor;
    const char *product;
    const char *interface;
};

// Every line that gives access, i.e. carries TAG+="uaccess".
QStringList accessLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("TAG+=\"uaccess\"")))
            lines << line;
    return lines;
}

} // namespace

TEST(UdevRule, ParsesTheWindowsHardwareIdForms)
{
    const IdCase cases[] = {
        {"HID\\VID_1234&PID_ABCD&REV_0100&MI_01&Col02", true, "1234", "ABCD", "01"},
        {"HID\\VID_1234&PID_abcd&MI_01", true, "1234", "ABCD", "01"},
        {"hid\\vid_25a7&pid_fa07&col02", true, "25A7", "FA07", ""},
        {"HID\\VID_1234&PID_ABCD", true, "1234", "ABCD", ""},
        {"  HID\\VID_1234&PID_ABCD  ", true, "1234", "ABCD", ""},
        {"HID\\VID_1234&UP:FFA0_U:0001", true, "1234", "", ""},
        {"HID_DEVICE_UP:FFA0_U:0001", false, "", "", ""},
        {"HID_DEVICE", false, "", "", ""},
        {"HID\\VID_12&PID_ABCD", false, "", "", ""},
        {"HID\\VID_1234&PID_ABCD&MI_01\"", false, "", "", ""},
        {"USB\\VID_1234&PID_ABCD", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const IdCase &c : cases) {
        SCOPED_TRACE(c.id);
        const auto match = UdevRule::parseHardwareId(QString::fromLatin1(c.id));
        ASSERT_EQ(match.has_value(), c.usable);
        if (!match)
            continue;
        EXPECT_EQ(match->vendor, QLatin1String(c.vendor));
        EXPECT_EQ(match->product, QLatin1String(c.product));
        EXPECT_EQ(match->interface, QLatin1String(c.interface));
    }
}

TEST(UdevRule, WithoutIdsOnlyTheSimulatedMouseIsMatched)
{
    QStringList unusable;
    const QString text = UdevRule::ruleText({}, &unusable);
    EXPECT_TRUE(unusable.isEmpty());
    EXPECT_EQ(accessLines(text),
              QStringList{QStringLiteral("KERNELS==\"0003:1209:0001.*\", TAG+=\"uaccess\"")});
    // Only hidraw nodes are looked at, and nothing is opened to everyone.
    EXPECT_TRUE(text.contains(QLatin1String("SUBSYSTEM!=\"hidraw\", GOTO=\"vantor_mouse_end\"")));
    EXPECT_TRUE(text.trimmed().endsWith(QLatin1String("LABEL=\"vantor_mouse_end\"")));
    EXPECT_FALSE(text.contains(QLatin1String("MODE")));

    // Unusable IDs alone also leave only the simulated mouse.
    const QString onlyUnusable =
        UdevRule::ruleText({QStringLiteral("HID_DEVICE_UP:FFA0_U:0001")}, &unusable);
    EXPECT_EQ(unusable, QStringList{QStringLiteral("HID_DEVICE_UP:FFA0_U:0001")});
    EXPECT_EQ(accessLines(onlyUnusable), accessLines(text));
}

TEST(UdevRule, ConfiguredIdsReplaceTheSimulatedMouse)
{
    QStringList unusable;
    const QString text = UdevRule::ruleText(
        {
            QStringLiteral("HID\\VID_1234&PID_ABCD&REV_0100&MI_01&Col02"),
            QStringLiteral("HID\\VID_1234&PID_ABCD&MI_01&Col02"), // same interface: one rule
            QStringLiteral("HID\\VID_5678&PID_0002&Col02"),
            QStringLiteral("HID_DEVICE"),
            QStringLiteral("HID\\VID_1234&PID_ABCD&MI_02"),
        },
        &unusable);
    EXPECT_EQ(unusable, QStringList{QStringLiteral("HID_DEVICE")});
    EXPECT_FALSE(text.contains(QLatin1String("1209")));
    EXPECT_FALSE(text.contains(QLatin1String("MODE")));
    // The interface number is checked on the USB interface, in a line of its
    // own, for exactly the hid device that the line before it picked.
    EXPECT_EQ(accessLines(text),
              (QStringList{
                  QStringLiteral("ENV{VANTOR_MOUSE_ENTRY}==\"1\", SUBSYSTEMS==\"usb\", "
                                 "ATTRS{bInterfaceNumber}==\"01\", TAG+=\"uaccess\""),
                  QStringLiteral("KERNELS==\"0003:5678:0002.*\", TAG+=\"uaccess\""),
                  QStringLiteral("ENV{VANTOR_MOUSE_ENTRY}==\"2\", SUBSYSTEMS==\"usb\", "
                                 "ATTRS{bInterfaceNumber}==\"02\", TAG+=\"uaccess\""),
              }));
    EXPECT_TRUE(
        text.contains(QLatin1String("KERNELS==\"0003:1234:ABCD.*\", ENV{VANTOR_MOUSE_ENTRY}=\"1\"\n"
                                    "ENV{VANTOR_MOUSE_ENTRY}==\"1\"")));
    EXPECT_TRUE(
        text.contains(QLatin1String("KERNELS==\"0003:1234:ABCD.*\", ENV{VANTOR_MOUSE_ENTRY}=\"2\"\n"
                                    "ENV{VANTOR_MOUSE_ENTRY}==\"2\"")));
}

TEST(UdevRule, AVendorWithoutProductMatchesItsProducts)
{
    const QString text = UdevRule::ruleText({QStringLiteral("HID\\VID_1234&UP:FFA0_U:0001")});
    EXPECT_EQ(accessLines(text),
              QStringList{QStringLiteral("KERNELS==\"0003:1234:????.*\", TAG+=\"uaccess\"")});
}

TEST(UdevRule, AppStreamNamesTheConfiguredMiceOnly)
{
    const QString templateText = QStringLiteral("<provides>\n"
                                                "    <binary>qxctl</binary>\n"
                                                "    %MODALIASES%\n"
                                                "</provides>\n");
    const QStringList aliases = UdevRule::modaliases({
        QStringLiteral("HID\\VID_1234&PID_ABCD&MI_01&Col02"),
        QStringLiteral("HID\\VID_1234&PID_ABCD&MI_02"), // other interface, same device
        QStringLiteral("HID\\VID_5678&UP:FFA0_U:0001"),
        QStringLiteral("HID_DEVICE"),
    });
    EXPECT_EQ(aliases, (QStringList{QStringLiteral("hid:b0003g*v00001234p0000ABCD"),
                                    QStringLiteral("hid:b0003g*v00005678p*")}));
    EXPECT_EQ(UdevRule::fillMetainfo(templateText, aliases),
              QStringLiteral("<provides>\n"
                             "    <binary>qxctl</binary>\n"
                             "    <modalias>hid:b0003g*v00001234p0000ABCD</modalias>\n"
                             "    <modalias>hid:b0003g*v00005678p*</modalias>\n"
                             "</provides>\n"));
    // The simulated mouse is no product anyone installs the suite for.
    EXPECT_TRUE(UdevRule::modaliases({}).isEmpty());
    EXPECT_EQ(UdevRule::fillMetainfo(templateText, {}),
              QStringLiteral("<provides>\n    <binary>qxctl</binary>\n</provides>\n"));
}
