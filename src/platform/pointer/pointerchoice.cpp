#include "platform/pointer/pointerchoice.h"

#include <QCoreApplication>
#include <QStringList>

namespace
{

bool desktopIs(const QString &desktops, std::initializer_list<const char *> names)
{
    const QStringList list = desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &desktop : list) {
        for (const char *name : names) {
            if (desktop.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

PointerBackendKind none(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return PointerBackendKind::None;
}

} // namespace

PointerBackendKind choosePointerBackend(const PointerSession &session, QString *why)
{
    const QString forced = session.override.trimmed().toLower();
    if (forced == QLatin1String("gnome"))
        return PointerBackendKind::Gnome;
    if (forced == QLatin1String("kde"))
        return PointerBackendKind::Kde;
    if (forced == QLatin1String("x11"))
        return PointerBackendKind::X11;
    if (forced == QLatin1String("none"))
        return none(why,
                    QCoreApplication::translate(
                        "PointerSettings", "Pointer settings are switched off by QXMOUSE_POINTER"));
    if (!forced.isEmpty())
        return none(why, QCoreApplication::translate(
                             "PointerSettings",
                             "Unknown pointer settings backend \"%1\" in QXMOUSE_POINTER "
                             "(use gnome, kde, x11 or none)")
                             .arg(session.override));

    if (desktopIs(session.currentDesktop, {"KDE"}))
        return PointerBackendKind::Kde;
    // Desktops that take their pointer settings from GNOME's schema.
    if (session.gnomeSchema && desktopIs(session.currentDesktop, {"GNOME", "Unity", "Budgie"}))
        return PointerBackendKind::Gnome;
    if (session.waylandDisplay)
        return none(why, QCoreApplication::translate(
                             "PointerSettings",
                             "This Wayland desktop offers no pointer settings service that we "
                             "know; pointer settings are left unchanged"));
    if (session.x11Display)
        return PointerBackendKind::X11;
    return none(why, QCoreApplication::translate(
                         "PointerSettings",
                         "No desktop session was found; pointer settings are left unchanged"));
}
