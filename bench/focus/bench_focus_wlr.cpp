// How soon the wlroots watcher reports a focus change: sway on its headless
// backend with two Qt Wayland windows of different applications, the focus
// moved back and forth N times with swaymsg. Prints the median, p95 and
// maximum from starting swaymsg to the watcher's focusChanged, so each figure
// includes starting swaymsg and sway handling the command. Prints why not
// when sway cannot run here. Then, with nothing changing, how often the
// watcher's thread woke in 5 seconds (voluntary context switches; the one
// timer that ends the wait counts once).
//
//   bench_focus_wlr [SWITCHES]   (default 100)
#include "platform/focus/wlr/wlrfocuswatcher.h"

#include "swaysession.h"
#include "waituntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

// Times this thread gave up the processor waiting (for a descriptor, a timer).
long long voluntarySwitches()
{
    QFile status(QStringLiteral("/proc/thread-self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(24).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int switches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;

    qxtest::SwaySession sway{QStringLiteral(QX_WAYLAND_WINDOW)};
    const QString why = sway.start();
    if (!why.isEmpty()) {
        std::printf("bench_focus_wlr: not measured: %s\n", qPrintable(why));
        return 0;
    }
    sway.enter();
    const QStringList apps{QStringLiteral("qxbench.one"), QStringLiteral("qxbench.two")};
    for (const QString &id : apps)
        sway.openWindow(id, id);

    const auto watcher = createWlrFocusWatcher();
    QString error;
    if (!watcher->start(&error)) {
        std::printf("bench_focus_wlr: the watcher did not start: %s\n", qPrintable(error));
        return 1;
    }
    if (!qxtest::waitUntil([&] { return watcher->runningApplications().size() == 2; })) {
        std::printf("bench_focus_wlr: the windows did not open\n");
        return 1;
    }

    QElapsedTimer clock;
    QString expected;
    qint64 reportedAt = -1;
    QObject::connect(watcher.get(), &FocusWatcher::focusChanged,
                     [&](const FocusedApplication &application) {
                         if (application.ids.value(0) == expected)
                             reportedAt = clock.nsecsElapsed();
                     });
    std::vector<double> ms;
    for (int i = 0; i < switches; ++i) {
        expected = watcher->current().ids.value(0) == apps[0] ? apps[1] : apps[0];
        reportedAt = -1;
        QProcess swaymsg;
        swaymsg.setStandardOutputFile(QProcess::nullDevice());
        clock.start();
        swaymsg.start(QStringLiteral("swaymsg"),
                      {QStringLiteral("-s"), sway.swaySocket(),
                       QStringLiteral("[app_id=\"%1\"] focus").arg(expected)});
        if (!qxtest::waitUntil([&] { return reportedAt >= 0; }, 10000)) {
            std::printf("bench_focus_wlr: no report for switch %d\n", i);
            return 1;
        }
        swaymsg.waitForFinished();
        ms.push_back(double(reportedAt) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double share) {
        return ms[std::min(ms.size() - 1, std::size_t(share * double(ms.size())))];
    };
    std::printf("bench_focus_wlr: %d focus switches under sway headless, swaymsg start to "
                "focusChanged: median %.1f ms, p95 %.1f ms, max %.1f ms\n",
                switches, at(0.5), at(0.95), ms.back());

    QEventLoop idle;
    QTimer::singleShot(5000, &idle, &QEventLoop::quit);
    const long long before = voluntarySwitches();
    idle.exec();
    std::printf("bench_focus_wlr: idle 5 s with the watcher running: %lld wake-ups (1 is the "
                "timer ending the wait)\n",
                voluntarySwitches() - before);
    return 0;
}
