// The KDE backend: configuration file edits that keep every other byte of
// the user's files (fixtures in tests/data/pointer), and the live change
// against a stand-in KWin on a private D-Bus session bus.
#include "platform/pointer/fake/fakexinputdevices.h"
#include "platform/pointer/kde/kconfigfile.h"
#include "platform/pointer/kde/kdepointer.h"
#include "platform/pointer/x11/libinputmice.h"

#include "waituntil.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(QX_TEST_DATA_DIR "/pointer/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of `after` that are not in `before`, and the other way round,
// compared in order (a minimal line diff is enough for single edits).
struct LineDiff {
    QList<QByteArray> added, removed;
};
LineDiff diffLines(const QByteArray &before, const QByteArray &after)
{
    const QList<QByteArray> a = before.split('\n'), b = after.split('\n');
    qsizetype front = 0;
    while (front < a.size() && front < b.size() && a[front] == b[front])
        ++front;
    qsizetype back = 0;
    while (back < a.size() - front && back < b.size() - front &&
           a[a.size() - 1 - back] == b[b.size() - 1 - back])
        ++back;
    return {b.mid(front, b.size() - front - back), a.mid(front, a.size() - front - back)};
}

TEST(KConfigText, ChangingOneKeyChangesOnlyItsLine)
{
    const QByteArray original = fixture("kcminputrc");
    ASSERT_FALSE(original.isEmpty());
    KConfigText text(original);
    EXPECT_EQ(text.bytes(), original);
    EXPECT_EQ(text.value("Mouse", "XLbInptPointerAcceleration"), QByteArray("-0.2"));
    EXPECT_EQ(text.value("Libinput][1133][49291][Logitech G502 HERO Gaming Mouse",
                         "PointerAccelerationProfile"),
              QByteArray("1"));
    EXPECT_FALSE(text.value("Mouse", "XLbInptAccelProfileFlat"));

    ASSERT_TRUE(text.set("Mouse", "XLbInptPointerAcceleration", "0.500"));
    LineDiff diff = diffLines(original, text.bytes());
    EXPECT_EQ(diff.removed, QList<QByteArray>{"XLbInptPointerAcceleration = -0.2"});
    EXPECT_EQ(diff.added, QList<QByteArray>{"XLbInptPointerAcceleration = 0.500"});

    // A new key joins its group after the last entry, before the blank line.
    KConfigText added(original);
    ASSERT_TRUE(added.set("Mouse", "XLbInptAccelProfileFlat", "true"));
    diff = diffLines(original, added.bytes());
    EXPECT_TRUE(diff.removed.isEmpty());
    EXPECT_EQ(diff.added, QList<QByteArray>{"XLbInptAccelProfileFlat=true"});
    EXPECT_TRUE(added.bytes().contains("= -0.2\nXLbInptAccelProfileFlat=true\n\n# the touchpad"));
    ASSERT_TRUE(added.remove("Mouse", "XLbInptAccelProfileFlat"));
    EXPECT_EQ(added.bytes(), original);
}

TEST(KConfigText, NewGroupsLocalisedKeysAndLockedFiles)
{
    const QByteArray original = fixture("kdeglobals");
    ASSERT_FALSE(original.isEmpty());
    KConfigText text(original);
    // "DoubleClickInterval[de]" is another key.
    EXPECT_FALSE(text.value("KDE", "DoubleClickInterval"));
    ASSERT_TRUE(text.set("KDE", "DoubleClickInterval", "300"));
    EXPECT_TRUE(text.bytes().contains("DoubleClickInterval[de]=999\nSingleClick=false\n"
                                      "DoubleClickInterval=300\n\n[WM]"));
    ASSERT_TRUE(text.set("Wheel", "Lines", "4"));
    EXPECT_TRUE(text.bytes().endsWith("activeBackground=47,52,63\n\n[Wheel]\nLines=4\n"));

    // No final newline: kept so.
    KConfigText bare(QByteArray("[KDE]\nA=1"));
    ASSERT_TRUE(bare.set("KDE", "A", "2"));
    EXPECT_EQ(bare.bytes(), QByteArray("[KDE]\nA=2"));

    // Locked by the administrator: nothing is changed.
    for (const QByteArray &locked :
         {QByteArray("[KDE][$i]\nWheelScrollLines=3\n"), QByteArray("[$i]\n[KDE]\nA=1\n")}) {
        KConfigText lockedText(locked);
        EXPECT_FALSE(lockedText.set("KDE", "WheelScrollLines", "5"));
        EXPECT_FALSE(lockedText.remove("KDE", "A"));
        EXPECT_EQ(lockedText.bytes(), locked);
    }
}

class KdeFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile::remove(PointerPreviousValues::defaultFilePath());
    }
    void writeFixtures()
    {
        for (const char *name : {"kcminputrc", "kdeglobals"}) {
            QFile file(m_dir.filePath(QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(fixture(name));
        }
    }
    std::unique_ptr<PointerSettingsAdapter> adapter()
    {
        return createKdePointerSettings(
            PointerPreviousValues(PointerPreviousValues::defaultFilePath()),
            {m_dir.path(), false, noBus(), nullptr});
    }
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    // A bus nobody listens on: the change signals go nowhere.
    QString noBus() const { return QStringLiteral("unix:path=") + path("nobus"); }

    QTemporaryDir m_dir;
};

TEST_F(KdeFilesTest, TheFourValuesLandInPlasmasKeysAndRestoreGivesTheFilesBack)
{
    writeFixtures();
    const auto kde = adapter();
    EXPECT_EQ(kde->name(), QStringLiteral("kde"));
    EXPECT_TRUE(kde->setMouseAcceleration(0, 0, 0));
    EXPECT_TRUE(kde->setMouseSpeed(15));
    EXPECT_TRUE(kde->setWheelScrollLines(7));
    EXPECT_TRUE(kde->setDoubleClickTime(350));

    LineDiff input = diffLines(fixture("kcminputrc"), readAll(path("kcminputrc")));
    EXPECT_EQ(input.removed, QList<QByteArray>{"XLbInptPointerAcceleration = -0.2"});
    EXPECT_EQ(input.added, (QList<QByteArray>{"XLbInptPointerAcceleration = 0.500",
                                              "XLbInptAccelProfileFlat=true"}));
    const LineDiff globals = diffLines(fixture("kdeglobals"), readAll(path("kdeglobals")));
    EXPECT_TRUE(globals.removed.isEmpty());
    EXPECT_EQ(globals.added, (QList<QByteArray>{"WheelScrollLines=7", "DoubleClickInterval=350"}));
    EXPECT_EQ(kde->unsupported().size(), 1); // X11 Plasma: speed at next login

    // A second apply changes the values, not the record of the first.
    EXPECT_TRUE(kde->setWheelScrollLines(2));
    int restored = 0;
    EXPECT_TRUE(adapter()->restorePrevious(&restored));
    EXPECT_EQ(restored, 4);
    EXPECT_EQ(readAll(path("kcminputrc")), fixture("kcminputrc"));
    EXPECT_EQ(readAll(path("kdeglobals")), fixture("kdeglobals"));
}

TEST_F(KdeFilesTest, FactoryValuesLeaveUnsetKeysToPlasma)
{
    // No files at all: a fresh account.
    const auto kde = adapter();
    EXPECT_TRUE(kde->setMouseAcceleration(7, 0, 1)); // level 1
    EXPECT_TRUE(kde->setMouseSpeed(10));
    EXPECT_FALSE(QFile::exists(path("kcminputrc")));
    EXPECT_TRUE(kde->setMouseAcceleration(4, 6, 2));
    EXPECT_EQ(readAll(path("kcminputrc")), QByteArray("[Mouse]\nXLbInptAccelProfileFlat=false\n"));
    const auto shown = kde->currentValues();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].second, QString());
    EXPECT_EQ(shown[1].second, QStringLiteral("false"));
    EXPECT_TRUE(kde->restorePrevious(nullptr));
    EXPECT_EQ(readAll(path("kcminputrc")), QByteArray("[Mouse]\n"));
}

TEST_F(KdeFilesTest, PlasmaOnX11ChangesTheLibinputMiceAtOnceAndRestoresThem)
{
    writeFixtures();
    const auto speed = [](float value) {
        QByteArray bytes(4, '\0');
        std::memcpy(bytes.data(), &value, 4);
        return XInputProperty{"FLOAT", 32, bytes};
    };
    const XInputProperty adaptive{"INTEGER", 8, QByteArray("\1\0", 2)};
    auto owned = std::make_unique<FakeXInputDevices>();
    FakeXInputDevices *devices = owned.get();
    devices->list = {
        {{9, QStringLiteral("Vantor Mouse"), true, false},
         {{libinputprops::AccelSpeed, speed(-0.2f)},
          {libinputprops::AccelProfileEnabled, adaptive}},
         false},
        {{11, QStringLiteral("Touchpad"), true, true},
         {{libinputprops::AccelSpeed, speed(0.3f)}, {libinputprops::AccelProfileEnabled, adaptive}},
         false},
    };
    KdePointerOptions options{m_dir.path(), false, noBus(), nullptr};
    options.x11Mice = std::make_shared<LibinputMice>(std::move(owned));
    const auto kde = createKdePointerSettings(
        PointerPreviousValues(PointerPreviousValues::defaultFilePath()), options);
    EXPECT_TRUE(kde->unsupported().isEmpty()); // nothing waits for the next login

    EXPECT_TRUE(kde->setMouseAcceleration(0, 0, 0));
    EXPECT_TRUE(kde->setMouseSpeed(15));
    EXPECT_EQ(devices->property(9, libinputprops::AccelSpeed), speed(0.5f));
    EXPECT_EQ(devices->property(9, libinputprops::AccelProfileEnabled)->data,
              QByteArray("\0\1", 2));
    EXPECT_EQ(devices->property(11, libinputprops::AccelSpeed), speed(0.3f));
    EXPECT_EQ(devices->property(11, libinputprops::AccelProfileEnabled), adaptive);
    // The files take the same values, for the next login.
    const LineDiff input = diffLines(fixture("kcminputrc"), readAll(path("kcminputrc")));
    EXPECT_EQ(input.added, (QList<QByteArray>{"XLbInptPointerAcceleration = 0.500",
                                              "XLbInptAccelProfileFlat=true"}));
    const auto shown = kde->currentValues();
    EXPECT_TRUE(shown.contains(
        std::make_pair(QStringLiteral("xinput:Vantor Mouse:speed"), QStringLiteral("0.500"))));
    EXPECT_TRUE(shown.contains(
        std::make_pair(QStringLiteral("xinput:Vantor Mouse:flat"), QStringLiteral("true"))));

    int restored = 0;
    EXPECT_TRUE(kde->restorePrevious(&restored));
    EXPECT_EQ(restored, 4); // two file keys, two device properties
    EXPECT_EQ(devices->property(9, libinputprops::AccelSpeed), speed(-0.2f));
    EXPECT_EQ(devices->property(9, libinputprops::AccelProfileEnabled), adaptive);
    EXPECT_EQ(readAll(path("kcminputrc")), fixture("kcminputrc"));
}

// KWin's input devices as its D-Bus interface shows them.
class StandInDevice : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDevice")
    Q_PROPERTY(bool pointer MEMBER pointer)
    Q_PROPERTY(bool touchpad MEMBER touchpad)
    Q_PROPERTY(double pointerAcceleration MEMBER pointerAcceleration)
    Q_PROPERTY(bool pointerAccelerationProfileFlat READ flat WRITE setFlat)
    Q_PROPERTY(bool pointerAccelerationProfileAdaptive READ adaptive WRITE setAdaptive)
public:
    bool flat() const { return profileFlat; }
    void setFlat(bool on) { profileFlat = on; }
    bool adaptive() const { return !profileFlat; }
    void setAdaptive(bool on) { profileFlat = !on; }

    bool pointer = true;
    bool touchpad = false;
    double pointerAcceleration = 0.2;
    bool profileFlat = false;
};

class StandInManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDeviceManager")
    Q_PROPERTY(QStringList devicesSysNames MEMBER devicesSysNames)
public:
    QStringList devicesSysNames{QStringLiteral("event3"), QStringLiteral("event7"),
                                QStringLiteral("event9")};
};

class SignalLog : public QObject
{
    Q_OBJECT
public slots:
    void notifyChange(int type, int category) { changes.append({type, category}); }

public:
    QList<std::pair<int, int>> changes;
};

class KWinBusTest : public KdeFilesTest
{
protected:
    void SetUp() override
    {
        KdeFilesTest::SetUp();
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";
        m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_bus.waitForStarted(30000));
        while (!m_bus.canReadLine())
            ASSERT_TRUE(m_bus.waitForReadyRead(30000)) << "dbus-daemon printed no address";
        const QByteArray address = m_bus.readLine().trimmed();
        m_address = QString::fromUtf8(address);

        QDBusConnection kwin =
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("kwin"));
        ASSERT_TRUE(kwin.isConnected());
        m_keyboard.pointer = false;
        m_touchpad.touchpad = true;
        const auto flags = QDBusConnection::ExportAllProperties;
        ASSERT_TRUE(
            kwin.registerObject(QStringLiteral("/org/kde/KWin/InputDevice"), &m_manager, flags));
        ASSERT_TRUE(kwin.registerObject(QStringLiteral("/org/kde/KWin/InputDevice/event3"),
                                        &m_keyboard, flags));
        ASSERT_TRUE(kwin.registerObject(QStringLiteral("/org/kde/KWin/InputDevice/event7"),
                                        &m_mouse, flags));
        ASSERT_TRUE(kwin.registerObject(QStringLiteral("/org/kde/KWin/InputDevice/event9"),
                                        &m_touchpad, flags));
        ASSERT_TRUE(kwin.connect(QString(), QStringLiteral("/KGlobalSettings"),
                                 QStringLiteral("org.kde.KGlobalSettings"),
                                 QStringLiteral("notifyChange"), &m_log,
                                 SLOT(notifyChange(int, int))));
        ASSERT_TRUE(kwin.registerService(QStringLiteral("org.kde.KWin")));
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("kwin"));
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.kill();
            m_bus.waitForFinished(30000);
        }
    }

    // The backend blocks on D-Bus replies; the stand-in answers from this
    // thread's event loop, so the backend runs on a worker as in an apply.
    template <typename Work> void onWorker(Work work)
    {
        bool done = false;
        std::thread worker([&] {
            work();
            done = true;
        });
        const bool finished = qxtest::waitUntil([&] { return done; });
        worker.join();
        ASSERT_TRUE(finished);
    }

    QProcess m_bus;
    QString m_address;
    StandInManager m_manager;
    StandInDevice m_keyboard, m_mouse, m_touchpad;
    SignalLog m_log;
};

TEST_F(KWinBusTest, MiceOfKWinChangeLiveAndAreRestored)
{
    writeFixtures();
    const auto kde =
        createKdePointerSettings(PointerPreviousValues(PointerPreviousValues::defaultFilePath()),
                                 {m_dir.path(), true, m_address, nullptr});
    EXPECT_TRUE(kde->unsupported().isEmpty());
    bool ok[3] = {};
    onWorker([&] {
        ok[0] = kde->setMouseAcceleration(0, 0, 0);
        ok[1] = kde->setMouseSpeed(20);
        ok[2] = kde->setDoubleClickTime(480);
    });
    EXPECT_TRUE(ok[0] && ok[1] && ok[2]);
    EXPECT_DOUBLE_EQ(m_mouse.pointerAcceleration, 1.0);
    EXPECT_TRUE(m_mouse.profileFlat);
    // Only mice: the touchpad and the keyboard keep their values.
    EXPECT_DOUBLE_EQ(m_touchpad.pointerAcceleration, 0.2);
    EXPECT_FALSE(m_touchpad.profileFlat);
    EXPECT_DOUBLE_EQ(m_keyboard.pointerAcceleration, 0.2);
    // Running applications are told that the mouse settings changed.
    EXPECT_TRUE(qxtest::waitUntil([&] { return !m_log.changes.isEmpty(); }));
    EXPECT_EQ(m_log.changes.first(), std::make_pair(3, 0));

    bool restoredOk = false;
    int restored = 0;
    onWorker([&] { restoredOk = kde->restorePrevious(&restored); });
    EXPECT_TRUE(restoredOk);
    EXPECT_EQ(restored, 5); // two file keys, two KWin properties, the double click
    EXPECT_DOUBLE_EQ(m_mouse.pointerAcceleration, 0.2);
    EXPECT_FALSE(m_mouse.profileFlat);
    EXPECT_EQ(readAll(path("kcminputrc")), fixture("kcminputrc"));
    EXPECT_EQ(readAll(path("kdeglobals")), fixture("kdeglobals"));
}

} // namespace

#include "test_kdepointer.moc"
