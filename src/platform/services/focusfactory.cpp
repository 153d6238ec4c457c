#include "platform/focus/focuswatcher.h"
#include "platform/focus/gnome/gnomefocuswatcher.h"
#include "platform/focus/kwin/kwinfocuswatcher.h"
#include "platform/focus/wlrfocusmodule.h"
#include "platform/focus/x11/x11focuswatcher.h"
#include "platform/plugin/pluginfiles.h"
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

bool desktopIs(const char *name)
{
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    return desktops.contains(QLatin1String(name), Qt::CaseInsensitive);
}

std::unique_ptr<FocusWatcher> createWlr()
{
    return loadWlrFocusModule(
        Plugin::searchPaths(Plugin::fileName(QString::fromLatin1(WlrFocusModule::BaseName))));
}

std::unique_ptr<FocusWatcher> createKWin(const QString &script)
{
    if (script.isEmpty())
        return std::make_unique<UnavailableFocusWatcher>(QT_TRANSLATE_NOOP(
            "FocusWatcher", "The KWin script that reports the focused application is not "
                            "installed (kwin/vantor-mouse-focus.js)"));
    return createKWinFocusWatcher({script, QString()});
}

// The Wayland desktops' watchers, by the compositor of the session: Plasma
// runs a KWin script of ours, GNOME Shell an extension of ours, and the
// wlroots compositors (sway and others) publish their windows themselves.
std::unique_ptr<FocusWatcher> createWaylandFocusWatcher(const QString &kwinScript)
{
    if (desktopIs("KDE"))
        return createKWin(kwinScript);
    if (desktopIs("GNOME"))
        return createGnomeFocusWatcher();
    return createWlr();
}

bool isWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

} // namespace

std::unique_ptr<FocusWatcher> loadWlrFocusModule(const QStringList &candidates)
{
    Plugin::ModuleFailure failure;
    if (FocusWatcher *watcher = Plugin::callModule<FocusWatcher>(
            candidates, WlrFocusModule::CreateSymbol, WlrFocusModule::Version, failure))
        return std::unique_ptr<FocusWatcher>(watcher);
    return std::make_unique<UnavailableFocusWatcher>(
        failure.loaded
            ? QT_TRANSLATE_NOOP("FocusWatcher", "The wlroots focus module %1 belongs to another "
                                                "version of this program; the focused application "
                                                "cannot be followed")
            : QT_TRANSLATE_NOOP("FocusWatcher",
                                "The wlroots focus module cannot be loaded (%1); the "
                                "focused application cannot be followed"),
        failure.detail);
}

std::unique_ptr<FocusWatcher> createFocusWatcher(const QString &kwinScript)
{
    const QString choice = qEnvironmentVariable("QXMOUSE_FOCUS");
    if (choice == QLatin1String("none"))
        return std::make_unique<UnavailableFocusWatcher>(QT_TRANSLATE_NOOP(
            "FocusWatcher", "Following the focused application is turned off (QXMOUSE_FOCUS)"));
    if (choice == QLatin1String("x11"))
        return createX11FocusWatcher();
    if (choice == QLatin1String("wlr"))
        return createWlr();
    if (choice == QLatin1String("kwin"))
        return createKWin(kwinScript);
    if (choice == QLatin1String("gnome"))
        return createGnomeFocusWatcher();
    if (!choice.isEmpty())
        return std::make_unique<UnavailableFocusWatcher>(
            QT_TRANSLATE_NOOP("FocusWatcher", "QXMOUSE_FOCUS names no focus watcher: %1"), choice);
    // On Wayland the X display (XWayland) sees only some of the windows.
    if (isWaylandSession()) {
        return createWaylandFocusWatcher(kwinScript);
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return createX11FocusWatcher();
    return std::make_unique<UnavailableFocusWatcher>(
        QT_TRANSLATE_NOOP("FocusWatcher", "There is no desktop session (no X display and no "
                                          "Wayland display); the focused application cannot "
                                          "be followed"));
}
