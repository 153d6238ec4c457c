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

PointerBackendKind none(PointerReason *why, const char *source, const QString &argument = {})
{
    if (why)
        *why = {source, argument};
    return PointerBackendKind::None;
}

} // namespace

QString PointerReason::text() const
{
    if (!source)
        return QString();
    const QString translated = QCoreApplication::translate("PointerSettings", source);
    return argument.isEmpty() ? translated : translated.arg(argument);
}

PointerBackendKind choosePointerBackend(const PointerSession &session, PointerReason *why)
{
    const QString forced = session.override.trimmed().toLower();
    if (forced == QLatin1String("gnome"))
        return PointerBackendKind::Gnome;
    if (forced == QLatin1String("cinnamon"))
        return PointerBackendKind::Cinnamon;
    if (forced == QLatin1String("mate"))
        return PointerBackendKind::Mate;
    if (forced == QLatin1String("kde"))
        return PointerBackendKind::Kde;
    if (forced == QLatin1String("x11"))
        return PointerBackendKind::X11;
    if (forced == QLatin1String("none"))
        return none(why, QT_TRANSLATE_NOOP("PointerSettings",
                                           "Pointer settings are switched off by QXMOUSE_POINTER"));
    if (!forced.isEmpty())
        return none(why,
                    QT_TRANSLATE_NOOP("PointerSettings",
                                      "Unknown pointer settings backend \"%1\" in QXMOUSE_POINTER "
                                      "(use gnome, cinnamon, mate, kde, x11 or none)"),
                    session.override);

    if (desktopIs(session.currentDesktop, {"KDE"}))
        return PointerBackendKind::Kde;
    // Cinnamon and MATE keep their own schemas (their settings daemons
    // apply them); without one they are plain X11 sessions.
    if (session.cinnamonSchema && desktopIs(session.currentDesktop, {"X-Cinnamon", "Cinnamon"}))
        return PointerBackendKind::Cinnamon;
    if (session.mateSchema && desktopIs(session.currentDesktop, {"MATE"}))
        return PointerBackendKind::Mate;
    // Desktops that take their pointer settings from GNOME's schema.
    if (session.gnomeSchema && desktopIs(session.currentDesktop, {"GNOME", "Unity", "Budgie"}))
        return PointerBackendKind::Gnome;
    if (session.waylandDisplay)
        return none(why, QT_TRANSLATE_NOOP(
                             "PointerSettings",
                             "This Wayland desktop offers no pointer settings service that we "
                             "know; pointer settings are left unchanged"));
    if (session.x11Display)
        return PointerBackendKind::X11;
    return none(why, QT_TRANSLATE_NOOP(
                         "PointerSettings",
                         "No desktop session was found; pointer settings are left unchanged"));
}
