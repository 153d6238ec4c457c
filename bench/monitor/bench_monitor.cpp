// The monitor's costs: (a) context switches of an idle qxmon attached to a
// simulated mouse, (b) the time from the mouse sending report 7 to the
// dispatch handler running (in-process simulated mouse, 1000 presses),
// (c) resident memory of the idle monitor, (d) (a) again with the X11 focus
// watcher running (Xvfb and openbox), which must not wake the monitor either.
// Prints the figures.
#include "monitor/monitorcontroller.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "shared/common/programconfig.h"
#include "shared/device/codec/deviceimage.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/profilemanager.h"
#include "shared/records/assignment.h"
#include "shared/session/profilesession.h"
#include "sim/siminprocessbackend.h"
#include "testhome.h"
#include "x11desktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Voluntary + involuntary context switches over all threads of a process.
long long contextSwitches(qint64 pid)
{
    long long total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

QByteArray statusField(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(line.indexOf(':') + 1).simplified();
    return {};
}

// label: what the context switches are of.
void idleMonitor(const QString &bin, const QString &root, const char *label)
{
    const QString socket = QDir(root).filePath(QStringLiteral("sim.sock"));
    QProcess sim;
    sim.start(bin + QStringLiteral("/qxmouse-sim"),
              {QStringLiteral("serve"), QStringLiteral("--socket"), socket});
    if (!sim.waitForReadyRead(10000)) {
        std::printf("qxmouse-sim did not start\n");
        return;
    }
    QProcess monitor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QXMOUSE_DEVICE"), QStringLiteral("sim:") + socket);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    monitor.setProcessEnvironment(env);
    monitor.setProcessChannelMode(QProcess::ForwardedChannels);
    monitor.start(bin + QStringLiteral("/qxmon"));
    monitor.waitForStarted();
    // Let it start its readers (about three seconds) and settle.
    QThread::sleep(5);
    const qint64 pid = monitor.processId();
    const long long before = contextSwitches(pid);
    QThread::sleep(10);
    const long long after = contextSwitches(pid);
    std::printf("%s: %lld context switches in 10 s = %.1f per second (all threads)\n", label,
                after - before, static_cast<double>(after - before) / 10.0);
    std::printf("(c) idle monitor: resident memory %s, threads %s\n",
                statusField(pid, "VmRSS").constData(), statusField(pid, "Threads").constData());
    monitor.terminate();
    monitor.waitForFinished(10000);
    QProcess::execute(bin + QStringLiteral("/qxmouse-sim"),
                      {QStringLiteral("stop"), QStringLiteral("--socket"), socket});
    sim.waitForFinished(10000);
}

void dispatchLatency()
{
    FakeRegistryStore registry;
    TDM::Environment env;
    env.osDefaultLang = [] {
        return QStringLiteral("0409");
    };
    // Its own documents folder: the profile files it saves stay away from the
    // idle monitor's start.
    const QTemporaryDir documents;
    env.documentsFolder = documents.path();
    ProfileSession session(registry, env);
    // "Mute(Microphone)" on button 2, and the mouse holding that table.
    if (!session
             .editCurrentProfile([](TMouseProfileInfo &profile) {
                 return assignButtonFunction(profile, 2, 1008) == AssignResult::Assigned
                            ? SessionResult::Done
                            : SessionResult::OutOfRange;
             })
             .ok())
        return;
    const TDM &dm = session.dm();
    auto mouse = std::make_shared<InProcessSimMouse>();
    std::vector<std::uint8_t> image(8192, 0);
    const auto blocks = encodeMemoryLocation(dm.FCurrentProfileInfo, 0);
    if (!blocks.ok())
        return;
    for (const DeviceMemoryBlock &block : blocks.value())
        std::copy(block.bytes.begin(), block.bytes.end(), image.begin() + block.address);
    mouse->withModel([&](SimMouseModel &m) { return m.loadMemory(image); });

    TuiLanguage language;
    MonitorController::Services services;
    services.hidBackend = createInProcessSimBackend(mouse);
    const ProgramConfig config;
    MonitorController window(session, language, config, std::move(services));
    QElapsedTimer guard;
    guard.start();
    while (window.readerRestarts() == 0 && guard.elapsed() < 20000)
        spin(20);

    std::vector<double> micros;
    bool dispatched = false;
    std::chrono::steady_clock::time_point done;
    QObject::connect(&window, &MonitorController::actionDispatched, [&](int, qint64) {
        done = std::chrono::steady_clock::now();
        dispatched = true;
    });
    for (int i = 0; i < 1000; ++i) {
        dispatched = false;
        const auto start = std::chrono::steady_clock::now();
        mouse->press(2);
        while (!dispatched)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        micros.push_back(std::chrono::duration<double, std::micro>(done - start).count());
    }
    std::sort(micros.begin(), micros.end());
    std::printf("(b) report 7 to dispatch handler over %zu presses: p50 %.0f us, p99 %.0f us, "
                "max %.0f us\n",
                micros.size(), micros[micros.size() / 2], micros[micros.size() * 99 / 100],
                micros.back());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qx.*=false");
    QTemporaryDir root;
    qxtest::usePrivateHome(root.path());
    QApplication app(argc, argv);

    dispatchLatency();
    idleMonitor(QCoreApplication::applicationDirPath(), root.path(), "(a) idle monitor");
    if (qxtest::X11Desktop::installed()) {
        qxtest::X11Desktop desktop;
        std::string problem;
        if (desktop.start(&problem)) {
            qputenv("QXMOUSE_FOCUS", "x11");
            idleMonitor(QCoreApplication::applicationDirPath(), root.path(),
                        "(d) idle monitor, X11 focus watcher running");
        } else {
            std::printf("(d) not measured: %s\n", problem.c_str());
        }
    }
    return 0;
}
