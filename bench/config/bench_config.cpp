// Cold start of qxcfg: from starting the process to its first painted frame,
// median of several runs, beside a bare Qt Widgets window in the same run,
// on the offscreen platform and (when Xvfb is installed) on an X server.
// Each run is a new process with private user folders; a stand-in monitor
// answers so qxcfg starts nothing else.
#include "platform/ipc/windowmessenger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

const QString Bin = QStringLiteral(QX_BIN_DIR);
constexpr int Runs = 9;

// Milliseconds to "first frame", or -1 when the program did not get there.
double startToFirstFrame(const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    double ms = -1;
    while (process.waitForReadyRead(20000)) {
        if (process.readAllStandardOutput().contains("first frame")) {
            ms = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

void measure(const char *platform, QProcessEnvironment environment)
{
    const QString programs[] = {Bin + QStringLiteral("/qxcfg"),
                                Bin + QStringLiteral("/bench_bare_window")};
    double medians[2] = {0, 0};
    for (int p = 0; p < 2; ++p) {
        startToFirstFrame(programs[p], environment); // warm the file cache once
        std::vector<double> samples;
        for (int i = 0; i < Runs; ++i) {
            const double ms = startToFirstFrame(programs[p], environment);
            if (ms >= 0)
                samples.push_back(ms);
        }
        medians[p] = median(samples);
        std::printf("  %-10s %-18s median %7.1f ms over %zu runs\n", platform,
                    p == 0 ? "qxcfg" : "bare Qt window", medians[p], samples.size());
    }
    if (medians[1] > 0)
        std::printf("  %-10s qxcfg / bare = %.2f\n", platform, medians[0] / medians[1]);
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

    std::printf("qxcfg cold start to first painted frame (%d runs each)\n", Runs);
    QProcessEnvironment offscreen = environment;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    measure("offscreen", offscreen);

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
