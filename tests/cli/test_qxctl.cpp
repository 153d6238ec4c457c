// qxctl as a user runs it: a fresh HOME per test, the real settings store,
// the shipped language file.
#include "platform/ipc/windowmessenger.h"
#include "platform/registry/registrystore.h"
#include "platform/registry/sqlite/sqliteregistrystore.h"
#include "platform/services/adapterfactories.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/records/records.h"
#include "testhome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

namespace
{

const QString KeyPath = QStringLiteral("software\\Vantorgmmouse");

struct Outcome {
    int code;
    QString out;
    QString err;
};

class Qxctl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qxtest::useHomeFolder(m_home.path());
        qputenv("LANG", "C.UTF-8");
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
    }

    Outcome qxctl(const QStringList &args)
    {
        QProcess process;
        process.start(QStringLiteral(QX_BIN_DIR "/qxctl"), args);
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    Outcome qxctl(std::initializer_list<const char *> args) { return qxctl(toList(args)); }

    static QStringList toList(std::initializer_list<const char *> args)
    {
        QStringList list;
        for (const char *a : args)
            list << QString::fromUtf8(a);
        return list;
    }

    QJsonObject show()
    {
        const Outcome run = qxctl({QStringLiteral("show"), QStringLiteral("--json")});
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    }

    std::optional<QByteArray> registryValue(const QString &name)
    {
        QString error;
        auto store = openPlatformRegistry(&error);
        if (!store)
            return std::nullopt;
        return store->readBinary(RegistryRoot::CurrentUser, KeyPath, name);
    }

    QString path(const QString &name) const { return m_home.filePath(name); }

    static QByteArray readFile(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir m_home;
};

TEST_F(Qxctl, FirstShowCreatesTheStoreAndFoldersAndPrintsTheFactoryProfile)
{
    const Outcome run = qxctl({QStringLiteral("show")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    for (const char *text : {"Click", "Right Click", "Macro Play", "Macro Record", "DPI Switch",
                             "User Recorded", "125 Hz", "FF0000"})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(text))) << text;

    EXPECT_EQ(registryValue(QStringLiteral("PM3ProfileSettingGroup.pfd"))->size(), 30964);
    EXPECT_EQ(registryValue(QStringLiteral("PM3PROFILE.pfd"))->size(), 30954);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_FALSE(registryValue(QStringLiteral("PM3Profile%1.pfd").arg(n))) << n;
        EXPECT_TRUE(
            QDir(path(QStringLiteral("Documents/Gaming Mouse Vantor/PM3Profile%1_Macros").arg(n)))
                .exists());
    }
    const QJsonObject profile = show();
    EXPECT_EQ(profile[QStringLiteral("memoryLocation")].toInt(), 0);
    EXPECT_EQ(profile[QStringLiteral("storedProfile")].toInt(), 0);
}

TEST_F(Qxctl, ExportOfAFreshProfileIsTheFactoryRecordAndMatchesTheStore)
{
    const QString file = path(QStringLiteral("fresh.pfd"));
    ASSERT_EQ(qxctl({QStringLiteral("export"), file}).code, 0);
    const QByteArray exported = readFile(file);
    ASSERT_EQ(exported.size(), 109816);

    // The factory record with the exported time stamp.
    auto expected = zeroedRecord<TMouseProfileInfo>();
    TProfileUIDData uid;
    std::memcpy(&uid, exported.constData() + 64, sizeof uid);
    ProfileDefaults::restoreProfile(expected, uid, QStringLiteral("User Recorded"));
    EXPECT_EQ(std::memcmp(exported.constData(), &expected, sizeof expected), 0);

    // After a save, the stored value and a new export are the same bytes.
    ASSERT_EQ(qxctl({QStringLiteral("set"), QStringLiteral("pointer"), QStringLiteral("12")}).code,
              0);
    ASSERT_EQ(qxctl({QStringLiteral("export"), file}).code, 0);
    EXPECT_EQ(registryValue(QStringLiteral("PM3Profile1.pfd")), readFile(file));
}

TEST_F(Qxctl, ImportRefusesWrongVersionsAndHugeFilesAndTakesAGoodOne)
{
    const QString good = path(QStringLiteral("good.pfd"));
    ASSERT_EQ(qxctl({QStringLiteral("set"), QStringLiteral("scroll"), QStringLiteral("9")}).code,
              0);
    ASSERT_EQ(qxctl({QStringLiteral("export"), good}).code, 0);
    ASSERT_EQ(qxctl({QStringLiteral("set"), QStringLiteral("scroll"), QStringLiteral("2")}).code,
              0);
    const auto before = registryValue(QStringLiteral("PM3Profile1.pfd"));

    QByteArray wrong = readFile(good);
    wrong[0] = 4;
    writeFile(path(QStringLiteral("wrong.pfd")), wrong);
    QByteArray huge = readFile(good);
    huge.append(QByteArray(1024 * 1024, '\0'));
    writeFile(path(QStringLiteral("huge.pfd")), huge);
    // Each refused for what is wrong with it.
    for (const auto &[name, said] :
         {std::pair{"wrong.pfd", "Gaming Mouse Profile Version Incorrect!"},
          std::pair{"huge.pfd", "huge.pfd is too large to be a profile file (more than 1 MiB"}}) {
        const Outcome run = qxctl({QStringLiteral("import"), path(QString::fromLatin1(name))});
        EXPECT_EQ(run.code, 3) << name;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(said))) << run.err.toStdString();
    }
    EXPECT_EQ(registryValue(QStringLiteral("PM3Profile1.pfd")), before);
    EXPECT_EQ(qxctl({QStringLiteral("import"), path(QStringLiteral("missing.pfd"))}).code, 4);

    ASSERT_EQ(qxctl({QStringLiteral("import"), good}).code, 0);
    EXPECT_EQ(show()[QStringLiteral("scrollLines")].toInt(), 9);
    EXPECT_EQ(registryValue(QStringLiteral("PM3Profile1.pfd")), readFile(good));
}

// Odd files name their real problem; a longer file stores one record; values
// the window could not have set are imported, warned about and marked, and
// the field the mouse cannot store is named.
TEST_F(Qxctl, OddImportFilesAreNamedAndTheirValuesChecked)
{
    const QString good = path(QStringLiteral("good.pfd"));
    ASSERT_EQ(qxctl({QStringLiteral("export"), good}).code, 0);
    const QByteArray record = readFile(good);
    ASSERT_EQ(record.size(), 109816);

    const QString fifo = path(QStringLiteral("fifo.pfd"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = path(QStringLiteral("folder.pfd"));
    ASSERT_TRUE(QDir().mkdir(folder));
    struct Case {
        QString file;
        const char *text;
    };
    for (const Case &c : {Case{fifo, "is not a regular file"}, Case{folder, "is a folder"},
                          Case{path(QStringLiteral("missing.pfd")), "No such file"}}) {
        for (const char *command : {"import", "encode"}) {
            const Outcome run = qxctl({QString::fromLatin1(command), c.file});
            EXPECT_EQ(run.code, 4) << command << ' ' << c.text;
            EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.text))) << run.err.toStdString();
        }
    }
    for (const Case &c : {Case{fifo, "is not a regular file"}, Case{folder, "is a folder"}}) {
        const Outcome run = qxctl({QStringLiteral("export"), c.file});
        EXPECT_EQ(run.code, 4) << c.text;
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.text))) << run.err.toStdString();
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // Extra bytes after the record are not part of it.
    const QString longer = path(QStringLiteral("longer.pfd"));
    writeFile(longer, record + QByteArray(4096, '\x55'));
    ASSERT_EQ(qxctl({QStringLiteral("import"), longer}).code, 0);
    EXPECT_EQ(registryValue(QStringLiteral("PM3Profile1.pfd")), record);
    ASSERT_EQ(qxctl({"set", "pointer", "7"}).code, 0);
    EXPECT_EQ(
        QFileInfo(path(QStringLiteral("Documents/Gaming Mouse Vantor/PM3Profile1.pfd"))).size(),
        109816);

    // Pointer speed 25 and DPI level 1 X 13000.
    auto profile = std::make_unique<TMouseProfileInfo>();
    std::memcpy(profile.get(), record.constData(), sizeof(TMouseProfileInfo));
    profile->ConfigInfo.PointerSpeed = 25;
    profile->ConfigInfo.CPIState[0].CPIX = 13000;
    const QByteArray odd(reinterpret_cast<const char *>(profile.get()), sizeof(TMouseProfileInfo));
    const QString oddFile = path(QStringLiteral("odd.pfd"));
    writeFile(oddFile, odd);
    // Refused with everything Apply would refuse; nothing is stored.
    const auto storedBefore = registryValue(QStringLiteral("PM3Profile1.pfd"));
    Outcome run = qxctl({QStringLiteral("import"), oddFile});
    EXPECT_EQ(run.code, 3) << run.err.toStdString();
    for (const char *text :
         {"The profile was not imported", "DPI level 1 X is 13000; the window allows 50..8200",
          "Pointer speed is 25; the window allows 1..20",
          "DPI level 1 X is 13000, which the mouse cannot store."})
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(text))) << run.err.toStdString();
    EXPECT_EQ(registryValue(QStringLiteral("PM3Profile1.pfd")), storedBefore);

    // Such a profile stored by other means is shown with its problems.
    {
        QString error;
        auto store = openPlatformRegistry(&error);
        ASSERT_TRUE(store) << error.toStdString();
        store->writeBinary(RegistryRoot::CurrentUser, KeyPath, QStringLiteral("PM3Profile1.pfd"),
                           odd);
    }

    run = qxctl({QStringLiteral("show")});
    EXPECT_TRUE(run.out.contains(QStringLiteral("Pointer speed: 25  [!]")))
        << run.out.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    const auto dpi1 = std::find_if(lines.begin(), lines.end(), [](const QString &line) {
        return line.contains(QStringLiteral("DPI1  X 13000"));
    });
    ASSERT_NE(dpi1, lines.end()) << run.out.toStdString();
    EXPECT_TRUE(dpi1->endsWith(QStringLiteral("  [!]"))) << dpi1->toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("Scroll lines: 3  [!]")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("Problems:")));
    const QJsonArray problems = show()[QStringLiteral("problems")].toArray();
    ASSERT_EQ(problems.size(), 3);
    EXPECT_EQ(problems[2].toObject()[QStringLiteral("field")].toString(), QStringLiteral("dpiX"));
    EXPECT_TRUE(problems[2].toObject()[QStringLiteral("stopsEncoding")].toBool());

    run = qxctl({QStringLiteral("encode"), oddFile});
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(run.err.contains(QStringLiteral("DPI level 1 X is 13000, which the mouse cannot "
                                                "store.")))
        << run.err.toStdString();
}

// A monitor that is there but does not answer is named after the wait.
// A profile as JSON comes back as the very .pfd it was written from: the
// factory profile, and one whose reserved bytes, padding and old macro text
// hold data the readable fields do not show.
TEST_F(Qxctl, JsonExportAndImportGiveBackTheSamePfd)
{
    const QString factory = path(QStringLiteral("factory.pfd"));
    ASSERT_EQ(qxctl({QStringLiteral("export"), factory}).code, 0);
    QByteArray noisy = readFile(factory);
    ASSERT_EQ(noisy.size(), 109816);
    for (int offset : {5, 61, 900, 72700, 83000, 86592 + 800, 86592 + 892 + 790, 105400, 109800})
        noisy[offset] = static_cast<char>(0xA5 ^ (offset & 0xFF));
    const QString noisyFile = path(QStringLiteral("noisy.pfd"));
    writeFile(noisyFile, noisy);

    for (const QString &original : {factory, noisyFile}) {
        SCOPED_TRACE(original.toStdString());
        ASSERT_EQ(qxctl({QStringLiteral("import"), original}).code, 0);
        const QString json = path(QStringLiteral("profile.txt"));
        Outcome run = qxctl({QStringLiteral("export"), QStringLiteral("--json"), json});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QJsonObject doc = QJsonDocument::fromJson(readFile(json)).object();
        EXPECT_EQ(doc[QStringLiteral("format")].toInt(), 1);
        EXPECT_EQ(doc.contains(QStringLiteral("otherBytes")), original == noisyFile);

        // Another profile in between, then the JSON back (by its extension).
        ASSERT_EQ(qxctl({QStringLiteral("restore")}).code, 0);
        ASSERT_EQ(qxctl({"set", "rate", "1000"}).code, 0);
        const QString named = path(QStringLiteral("profile.JSON"));
        ASSERT_TRUE(QFile::copy(json, named));
        run = qxctl({QStringLiteral("import"), named});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QString again = path(QStringLiteral("again.pfd"));
        ASSERT_EQ(qxctl({QStringLiteral("export"), again}).code, 0);
        EXPECT_EQ(readFile(again), readFile(original));
        EXPECT_EQ(registryValue(QStringLiteral("PM3Profile1.pfd")), readFile(original));
        QFile::remove(json);
        QFile::remove(named);
    }
}

TEST_F(Qxctl, RefusedJsonNamesTheFieldAndChangesNothing)
{
    const QString json = path(QStringLiteral("p.json"));
    ASSERT_EQ(qxctl({QStringLiteral("export"), json}).code, 0); // JSON by its extension
    const QJsonObject good = QJsonDocument::fromJson(readFile(json)).object();
    ASSERT_EQ(good[QStringLiteral("format")].toInt(), 1);
    ASSERT_EQ(qxctl({"set", "scroll", "7"}).code, 0);
    const auto before = registryValue(QStringLiteral("PM3Profile1.pfd"));

    QJsonObject rate = good;
    rate[QStringLiteral("pollingRate")] = 300;
    QJsonObject key = good;
    QJsonArray buttons = key[QStringLiteral("buttons")].toArray();
    QJsonObject button = buttons[3].toObject();
    button[QStringLiteral("key")] = QStringLiteral("VK_NOSUCH");
    buttons[3] = button;
    key[QStringLiteral("buttons")] = buttons;
    const struct {
        QByteArray content;
        const char *field;
    } cases[] = {
        {QJsonDocument(rate).toJson(), "pollingRate: is 300"},
        {QJsonDocument(key).toJson(), "buttons[3].key: \"VK_NOSUCH\" is not a key name"},
        {"{\"format\": 1, ", "not valid JSON"},
    };
    for (const auto &c : cases) {
        writeFile(json, c.content);
        const Outcome run = qxctl({QStringLiteral("import"), json});
        EXPECT_EQ(run.code, 3) << c.field;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.field))) << run.err.toStdString();
        EXPECT_EQ(registryValue(QStringLiteral("PM3Profile1.pfd")), before) << c.field;
    }
    EXPECT_EQ(show()[QStringLiteral("scrollLines")].toInt(), 7);
}

// Every command that reads can answer in JSON, each document with its schema.
TEST_F(Qxctl, ReadCommandsAnswerInJsonWithTheirSchema)
{
    QJsonObject profile = show();
    EXPECT_EQ(profile[QStringLiteral("schema")].toInt(), 1);
    EXPECT_EQ(profile[QStringLiteral("pollingRate")].toInt(), 125);

    Outcome run = qxctl({"lang", "--json"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QJsonObject lang = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(lang[QStringLiteral("schema")].toInt(), 1);
    EXPECT_EQ(lang[QStringLiteral("current")].toString(), QStringLiteral("0409"));
    const QJsonArray languages = lang[QStringLiteral("languages")].toArray();
    ASSERT_GE(languages.size(), 3);
    EXPECT_EQ(languages[1].toObject()[QStringLiteral("code")].toString(), QStringLiteral("0804"));
    EXPECT_FALSE(languages[1].toObject()[QStringLiteral("current")].toBool());
    EXPECT_EQ(qxctl({"lang", "--json", "0804"}).code, 1);

    qputenv("QXMOUSE_POINTER", "kde");
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            (QStringLiteral("unix:path=") + path(QStringLiteral("nobus"))).toLocal8Bit());
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral(".config"))));
    run = qxctl({"pointer", "show", "--json"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonObject pointer = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(pointer[QStringLiteral("schema")].toInt(), 1);
    EXPECT_EQ(pointer[QStringLiteral("desktop")].toString(), QStringLiteral("kde"));
    const QJsonObject values = pointer[QStringLiteral("values")].toObject();
    ASSERT_TRUE(values.contains(QStringLiteral("kdeglobals:KDE:DoubleClickInterval")));
    EXPECT_TRUE(values[QStringLiteral("kdeglobals:KDE:DoubleClickInterval")].isNull());
    EXPECT_EQ(qxctl({"pointer", "restore", "--json"}).code, 1);
}

TEST_F(Qxctl, ApplicationProfilesAreAddedListedRemovedAndPaused)
{
    // The test environment turns the focus watcher off (QXMOUSE_FOCUS=none).
    auto listed = [this] {
        const Outcome run = qxctl({"app-profile", "list", "--json"});
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    };
    EXPECT_EQ(qxctl({"app-profile", "add", "firefox", "2"}).code, 0);
    EXPECT_EQ(qxctl({"app-profile", "add", "Alacritty", "1"}).code, 0);
    EXPECT_EQ(qxctl({"app-profile", "add", "FIREFOX", "1"}).code, 0); // changes the rule
    EXPECT_EQ(qxctl({"app-profile", "pause"}).code, 0);
    QJsonObject list = listed();
    EXPECT_EQ(list[QStringLiteral("schema")].toInt(), 1);
    EXPECT_TRUE(list[QStringLiteral("paused")].toBool());
    EXPECT_EQ(list[QStringLiteral("rules")].toArray(),
              (QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("Alacritty")},
                                      {QStringLiteral("profile"), 1}},
                          QJsonObject{{QStringLiteral("id"), QStringLiteral("FIREFOX")},
                                      {QStringLiteral("profile"), 1}}}));
    // Where no watcher works, the list says so and why.
    EXPECT_EQ(list[QStringLiteral("watcher")].toString(), QStringLiteral("none"));
    EXPECT_TRUE(list[QStringLiteral("watcherProblem")].toString().contains(
        QStringLiteral("QXMOUSE_FOCUS")));
    Outcome run = qxctl({"app-profile", "list"});
    EXPECT_TRUE(run.out.contains(QStringLiteral("No focus watcher works here")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("FIREFOX  Profile 1"))) << run.out.toStdString();

    EXPECT_EQ(qxctl({"app-profile", "resume"}).code, 0);
    EXPECT_EQ(qxctl({"app-profile", "remove", "alacritty"}).code, 0);
    list = listed();
    EXPECT_FALSE(list[QStringLiteral("paused")].toBool());
    EXPECT_EQ(list[QStringLiteral("rules")].toArray().size(), 1);

    // Refusals change nothing and say why, in the stored language.
    struct Refusal {
        std::initializer_list<const char *> args;
        int code;
        const char *says;
    };
    const Refusal refusals[] = {
        {{"app-profile", "add", "qxcfg", "1"}, 3, "configuration window"},
        {{"app-profile", "add", "a/b", "1"}, 3, "slashes"},
        {{"app-profile", "add", "gimp", "3"}, 3, "1 or 2"},
        {{"app-profile", "add", "gimp", "0"}, 3, "1 or 2"},
        {{"app-profile", "remove", "gimp"}, 3, "No application profile for gimp"},
        {{"app-profile", "add", "gimp"}, 1, "app-profile takes"},
        {{"app-profile", "pause", "--json"}, 1, "app-profile takes"},
        {{"app-profile"}, 1, "app-profile takes"},
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(toList(refusal.args).join(u' ').toStdString());
        run = qxctl(refusal.args);
        EXPECT_EQ(run.code, refusal.code);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(refusal.says))) << run.err.toStdString();
    }
    EXPECT_EQ(listed()[QStringLiteral("rules")].toArray().size(), 1);
    ASSERT_EQ(qxctl({"lang", "0804"}).code, 0);
    run = qxctl({"app-profile", "add", "qxcfg", "1"});
    EXPECT_TRUE(run.err.contains(QStringLiteral("设置窗口不能拥有应用程序配置")))
        << run.err.toStdString();
}

TEST_F(Qxctl, AMonitorThatDoesNotAnswerIsNamed)
{
    Outcome run = qxctl({QStringLiteral("switch"), QStringLiteral("1")});
    EXPECT_FALSE(run.err.contains(QStringLiteral("did not answer"))) << run.err.toStdString();

    // Listening, but its event loop never runs while qxctl waits: frozen.
    WindowMessenger frozen;
    ASSERT_TRUE(frozen.listen(
        QString::fromLatin1(MonitorClassName), QString::fromLatin1(MonitorCaption),
        {WindowMessages::ProfilesChanged}, [](quint32, qint64, qint64) { return qint64{0}; }));
    run = qxctl({QStringLiteral("switch"), QStringLiteral("0")});
    EXPECT_TRUE(run.err.contains(QStringLiteral("The monitor (qxmon) did not answer")))
        << run.err.toStdString();
    EXPECT_EQ(show()[QStringLiteral("memoryLocation")].toInt(), 0);
}

TEST_F(Qxctl, SettingsKeepTheirRangesAndRefusedValuesChangeNothing)
{
    struct Case {
        std::initializer_list<const char *> args;
        int code;
        const char *field;
        int expected;
    };
    const Case cases[] = {
        {{"set", "pointer", "20"}, 0, "pointerSpeed", 20},
        {{"set", "pointer", "21"}, 3, "pointerSpeed", 20},
        {{"set", "accel", "3"}, 0, "acceleration", 3},
        {{"set", "accel", "-1"}, 3, "acceleration", 3},
        {{"set", "scroll", "0"}, 3, "scrollLines", 3},
        {{"set", "dblclick", "200"}, 0, "doubleClickTime", 200},
        {{"set", "dblclick", "901"}, 3, "doubleClickTime", 200},
        {{"set", "rate", "1000"}, 0, "pollingRate", 1000},
        {{"set", "rate", "300"}, 3, "pollingRate", 1000},
        {{"set", "pointer", "x"}, 1, "pointerSpeed", 20},
        {{"set", "volume", "3"}, 1, "pointerSpeed", 20},
    };
    for (const auto &c : cases) {
        const QString line = toList(c.args).join(QLatin1Char(' '));
        const Outcome run = qxctl(c.args);
        EXPECT_EQ(run.code, c.code) << line.toStdString();
        if (c.code != 0) {
            EXPECT_FALSE(run.err.isEmpty());
        }
        EXPECT_EQ(show()[QString::fromLatin1(c.field)].toInt(), c.expected) << line.toStdString();
    }
    // The rate is one value for every profile.
    ASSERT_EQ(qxctl({QStringLiteral("set"), QStringLiteral("rate"), QStringLiteral("250")}).code,
              0);
    for (int n = 1; n <= 5; ++n) {
        const auto stored = registryValue(QStringLiteral("PM3Profile%1.pfd").arg(n));
        ASSERT_TRUE(stored) << n;
        EXPECT_EQ(static_cast<uchar>(stored->at(72556)) +
                      256 * static_cast<uchar>(stored->at(72557)),
                  250)
            << n;
    }
}

TEST_F(Qxctl, DpiLedAndButtons)
{
    EXPECT_EQ(qxctl({"set", "dpi", "2", "1630"}).code, 0);
    EXPECT_EQ(qxctl({"set", "dpi", "2", "1600", "800"}).code, 3); // linked
    EXPECT_EQ(qxctl({"set", "link", "2", "off"}).code, 0);
    EXPECT_EQ(qxctl({"set", "dpi", "2", "1600", "800"}).code, 0);
    EXPECT_EQ(qxctl({"set", "dpi-enable", "1", "off"}).code, 0);
    EXPECT_EQ(qxctl({"set", "led", "ff6b01"}).code, 0);
    EXPECT_EQ(qxctl({"set", "led", "red"}).code, 1);
    EXPECT_EQ(qxctl({"set", "button", "2", "906"}).code, 0);
    EXPECT_EQ(qxctl({"set", "button", "4", "7", "--combo", "2:0x43,0x56"}).code, 0);
    EXPECT_EQ(qxctl({"set", "button", "5", "6"}).code, 3); // no key captured
    EXPECT_EQ(qxctl({"set", "button", "5", "6", "--key", "0x41:1"}).code, 0);
    EXPECT_EQ(qxctl({"set", "button", "9", "1"}).code, 3);
    EXPECT_EQ(qxctl({"set", "button", "1", "1101"}).code, 3);

    const QJsonObject p = show();
    const QJsonObject level2 = p[QStringLiteral("dpiLevels")].toArray()[1].toObject();
    EXPECT_EQ(level2[QStringLiteral("x")].toInt(), 1600);
    EXPECT_EQ(level2[QStringLiteral("y")].toInt(), 800);
    EXPECT_FALSE(
        p[QStringLiteral("dpiLevels")].toArray()[0].toObject()[QStringLiteral("enabled")].toBool());
    EXPECT_EQ(p[QStringLiteral("currentDpiLevel")].toInt(), 2);
    EXPECT_EQ(p[QStringLiteral("led")].toObject()[QStringLiteral("color")].toString(),
              QStringLiteral("FF6B01"));
    const QJsonArray buttons = p[QStringLiteral("buttons")].toArray();
    EXPECT_EQ(buttons[2].toObject()[QStringLiteral("function")].toString(),
              QStringLiteral("Lock PC"));
    EXPECT_EQ(buttons[4].toObject()[QStringLiteral("function")].toString(),
              QStringLiteral("Combo Key: Ctrl+C+V"));
    EXPECT_EQ(buttons[5].toObject()[QStringLiteral("function")].toString(),
              QStringLiteral("Single Key: UNDEFINED_041"));
}

TEST_F(Qxctl, SixthDistinctMacroIsRefusedWithTheWarning)
{
    // A profile with six macros, imported, then assigned to six buttons.
    auto profile = zeroedRecord<TMouseProfileInfo>();
    ProfileDefaults::restoreProfile(profile, TProfileUIDData{}, QStringLiteral("User Recorded"));
    profile.MacroKeyInfoList.nMacroInfoCount = 6;
    for (int k = 0; k < 6; ++k) {
        auto &m = profile.MacroKeyInfoList.MacroInfos[k];
        m.nMacroIndex = static_cast<Word>(k);
        m.MacroListCount = 1;
        m.MacroList[0].nKeyType = 6;
        m.MacroList[0].DELAY_L = 10;
        writeWide(m.szMacroName, std::u16string(u"M") + char16_t(u'0' + k));
    }
    const QString file = path(QStringLiteral("six.pfd"));
    writeFile(file, QByteArray(reinterpret_cast<const char *>(&profile), sizeof profile));
    ASSERT_EQ(qxctl({QStringLiteral("import"), file}).code, 0);

    // Button 6 already plays macro 0; 1102 (macro 0) adds nothing new.
    for (int pos = 0; pos < 5; ++pos)
        ASSERT_EQ(qxctl({QStringLiteral("set"), QStringLiteral("button"), QString::number(pos),
                         QString::number(1102 + pos)})
                      .code,
                  0)
            << pos;
    const Outcome refused = qxctl({QStringLiteral("set"), QStringLiteral("button"),
                                   QStringLiteral("7"), QStringLiteral("1107")});
    EXPECT_EQ(refused.code, 3);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("shall not exceed 5")));
    EXPECT_EQ(show()[QStringLiteral("buttons")]
                  .toArray()[7]
                  .toObject()[QStringLiteral("function")]
                  .toString(),
              QStringLiteral("Macro Record"));
    EXPECT_EQ(qxctl({QStringLiteral("set"), QStringLiteral("button"), QStringLiteral("8"),
                     QStringLiteral("1103")})
                  .code,
              0);
}

TEST_F(Qxctl, LanguageIsStoredAndUsed)
{
    Outcome run = qxctl({QStringLiteral("lang")});
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("* 0409")));
    EXPECT_EQ(qxctl({QStringLiteral("lang"), QStringLiteral("0804")}).code, 0);
    EXPECT_EQ(static_cast<uchar>(registryValue(QStringLiteral("PM3PROFILE.pfd"))->at(30952)), 1);
    run = qxctl({QStringLiteral("show")});
    EXPECT_TRUE(run.out.contains(QStringLiteral("录制宏"))) << run.out.toStdString();
    run = qxctl({QStringLiteral("set"), QStringLiteral("pointer"), QStringLiteral("99")});
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(run.err.contains(QStringLiteral("数值超出范围"))) << run.err.toStdString();
    EXPECT_EQ(qxctl({QStringLiteral("lang"), QStringLiteral("0404")}).code, 0);
    EXPECT_TRUE(qxctl({QStringLiteral("show")}).out.contains(QStringLiteral("錄製巨集")));
    EXPECT_EQ(qxctl({QStringLiteral("lang"), QStringLiteral("klingon")}).code, 3);
}

TEST_F(Qxctl, UsageAndStoreErrors)
{
    EXPECT_EQ(qxctl({}).code, 1);
    EXPECT_EQ(qxctl({QStringLiteral("frobnicate")}).code, 1);
    Outcome run = qxctl({QStringLiteral("--help")});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("set dpi LEVEL X [Y]")));
    EXPECT_EQ(qxctl({QStringLiteral("--version")}).code, 0);

    // The config folder is a file: the store cannot be opened.
    writeFile(path(QStringLiteral("blocker")), "x");
    qputenv("XDG_CONFIG_HOME", path(QStringLiteral("blocker")).toLocal8Bit());
    run = qxctl({QStringLiteral("show")});
    EXPECT_EQ(run.code, 4);
    EXPECT_TRUE(run.err.contains(QStringLiteral("settings store"))) << run.err.toStdString();
}

TEST_F(Qxctl, DoubleClickTimeReachesTheDesktopAtOnceAndPointerRestoreTakesItBack)
{
    // Plasma's files in the private config folder; no session bus to tell.
    qputenv("QXMOUSE_POINTER", "kde");
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            (QStringLiteral("unix:path=") + path(QStringLiteral("nobus"))).toLocal8Bit());
    const QString config = path(QStringLiteral(".config"));
    ASSERT_TRUE(QDir().mkpath(config));
    const QByteArray globals("[General]\nColorScheme=Breeze\n\n[KDE]\nSingleClick=false\n");
    writeFile(config + QStringLiteral("/kdeglobals"), globals);

    Outcome run = qxctl({"pointer", "show"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Desktop: kde\n"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("kdeglobals:KDE:DoubleClickInterval = (not set)")));

    ASSERT_EQ(qxctl({"set", "dblclick", "300"}).code, 0);
    ASSERT_EQ(qxctl({"set", "dblclick", "450"}).code, 0);
    EXPECT_EQ(readFile(config + QStringLiteral("/kdeglobals")),
              globals + QByteArray("DoubleClickInterval=450\n"));
    run = qxctl({"pointer", "show"});
    EXPECT_TRUE(run.out.contains(QStringLiteral("kdeglobals:KDE:DoubleClickInterval = 450")));
    // A refused value reaches neither the profile nor the desktop.
    EXPECT_EQ(qxctl({"set", "dblclick", "100"}).code, 3);

    run = qxctl({"pointer", "restore"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("Pointer settings put back: 1\n"));
    EXPECT_EQ(readFile(config + QStringLiteral("/kdeglobals")), globals);
    EXPECT_EQ(qxctl({"pointer", "restore"}).out, QStringLiteral("Pointer settings put back: 0\n"));

    EXPECT_EQ(qxctl({"pointer"}).code, 1);
    qputenv("QXMOUSE_POINTER", "none");
    run = qxctl({"pointer", "show"});
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(run.err.contains(QStringLiteral("switched off by QXMOUSE_POINTER")));
}

TEST_F(Qxctl, ADamagedStoreIsMovedAsideAndTheProfilesComeBackFromTheirFiles)
{
    ASSERT_EQ(qxctl({"set", "rate", "500"}).code, 0);
    ASSERT_EQ(qxctl({"set", "pointer", "13"}).code, 0);
    const QString database = path(QStringLiteral(".config/Vantorgmmouse/registry.sqlite3"));
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(database + suffix);
    writeFile(database, QByteArray(8192, 'x'));

    const Outcome run = qxctl({QStringLiteral("show"), QStringLiteral("--json")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("moved aside"))) << run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("stored profiles 1 to 5 were taken from the files")))
        << run.err.toStdString();
    const QJsonObject profile = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(profile[QStringLiteral("pollingRate")].toInt(), 500);
    EXPECT_EQ(profile[QStringLiteral("pointerSpeed")].toInt(), 13);
    // Said once: the recovered profiles are in the new store now.
    const Outcome again = qxctl({QStringLiteral("show")});
    EXPECT_FALSE(again.err.contains(QStringLiteral("taken from the files")))
        << again.err.toStdString();
}

TEST_F(Qxctl, WriteProtectedProfilesAreRefusedWithoutChangingTheirMode)
{
    ASSERT_EQ(qxctl({"set", "rate", "500"}).code, 0);
    const QString folder = path(QStringLiteral("Documents/Gaming Mouse Vantor"));
    const QString file = folder + QStringLiteral("/PM3Profile2.pfd");
    for (const auto &[protectedPath, mode] : {std::pair{file, 0444u}, std::pair{folder, 0555u}}) {
        SCOPED_TRACE(protectedPath.toStdString());
        ASSERT_EQ(::chmod(QFile::encodeName(protectedPath).constData(), mode), 0);
        const QByteArray before = readFile(file);
        const Outcome run = qxctl({"set", "rate", "1000"});
        EXPECT_EQ(run.code, 4);
        EXPECT_TRUE(run.err.contains(QStringLiteral("is write-protected; nothing was saved")))
            << run.err.toStdString();
        EXPECT_EQ(readFile(file), before);
        struct stat info {
        };
        ASSERT_EQ(::stat(QFile::encodeName(protectedPath).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        // Reading still works.
        EXPECT_EQ(qxctl({"show"}).code, 0);
        ::chmod(QFile::encodeName(protectedPath).constData(), mode == 0555u ? 0700u : 0600u);
    }
    EXPECT_EQ(qxctl({"set", "rate", "1000"}).code, 0);
}

// --- programs at the same time ------------------------------------------------

class QxctlTogether : public Qxctl
{
protected:
    QProcess *start(const QStringList &args)
    {
        auto *process = new QProcess;
        process->start(QStringLiteral(QX_BIN_DIR "/qxctl"), args);
        return process;
    }

    // Runs the commands at once; every one must end with 0.
    void together(const std::vector<QStringList> &commands)
    {
        std::vector<std::unique_ptr<QProcess>> running;
        for (const QStringList &args : commands)
            running.emplace_back(start(args));
        for (std::size_t i = 0; i < running.size(); ++i) {
            ASSERT_TRUE(running[i]->waitForFinished(30000));
            EXPECT_EQ(running[i]->exitCode(), 0)
                << commands[i].join(QLatin1Char(' ')).toStdString() << ": "
                << running[i]->readAllStandardError().toStdString();
        }
    }

    TMouseProfileInfo storedProfile(int n)
    {
        auto profile = zeroedRecord<TMouseProfileInfo>();
        const QByteArray bytes =
            registryValue(QStringLiteral("PM3Profile%1.pfd").arg(n)).value_or(QByteArray());
        std::memcpy(&profile, bytes.constData(),
                    std::min(sizeof profile, static_cast<std::size_t>(bytes.size())));
        return profile;
    }
};

TEST_F(QxctlTogether, TwoAndThreeWritersOnDifferentFieldsAllLand)
{
    ASSERT_EQ(qxctl({"set", "pointer", "1"}).code, 0);
    int lost = 0;
    for (int round = 0; round < 20; ++round) {
        const int pointer = 2 + round % 18;
        const int scroll = 1 + round % 10;
        const int dblclick = 200 + 10 * round;
        std::vector<QStringList> commands = {
            {QStringLiteral("set"), QStringLiteral("pointer"), QString::number(pointer)},
            {QStringLiteral("set"), QStringLiteral("scroll"), QString::number(scroll)},
        };
        // Every other round three writers.
        if (round % 2)
            commands.push_back(
                {QStringLiteral("set"), QStringLiteral("dblclick"), QString::number(dblclick)});
        together(commands);
        const TMOUSECONFIGINFO config = storedProfile(1).ConfigInfo;
        const bool all = config.PointerSpeed == pointer && config.VWheelSpeed == scroll &&
                         (round % 2 == 0 || config.DoubleClickSpeed == dblclick);
        lost += all ? 0 : 1;
    }
    EXPECT_EQ(lost, 0) << "rounds that lost an update";
}

TEST_F(QxctlTogether, KilledWhileSavingTheStoreAndFilesStayWhole)
{
    // A complete set first, so every kill lands on a save of all five.
    ASSERT_EQ(qxctl({"set", "rate", "125"}).code, 0);
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(qxctl({"set", "rate", "250"}).code, 0);
    const qint64 runMs = std::max<qint64>(clock.elapsed(), 20);

    QRandomGenerator random(12345);
    const QString folder = path(QStringLiteral("Documents/Gaming Mouse Vantor"));
    for (int round = 0; round < 12; ++round) {
        const QString rate = round % 2 ? QStringLiteral("500") : QStringLiteral("1000");
        std::unique_ptr<QProcess> process(
            start({QStringLiteral("set"), QStringLiteral("rate"), rate}));
        ASSERT_TRUE(process->waitForStarted());
        QThread::msleep(static_cast<unsigned long>(random.bounded(runMs)));
        ::kill(static_cast<pid_t>(process->processId()), SIGKILL);
        process->waitForFinished(30000);

        QString error;
        auto store = SqliteRegistryStore::open(SqliteRegistryStore::defaultFilePath(), &error);
        ASSERT_TRUE(store) << error.toStdString();
        // A damaged database would have been moved aside, with a warning.
        EXPECT_TRUE(store->warning().isEmpty()) << store->warning().toStdString();
        std::set<int> rates;
        for (int n = 1; n <= 5; ++n) {
            const auto bytes = store->readBinary(RegistryRoot::CurrentUser, KeyPath,
                                                 QStringLiteral("PM3Profile%1.pfd").arg(n));
            ASSERT_TRUE(bytes && bytes->size() == qsizetype(sizeof(TMouseProfileInfo))) << n;
            TMouseProfileInfo profile;
            std::memcpy(&profile, bytes->constData(), sizeof profile);
            rates.insert(profile.ConfigInfo.ReportRate);
        }
        EXPECT_EQ(rates.size(), 1u) << "round " << round;
        for (const QFileInfo &file : QDir(folder).entryInfoList({QStringLiteral("*.pfd")}))
            EXPECT_EQ(file.size(), qint64(sizeof(TMouseProfileInfo)))
                << file.fileName().toStdString();
    }
}

} // namespace
