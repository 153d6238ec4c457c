// Cold start of qxcfg: from starting the process to its first painted frame,
// median of several runs, beside a bare Qt Widgets window in the same run,
// on the offscreen platform and (when Xvfb is installed) on an X server;
// with qxcfg's time split into process start, setup, the window's
// construction and its first paint.
// Each run is a new process with private user folders; a stand-in monitor
// answers so qxcfg starts nothing else. A private session bus stands in for
// the desktop's: without one, every Qt program that makes a label on X11
// spends some 15 ms having D-Bus try to start a bus for it (the
// accessibility bridge asks for one), which no desktop user sees.
#include "platform/ipc/windowmessenger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

const QString Bin = QStringLiteral(QX_BIN_DIR);
constexpr int Runs = 9;

qint64 clockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One start, in milliseconds: to "first frame" (-1 when the program did not
// get there) and, from qxcfg's "startup" line, its parts: process start
// (until main), setup (application, services, profiles), the window's
// construction and its first paint.
struct Start {
    double total = -1;
    double parts[4] = {-1, -1, -1, -1};
};

Start startToFirstFrame(const QString &program, const QStringList &arguments,
                        const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    Start start;
    const qint64 spawned = clockNs();
    process.start(program, arguments);
    QByteArray output;
    while (process.waitForReadyRead(20000)) {
        output += process.readAllStandardOutput();
        if (output.contains("first frame")) {
            start.total = double(clockNs() - spawned) / 1e6;
            break;
        }
    }
    // startup main=N window=N built=N painted=N (monotonic nanoseconds)
    const QRegularExpression marks(
        QStringLiteral("startup main=(\\d+) window=(\\d+) built=(\\d+) painted=(\\d+)"));
    const QRegularExpressionMatch m = marks.match(QString::fromLatin1(output));
    if (m.hasMatch()) {
        const qint64 at[5] = {spawned, m.captured(1).toLongLong(), m.captured(2).toLongLong(),
                              m.captured(3).toLongLong(), m.captured(4).toLongLong()};
        for (int i = 0; i < 4; ++i)
            start.parts[i] = double(at[i + 1] - at[i]) / 1e6;
    }
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    return start;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

void measure(const char *platform, QProcessEnvironment environment)
{
    // The bare window twice: as it is, and drawing one line of text (which
    // costs it the font database and one font).
    const struct {
        QString path;
        QStringList arguments;
        const char *label;
    } programs[] = {
        {Bin + QStringLiteral("/qxcfg"), {}, "qxcfg"},
        {Bin + QStringLiteral("/bench_bare_window"), {}, "bare Qt window"},
        {Bin + QStringLiteral("/bench_bare_window"), {QStringLiteral("--text")}, "bare + 1 text"},
    };
    // The three take turns, run by run, so that the machine's drift from
    // one minute to the next weighs on all of them alike and the ratios stay
    // comparable.
    for (const auto &program : programs)
        startToFirstFrame(program.path, program.arguments, environment); // warm the file cache
    std::vector<double> samples[3];
    std::vector<double> parts[4];
    for (int i = 0; i < Runs; ++i) {
        for (int p = 0; p < 3; ++p) {
            const Start start =
                startToFirstFrame(programs[p].path, programs[p].arguments, environment);
            if (start.total < 0)
                continue;
            samples[p].push_back(start.total);
            for (int k = 0; k < 4; ++k)
                if (start.parts[k] >= 0)
                    parts[k].push_back(start.parts[k]);
        }
    }
    double medians[3] = {0, 0, 0};
    for (int p = 0; p < 3; ++p) {
        medians[p] = median(samples[p]);
        std::printf("  %-10s %-18s median %7.1f ms over %zu runs\n", platform, programs[p].label,
                    medians[p], samples[p].size());
        if (p == 0 && !parts[0].empty())
            std::printf("  %-10s   split (medians): process start %.1f, setup %.1f, "
                        "construction %.1f, first paint %.1f ms\n",
                        platform, median(parts[0]), median(parts[1]), median(parts[2]),
                        median(parts[3]));
    }
    if (medians[1] > 0 && medians[2] > 0)
        std::printf("  %-10s qxcfg / bare = %.2f, qxcfg / bare with text = %.2f\n", platform,
                    medians[0] / medians[1], medians[0] / medians[2]);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString run = home.filePath(QStringLiteral("run"));
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    environment.insert(QStringLiteral("QXCFG_QUIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QXMOUSE_DEVICE"),
                       QStringLiteral("sim:") + home.filePath(QStringLiteral("none.sock")));
    environment.remove(QStringLiteral("QX_DATA_DIR"));

    // The stand-in monitor lives in the benchmark's own runtime folder.
    qputenv("XDG_RUNTIME_DIR", run.toLocal8Bit());
    WindowMessenger monitor;
    monitor.listen(QStringLiteral("TQXMonMain"), QStringLiteral("QX_MONITOR_EX"), {},
                   [](quint32, qint64, qint64) -> qint64 { return 0; });

    QProcess bus;
    bus.setProcessEnvironment(environment);
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"),
               QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    QByteArray busAddress;
    while (bus.waitForReadyRead(5000) && !busAddress.contains('\n'))
        busAddress += bus.readAllStandardOutput();
    busAddress = busAddress.trimmed();
    if (busAddress.isEmpty()) {
        std::printf("(no private session bus: dbus-daemon did not start; D-Bus may try to "
                    "start one in every run)\n");
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    } else {
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QString::fromLocal8Bit(busAddress));
    }

    std::printf("qxcfg cold start to first painted frame (%d runs each)\n", Runs);
    QProcessEnvironment offscreen = environment;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    measure("offscreen", offscreen);

    const auto endBus = qScopeGuard([&bus] {
        bus.terminate();
        if (!bus.waitForFinished(5000))
            bus.kill();
    });
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::printf("  xcb        skipped: Xvfb is not installed\n");
        return 0;
    }
    // The first free display from :87 on.
    QProcess xvfb;
    QString display;
    for (int n = 87; n < 100 && display.isEmpty(); ++n) {
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (xvfb.waitForStarted() && !xvfb.waitForFinished(800))
            display = QStringLiteral(":%1").arg(n);
    }
    if (display.isEmpty()) {
        std::printf("  xcb        skipped: Xvfb did not start\n");
        return 0;
    }
    QProcessEnvironment x11 = environment;
    x11.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    x11.insert(QStringLiteral("DISPLAY"), display);
    measure("xcb", x11);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return 0;
}
