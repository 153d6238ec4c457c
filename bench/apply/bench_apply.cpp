// A full "Apply" against the simulated mouse in this process, with a
// per-transfer latency of 0 and of 1000 microseconds, with and without the
// read-back. Prints the transfers and bytes moved, the wall time, the floor
// (the sequence's fixed pauses plus latency times transfers), the overhead
// over that floor, and what the read-back costs against the apply without it.
#include "managerapplystorage.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "shared/device/codec/deviceimage.h"
#include "shared/device/codec/devicepackets.h"
#include "shared/device/link/mouselink.h"
#include "shared/profiles/profilemanager.h"
#include "shared/session/applysequence.h"
#include "sim/siminprocessbackend.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <sys/prctl.h>

namespace
{

class SleepingHost : public SessionHost
{
public:
    void showWarning(const QString &, const QString &text) override
    {
        std::fprintf(stderr, "warning: %s\n", qPrintable(text));
    }
    void startProgress(int) override {}
    void blockWritten(int, int) override {}
    void processEvents() override { QCoreApplication::processEvents(); }
    void sleepMs(int ms) override
    {
        sleptMs += ms;
        const auto start = std::chrono::steady_clock::now();
        QThread::msleep(static_cast<unsigned long>(ms));
        actualSleepMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    void startPointerSettings(const TPointerSettingsCache &) override {}
    void notifyMonitor(std::int64_t, std::int64_t) override {}
    int sleptMs = 0;
    double actualSleepMs = 0;
};

struct Run {
    double wallMs;
    int sleptMs;
    double actualSleepMs;
    std::size_t transfers;
    std::size_t bytes;
};

Run applyOnce(TDM &dm, std::chrono::microseconds latency, bool verify, bool plugged = true)
{
    auto mouse = std::make_shared<InProcessSimMouse>(latency);
    if (!plugged)
        mouse->unplug();
    MouseLink link(createInProcessSimBackend(mouse), QStringList());
    SleepingHost host;
    ApplyState state;
    state.Verify = verify;
    const auto start = std::chrono::steady_clock::now();
    ManagerApplyStorage storage(dm);
    const ApplyOutcome outcome = ApplySettings(dm, link, host, state, storage);
    const auto end = std::chrono::steady_clock::now();
    if (plugged && !outcome.ok())
        std::fprintf(stderr, "apply failed: %s\n", qPrintable(outcome.detail));
    Run run{std::chrono::duration<double, std::milli>(end - start).count(), host.sleptMs,
            host.actualSleepMs, 0, 0};
    mouse->withModel([&](SimMouseModel &m) {
        for (const SimLogEntry &e : m.log()) {
            if (e.kind == SimLogKind::In)
                continue;
            ++run.transfers;
            run.bytes += e.bytes.size();
        }
        return 0;
    });
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    // The simulated latency is a timed wait: without this the kernel's
    // default 50 us timer slack lands on every transfer and would be
    // counted against the apply sequence.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    FakeRegistryStore registry;
    TDM::Environment env;
    env.documentsFolder = home.filePath(QStringLiteral("Documents"));
    env.osDefaultLang = [] {
        return QStringLiteral("0409");
    };
    TDM dm(registry, env);

    // The least the sequence must move: its single writes and commands, the
    // two CPI-level reads of the start, and per location one read and the
    // blocks it writes, each in the smallest report that holds it.
    std::size_t minTransfers = 0, minBytes = 0;
    auto command = [&](std::size_t dataLength) {
        ++minTransfers;
        minBytes += featureReportFormatFor(8 + dataLength).length;
    };
    auto read = [&](std::size_t length) {
        for (int exchange = 0; exchange < 2; ++exchange) {
            command(0);
            ++minTransfers;
            minBytes +=
                replyFormatFor(makeReadMemoryHeader(0, static_cast<std::uint16_t>(length))).length;
        }
    };
    for (std::size_t length : {0u, 8u, 1u, 1u, 0u, 0u}) // phases, stamp, rate, in use, mode
        command(length);
    read(1);
    read(32);
    for (int location = 0; location < 2; ++location) {
        auto profile = zeroedRecord<TMouseProfileInfo>();
        dm.ReadProfileInfo(profile, location);
        read(32);
        const auto blocks = encodeMemoryLocation(profile, location);
        if (!blocks.ok())
            return 1;
        for (const DeviceMemoryBlock &block : blocks.value())
            command(block.bytes.size());
    }
    std::printf("least the sequence must move: %zu transfers, %zu bytes\n", minTransfers, minBytes);
    std::printf("full apply of the factory profiles (median of 5 runs)\n");
    std::printf("%-12s %-9s %9s %9s %10s %10s %10s %12s\n", "latency_us", "read_back", "transfers",
                "bytes", "wall_ms", "floor_ms", "overhead", "sleep_late");
    for (const int latencyUs : {0, 1000}) {
        double wall[2] = {0, 0};
        for (const bool verify : {false, true}) {
            std::vector<Run> runs;
            for (int i = 0; i < 5; ++i)
                runs.push_back(applyOnce(dm, std::chrono::microseconds(latencyUs), verify));
            std::sort(runs.begin(), runs.end(),
                      [](const Run &a, const Run &b) { return a.wallMs < b.wallMs; });
            const Run &median = runs[runs.size() / 2];
            const double floorMs =
                median.sleptMs + static_cast<double>(median.transfers) * latencyUs / 1000.0;
            std::printf("%-12d %-9s %9zu %9zu %10.2f %10.2f %9.2f%% %10.2fms\n", latencyUs,
                        verify ? "yes" : "no", median.transfers, median.bytes, median.wallMs,
                        floorMs, 100.0 * (median.wallMs - floorMs) / floorMs,
                        median.actualSleepMs - median.sleptMs);
            wall[verify ? 1 : 0] = median.wallMs;
        }
        std::printf("%-12d read-back costs %.3fx the apply without it\n", latencyUs,
                    wall[1] / wall[0]);
    }
    // The part of the overhead that is saving the profile set (five profile
    // files written safely, the registry values), measured without a mouse.
    std::vector<double> saves;
    for (int i = 0; i < 5; ++i)
        saves.push_back(applyOnce(dm, std::chrono::microseconds(0), true, false).wallMs);
    std::sort(saves.begin(), saves.end());
    std::printf("saving the profile set alone (no mouse): %.2f ms\n", saves[saves.size() / 2]);
    return 0;
}
