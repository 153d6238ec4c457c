// The platform services of one program: every adapter it uses, chosen once in
// its main() from the command line and the environment. Components receive
// what they need from here through their constructors; nothing below the
// programs picks an adapter, loads a plugin or reads the environment itself.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class FocusWatcher;
class HidBackend;
class HookLibraryHandle;
class HotplugSource;
class InputInjector;
class MicrophoneControl;
class PointerSettingsAdapter;
class RegistryStore;

// What a program asks for; what is not asked for stays null.
struct PlatformOptions {
    // --device: hid, sim or sim:<socket>; empty = QXMOUSE_DEVICE, else hid.
    QString device;
    bool registry = true; // opening it creates the settings database
    bool hid = true;
    bool hotplug = false; // with the HID backend's device choice
    bool hookLibrary = false;
    bool microphone = false;
    bool injector = false;
    bool pointerSettings = false;
    bool focusWatcher = false;
};

// A one-time message about the platform, for the program to show once.
struct PlatformNotice {
    enum class Topic { Registry, Hid, Hotplug, HookLibrary, Microphone, Injector, PointerSettings };
    Topic topic;
    QString text; // translated when the notice was made
    // Where set, the text in the language in effect when called, for a
    // window that keeps showing the notice across a language switch.
    std::function<QString()> retranslated;

    QString currentText() const { return retranslated ? retranslated() : text; }
};

struct PlatformServices {
    // Null when not asked for or when the settings store cannot be opened:
    // registryError then says why; the programs cannot work without it.
    std::unique_ptr<RegistryStore> registry;
    QString registryError;
    // The device choice in use ("hid", "sim", "sim:<socket>").
    QString deviceSpec;
    // Null when not asked for or for a device choice that names no backend (see the
    // Hid notice).
    std::shared_ptr<HidBackend> hidBackend;
    // Null when not asked for or when the device choice names none.
    std::unique_ptr<HotplugSource> hotplugSource;
    // The program's share of the hook library, also when its load failed
    // (the hook component says so once it is created). Null when not asked for.
    std::shared_ptr<HookLibraryHandle> hookLibrary;
    // Null when not asked for or when this system has none.
    std::unique_ptr<MicrophoneControl> microphone;
    // Never null when asked for; may be unavailable (see its reason).
    std::shared_ptr<InputInjector> injector;
    // Null when not asked for or when this desktop's settings cannot be changed.
    std::shared_ptr<PointerSettingsAdapter> pointerSettings;
    // Never null when asked for; not started (its start() says whether it
    // works on this desktop).
    std::unique_ptr<FocusWatcher> focusWatcher;

    PlatformServices();
    ~PlatformServices();
    PlatformServices(PlatformServices &&) noexcept;
    PlatformServices &operator=(PlatformServices &&) noexcept;
};

// Builds the services of one program; call once, at its start (see
// ProgramStart), after the application object exists. Every one-time notice is appended to *notices
// (when given) in the order the services were made.
PlatformServices createPlatformServices(const PlatformOptions &options,
                                        std::vector<PlatformNotice> *notices);

// The text of the first notice about topic; empty when there is none.
QString noticeText(const std::vector<PlatformNotice> &notices, PlatformNotice::Topic topic);
// The same, in the language in effect whenever the returned function is called.
std::function<QString()> noticeTextLater(const std::vector<PlatformNotice> &notices,
                                         PlatformNotice::Topic topic);
