// The X input properties of libinput mice (Plasma on X11): the property
// encoding, the choice of devices on a made-up device list, and the X
// requests against a private Xvfb server. Xvfb has no libinput devices: the
// test gives its XTEST pointer the two properties itself, so what runs there
// is the protocol (listing, reading, replacing), not libinput's reaction.
#include "platform/pointer/fake/fakexinputdevices.h"
#include "platform/pointer/x11/libinputmice.h"

#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <cstring>

// Xlib after Qt: its macros clash with Qt names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>

namespace
{

using namespace libinputprops;

QByteArray floatBytes(float value)
{
    QByteArray bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

XInputProperty speedProperty(float value)
{
    return {"FLOAT", 32, floatBytes(value)};
}

XInputProperty profileProperty(QByteArray items)
{
    return {"INTEGER", 8, items};
}

TEST(LibinputProperties, SpeedEncoding)
{
    EXPECT_EQ(accelSpeedProperty(0.5), speedProperty(0.5f));
    EXPECT_EQ(accelSpeedProperty(-1.0), speedProperty(-1.0f));
    EXPECT_EQ(accelSpeedProperty(1.7), speedProperty(1.0f)); // libinput's range
    EXPECT_EQ(accelSpeedOf(speedProperty(-0.25f)), -0.25);
    EXPECT_EQ(accelSpeedOf(accelSpeedProperty(0.3)), static_cast<double>(0.3f));

    // Anything but one 32-bit FLOAT is not libinput's speed.
    const XInputProperty others[] = {
        {"INTEGER", 32, floatBytes(0.5f)},
        {"FLOAT", 8, QByteArray(4, '\0')},
        {"FLOAT", 32, floatBytes(0.5f) + floatBytes(0.5f)},
        {"FLOAT", 32, QByteArray()},
    };
    for (const XInputProperty &other : others) {
        SCOPED_TRACE(testing::Message()
                     << other.type.constData() << '/' << other.format << '/' << other.data.size());
        EXPECT_FALSE(accelSpeedOf(other));
    }
}

TEST(LibinputProperties, ProfileEncoding)
{
    struct Case {
        QByteArray items;
        std::optional<bool> flat;           // as read
        std::optional<QByteArray> adaptive; // written for adaptive
        std::optional<QByteArray> flatList; // written for flat
    };
    const Case cases[] = {
        {QByteArray("\1\0", 2), false, QByteArray("\1\0", 2), QByteArray("\0\1", 2)},
        {QByteArray("\0\1", 2), true, QByteArray("\1\0", 2), QByteArray("\0\1", 2)},
        // Newer drivers list custom third.
        {QByteArray("\1\0\0", 3), false, QByteArray("\1\0\0", 3), QByteArray("\0\1\0", 3)},
        {QByteArray("\0\0\1", 3), std::nullopt, QByteArray("\1\0\0", 3), QByteArray("\0\1\0", 3)},
        {QByteArray("\1\1", 2), std::nullopt, QByteArray("\1\0", 2), QByteArray("\0\1", 2)},
        {QByteArray("\0\0", 2), std::nullopt, QByteArray("\1\0", 2), QByteArray("\0\1", 2)},
        // One item is no profile list.
        {QByteArray("\1", 1), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.items.toHex().constData());
        const XInputProperty property = profileProperty(c.items);
        EXPECT_EQ(profileFlatOf(property), c.flat);
        const auto adaptive = withProfile(property, false);
        const auto flat = withProfile(property, true);
        EXPECT_EQ(adaptive ? std::optional(adaptive->data) : std::nullopt, c.adaptive);
        EXPECT_EQ(flat ? std::optional(flat->data) : std::nullopt, c.flatList);
        if (flat) {
            EXPECT_EQ(flat->type, "INTEGER");
            EXPECT_EQ(flat->format, 8);
        }
    }
    EXPECT_FALSE(profileFlatOf({"INTEGER", 32, QByteArray(8, '\0')}));
    EXPECT_FALSE(withProfile({"CARDINAL", 8, QByteArray("\1\0", 2)}, true));
}

// The devices of a laptop with a mouse plugged in.
struct Laptop {
    Laptop()
    {
        auto owned = std::make_unique<FakeXInputDevices>();
        devices = owned.get();
        const auto mouseProperties = [](float speed) {
            return QMap<QByteArray, XInputProperty>{
                {AccelSpeed, speedProperty(speed)},
                {AccelProfileEnabled, profileProperty(QByteArray("\1\0\0", 3))}};
        };
        devices->list = {
            {{2, QStringLiteral("Virtual core pointer"), false, false}, mouseProperties(0), false},
            {{4, QStringLiteral("Virtual core XTEST pointer"), true, false}, {}, false},
            {{9, QStringLiteral("Vantor Mouse"), true, false}, mouseProperties(-0.2f), false},
            // The same mouse's second interface (its extra buttons).
            {{10, QStringLiteral("Vantor Mouse"), true, false}, mouseProperties(-0.2f), false},
            {{11, QStringLiteral("SynPS/2 Synaptics TouchPad"), true, true},
             mouseProperties(0.3f),
             false},
            {{12, QStringLiteral("Old Trackball"), true, false}, mouseProperties(0.1f), false},
            // evdev's speed property is another one.
            {{13, QStringLiteral("Evdev Mouse"), true, false},
             {{"Device Accel Constant Deceleration", speedProperty(1)}},
             false},
            {{14, QStringLiteral("AT Keyboard"), false, false}, {}, false},
        };
        mice = std::make_unique<LibinputMice>(std::move(owned));
    }

    std::optional<XInputProperty> property(int id, const char *name)
    {
        return devices->property(id, QByteArray(name));
    }

    FakeXInputDevices *devices;
    std::unique_ptr<LibinputMice> mice;
};

TEST(LibinputMice, OnlyLibinputMiceAreChangedAndEveryDeviceOfTheirName)
{
    Laptop laptop;
    EXPECT_EQ(laptop.mice->names(),
              (QStringList{QStringLiteral("Vantor Mouse"), QStringLiteral("Old Trackball")}));
    EXPECT_EQ(laptop.mice->speed(QStringLiteral("Vantor Mouse")), static_cast<double>(-0.2f));
    EXPECT_EQ(laptop.mice->flat(QStringLiteral("Vantor Mouse")), false);

    EXPECT_TRUE(laptop.mice->setSpeed(QStringLiteral("Vantor Mouse"), 0.5));
    EXPECT_TRUE(laptop.mice->setFlat(QStringLiteral("Vantor Mouse"), true));
    for (int id : {9, 10}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(laptop.property(id, AccelSpeed), speedProperty(0.5f));
        EXPECT_EQ(laptop.property(id, AccelProfileEnabled),
                  profileProperty(QByteArray("\0\1\0", 3)));
    }
    EXPECT_EQ(laptop.devices->changes, 4);
    // The touchpad, the core pointer and the other mouse keep theirs.
    EXPECT_EQ(laptop.property(11, AccelSpeed), speedProperty(0.3f));
    EXPECT_EQ(laptop.property(2, AccelSpeed), speedProperty(0));
    EXPECT_EQ(laptop.property(12, AccelSpeed), speedProperty(0.1f));
    EXPECT_EQ(laptop.mice->speed(QStringLiteral("Vantor Mouse")), 0.5);
    EXPECT_EQ(laptop.mice->flat(QStringLiteral("Vantor Mouse")), true);

    // Devices that are not libinput mice are never written.
    for (const char *other : {"Evdev Mouse", "SynPS/2 Synaptics TouchPad", "Unplugged Mouse"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(laptop.mice->setSpeed(QString::fromLatin1(other), 0.0));
        EXPECT_FALSE(laptop.mice->speed(QString::fromLatin1(other)));
    }
    EXPECT_EQ(laptop.devices->changes, 4);
}

TEST(LibinputMice, ADeviceThatRefusesIsReported)
{
    Laptop laptop;
    laptop.devices->find(12)->refusesChanges = true;
    EXPECT_FALSE(laptop.mice->setSpeed(QStringLiteral("Old Trackball"), 0.5));
    EXPECT_FALSE(laptop.mice->setFlat(QStringLiteral("Old Trackball"), true));
    EXPECT_EQ(laptop.property(12, AccelSpeed), speedProperty(0.1f));
    // One of two devices of a name taking it is the mouse changed.
    laptop.devices->find(10)->refusesChanges = true;
    EXPECT_TRUE(laptop.mice->setSpeed(QStringLiteral("Vantor Mouse"), 0.5));
    EXPECT_EQ(laptop.property(9, AccelSpeed), speedProperty(0.5f));
}

// Gives the server's XTEST pointer (an extension pointer of every X server)
// the two properties the libinput driver would have.
int giveLibinputProperties(Display *display)
{
    int count = 0;
    XDeviceInfo *info = XListInputDevices(display, &count);
    int id = -1;
    for (int i = 0; i < count; ++i) {
        if (info[i].use == IsXExtensionPointer &&
            std::strcmp(info[i].name, "Virtual core XTEST pointer") == 0)
            id = static_cast<int>(info[i].id);
    }
    XFreeDeviceList(info);
    if (id < 0)
        return id;
    float speed = -0.4f;
    XIChangeProperty(display, id, XInternAtom(display, AccelSpeed, False),
                     XInternAtom(display, "FLOAT", False), 32, XIPropModeReplace,
                     reinterpret_cast<unsigned char *>(&speed), 1);
    unsigned char profile[2] = {1, 0};
    XIChangeProperty(display, id, XInternAtom(display, AccelProfileEnabled, False), XA_INTEGER, 8,
                     XIPropModeReplace, profile, 2);
    XSync(display, False);
    return id;
}

TEST(LibinputMiceOnX, PropertiesAreListedReadAndReplacedOnTheServer)
{
    if (!qxtest::XvfbServer::installed())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    qxtest::XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;

    LibinputMice mice(openXInputDevices());
    EXPECT_TRUE(mice.names().isEmpty()); // Xvfb has no libinput device

    Display *display = XOpenDisplay(server.displayName().c_str());
    ASSERT_NE(display, nullptr);
    const int id = giveLibinputProperties(display);
    ASSERT_GE(id, 0);

    const QString xtest = QStringLiteral("Virtual core XTEST pointer");
    EXPECT_EQ(mice.names(), QStringList{xtest});
    EXPECT_EQ(mice.speed(xtest), static_cast<double>(-0.4f));
    EXPECT_EQ(mice.flat(xtest), false);
    EXPECT_TRUE(mice.setSpeed(xtest, 0.75));
    EXPECT_TRUE(mice.setFlat(xtest, true));

    // Read back over the test's own connection.
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    ASSERT_EQ(XIGetProperty(display, id, XInternAtom(display, AccelSpeed, False), 0, 1, False,
                            AnyPropertyType, &type, &format, &items, &after, &data),
              Success);
    EXPECT_EQ(type, XInternAtom(display, "FLOAT", False));
    EXPECT_EQ(format, 32);
    ASSERT_EQ(items, 1u);
    float speed = 0;
    std::memcpy(&speed, data, 4);
    EXPECT_EQ(speed, 0.75f);
    XFree(data);
    ASSERT_EQ(XIGetProperty(display, id, XInternAtom(display, AccelProfileEnabled, False), 0, 1,
                            False, XA_INTEGER, &type, &format, &items, &after, &data),
              Success);
    ASSERT_EQ(items, 2u);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], 1);
    XFree(data);

    // A device that is gone gives an answer, not the end of the program.
    const std::unique_ptr<XInputDevices> devices = openXInputDevices();
    ASSERT_NE(devices, nullptr);
    EXPECT_FALSE(devices->property(250, AccelSpeed));
    EXPECT_FALSE(devices->setProperty(250, AccelSpeed, accelSpeedProperty(0)));
    XCloseDisplay(display);
}

TEST(LibinputMiceOnX, NoDisplayGivesNoDevices)
{
    EXPECT_EQ(openXInputDevices(QStringLiteral(":999")), nullptr);
}

} // namespace
