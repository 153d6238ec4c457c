// TQXMonMain: the monitor's hidden main window. It holds the tray icon and
// its menu, the About page, the mouse's input readers and their restart
// timer, and answers the messages of the configuration program.
#pragma once

#include "monitor/dispatch.h"
#include "monitor/frmrecord.h"
#include "monitor/macrorecorder.h"
#include "platform/audio/microphonecontrol.h"
#include "platform/hotplug/hotplugsource.h"
#include "shared/input/tuihook.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class InputInjector;
class MacroPlayer;

class QLabel;
class QMenu;
class QSystemTrayIcon;
class ProfileSession;
class ProgramConfig;
class TuiHIDData;
class TuiHIDEvent;
class TuiLanguage;
class WindowMessenger;

class TQXMonMain : public QWidget, private HookHost
{
    Q_OBJECT

public:
    // What the monitor uses from the system (from the program's platform
    // services); each may be absent (no mouse backend, no hot-plug source,
    // no hook library, no sound server, no way to synthesise input).
    struct Services {
        std::shared_ptr<class HidBackend> hidBackend;
        std::unique_ptr<HotplugSource> hotplugSource;
        std::shared_ptr<HookLibraryHandle> hookLibrary;
        std::unique_ptr<MicrophoneControl> microphone;
        std::shared_ptr<InputInjector> injector;
    };

    // config: the program's config.ini (the HID filter, the website).
    TQXMonMain(ProfileSession &session, TuiLanguage &language, const ProgramConfig &config,
               Services services, QWidget *parent = nullptr);
    ~TQXMonMain() override;

    // Starts answering messages; false when the message endpoint cannot be
    // created (see errorString()).
    bool startMessaging();
    // Loads the hook library (after startMessaging, see there).
    void createHook();
    QString errorString() const { return m_error; }

    // Readers started by the last restart (for diagnostics and tests).
    int readerRestarts() const { return m_readerRestarts; }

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
    TFrmRecord *recordOverlay() const { return m_overlay; }

signals:
    // The dispatch decided on an action (for diagnostics and tests).
    void actionDispatched(int action, qint64 wParam);

private:
    void showHookMessage(const QString &text, const QString &caption) override;
    void FormCreate();
    void applyLanguageAndTexts();
    void buildAboutPage(const QString &website);
    void buildTray();
    void uiHIDEvent1DeviceArrival();
    void TimerDeviceArrialTimer();
    void Config1Click();
    void About1Click();
    void Exit1Click();
    void uiHook1RecordMouseMacroKey(int macroType, int button, int state,
                                    const QString &macroKeyString);
    void storeRecording(int keyIndex);

    ProfileSession &m_session;
    TuiLanguage &m_language;
    Services m_services;
    std::unique_ptr<TuiHIDData> uiHIDData1;
    std::unique_ptr<TuiHIDEvent> uiHIDEvent1;
    std::unique_ptr<WindowMessenger> m_messenger;
    std::unique_ptr<MacroPlayer> m_player;
    std::unique_ptr<TuiHook> uiHook1;
    MacroRecorder m_recorder;
    QPointer<TFrmRecord> m_overlay;
    bool m_recording = false;
    QTimer TimerDeviceArrial;
    QPointer<QSystemTrayIcon> TrayIcon1;
    QPointer<QMenu> MyPopupMenu;
    QAction *Config1 = nullptr;
    QAction *About1 = nullptr;
    QAction *Exit1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *TextWeb = nullptr;
    class QPushButton *BtnGoWeb = nullptr;
    class QPushButton *BtnOK = nullptr;
    QString m_error;
    int m_readerRestarts = 0;
    bool m_configStartReported = false;
};
