// Watchers whose desktop runs a small piece of ours (a KWin script, a GNOME
// Shell extension) that calls us over the session bus for every window
// opened, activated or closed. We own a well-known name and one object; only
// the bus name that owns the desktop's own service may call it.
//
// The calls, on interface FocusReport::Interface at FocusReport::Path:
//   Opened(s key, s title, s id...)     a window appeared or changed
//   Activated(s key, s title, s id...)  it has the focus; key "" = none
//   Closed(s key)
// key is the desktop's own name for the window; the ids follow the title,
// most specific first, as many as the desktop knows (empty ones are skipped).
#pragma once

#include "platform/focus/focuswatcher.h"
#include "platform/focus/toplevels/toplevellist.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <memory>

namespace FocusReport
{
inline constexpr char Service[] = "io.github.vantor_mouse.FocusWatcher";
inline constexpr char Path[] = "/io/github/vantor_mouse/FocusWatcher";
inline constexpr char Interface[] = "io.github.vantor_mouse.FocusWatcher";
} // namespace FocusReport

class QDBusServiceWatcher;

class DBusReportWatcher : public FocusWatcher
{
    Q_OBJECT

public:
    // busAddress empty: the session bus. desktopService: the well-known name
    // of the desktop whose owner may report; desktopName: that desktop as
    // the user knows it, for messages.
    DBusReportWatcher(const QString &busAddress, const QString &desktopService,
                      const QString &desktopName);
    ~DBusReportWatcher() override;

    bool start(QString *error) final;
    FocusedApplication current() const final { return m_windows.focused(); }
    QList<FocusedApplication> runningApplications() const final { return m_windows.running(); }

protected:
    // Calls to the desktop wait at most this long (start, stop and after a
    // restart of the desktop; never while it reports).
    static constexpr int CallTimeoutMs = 5000;

    QDBusConnection &bus() { return m_bus; }
    // Once our object is on the bus: makes the desktop report (loads the
    // script, checks the extension). False with *error set (translated).
    virtual bool startReporting(QString *error) = 0;
    // The desktop's service came back under a new owner (the desktop
    // restarted); what it reported before is gone already.
    virtual void desktopRestarted() {}
    // The desktop stopped reporting: what it reported no longer holds.
    void forgetWindows();

private:
    class ReportObject;

    void handle(const QDBusMessage &message);
    bool apply(const QDBusMessage &message);
    void desktopOwnerChanged(const QString &newOwner);
    void reportChange();
    void withdraw();

    QString m_connectionName;
    QDBusConnection m_bus;
    QString m_desktopService, m_desktopName;
    QString m_desktopOwner; // the unique name allowed to report
    std::unique_ptr<ReportObject> m_object;
    QDBusServiceWatcher *m_ownerWatcher = nullptr;
    ToplevelList m_windows;
    bool m_started = false;
};
