#include "platform/pointer/pointersettings.h"
#include "platform/services/adapterfactories.h"

#include "platform/plugin/pluginfiles.h"
#include "platform/pointer/gsettingsmodule.h"
#include "platform/pointer/kde/kdepointer.h"
#include "platform/pointer/pointerchoice.h"
#include "platform/pointer/x11/libinputmice.h"
#include "platform/pointer/x11/x11pointer.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace
{

bool usesGSettings(PointerBackendKind kind)
{
    return kind == PointerBackendKind::Gnome || kind == PointerBackendKind::Cinnamon ||
           kind == PointerBackendKind::Mate;
}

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

const GSettingsModule::Functions *loadGSettingsModule(const QStringList &candidates,
                                                      PointerReason *why)
{
    Plugin::ModuleFailure failure;
    if (const GSettingsModule::Functions *functions =
            Plugin::callModule<const GSettingsModule::Functions>(
                candidates, GSettingsModule::EntrySymbol, GSettingsModule::Version, failure))
        return functions;
    if (why)
        *why = {failure.loaded ? QT_TRANSLATE_NOOP("PointerSettings",
                                                   "The GSettings module %1 belongs to another "
                                                   "version of this program; pointer settings "
                                                   "are left unchanged")
                               : QT_TRANSLATE_NOOP("PointerSettings",
                                                   "The GSettings module cannot be loaded (%1); "
                                                   "pointer settings are left unchanged"),
                failure.detail};
    return nullptr;
}

std::unique_ptr<PointerSettingsAdapter> createPointerSettingsAdapter(PointerReason *why)
{
    return createPointerSettingsAdapter(
        Plugin::searchPaths(Plugin::fileName(QString::fromLatin1(GSettingsModule::BaseName))), why);
}

std::unique_ptr<PointerSettingsAdapter>
createPointerSettingsAdapter(const QStringList &gsettingsModule, PointerReason *why)
{
    PointerSession session;
    session.override = qEnvironmentVariable("QXMOUSE_POINTER");
    session.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    session.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    session.waylandDisplay = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");

    // Only GIO knows the installed schemas. A schema can only make the choice
    // GSettings, so a choice that is not GSettings with every schema taken as
    // installed stands without them, and GIO is not loaded for it.
    session.gnomeSchema = session.cinnamonSchema = session.mateSchema = true;
    PointerReason reason;
    PointerBackendKind kind = choosePointerBackend(session, &reason);
    const GSettingsModule::Functions *gsettings = nullptr;
    if (usesGSettings(kind)) {
        gsettings = loadGSettingsModule(gsettingsModule, &reason);
        if (gsettings) {
            session.gnomeSchema = gsettings->schemaInstalled(GSettingsDesktop::Gnome);
            session.cinnamonSchema = gsettings->schemaInstalled(GSettingsDesktop::Cinnamon);
            session.mateSchema = gsettings->schemaInstalled(GSettingsDesktop::Mate);
            kind = choosePointerBackend(session, &reason);
        } else {
            kind = PointerBackendKind::None;
        }
    }

    PointerPreviousValues previous(PointerPreviousValues::defaultFilePath());
    std::unique_ptr<PointerSettingsAdapter> adapter;
    switch (kind) {
    case PointerBackendKind::Gnome:
    case PointerBackendKind::Cinnamon:
    case PointerBackendKind::Mate: {
        const GSettingsDesktop desktop = gsettingsDesktopOf(kind);
        // Loaded above: the second choice is GSettings only if the first was.
        adapter.reset(gsettings->create(previous, desktop));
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
