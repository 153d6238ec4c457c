// The factories of the single adapters, one per topic. Programs do not call
// them one by one: createPlatformServices (platformservices.h) does, once.
// Tests of the factories' choices call them directly.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class FocusWatcher;
class HidBackend;
class HotplugSource;
class InputInjector;
class MicrophoneControl;
class PointerSettingsAdapter;
struct PointerReason;
class RegistryStore;
namespace GSettingsModule
{
struct Functions;
}

// The store of this platform for the current user, opened at its standard
// place (Linux: $XDG_CONFIG_HOME/Vantorgmmouse/registry.sqlite3). Null when it
// cannot be opened, with the reason in *error. A store that opened but had to
// be repaired (a damaged database moved aside and a fresh one started) comes
// back with the explanation in *warning, for the program to show; without a
// warning pointer it goes to the Qt warning log.
std::unique_ptr<RegistryStore> openPlatformRegistry(QString *error, QString *warning = nullptr);

// Backend choice, made in one place (see parseHidBackendSpec). Null with
// *error set (translated) for an unknown device choice or a backend that cannot start.
std::unique_ptr<HidBackend> createHidBackend(const QString &spec, QString *error);

// The device choice a program uses: its --device option when given (non-empty), else
// environmentValue (QXMOUSE_DEVICE) when not empty, else "hid".
QString hidBackendSpec(const QString &deviceOption, const QString &environmentValue);

// The source that belongs to a HID device choice (see parseHidBackendSpec):
// "hid" = udev, "sim" / "sim:<socket>" = the simulated mouse's plug and
// unplug. Null with *error set (translated) for a device choice that names no backend.
// Not started yet.
std::unique_ptr<HotplugSource> createHotplugSource(const QString &backendSpec, QString *error);

// The one place where the backend of this system is chosen. On Linux it is
// the microphone module (loadMicrophoneModule from Plugin::searchPaths), so
// programs that never ask for the microphone never load the audio libraries.
// Null when this system has no microphone control or the module cannot be
// loaded; *why (if given) then holds a translated explanation to show the
// user once. A backend is returned even when no audio server runs yet,
// because one may start later: its calls then simply fail.
std::unique_ptr<MicrophoneControl> createMicrophoneControl(QString *why);

// The backend of the first of candidates (module files) that loads. Null
// with *why set (translated, naming the module and the loader's reason)
// when none loads or the one that did does not fit this program.
std::unique_ptr<MicrophoneControl> loadMicrophoneModule(const QStringList &candidates,
                                                        QString *why);

// The one place where the backend of this session is chosen; never null.
// QXMOUSE_INJECTOR = xtest | uinput | none picks one (for tests); otherwise
// an X11 session uses XTest when its display has it, and every other session
// (Wayland, a console, an X server without XTest) the uinput virtual
// keyboard; a Wayland session falls back to XTest through XWayland only when
// the virtual keyboard cannot be made. *why (if given) holds the translated
// reason when the choice itself rules input out (none, an unknown name). A
// backend that was not tried during the choice opens its display or makes
// its device on first use, so a failure there shows up later through
// isAvailable() and unavailableReason().
std::unique_ptr<InputInjector> createInputInjector(QString *why);

// The XTest injector from the first of candidates (module files) that loads
// (createInputInjector takes it from Plugin::searchPaths, and only when it
// chooses XTest). Never null: when none loads or the one that did belongs to
// another version, an unavailable "x11" injector whose reason (translated)
// names the loader's reasons or the module.
std::unique_ptr<InputInjector> loadXTestModule(const QStringList &candidates);

// The one place where the backend of this desktop is chosen. Null when this
// desktop's pointer settings cannot be changed; *why (if given) then holds the
// explanation to show the user once. Callers skip the pointer settings in that
// case and keep everything else working. The GSettings backend is a module
// (loadGSettingsModule from Plugin::searchPaths), loaded only on the desktops
// that may take it, so that no other program start loads GIO.
std::unique_ptr<PointerSettingsAdapter> createPointerSettingsAdapter(PointerReason *why);

// The same choice with the GSettings module taken from gsettingsModule (module files).
std::unique_ptr<PointerSettingsAdapter>
createPointerSettingsAdapter(const QStringList &gsettingsModule, PointerReason *why);

// The GSettings module's functions from the first of candidates (module files)
// that loads; they stay valid for the life of the process. Null with *why set
// (naming the loader's reasons, or the module that does not fit this program)
// when none loads or the one that did belongs to another version.
const GSettingsModule::Functions *loadGSettingsModule(const QStringList &candidates,
                                                      PointerReason *why);

// The one place where this session's focus watcher is chosen; never null.
// QXMOUSE_FOCUS = x11 or none overrides the choice (tests, a desktop that
// misreports itself). Where no watcher works, start() fails with the reason.
std::unique_ptr<FocusWatcher> createFocusWatcher(const QString &kwinScript = {});

// The wlroots watcher from the first of candidates (module files) that loads
// (createFocusWatcher takes it from Plugin::searchPaths, and only when it
// chooses wlroots). Never null: when none loads or the one that did belongs
// to another version, a watcher whose start() fails with the reason, naming
// the loader's reasons or the module.
std::unique_ptr<FocusWatcher> loadWlrFocusModule(const QStringList &candidates);
