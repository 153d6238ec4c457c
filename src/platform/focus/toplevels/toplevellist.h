// The desktop's top-level windows as a watcher learns of them, and which one
// is active. Backends feed it what the desktop reports and ask afterwards
// whether the focused application changed: a move between two windows of
// the same application is no change.
#pragma once

#include "platform/focus/focuswatcher.h"

#include <QList>
#include <QString>

class ToplevelList
{
public:
    // Adds the window or updates what it shows.
    void set(const QString &key, const FocusedApplication &application);
    // The window the desktop has activated; an unknown or empty key means no
    // application window has the focus.
    void activate(const QString &key);
    // The window lost the focus (only if it had it).
    void deactivate(const QString &key);
    void remove(const QString &key);
    void clear();

    FocusedApplication focused() const;
    // One entry per application id, in the order the windows appeared.
    QList<FocusedApplication> running() const;

    // True once after each change of the focused application's ids.
    bool takeFocusChange();

private:
    struct Window {
        QString key;
        FocusedApplication application;
    };
    qsizetype indexOf(const QString &key) const;

    QList<Window> m_windows;
    QString m_active;
    QStringList m_reported;
};
