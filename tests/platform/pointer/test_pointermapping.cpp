// The pointer mapping tables, the backend choice, and the recording of the
// values the suite replaces (on a backend whose desktop is a map).
#include "platform/pointer/nativepointersettings.h"
#include "platform/pointer/pointerchoice.h"
#include "platform/pointer/pointermapping.h"

#include <QFile>
#include <QMap>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace
{

using namespace pointermapping;
using namespace Qt::StringLiterals;

TEST(PointerMapping, LibinputSpeedForEverySpeed)
{
    // speed: expected libinput value (x 1000, rounded)
    const int expected[21] = {0,   -1000, -889, -778, -667, -556, -444, -333, -222, -111, 0,
                              100, 200,   300,  400,  500,  600,  700,  800,  900,  1000};
    for (int speed = 1; speed <= 20; ++speed) {
        SCOPED_TRACE(speed);
        EXPECT_EQ(std::lround(libinputSpeed(speed) * 1000), expected[speed]);
        EXPECT_EQ(speedOfLibinput(libinputSpeed(speed)), speed);
    }
    EXPECT_EQ(libinputSpeed(0), -1.0);
    EXPECT_EQ(libinputSpeed(25), 1.0);
    EXPECT_EQ(speedOfLibinput(-3.0), 1);
    EXPECT_EQ(speedOfLibinput(0.0), 10);
}

TEST(PointerMapping, MateMotionAccelerationForEverySpeed)
{
    // speed: MATE's motion acceleration (x 1000, rounded); 5.5 is libinput's 0
    const int expected[21] = {0,    1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500,
                              5950, 6400, 6850, 7300, 7750, 8200, 8650, 9100, 9550, 10000};
    for (int speed = 1; speed <= 20; ++speed) {
        SCOPED_TRACE(speed);
        EXPECT_EQ(std::lround(mateMotionAcceleration(speed) * 1000), expected[speed]);
        // MATE's daemon maps 1..10 onto libinput's -1..1 linearly.
        EXPECT_NEAR((mateMotionAcceleration(speed) - 1) * 2 / 9 - 1, libinputSpeed(speed), 1e-12);
    }
    EXPECT_EQ(mateMotionAcceleration(FactorySpeed), 5.5);
    EXPECT_EQ(mateMotionAcceleration(-4), 1.0);
    EXPECT_EQ(mateMotionAcceleration(99), 10.0);
}

TEST(PointerMapping, LevelsAreFoundFromTheirTriplesOnly)
{
    struct Case {
        int t1, t2, acc;
        std::optional<int> level;
    };
    const Case cases[] = {{0, 0, 0, 0},   {7, 0, 1, 1},  {4, 6, 2, 2},           {4, 0, 1, 3},
                          {6, 10, 1, {}}, {7, 0, 2, {}}, {0, 0, 1, std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.t1 << ',' << c.t2 << ',' << c.acc);
        EXPECT_EQ(levelOfAcceleration(c.t1, c.t2, c.acc), c.level);
    }
    EXPECT_EQ(libinputProfile(0), AccelProfile::Flat);
    for (int level = 1; level <= 3; ++level)
        EXPECT_EQ(libinputProfile(level), AccelProfile::Adaptive);
}

TEST(PointerMapping, XPointerControlTable)
{
    struct Case {
        int level, speed;
        XPointerControl control;
    };
    const Case cases[] = {
        {1, 10, {2, 1, 4}}, // the X server's own default
        {0, 10, {1, 1, 1}}, {0, 1, {1, 32, 1}}, {0, 20, {7, 2, 1}}, {1, 1, {1, 16, 4}},
        {1, 20, {7, 1, 4}}, {2, 10, {3, 1, 4}}, {2, 5, {9, 8, 4}},  {2, 20, {21, 2, 4}},
        {3, 10, {2, 1, 2}}, {3, 15, {9, 2, 2}}, {1, 11, {5, 2, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " speed " << c.speed);
        EXPECT_EQ(xPointerControl(c.level, c.speed), c.control);
    }
    // Faster speeds never give a smaller factor; every fraction is reduced.
    for (int level = 0; level <= 3; ++level) {
        double last = 0;
        for (int speed = 1; speed <= 20; ++speed) {
            const XPointerControl x = *xPointerControl(level, speed);
            const double factor = double(x.numerator) / x.denominator;
            EXPECT_GT(factor, last) << level << ' ' << speed;
            EXPECT_EQ(std::gcd(x.numerator, x.denominator), 1);
            last = factor;
        }
    }
    EXPECT_FALSE(xPointerControl(4, 10));
    EXPECT_FALSE(xPointerControl(-1, 10));
}

TEST(PointerChoice, SessionsAndOverrides)
{
    struct Case {
        const char *override;
        const char *desktop;
        bool schema, x11, wayland;
        PointerBackendKind kind;
        const char *whyStart; // for None
        bool cinnamonSchema, mateSchema;
    };
    using K = PointerBackendKind;
    const Case cases[] = {
        {"", "GNOME", true, false, true, K::Gnome, "", false, false},
        {"", "X-Cinnamon", true, true, false, K::Cinnamon, "", true, true},
        {"", "X-Cinnamon", true, true, false, K::X11, "", false, true}, // no Cinnamon schema
        {"", "MATE", true, true, false, K::Mate, "", true, true},
        {"", "MATE", true, true, false, K::X11, "", true, false}, // no MATE schema
        {"", "GNOME", true, true, false, K::Gnome, "", true, true},
        {"cinnamon", "", false, false, false, K::Cinnamon, "", false, false},
        {"Mate", "KDE", false, true, false, K::Mate, "", false, false},
        {"", "ubuntu:GNOME", true, true, false, K::Gnome, "", false, false},
        {"", "GNOME", false, true, false, K::X11, "", false, false}, // schema missing: plain X11
        {"", "KDE", false, false, true, K::Kde, "", false, false},
        {"", "KDE", true, true, false, K::Kde, "", false, false},
        {"", "XFCE", true, true, false, K::X11, "", false, false}, // schema alone says nothing
        {"", "sway", true, false, true, K::None, "This Wayland desktop", false, false},
        {"", "", false, false, false, K::None, "No desktop session", false, false},
        {"x11", "GNOME", true, false, true, K::X11, "", false, false},
        {"KDE", "", false, false, false, K::Kde, "", false, false},
        {"gnome", "", false, false, false, K::Gnome, "", false, false},
        {"none", "GNOME", true, true, false, K::None, "Pointer settings are switched off", false,
         false},
        {"mutter", "GNOME", true, true, false, K::None, "Unknown pointer settings backend", false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.override << '|' << c.desktop);
        PointerSession session{QString::fromLatin1(c.override),
                               QString::fromLatin1(c.desktop),
                               c.schema,
                               c.x11,
                               c.wayland,
                               c.cinnamonSchema,
                               c.mateSchema};
        PointerReason why;
        EXPECT_EQ(choosePointerBackend(session, &why), c.kind);
        if (c.kind == K::None)
            EXPECT_TRUE(why.text().startsWith(QLatin1String(c.whyStart)))
                << why.text().toStdString();
        else
            EXPECT_TRUE(why.isEmpty()) << why.text().toStdString();
    }
}

// A desktop that is a map of texts; keys listed in `unreadable` or
// `unwritable` fail like a desktop service that does not answer.
class MapDesktop : public NativePointerSettings
{
public:
    explicit MapDesktop(const QString &file) : NativePointerSettings(PointerPreviousValues(file)) {}
    QString name() const override { return u"map"_s; }
    bool setAccelerationLevel(int level) override
    {
        return change(u"level"_s, QString::number(level));
    }
    bool setMouseSpeed(int speed) override { return change(u"speed"_s, QString::number(speed)); }
    bool setWheelScrollLines(int lines) override
    {
        return change(u"lines"_s, QString::number(lines));
    }
    bool setDoubleClickTime(int ms) override { return change(u"click"_s, QString::number(ms)); }
    QStringList unsupported() const override { return {}; }

    QMap<QString, QString> values{
        {u"speed"_s, u"7"_s}, {u"lines"_s, u"3"_s}, {u"click"_s, u"500"_s}};
    QStringList unreadable, unwritable;

protected:
    QStringList nativeKeys() const override { return {u"speed"_s, u"lines"_s, u"click"_s}; }
    std::optional<QString> readNative(const QString &key) override
    {
        if (unreadable.contains(key))
            return std::nullopt;
        return values.value(key);
    }
    bool writeNative(const QString &key, const QString &value) override
    {
        if (unwritable.contains(key))
            return false;
        values[key] = value;
        return true;
    }
};

class PreviousValuesTest : public ::testing::Test
{
protected:
    QString file() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               u"/Vantorgmmouse/pointer-previous.ini"_s;
    }
};

TEST_F(PreviousValuesTest, FirstChangeIsRecordedAndRestoredAcrossInstances)
{
    EXPECT_EQ(PointerPreviousValues::defaultFilePath(), file());
    {
        MapDesktop desktop(file());
        EXPECT_TRUE(desktop.setMouseSpeed(12));
        EXPECT_TRUE(desktop.setMouseSpeed(15));      // the record keeps 7, not 12
        EXPECT_TRUE(desktop.setWheelScrollLines(3)); // unchanged: nothing to record
        EXPECT_EQ(desktop.values[u"speed"_s], u"15"_s);
    }
    ASSERT_TRUE(QFile::exists(file()));
    const QMap<QString, QString> recorded = PointerPreviousValues(file()).recorded(u"map"_s);
    EXPECT_EQ(recorded, (QMap<QString, QString>{{u"speed"_s, u"7"_s}}));

    // A later program (another instance) restores it.
    MapDesktop later(file());
    later.values[u"speed"_s] = u"15"_s;
    const QList<std::pair<QString, QString>> shown = later.currentValues();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], std::make_pair(QString(u"speed"_s), QString(u"15"_s)));
    int restored = -1;
    EXPECT_TRUE(later.restorePrevious(&restored));
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(later.values[u"speed"_s], u"7"_s);
    EXPECT_TRUE(PointerPreviousValues(file()).recorded(u"map"_s).isEmpty());
    // Nothing left: a second restore changes nothing.
    later.values[u"speed"_s] = u"9"_s;
    EXPECT_TRUE(later.restorePrevious(&restored));
    EXPECT_EQ(restored, 0);
    EXPECT_EQ(later.values[u"speed"_s], u"9"_s);
}

TEST_F(PreviousValuesTest, BackendsGetTheLevelOfTheTriple)
{
    MapDesktop desktop(file());
    EXPECT_TRUE(desktop.setMouseAcceleration(4, 6, 2));
    EXPECT_EQ(desktop.values[u"level"_s], u"2"_s);
    EXPECT_FALSE(desktop.setMouseAcceleration(6, 10, 1));
    EXPECT_EQ(desktop.values[u"level"_s], u"2"_s);
}

TEST_F(PreviousValuesTest, AValueThatCannotBeReadIsNotReplaced)
{
    MapDesktop desktop(file());
    desktop.unreadable << u"click"_s;
    EXPECT_FALSE(desktop.setDoubleClickTime(300));
    EXPECT_EQ(desktop.values[u"click"_s], u"500"_s);
    EXPECT_TRUE(PointerPreviousValues(file()).recorded(u"map"_s).isEmpty());
    EXPECT_EQ(desktop.currentValues()[2], std::make_pair(QString(u"click"_s), QString(u"?"_s)));
}

TEST_F(PreviousValuesTest, AValueThatCannotBePutBackStaysRecorded)
{
    MapDesktop desktop(file());
    ASSERT_TRUE(desktop.setDoubleClickTime(300));
    ASSERT_TRUE(desktop.setWheelScrollLines(8));
    desktop.unwritable << u"click"_s;
    int restored = -1;
    EXPECT_FALSE(desktop.restorePrevious(&restored));
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(desktop.values[u"lines"_s], u"3"_s);
    EXPECT_EQ(PointerPreviousValues(file()).recorded(u"map"_s),
              (QMap<QString, QString>{{u"click"_s, u"500"_s}}));
    desktop.unwritable.clear();
    EXPECT_TRUE(desktop.restorePrevious(&restored));
    EXPECT_EQ(desktop.values[u"click"_s], u"500"_s);
}

TEST_F(PreviousValuesTest, ARecordThatCannotBeWrittenKeepsTheDesktopAsItIs)
{
    // The record's folder is a file: nothing can be recorded there.
    const QString blocked =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/blocked"_s;
    QFile block(blocked);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    MapDesktop desktop(blocked + u"/pointer-previous.ini"_s);
    EXPECT_FALSE(desktop.setMouseSpeed(12));
    EXPECT_EQ(desktop.values[u"speed"_s], u"7"_s);
}

} // namespace
