// Per-application profiles on X11: the time from a focus change (a pager's
// activation request to openbox under Xvfb) to the mode command arriving at
// the simulated mouse (qxmouse-sim), through a running qxmon; p50 and p95
// over alternating switches between a window with a rule and one without.
// The daemon's state is asked over its socket every 0.2 ms, so the figures
// are that much coarse. Prints the figures.
#include "platform/hid/sim/simprotocol.h"
#include "platform/hid/sim/simsocket.h"
#include "simdaemon.h"
#include "testhome.h"
#include "x11desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// The daemon's "state" text over a connection kept open.
std::string simState(SimProtocol::ClientConnection &connection)
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int error = 0;
    if (!connection.send(SimProtocol::CommandRequest{SimProtocol::Command::State}, deadline,
                         &error))
        return {};
    std::string text;
    for (;;) {
        SimProtocol::Reply reply;
        if (connection.receive(reply, deadline, &error) !=
            SimProtocol::ClientConnection::Status::Received)
            return {};
        if (const auto *output = std::get_if<SimProtocol::Output>(&reply))
            text += output->text;
        else if (std::holds_alternative<SimProtocol::Done>(reply))
            return text;
    }
}

bool mouseOn(SimProtocol::ClientConnection &connection, int location)
{
    return simState(connection).find("location=" + std::to_string(location) + "\n") !=
           std::string::npos;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    qxtest::usePrivateHome(root.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qx.*=false");
    qputenv("QXMOUSE_FOCUS", "x11");
    const QString bin = QCoreApplication::applicationDirPath();

    if (!qxtest::X11Desktop::installed()) {
        std::printf("Xvfb or openbox not installed: nothing measured\n");
        return 0;
    }
    qxtest::X11Desktop desktop;
    std::string problem;
    if (!desktop.start(&problem)) {
        std::printf("%s\n", problem.c_str());
        return 0;
    }
    const QString socket = QDir(root.path()).filePath(QStringLiteral("sim.sock"));
    qxtest::SimDaemon sim(bin, socket);
    if (!sim.start()) {
        std::printf("qxmouse-sim did not start\n");
        return 0;
    }
    qputenv("QXMOUSE_DEVICE", sim.spec().toLocal8Bit());
    qxtest::runProgram(bin, QStringLiteral("qxctl"),
                       {QStringLiteral("app-profile"), QStringLiteral("add"),
                        QStringLiteral("Alpha"), QStringLiteral("2")});
    const xcb_window_t alpha = desktop.createWindow("alpha", "Alpha");
    const xcb_window_t beta = desktop.createWindow("beta", "Beta");
    desktop.bringToFront(beta);

    QProcess monitor;
    monitor.setProcessChannelMode(QProcess::ForwardedChannels);
    monitor.start(bin + QStringLiteral("/qxmon"));
    monitor.waitForStarted();
    // Its readers start about three seconds after it; let it settle.
    QThread::sleep(5);

    SimProtocol::ClientConnection connection;
    int error = 0;
    if (!connection.connect(QFile::encodeName(socket).toStdString(),
                            Clock::now() + std::chrono::seconds(5), &error)) {
        std::printf("cannot reach qxmouse-sim\n");
        return 0;
    }
    constexpr int Switches = 60;
    std::vector<double> millis;
    int missed = 0;
    for (int i = 0; i < Switches; ++i) {
        const bool toAlpha = i % 2 == 0;
        const auto start = Clock::now();
        desktop.activate(toAlpha ? alpha : beta);
        bool arrived = false;
        while (!arrived && Clock::now() - start < std::chrono::seconds(5)) {
            arrived = mouseOn(connection, toAlpha ? 1 : 0);
            if (!arrived)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!arrived) {
            ++missed;
            desktop.bringToFront(toAlpha ? alpha : beta);
            continue;
        }
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // The saves after the mode command, and the window told, before the
        // next change.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::sort(millis.begin(), millis.end());
    if (millis.empty()) {
        std::printf("focus change to mode command: no switch arrived (%d missed)\n", missed);
    } else {
        std::printf("focus change to mode command at qxmouse-sim over %zu switches (X11, "
                    "openbox, Xvfb): p50 %.1f ms, p95 %.1f ms, max %.1f ms; %d missed\n",
                    millis.size(), millis[millis.size() / 2], millis[millis.size() * 95 / 100],
                    millis.back(), missed);
    }
    monitor.terminate();
    monitor.waitForFinished(10000);
    return 0;
}
