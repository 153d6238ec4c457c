// MonitorController: what the monitor does, without a window. It holds the
// mouse's input readers and their restart timer, turns the mouse's reports
// into actions (profile toggle, microphone, macro playback and recording),
// answers the configuration program's messages, and works on the profile
// set only through the ProfileSession. The window (TQXMonMain) shows its
// state: tray, About page, recording overlay.
#pragma once

#include "monitor/appprofileswitcher.h"
#include "monitor/dispatch.h"
#include "monitor/macrorecorder.h"
#include "platform/audio/microphonecontrol.h"
#include "platform/focus/focuswatcher.h"
#include "platform/hotplug/hotplugsource.h"
#include "shared/input/tuihook.h"
#include "shared/session/sessionhost.h"

#include <QLoggingCategory>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

class HidBackend;
class InputInjector;
class DriftCheck;
class MacroPlayer;
class MouseLink;
class ProfileSession;
class ProgramConfig;
class StoreTurns;
class TuiHIDData;
class TuiHIDEvent;
class TuiLanguage;
class WindowMessenger;

Q_DECLARE_LOGGING_CATEGORY(lcMonitor)

class MonitorController : public QObject, private HookHost, private SessionHost
{
    Q_OBJECT

public:
    // What the monitor uses from the system (from the program's platform
    // services); each may be absent (no mouse backend, no hot-plug source,
    // no hook library, no sound server, no way to synthesise input).
    struct Services {
        std::shared_ptr<HidBackend> hidBackend;
        std::unique_ptr<HotplugSource> hotplugSource;
        std::shared_ptr<HookLibraryHandle> hookLibrary;
        std::unique_ptr<MicrophoneControl> microphone;
        std::shared_ptr<InputInjector> injector;
        // Which application has the focus, for the per-application profiles.
        std::unique_ptr<FocusWatcher> focusWatcher;
        // Compare the mouse with the saved profiles once per connection.
        // The program turns it on; tests that follow the mouse's traffic
        // report by report leave it off.
        bool checkDrift = false;
    };

    // Applies the stored language. config: the program's config.ini (the
    // HID filter).
    MonitorController(ProfileSession &session, TuiLanguage &language, const ProgramConfig &config,
                      Services services, QObject *parent = nullptr);
    ~MonitorController() override;

    ProfileSession &session() { return m_session; }

    // Starts answering messages; false when the message endpoint cannot be
    // created (see errorString()).
    bool startMessaging();
    // Loads the hook library (after startMessaging: a missing library is
    // said in a modal message, and the configuration program must not be
    // kept waiting meanwhile).
    void createHook();
    QString errorString() const { return m_error; }
    // Starts following the focused application; false, with the reason
    // (translated) in *error, where this desktop cannot be watched or no
    // watcher was given.
    bool startAppProfiles(QString *error);
    // Null without a focus watcher.
    AppProfileSwitcher *appProfiles() const { return m_appProfiles.get(); }
    // The tray's pause switch of the per-application profiles, kept in the
    // settings store (qxctl and the window change it too). A store that
    // cannot be read counts as not paused; the write waits its turn on the
    // store, and a failed one is logged.
    bool appProfilesPaused() const;
    void setAppProfilesPaused(bool paused);

    // Readers started by the last restart (for diagnostics and tests).
    int readerRestarts() const { return m_readerRestarts; }
    // Comparisons of the mouse with the saved profiles started (one per
    // connection).
    int driftChecks() const { return m_driftChecks; }
    bool isCheckingDrift() const;

    // The two handlers of the mouse's input, also driven by tests.
    void uiHIDData1Data(const QString &deviceId, const QString &devicePath, quint8 reportId,
                        const QByteArray &report);
    void handleDeviceEvent(qint64 wParam, qint64 lParam);

    // Message handlers of the configuration program's messages.
    void reloadProfiles(qint64 profileId);
    void languageChanged();

    void MicrophoneMute();
    void playFirstMacro();
    // "Macro Record": starts recording, or stops it and stores the macro.
    void toggleRecording(int keyIndex);
    bool isRecording() const { return m_recording; }
    TuiHook *hook() const { return uiHook1.get(); }

    // The tray's "Config": brings an open configuration window forward, else
    // starts the configuration program; a failure is said once
    // (configStartFailed).
    void openConfig();
    // The tray's "Exit": closes the configuration window and ends.
    void exitMonitor();

signals:
    // The dispatch decided on an action (for diagnostics and tests).
    void actionDispatched(int action, qint64 wParam);
    // The stored language was applied again: texts are to be set anew.
    void languageApplied();
    // Recording: started, lines for the overlay, stopped.
    void recordingStarted();
    void recordedLines(const QStringList &lines);
    void recordingStopped();
    // The hook component's message (a missing hook library), at start.
    void hookMessage(const QString &text, const QString &caption);
    // "Config" could not start the configuration program; said once.
    void configStartFailed(const QString &text);
    // The mouse, newly connected, holds other settings than the saved
    // profiles (another computer, another tool, a factory reset).
    void mouseDiffers();

private:
    void showHookMessage(const QString &text, const QString &caption) override;
    // SessionHost: the monitor shows no dialog, no progress and no pointer
    // settings, and sleeps nowhere.
    void showWarning(const QString &title, const QString &text) override;
    void startProgress(int) override {}
    void blockWritten(int, int) override {}
    void processEvents() override;
    void sleepMs(int) override {}
    void startPointerSettings(const TPointerSettingsCache &) override {}
    void notifyMonitor(std::int64_t wParam, std::int64_t lParam) override;
    void applyStoredLanguage();
    void uiHIDEvent1DeviceArrival();
    void TimerDeviceArrialTimer();
    void uiHook1RecordMouseMacroKey(int macroType, int button, int state,
                                    const QString &macroKeyString);
    void storeRecording(int keyIndex);
    // The window follows an automatic switch as it follows the mouse's own.
    void tellWindowOfSwitch(int location);
    void writeRecording(const TMACROKEYINFO &macro);
    // What a device event does outside the store, once it is decided.
    void act(const Dispatch::Decision &decision, qint64 wParam);
    void checkDrift();

    ProfileSession &m_session;
    TuiLanguage &m_language;
    Services m_services;
    // Every store step of the monitor takes its turn here: the event loop
    // never waits for another program's hold on the store.
    std::unique_ptr<StoreTurns> m_store;
    std::unique_ptr<MouseLink> m_mouse;
    std::unique_ptr<DriftCheck> m_drift;
    int m_driftChecks = 0;
    TuiHIDData *uiHIDData1 = nullptr; // the link's, for the input readers
    std::unique_ptr<TuiHIDEvent> uiHIDEvent1;
    std::unique_ptr<WindowMessenger> m_messenger;
    std::unique_ptr<MacroPlayer> m_player;
    std::unique_ptr<TuiHook> uiHook1;
    MacroRecorder m_recorder;
    bool m_recording = false;
    QTimer TimerDeviceArrial;
    QString m_error;
    int m_readerRestarts = 0;
    bool m_configStartReported = false;
    std::unique_ptr<AppProfileSwitcher> m_appProfiles;
    // The window answers each automatic switch with its own profile switch,
    // which it announces like a user's; those announcements, in order, are
    // not the user's choice.
    QList<qint64> m_switchEchoes;
};
