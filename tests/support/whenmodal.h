// Drives a modal dialog from inside its own event loop: once a modal widget
// of type T is the active one, act(widget) runs once. Calls may nest (an act
// that opens a further dialog arranges its driver first).
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qxtest
{

// Polls every 10 ms; gives up with a failure after boundMs (a guard against
// a dialog that never comes, not a timing).
template <typename T> void whenModal(std::function<void(T &)> act, int boundMs = 30000)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act), polls, boundMs] {
        auto *widget = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!widget) {
            if (++*polls * 10 > boundMs) {
                timer->deleteLater();
                timer->stop();
                ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        act(*widget);
    });
    timer->start();
}

} // namespace qxtest
