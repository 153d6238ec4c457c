#include "platform/pointer/pointersettings.h"
#include "platform/services/adapterfactories.h"

#include "platform/pointer/gsettings/gsettingspointer.h"
#include "platform/pointer/kde/kdepointer.h"
#include "platform/pointer/pointerchoice.h"
#include "platform/pointer/x11/libinputmice.h"
#include "platform/pointer/x11/x11pointer.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace
{

GSettingsDesktop gsettingsDesktopOf(PointerBackendKind kind)
{
    if (kind == PointerBackendKind::Cinnamon)
        return GSettingsDesktop::Cinnamon;
    if (kind == PointerBackendKind::Mate)
        return GSettingsDesktop::Mate;
    return GSettingsDesktop::Gnome;
}

const char *missingSchemaReason(GSettingsDesktop desktop)
{
    switch (desktop) {
    case GSettingsDesktop::Gnome:
        break;
    case GSettingsDesktop::Cinnamon:
        return QT_TRANSLATE_NOOP("PointerSettings",
                                 "The Cinnamon pointer settings (cinnamon-desktop-data) are "
                                 "not installed; pointer settings are left unchanged");
    case GSettingsDesktop::Mate:
        return QT_TRANSLATE_NOOP("PointerSettings",
                                 "The MATE pointer settings (mate-settings-daemon-common) are "
                                 "not installed; pointer settings are left unchanged");
    }
    return QT_TRANSLATE_NOOP("PointerSettings",
                             "The GNOME pointer settings (gsettings-desktop-schemas) are "
                             "not installed; pointer settings are left unchanged");
}

} // namespace

std::unique_ptr<PointerSettingsAdapter> createPointerSettingsAdapter(PointerReason *why)
{
    PointerSession session;
    session.override = qEnvironmentVariable("QXMOUSE_POINTER");
    session.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    session.gnomeSchema = gsettingsPointerSchemaInstalled(GSettingsDesktop::Gnome);
    session.cinnamonSchema = gsettingsPointerSchemaInstalled(GSettingsDesktop::Cinnamon);
    session.mateSchema = gsettingsPointerSchemaInstalled(GSettingsDesktop::Mate);
    session.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    session.waylandDisplay = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");

    PointerPreviousValues previous(PointerPreviousValues::defaultFilePath());
    std::unique_ptr<PointerSettingsAdapter> adapter;
    PointerReason reason;
    const PointerBackendKind kind = choosePointerBackend(session, &reason);
    switch (kind) {
    case PointerBackendKind::Gnome:
    case PointerBackendKind::Cinnamon:
    case PointerBackendKind::Mate: {
        const GSettingsDesktop desktop = gsettingsDesktopOf(kind);
        adapter = createGSettingsPointerSettings(previous, desktop);
        if (!adapter)
            reason = {missingSchemaReason(desktop), {}};
    } break;
    case PointerBackendKind::Kde: {
        KdePointerOptions options;
        options.configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Under Wayland KWin owns the input devices; under X11 the libinput
        // X driver takes them as device properties.
        options.kwin = session.waylandDisplay;
        if (!session.waylandDisplay && session.x11Display) {
            if (std::unique_ptr<XInputDevices> devices = openXInputDevices())
                options.x11Mice = std::make_shared<LibinputMice>(std::move(devices));
        }
        adapter = createKdePointerSettings(previous, options);
    } break;
    case PointerBackendKind::X11:
        adapter = createX11PointerSettings(previous);
        if (!adapter)
            reason = {QT_TRANSLATE_NOOP(
                          "PointerSettings",
                          "The X display cannot be opened; pointer settings are left unchanged"),
                      {}};
        break;
    case PointerBackendKind::None:
        break;
    }
    if (!adapter && why)
        *why = reason;
    return adapter;
}
