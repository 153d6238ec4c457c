// The object names Tab walks through from the focused widget, until it comes
// back to one it has seen (or after `most` steps).
#pragma once

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace qxtest
{

inline QStringList tabOrder(int most = 60)
{
    QStringList order;
    for (int i = 0; i < most; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || order.contains(focus->objectName()))
            break;
        order << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return order;
}

} // namespace qxtest
