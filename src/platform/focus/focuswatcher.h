// Which application has the keyboard focus, as the desktop reports it. The
// per-application profile rules work only through this interface.
//
// An application is named by its id: the X11 WM_CLASS (instance or class,
// both are offered) or the Wayland app id. A watcher lives on the thread
// that created it and signals there; while the focus stays put it waits on
// a descriptor or a D-Bus message, it never polls on a timer.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// One application as the desktop names it.
struct FocusedApplication {
    // Ids the rules may match, most specific first (X11: instance, then
    // class; Wayland: the app id alone). Empty when the focus is on no
    // application window (desktop, nothing focused).
    QStringList ids;
    // What the desktop shows as its title, for lists; may be empty.
    QString title;

    bool isEmpty() const { return ids.isEmpty(); }
    bool operator==(const FocusedApplication &) const = default;
};

class FocusWatcher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~FocusWatcher() override = default;

    // Short name for diagnostics and for `qxctl app-profile list`: "x11",
    // "wlroots", "kwin", "gnome", "fake".
    virtual QString name() const = 0;
    // Begins watching. False with *error set (translated) when this desktop
    // cannot be watched this way; the watcher then stays silent.
    virtual bool start(QString *error) = 0;
    // The application focused now (empty before start or when unknown).
    virtual FocusedApplication current() const = 0;
    // The applications with a window open now, for picking a rule's id; a
    // watcher that cannot list them returns an empty list.
    virtual QList<FocusedApplication> runningApplications() const = 0;

signals:
    // The focus moved to another application (not sent for a move between
    // two windows of the same application).
    void focusChanged(const FocusedApplication &application);
};
