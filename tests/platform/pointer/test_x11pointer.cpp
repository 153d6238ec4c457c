// The X11 backend: the XSETTINGS property codec on fixed bytes, and the
// backend against a private Xvfb server, without and with a stand-in
// XSETTINGS manager (a window of the test owning the manager selection).
#include "platform/pointer/pointerchoice.h"
#include "platform/pointer/pointermapping.h"
#include "platform/pointer/pointersettings.h"
#include "platform/pointer/x11/x11pointer.h"
#include "platform/pointer/x11/xsettings.h"
#include "platform/services/adapterfactories.h"

#include "xvfbserver.h"

#include <QFile>

#include <gtest/gtest.h>

// Xlib after Qt: its macros clash with Qt names.
#include <X11/Xlib.h>

namespace
{

QByteArray card32(std::uint32_t v, bool big)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[big ? 3 - i : i] = static_cast<char>(v >> (8 * i) & 0xff);
    return out;
}

// Three settings: a string, an integer and a colour, in either byte order.
QByteArray sampleSettings(bool big, std::uint32_t serial = 7)
{
    QByteArray b;
    b += static_cast<char>(big ? 1 : 0);
    b += QByteArray(3, '\0');
    b += card32(serial, big) + card32(3, big);
    const auto name = [&](const QByteArray &n, char type) {
        b += type;
        b += '\0';
        const char length = static_cast<char>(n.size());
        b += big ? QByteArray(1, '\0') + length : QByteArray(1, length) + '\0';
        b += n + QByteArray((4 - n.size() % 4) % 4, '\0');
        b += card32(3, big); // last change serial
    };
    name("Net/ThemeName", 1);
    b += card32(7, big) + QByteArray("Adwaita") + QByteArray(1, '\0');
    name("Net/DoubleClickTime", 0);
    b += card32(400, big);
    name("Gtk/Color", 2);
    b += QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    return b;
}

TEST(XSettingsCodec, ReadsChangesAndWritesBackBothByteOrders)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        const QByteArray bytes = sampleSettings(big);
        std::optional<XSettingsBlock> block = parseXSettings(bytes);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->bigEndian, big);
        EXPECT_EQ(block->serial, 7u);
        ASSERT_EQ(block->settings.size(), 3u);
        EXPECT_EQ(block->settings[0].name, "Net/ThemeName");
        EXPECT_EQ(serializeXSettings(*block), bytes);
        EXPECT_EQ(xsettingsInteger(*block, "Net/DoubleClickTime"), 400);
        EXPECT_FALSE(xsettingsInteger(*block, "Net/ThemeName")); // a string

        setXSettingsInteger(*block, "Net/DoubleClickTime", 250);
        setXSettingsInteger(*block, "Net/DndDragThreshold", 9);
        const std::optional<XSettingsBlock> again = parseXSettings(serializeXSettings(*block));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->serial, 9u);
        EXPECT_EQ(xsettingsInteger(*again, "Net/DoubleClickTime"), 250);
        EXPECT_EQ(xsettingsInteger(*again, "Net/DndDragThreshold"), 9);
        EXPECT_EQ(again->settings[1].lastChangeSerial, 8u);
        // What was not touched is kept as it was.
        EXPECT_EQ(again->settings[0].value, parseXSettings(bytes)->settings[0].value);
        EXPECT_EQ(again->settings[2].value, parseXSettings(bytes)->settings[2].value);
    }
}

TEST(XSettingsCodec, RefusesBrokenProperties)
{
    const QByteArray good = sampleSettings(false);
    QByteArray badOrder = good;
    badOrder[0] = 2;
    QByteArray badType = good;
    badType[12] = 3;
    QByteArray tooMany = good;
    tooMany.replace(8, 4, card32(4, false));
    QByteArray longText = good;
    longText.replace(12 + 4 + 16 + 4, 4, card32(0x7fffffff, false));
    const QByteArray broken[] = {QByteArray(),  good.left(11), good.left(good.size() - 1),
                                 good.left(40), badOrder,      badType,
                                 tooMany,       longText};
    for (const QByteArray &bytes : broken) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_FALSE(parseXSettings(bytes));
    }
}

class X11PointerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qxtest::XvfbServer::installed())
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        std::string error;
        ASSERT_TRUE(m_server.start(&error)) << error;
        ::unsetenv("XDG_CURRENT_DESKTOP");
        ::unsetenv("QXMOUSE_POINTER");
        QFile::remove(PointerPreviousValues::defaultFilePath());
        m_display = XOpenDisplay(m_server.displayName().c_str());
        ASSERT_NE(m_display, nullptr);
        // A window of another client, as a desktop has: the server keeps
        // its state while it is there.
        m_desktop =
            XCreateSimpleWindow(m_display, XDefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XSync(m_display, False);
    }
    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    pointermapping::XPointerControl control() const
    {
        pointermapping::XPointerControl c{};
        XGetPointerControl(m_display, &c.numerator, &c.denominator, &c.threshold);
        return c;
    }

    // Becomes the XSETTINGS manager of screen 0, publishing `settings`.
    void becomeManager(const QByteArray &settings)
    {
        m_manager =
            XCreateSimpleWindow(m_display, XDefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(m_display, XInternAtom(m_display, "_XSETTINGS_S0", False), m_manager,
                           CurrentTime);
        publish(settings);
    }
    void publish(const QByteArray &settings)
    {
        const Atom property = XInternAtom(m_display, "_XSETTINGS_SETTINGS", False);
        XChangeProperty(m_display, m_manager, property, property, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(settings.constData()),
                        static_cast<int>(settings.size()));
        XSync(m_display, False);
    }
    QByteArray published() const
    {
        const Atom property = XInternAtom(m_display, "_XSETTINGS_SETTINGS", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(m_display, m_manager, property, 0, 65536, False, property, &type,
                           &format, &count, &remaining, &data);
        QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(count));
        if (data)
            XFree(data);
        return bytes;
    }

    qxtest::XvfbServer m_server;
    Display *m_display = nullptr;
    Window m_desktop = 0;
    Window m_manager = 0;
};

TEST_F(X11PointerTest, PointerControlFollowsLevelAndSpeedAndIsRestored)
{
    const pointermapping::XPointerControl before = control();
    EXPECT_EQ(before, (pointermapping::XPointerControl{2, 1, 4})); // the server's default
    PointerReason why;
    const auto x11 = createPointerSettingsAdapter(&why);
    ASSERT_NE(x11, nullptr) << why.text().toStdString();
    EXPECT_EQ(x11->name(), QStringLiteral("x11"));

    struct Case {
        int t1, t2, acc, speed;
        pointermapping::XPointerControl expected;
    };
    const Case cases[] = {{4, 6, 2, 15, {27, 4, 4}},
                          {0, 0, 0, 5, {3, 8, 1}},
                          {4, 0, 1, 20, {7, 1, 2}},
                          {7, 0, 1, 10, {2, 1, 4}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_TRUE(x11->setMouseAcceleration(c.t1, c.t2, c.acc));
        EXPECT_TRUE(x11->setMouseSpeed(c.speed));
        EXPECT_EQ(control(), c.expected);
    }
    EXPECT_FALSE(x11->setMouseAcceleration(1, 2, 3));
    EXPECT_FALSE(x11->setWheelScrollLines(3));

    // No settings manager runs: the double-click time cannot be set, and
    // both gaps are named.
    EXPECT_FALSE(x11->setDoubleClickTime(300));
    EXPECT_EQ(x11->unsupported().size(), 2);
    EXPECT_TRUE(x11->unsupported()[1].startsWith(QStringLiteral("No XSETTINGS manager")));

    EXPECT_TRUE(x11->setMouseSpeed(3));
    int restored = 0;
    EXPECT_TRUE(x11->restorePrevious(&restored));
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(control(), before);
}

// Without a window of another client the server forgets the pointer control
// as soon as the program that set it ends: it is left alone, and the reason
// is named, however the backend comes to see it.
TEST_F(X11PointerTest, WithoutAnotherClientThePointerControlIsLeftAndTheReasonNamed)
{
    const pointermapping::XPointerControl before = control();
    const auto alone = [](const PointerSettingsAdapter &a) {
        return a.unsupported().filter(QStringLiteral("No other program uses the X server")).size();
    };
    const auto seenLater =
        createX11PointerSettings(PointerPreviousValues(PointerPreviousValues::defaultFilePath()));
    ASSERT_NE(seenLater, nullptr);
    EXPECT_EQ(alone(*seenLater), 0);

    XDestroyWindow(m_display, m_desktop);
    XSync(m_display, False);
    const auto seenAtStart =
        createX11PointerSettings(PointerPreviousValues(PointerPreviousValues::defaultFilePath()));
    ASSERT_NE(seenAtStart, nullptr);
    EXPECT_EQ(alone(*seenAtStart), 1);
    for (PointerSettingsAdapter *x11 : {seenLater.get(), seenAtStart.get()}) {
        EXPECT_FALSE(x11->setMouseAcceleration(4, 6, 2));
        EXPECT_FALSE(x11->setMouseSpeed(15));
        EXPECT_EQ(alone(*x11), 1);
        EXPECT_EQ(control(), before);
    }
    // Nothing was recorded, so nothing is put back.
    int restored = -1;
    EXPECT_TRUE(seenLater->restorePrevious(&restored));
    EXPECT_EQ(restored, 0);
}

TEST_F(X11PointerTest, DoubleClickTimeGoesToTheSettingsManagersProperty)
{
    const QByteArray original = sampleSettings(false);
    becomeManager(original);
    const auto x11 =
        createX11PointerSettings(PointerPreviousValues(PointerPreviousValues::defaultFilePath()));
    ASSERT_NE(x11, nullptr);
    EXPECT_EQ(x11->unsupported().size(), 1); // scroll lines only

    ASSERT_TRUE(x11->setDoubleClickTime(250));
    std::optional<XSettingsBlock> block = parseXSettings(published());
    ASSERT_TRUE(block);
    EXPECT_EQ(xsettingsInteger(*block, "Net/DoubleClickTime"), 250);
    EXPECT_EQ(block->serial, 8u);
    EXPECT_EQ(block->settings.size(), 3u);
    EXPECT_EQ(block->settings[0].value, parseXSettings(original)->settings[0].value);

    const auto shown = x11->currentValues();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].second, QStringLiteral("250"));

    int restored = 0;
    EXPECT_TRUE(x11->restorePrevious(&restored));
    EXPECT_EQ(restored, 1);
    block = parseXSettings(published());
    ASSERT_TRUE(block);
    EXPECT_EQ(xsettingsInteger(*block, "Net/DoubleClickTime"), 400);
}

TEST_F(X11PointerTest, ADoubleClickTimeTheManagerNeverPublishedIsRemovedAgain)
{
    XSettingsBlock empty;
    becomeManager(serializeXSettings(empty));
    const auto x11 =
        createX11PointerSettings(PointerPreviousValues(PointerPreviousValues::defaultFilePath()));
    ASSERT_NE(x11, nullptr);
    ASSERT_TRUE(x11->setDoubleClickTime(700));
    EXPECT_EQ(xsettingsInteger(*parseXSettings(published()), "Net/DoubleClickTime"), 700);
    EXPECT_TRUE(x11->restorePrevious(nullptr));
    const std::optional<XSettingsBlock> block = parseXSettings(published());
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->settings.empty());

    // A property that is not XSETTINGS is left alone.
    publish(QByteArray("garbage"));
    EXPECT_FALSE(x11->setDoubleClickTime(300));
    EXPECT_EQ(published(), QByteArray("garbage"));
}

} // namespace
