// Runs the Qt event loop until a condition holds. The bound is a guard
// against a hang, not a timing: tests never assert how long things take.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace qxtest
{

inline bool waitUntil(const std::function<bool()> &done, int boundMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > boundMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace qxtest
