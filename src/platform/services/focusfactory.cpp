#include "platform/focus/focuswatcher.h"
#include "platform/focus/x11/x11focuswatcher.h"
#include "platform/services/adapterfactories.h"

#include <QCoreApplication>

namespace
{

// Stands in where no watcher works: start() says why, in the language in
// effect when it is asked.
class UnavailableFocusWatcher : public FocusWatcher
{
public:
    explicit UnavailableFocusWatcher(const char *reason, QString detail = {})
        : m_reason(reason), m_detail(std::move(detail))
    {
    }

    QString name() const override { return QStringLiteral("none"); }
    bool start(QString *error) override
    {
        if (error) {
            *error = QCoreApplication::translate("FocusWatcher", m_reason);
            if (!m_detail.isEmpty())
                *error = error->arg(m_detail);
        }
        return false;
    }
    FocusedApplication current() const override { return {}; }
    QList<FocusedApplication> runningApplications() const override { return {}; }

private:
    const char *m_reason;
    QString m_detail;
};

// The Wayland desktops' watchers are chosen here, by the compositor of the
// session (wlroots' foreign-toplevel list, a KWin script, a GNOME Shell
// extension). Null while this desktop has none.
std::unique_ptr<FocusWatcher> createWaylandFocusWatcher()
{
    return nullptr;
}

bool isWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

} // namespace

std::unique_ptr<FocusWatcher> createFocusWatcher()
{
    const QString choice = qEnvironmentVariable("QXMOUSE_FOCUS");
    if (choice == QLatin1String("none"))
        return std::make_unique<UnavailableFocusWatcher>(QT_TRANSLATE_NOOP(
            "FocusWatcher", "Following the focused application is turned off (QXMOUSE_FOCUS)"));
    if (choice == QLatin1String("x11"))
        return createX11FocusWatcher();
    if (!choice.isEmpty())
        return std::make_unique<UnavailableFocusWatcher>(
            QT_TRANSLATE_NOOP("FocusWatcher", "QXMOUSE_FOCUS names no focus watcher: %1"), choice);
    // On Wayland the X display (XWayland) sees only some of the windows.
    if (isWaylandSession()) {
        if (std::unique_ptr<FocusWatcher> watcher = createWaylandFocusWatcher())
            return watcher;
        return std::make_unique<UnavailableFocusWatcher>(
            QT_TRANSLATE_NOOP("FocusWatcher", "This Wayland desktop does not tell programs which "
                                              "application has the focus"));
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return createX11FocusWatcher();
    return std::make_unique<UnavailableFocusWatcher>(
        QT_TRANSLATE_NOOP("FocusWatcher", "There is no desktop session (no X display and no "
                                          "Wayland display); the focused application cannot "
                                          "be followed"));
}
