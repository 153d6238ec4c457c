// "Apply" from the configuration window against a qxmouse-sim daemon at 0
// and 1 ms per transfer: the longest time the window's event loop stood
// still during the apply, and the apply's wall time beside its floor (the
// sequence's fixed pauses plus latency times transfers, as bench_apply
// counts it) and beside `qxctl apply` against the same daemon. Offscreen;
// private user folders.
#include "simdaemon.h"

#include "config/ui/qxcfgmain.h"
#include "platform/hid/hidbackend.h"
#include "platform/hotplug/hotplugsource.h"
#include "platform/registry/registrystore.h"
#include "platform/services/platformservices.h"
#include "shared/common/programconfig.h"
#include "shared/lang/uilanguage.h"
#include "shared/session/applysequence.h"
#include "shared/session/profilesession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

const QString Bin = QStringLiteral(QX_BIN_DIR);
constexpr int Runs = 5;
// The sequence's fixed pauses: one before each location and one before the
// monitor is told.
constexpr int PausesMs = 2 * ApplyLocationPauseMs + ApplyNotifyPauseMs;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

struct WindowRun {
    double wallMs;
    double longestStallMs;
    int transfers;
};

WindowRun applyFromWindow(TQXCfgMain &window, const qxtest::SimDaemon &mouse)
{
    mouse.clearLog();
    // A 1 ms timer: the longest gap between its ticks is the longest time
    // the event loop did not run.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    QApplication::processEvents();
    clock.start();
    probe.start();
    const qint64 start = clock.nsecsElapsed();
    last = start;
    window.BtnApplyClick();
    const qint64 end = clock.nsecsElapsed();
    longest = std::max(longest, end - last);
    probe.stop();
    return {double(end - start) / 1e6, double(longest) / 1e6, mouse.transfers()};
}

double qxctlMs(const qxtest::SimDaemon &mouse, const QString &command)
{
    QElapsedTimer timer;
    timer.start();
    const auto run = qxtest::runProgram(Bin, QStringLiteral("qxctl"),
                                        {QStringLiteral("--device"), mouse.spec(), command});
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (run.code != 0)
        std::fprintf(stderr, "qxctl %s: %s\n", qPrintable(command), qPrintable(run.err));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toLocal8Bit());
    const QString run = home.filePath(QStringLiteral("run"));
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", run.toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    std::printf("Apply from the window against qxmouse-sim (median of %d runs)\n", Runs);
    std::printf("%-10s %9s %12s %10s %10s %10s %12s %12s %12s\n", "latency_us", "transfers",
                "stall_max", "wall_ms", "floor_ms", "overhead", "qxctl_ms", "qxctl_net",
                "win/qxctl");
    for (const int latencyUs : {0, 1000}) {
        qxtest::SimDaemon mouse(Bin, home.filePath(QStringLiteral("sim%1.sock").arg(latencyUs)));
        if (!mouse.start(latencyUs)) {
            std::fprintf(stderr, "qxmouse-sim did not start\n");
            return 1;
        }
        std::vector<double> walls, stalls;
        int transfers = 0;
        {
            PlatformOptions options;
            options.device = mouse.spec();
            PlatformServices platform = createPlatformServices(options, nullptr);
            if (!platform.registry) {
                std::fprintf(stderr, "%s\n", qPrintable(platform.registryError));
                return 1;
            }
            TDM::Environment environment;
            // Where qxctl, started with this HOME, finds the profiles too.
            environment.documentsFolder = home.filePath(QStringLiteral("Documents"));
            ProfileSession session(*platform.registry, environment);
            TuiLanguage language(Bin + QStringLiteral("/ui.local"), nullptr);
            TQXCfgMain::Services services;
            services.hidBackend = platform.hidBackend;
            services.hidFilter = ProgramConfig::load().hidFilter();
            services.showDialog = [](QWidget *, const QString &, const QString &text) {
                std::fprintf(stderr, "dialog: %s\n", qPrintable(text));
                return 1;
            };
            TQXCfgMain window(session, language, std::move(services));
            window.show();
            applyFromWindow(window, mouse); // warm up
            for (int i = 0; i < Runs; ++i) {
                const WindowRun r = applyFromWindow(window, mouse);
                walls.push_back(r.wallMs);
                stalls.push_back(r.longestStallMs);
                transfers = r.transfers;
            }
        }
        // qxctl: the whole process, and its start-up (show reads the same
        // profiles and touches no mouse) to take away.
        std::vector<double> applies, starts;
        qxctlMs(mouse, QStringLiteral("apply"));
        for (int i = 0; i < Runs; ++i) {
            applies.push_back(qxctlMs(mouse, QStringLiteral("apply")));
            starts.push_back(qxctlMs(mouse, QStringLiteral("show")));
        }
        const double wall = median(walls);
        const double floorMs = PausesMs + transfers * latencyUs / 1000.0;
        const double cli = median(applies);
        const double cliNet = cli - median(starts);
        std::printf("%-10d %9d %10.2fms %10.2f %10.2f %9.2f%% %12.2f %12.2f %12.3f\n", latencyUs,
                    transfers, *std::max_element(stalls.begin(), stalls.end()), wall, floorMs,
                    100.0 * (wall - floorMs) / floorMs, cli, cliNet, wall / cliNet);
    }
    std::printf("stall_max: the longest of the runs; qxctl_net: qxctl apply minus qxctl show "
                "(process start and profile loading)\n");
    return 0;
}
