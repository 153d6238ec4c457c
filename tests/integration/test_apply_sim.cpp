// qxctl against a qxmouse-sim daemon, both started as a user would: the
// transfers of an apply, the memory they leave, switching, reading back, and
// a mouse that vanishes part way.
#include "defaultimage.h"
#include "testhome.h"
#include "xvfbserver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <signal.h>

// Xlib after Qt: its macros clash with Qt names.
#include <X11/Xlib.h>

namespace
{

struct Outcome {
    int code;
    QString out;
    QString err;
};

const QString Bin = QStringLiteral(QX_BIN_DIR);

class ApplyAgainstSim : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qxtest::useHomeFolder(m_dir.path());
        qputenv("LANG", "C.UTF-8");
        m_socket = m_dir.filePath(QStringLiteral("sim.sock"));
        qputenv("QXMOUSE_DEVICE", (QStringLiteral("sim:") + m_socket).toLocal8Bit());
    }

    void TearDown() override
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            sim({QStringLiteral("stop")});
            if (!m_daemon.waitForFinished(10000))
                m_daemon.kill();
        }
    }

    void startDaemon(int latencyUs = 0)
    {
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(Bin + QStringLiteral("/qxmouse-sim"),
                       {QStringLiteral("serve"), QStringLiteral("--socket"), m_socket,
                        QStringLiteral("--latency-us"), QString::number(latencyUs)});
        ASSERT_TRUE(m_daemon.waitForReadyRead(10000)) << "qxmouse-sim did not start";
        ASSERT_TRUE(m_daemon.readLine().startsWith("serving"));
    }

    static Outcome run(const QString &program, const QStringList &args)
    {
        QProcess process;
        process.start(Bin + QLatin1Char('/') + program, args);
        EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    Outcome qxctl(const QStringList &args) { return run(QStringLiteral("qxctl"), args); }
    Outcome sim(QStringList args)
    {
        args << QStringLiteral("--socket") << m_socket;
        return run(QStringLiteral("qxmouse-sim"), args);
    }

    QStringList logLines()
    {
        return sim({QStringLiteral("log")}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QByteArray memory()
    {
        return QByteArray::fromHex(sim({QStringLiteral("dump")}).out.trimmed().toLatin1());
    }

    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_daemon;
};

const QByteArray DefaultButtonTable = QByteArray::fromHex(defaultimage::ButtonTableHex);
const QByteArray DefaultMacroSlot = QByteArray::fromHex(defaultimage::MacroSlotHex);

TEST_F(ApplyAgainstSim, ApplyWritesBothLocationsInOrderAndDumpReadsThemBack)
{
    startDaemon();
    ASSERT_EQ(qxctl({QStringLiteral("devices")}).code, 0);
    const Outcome apply = qxctl({QStringLiteral("apply")});
    ASSERT_EQ(apply.code, 0) << apply.err.toStdString();

    // The host's reports in order: phase 0 first, then the writes, the
    // location in use, phase 1 and the mode command last.
    // Reads (the level and the read-back) are left out.
    QStringList sets;
    for (const QString &line : logLines())
        if (line.startsWith(QStringLiteral("set ")) && !line.startsWith(QStringLiteral("set 0203")))
            sets << line.mid(4, 16); // ID, code, header bytes
    ASSERT_EQ(sets.size(), 14);
    EXPECT_EQ(sets.first(), QStringLiteral("0206000000000000"));
    EXPECT_EQ(sets[sets.size() - 3], QStringLiteral("020240000100fafa"));
    EXPECT_EQ(sets[sets.size() - 2], QStringLiteral("0206010000000000"));
    EXPECT_EQ(sets.last(), QStringLiteral("0201010000000000"));
    const QStringList writes = {
        QStringLiteral("020210000800fafa"), QStringLiteral("020245000100fafa"),
        QStringLiteral("040290004100fafa"), QStringLiteral("0302d1001500fafa"),
        QStringLiteral("020281080600fafa"), QStringLiteral("030248002000fafa"),
        QStringLiteral("040290094100fafa"), QStringLiteral("0302d1091500fafa"),
        QStringLiteral("020281110600fafa"), QStringLiteral("030248092000fafa")};
    qsizetype at = 0;
    for (const QString &w : writes) {
        const qsizetype found = sets.indexOf(w, at);
        EXPECT_GT(found, at - 1) << "write " << w.toStdString() << " missing or out of order";
        at = found + 1;
    }

    const QByteArray mem = memory();
    ASSERT_EQ(mem.size(), 8192);
    for (int base : {0, 2304}) {
        EXPECT_EQ(mem.mid(144 + base, 65), DefaultButtonTable) << base;
        EXPECT_EQ(mem.mid(209 + base, 21), DefaultMacroSlot) << base;
        EXPECT_EQ(mem.mid(2177 + base, 6), QByteArray::fromHex("00ffff020200")) << base;
        EXPECT_EQ(mem.mid(72 + base, 14), QByteArray::fromHex("040001141401282801505001a4a4"))
            << base;
    }
    EXPECT_EQ(mem[64], 0);
    EXPECT_EQ(mem[69], 8);
    EXPECT_TRUE(sim({QStringLiteral("state")}).out.contains(QStringLiteral("update_phase=1")));

    // What apply wrote is what encode says it writes, and what dump reads.
    const QString pfd = m_dir.filePath(QStringLiteral("p.pfd"));
    ASSERT_EQ(qxctl({QStringLiteral("export"), pfd}).code, 0);
    for (const char *location : {"0", "1"}) {
        const Outcome encoded = qxctl({QStringLiteral("encode"), pfd, QStringLiteral("--location"),
                                       QString::fromLatin1(location)});
        const Outcome dumped = qxctl(
            {QStringLiteral("dump"), QStringLiteral("--location"), QString::fromLatin1(location)});
        ASSERT_EQ(encoded.code, 0);
        ASSERT_EQ(dumped.code, 0) << dumped.err.toStdString();
        // The settings block carries the level read from the mouse (0 here),
        // the file the profile's own (1): compare everything else.
        QStringList e = encoded.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList d = dumped.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(e.size(), d.size());
        for (qsizetype i = 0; i + 1 < e.size(); ++i)
            EXPECT_EQ(e[i], d[i]);
    }
}

// devices, dump and encode answer in JSON with their schema; the blocks are
// those of the text output.
TEST_F(ApplyAgainstSim, DevicesDumpAndEncodeAnswerInJson)
{
    startDaemon();
    ASSERT_EQ(qxctl({QStringLiteral("apply")}).code, 0);
    Outcome run = qxctl({QStringLiteral("devices"), QStringLiteral("--json")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonObject devices = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(devices[QStringLiteral("schema")].toInt(), 1);
    const QJsonArray list = devices[QStringLiteral("devices")].toArray();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toObject()[QStringLiteral("usagePage")].toInt(), 0xFFA0);
    EXPECT_EQ(list[0].toObject()[QStringLiteral("usage")].toInt(), 1);
    EXPECT_FALSE(list[0].toObject()[QStringLiteral("hardwareIds")].toArray().isEmpty());

    // The same blocks as the text, for a memory location read back and for
    // a profile file encoded.
    const QString pfd = m_dir.filePath(QStringLiteral("p.pfd"));
    ASSERT_EQ(qxctl({QStringLiteral("export"), pfd}).code, 0);
    for (const QStringList &command :
         {QStringList{QStringLiteral("dump")}, QStringList{QStringLiteral("encode"), pfd}}) {
        SCOPED_TRACE(command.first().toStdString());
        const QStringList where = {QStringLiteral("--location"), QStringLiteral("1")};
        const Outcome text = qxctl(command + where);
        run = qxctl(command + where + QStringList{QStringLiteral("--json")});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QJsonObject doc = QJsonDocument::fromJson(run.out.toUtf8()).object();
        EXPECT_EQ(doc[QStringLiteral("schema")].toInt(), 1);
        EXPECT_EQ(doc[QStringLiteral("location")].toInt(), 1);
        QStringList lines;
        for (const QJsonValue &block : doc[QStringLiteral("blocks")].toArray())
            lines << QStringLiteral("%1 %2")
                         .arg(block.toObject()[QStringLiteral("address")].toInt())
                         .arg(block.toObject()[QStringLiteral("hex")].toString());
        EXPECT_EQ(lines, text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        EXPECT_GE(lines.size(), 3);
    }
}

TEST_F(ApplyAgainstSim, SwitchSetsTheLocationAndTheModeCommand)
{
    startDaemon();
    ASSERT_EQ(qxctl({QStringLiteral("switch"), QStringLiteral("1")}).code, 0);
    EXPECT_EQ(memory()[64], 1);
    const QString state = sim({QStringLiteral("state")}).out;
    EXPECT_TRUE(state.contains(QStringLiteral("location=1"))) << state.toStdString();
    EXPECT_TRUE(state.contains(QStringLiteral("mode=0101"))) << state.toStdString();
    EXPECT_TRUE(qxctl({QStringLiteral("show")}).out.contains(QStringLiteral("Memory location: 2")));
}

TEST_F(ApplyAgainstSim, TheApplyAfterARateChangeEndsWithModeZeroOnce)
{
    startDaemon();
    auto lastSet = [this] {
        QString last;
        for (const QString &line : logLines())
            if (line.startsWith(QStringLiteral("set ")) &&
                !line.startsWith(QStringLiteral("set 0203")))
                last = line.mid(4, 8);
        return last;
    };
    ASSERT_EQ(qxctl({QStringLiteral("set"), QStringLiteral("rate"), QStringLiteral("500")}).code,
              0);
    ASSERT_EQ(qxctl({QStringLiteral("apply")}).code, 0);
    EXPECT_EQ(lastSet(), QStringLiteral("02010000"));
    EXPECT_EQ(memory()[69], 2);
    ASSERT_EQ(sim({QStringLiteral("clear-log")}).code, 0);
    ASSERT_EQ(qxctl({QStringLiteral("apply")}).code, 0);
    EXPECT_EQ(lastSet(), QStringLiteral("02010100"));
    // Setting the same rate again is no change.
    ASSERT_EQ(qxctl({QStringLiteral("set"), QStringLiteral("rate"), QStringLiteral("500")}).code,
              0);
    ASSERT_EQ(sim({QStringLiteral("clear-log")}).code, 0);
    ASSERT_EQ(qxctl({QStringLiteral("apply")}).code, 0);
    EXPECT_EQ(lastSet(), QStringLiteral("02010100"));
}

TEST_F(ApplyAgainstSim, WithoutAMouseApplyExitsTwoAndSavesTheProfiles)
{
    const Outcome apply = qxctl({QStringLiteral("apply")});
    EXPECT_EQ(apply.code, 2);
    EXPECT_TRUE(apply.err.contains(
        QStringLiteral("Please connect your mouse device before apply new settings!")));
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(QFile::exists(m_dir.filePath(
            QStringLiteral("Documents/Gaming Mouse Vantor/PM3Profile%1.pfd").arg(n))));
}

TEST_F(ApplyAgainstSim, PullingTheMouseOutDuringApplyEndsItWithAnError)
{
    startDaemon();
    const auto sets = [this] {
        QStringList lines = logLines();
        lines.removeIf(
            [](const QString &line) { return !line.startsWith(QStringLiteral("set ")); });
        return lines;
    };
    // Where location 0's button table comes among the reports of an apply.
    const auto isTable = [](const QString &line) {
        return line.startsWith(QStringLiteral("set 040290004100fafa"));
    };
    ASSERT_EQ(qxctl({QStringLiteral("apply")}).code, 0);
    const QStringList full = sets();
    const qsizetype table = std::find_if(full.begin(), full.end(), isTable) - full.begin();
    ASSERT_LT(table, full.size());

    // The mouse is pulled out right after it has taken that table.
    ASSERT_EQ(sim({QStringLiteral("clear-log")}).code, 0);
    ASSERT_EQ(sim({QStringLiteral("unplug-after"), QString::number(table + 1)}).code, 0);
    const Outcome apply = qxctl({QStringLiteral("apply")});
    EXPECT_EQ(apply.code, 4) << apply.err.toStdString();
    // Nothing reached the mouse after the table: no phase 1, no mode command.
    const QStringList sent = sets();
    ASSERT_EQ(sent.size(), table + 1) << sent.join(u'\n').toStdString();
    EXPECT_TRUE(isTable(sent.last()));
    EXPECT_TRUE(sim({QStringLiteral("state")}).out.contains(QStringLiteral("plugged=0")));
}

TEST_F(ApplyAgainstSim, VerifyComparesTheMouseWithTheSavedProfiles)
{
    startDaemon();
    ASSERT_EQ(qxctl({QStringLiteral("apply")}).code, 0);
    const Outcome equal = qxctl({QStringLiteral("verify")});
    EXPECT_EQ(equal.code, 0) << equal.err.toStdString();
    EXPECT_EQ(equal.out.trimmed(), QStringLiteral("The mouse holds the saved profiles."));

    // A saved change not yet applied: location 1 (the current profile) differs.
    ASSERT_EQ(qxctl({QStringLiteral("set"), QStringLiteral("dpi"), QStringLiteral("1"),
                     QStringLiteral("1600")})
                  .code,
              0);
    const Outcome differs = qxctl({QStringLiteral("verify")});
    EXPECT_EQ(differs.code, 5);
    EXPECT_EQ(differs.out.trimmed(),
              QStringLiteral("Location 1: settings block differs at byte 3"));
    EXPECT_EQ(
        qxctl({QStringLiteral("verify"), QStringLiteral("--location"), QStringLiteral("1")}).code,
        0);
    const Outcome json = qxctl({QStringLiteral("verify"), QStringLiteral("--location"),
                                QStringLiteral("0"), QStringLiteral("--json")});
    EXPECT_EQ(json.code, 5);
    EXPECT_TRUE(json.out.contains(QStringLiteral("\"equal\": false"))) << json.out.toStdString();
    EXPECT_TRUE(json.out.contains(QStringLiteral("\"block\": \"settings\"")))
        << json.out.toStdString();
    EXPECT_TRUE(json.out.contains(QStringLiteral("\"byte\": 3"))) << json.out.toStdString();

    EXPECT_EQ(
        qxctl({QStringLiteral("verify"), QStringLiteral("--location"), QStringLiteral("2")}).code,
        1);
    ASSERT_EQ(sim({QStringLiteral("unplug")}).code, 0);
    EXPECT_EQ(qxctl({QStringLiteral("verify")}).code, 2);
}

TEST_F(ApplyAgainstSim, TheSimulatorsWriteFaultsShowInItsStateAndTakeOneWrite)
{
    startDaemon();
    ASSERT_EQ(sim({QStringLiteral("corrupt-next"), QStringLiteral("0")}).code, 0);
    ASSERT_EQ(sim({QStringLiteral("drop-next")}).code, 0);
    QString state = sim({QStringLiteral("state")}).out;
    EXPECT_TRUE(state.contains(QStringLiteral("corrupt_next=0\n"))) << state.toStdString();
    EXPECT_TRUE(state.contains(QStringLiteral("drop_next=1\n"))) << state.toStdString();
    EXPECT_EQ(sim({QStringLiteral("corrupt-next"), QStringLiteral("256")}).code, 1);

    // The first write (the location byte of a switch) is dropped, the next
    // one stored with its byte 0 flipped.
    ASSERT_EQ(qxctl({QStringLiteral("switch"), QStringLiteral("1")}).code, 0);
    EXPECT_EQ(memory()[64], 0);
    state = sim({QStringLiteral("state")}).out;
    EXPECT_TRUE(state.contains(QStringLiteral("drop_next=0\n"))) << state.toStdString();
    EXPECT_TRUE(state.contains(QStringLiteral("corrupt_next=0\n"))) << state.toStdString();
    ASSERT_EQ(qxctl({QStringLiteral("switch"), QStringLiteral("1")}).code, 0);
    EXPECT_EQ(static_cast<std::uint8_t>(memory()[64]), 0xFE);
    EXPECT_TRUE(sim({QStringLiteral("state")}).out.contains(QStringLiteral("corrupt_next=\n")));
}

TEST_F(ApplyAgainstSim, AMouseThatStopsAnsweringIsNamedOnceAndTheStoreStaysFree)
{
    startDaemon();
    // The daemon stops as under a debugger: connections wait, nothing answers.
    ASSERT_EQ(::kill(static_cast<pid_t>(m_daemon.processId()), SIGSTOP), 0);
    QProcess apply;
    apply.start(Bin + QStringLiteral("/qxctl"), {QStringLiteral("apply")});
    ASSERT_TRUE(apply.waitForStarted());
    // Another program saves while the apply waits for the mouse.
    const Outcome set =
        qxctl({QStringLiteral("set"), QStringLiteral("pointer"), QStringLiteral("7")});
    EXPECT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_EQ(apply.state(), QProcess::Running) << "the save waited for the apply";
    ASSERT_TRUE(apply.waitForFinished(60000));
    ::kill(static_cast<pid_t>(m_daemon.processId()), SIGCONT);
    const QString err = QString::fromUtf8(apply.readAllStandardError());
    EXPECT_EQ(apply.exitCode(), 4) << err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("qxctl: The mouse stopped answering\n")), 1)
        << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("connect your mouse"))) << err.toStdString();
}

// The pointer control as `xset q` shows it: "numerator/denominator threshold".
QString xsetPointerControl()
{
    QProcess xset;
    xset.start(QStringLiteral("xset"), {QStringLiteral("q")});
    if (!xset.waitForFinished(30000))
        return QStringLiteral("(xset hung)");
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(acceleration:\s+(\S+)\s+threshold:\s+(\S+))"))
            .match(QString::fromUtf8(xset.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1) + QLatin1Char(' ') + m.captured(2) : QStringLiteral("?");
}

// qxctl on a plain X server: apply changes the pointer control the server
// shows, "pointer restore" brings back what was there, and while no other
// program keeps the server (which then forgets everything when qxctl ends)
// apply says so instead of pretending.
TEST_F(ApplyAgainstSim, X11PointerSettingsAsXsetShowsThem)
{
    if (!qxtest::XvfbServer::installed() ||
        QStandardPaths::findExecutable(QStringLiteral("xset")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xset (Debian packages xvfb, x11-xserver-utils)";
    qxtest::XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    qputenv("QXMOUSE_POINTER", "x11");
    startDaemon();
    const QString serverDefault = QStringLiteral("2/1 4");
    ASSERT_EQ(xsetPointerControl(), serverDefault);
    ASSERT_EQ(qxctl({QStringLiteral("set"), QStringLiteral("accel"), QStringLiteral("2")}).code, 0);
    // A connection without a window, held throughout so that the server does
    // not start afresh between the steps: no program with a window is there.
    Display *desktop = XOpenDisplay(server.displayName().c_str());
    ASSERT_NE(desktop, nullptr);

    Outcome apply = qxctl({QStringLiteral("apply")});
    EXPECT_EQ(apply.code, 0) << apply.err.toStdString();
    EXPECT_TRUE(apply.err.contains(QStringLiteral("No other program uses the X server")))
        << apply.err.toStdString();
    EXPECT_TRUE(apply.err.contains(QStringLiteral("did not take the pointer acceleration")));
    EXPECT_EQ(xsetPointerControl(), serverDefault);

    // A program with a window keeps the server, as a desktop does.
    XCreateSimpleWindow(desktop, XDefaultRootWindow(desktop), 0, 0, 1, 1, 0, 0, 0);
    XSync(desktop, False);
    struct Step {
        const char *setting;
        const char *value;
        const char *shown; // level 2 triples the movement above 4 pixels at speed 10
    };
    for (const Step &step : {Step{"accel", "2", "3/1 4"}, Step{"pointer", "18", "9/1 4"},
                             Step{"accel", "0", "3/1 1"}}) {
        SCOPED_TRACE(step.shown);
        ASSERT_EQ(qxctl({QStringLiteral("set"), QString::fromLatin1(step.setting),
                         QString::fromLatin1(step.value)})
                      .code,
                  0);
        apply = qxctl({QStringLiteral("apply")});
        EXPECT_EQ(apply.code, 0) << apply.err.toStdString();
        EXPECT_FALSE(apply.err.contains(QStringLiteral("pointer acceleration")));
        EXPECT_FALSE(apply.err.contains(QStringLiteral("pointer speed")));
        EXPECT_EQ(xsetPointerControl(), QString::fromLatin1(step.shown));
    }
    EXPECT_TRUE(qxctl({QStringLiteral("pointer"), QStringLiteral("show")})
                    .out.contains(QStringLiteral("pointer-control = 3/1/1")));

    const Outcome restore = qxctl({QStringLiteral("pointer"), QStringLiteral("restore")});
    EXPECT_EQ(restore.code, 0) << restore.err.toStdString();
    EXPECT_EQ(restore.out, QStringLiteral("Pointer settings put back: 1\n"));
    EXPECT_EQ(xsetPointerControl(), serverDefault);
    XCloseDisplay(desktop);
    qputenv("QXMOUSE_POINTER", "none");
}

} // namespace
