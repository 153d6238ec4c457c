#include "platform/pointer/pointersettings.h"
#include "platform/services/adapterfactories.h"

#include "platform/pointer/gsettings/gsettingspointer.h"
#include "platform/pointer/kde/kdepointer.h"
#include "platform/pointer/pointerchoice.h"
#include "platform/pointer/x11/x11pointer.h"

#include <QCoreApplication>
#include <QStandardPaths>

std::unique_ptr<PointerSettingsAdapter> createPointerSettingsAdapter(QString *why)
{
    PointerSession session;
    session.override = qEnvironmentVariable("QXMOUSE_POINTER");
    session.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    session.gnomeSchema = gsettingsSchemaInstalled(gnomeMouseSchemaId());
    session.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    session.waylandDisplay = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");

    PointerPreviousValues previous(PointerPreviousValues::defaultFilePath());
    std::unique_ptr<PointerSettingsAdapter> adapter;
    QString reason;
    switch (choosePointerBackend(session, &reason)) {
    case PointerBackendKind::Gnome:
        adapter = createGSettingsPointerSettings(previous);
        if (!adapter)
            reason = QCoreApplication::translate(
                "PointerSettings", "The GNOME pointer settings (gsettings-desktop-schemas) are "
                                   "not installed; pointer settings are left unchanged");
        break;
    case PointerBackendKind::Kde: {
        KdePointerOptions options;
        options.configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Under Wayland KWin owns the input devices; under X11 Plasma applies
        // the files at login.
        options.kwin = session.waylandDisplay;
        adapter = createKdePointerSettings(previous, options);
    } break;
    case PointerBackendKind::X11:
        adapter = createX11PointerSettings(previous);
        if (!adapter)
            reason = QCoreApplication::translate(
                "PointerSettings",
                "The X display cannot be opened; pointer settings are left unchanged");
        break;
    case PointerBackendKind::None:
        break;
    }
    if (!adapter && why)
        *why = reason;
    return adapter;
}
