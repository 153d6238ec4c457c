// TQXCfgMain: the configuration program's main window. A frameless,
// skinned 800 x 638 window with four pages (MAIN, DPI, LIGHT, INFO), the
// bottom bar of profile and file commands, the language box, help,
// minimise and close; it answers the monitor's messages and starts the
// monitor when shown.
#pragma once

#include "config/models/monitorlauncher.h"
#include "config/models/windowstate.h"
#include "config/ui/appprofilesdialog.h"
#include "config/ui/pagecontext.h"
#include "shared/profiles/profilefiles.h"
#include "shared/session/profilesession.h"
#include "shared/session/sessionhost.h"
#include "ui/skin.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class HidBackend;
class HookLibraryHandle;
class PointerSettingsAdapter;
class HotplugSource;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class TuiCommandSetting;
class DriftCheck;
class MouseLink;
class TuiHIDEvent;
class TuiLanguage;
class TuiMenuEx;
class WindowMessenger;
class ConfigPages;

class TQXCfgMain : public QWidget, private SessionHost
{
    Q_OBJECT

public:
    // The message dialog: (parent, title, text) -> 1 for OK, 2 for Cancel.
    using DialogFunction =
        std::function<int(QWidget *parent, const QString &title, const QString &text)>;
    // Opens a local file or address with the desktop's handler.
    using OpenFunction = std::function<bool(const QString &pathOrUrl)>;

    // What the window uses from outside; tests put in their own.
    struct Services {
        std::unique_ptr<MonitorLauncher> launcher;
        // The mouse's link (for the connection indicator); may be null.
        std::shared_ptr<HidBackend> hidBackend;
        // The mouse's hardware IDs (ProgramConfig::hidFilter()); empty: none.
        QStringList hidFilter;
        bool simulatedMouse = false;
        // Arrival and removal of devices; may be null (then only the start
        // arrival comes).
        std::unique_ptr<HotplugSource> hotplug;
        DialogFunction showDialog;
        OpenFunction open;
        // Ends the program at once (message 7036); QCoreApplication::quit
        // when unset.
        std::function<void()> terminate;
        // Where config.ini lies: the manuals and cursors are found from it.
        QString programFolder;
        // Where the monitor program lies (this program's own folder, which is
        // not config.ini's once installed); empty: programFolder.
        QString monitorFolder;
        // config.ini's help-file list, website address and support contacts.
        QStringList helpFiles;
        QString website;
        QString supportEmail;
        QString supportPhone;
        // Hook library, pointer settings (also given to the desktop on
        // Apply) and dialogs of the MAIN page.
        MainPageServices mainPage;
        // The dialogs of Load File and Save As; Qt's file dialogs when unset.
        std::unique_ptr<ProfileFileDialogs> fileDialogs;
        // The LIGHT page's colour picker (an invalid colour for cancelled);
        // QColorDialog when unset.
        std::function<QColor(const QColor &initial, QWidget *parent)> pickColor;
        // The Applications dialog's list of running applications and why the
        // focus cannot be followed here, when it cannot.
        RunningApplications runningApplications;
        // Compare the mouse with the saved profiles when it connects (off
        // the window's thread). The program turns it on; tests that follow
        // the mouse's traffic report by report leave it off.
        bool checkDrift = false;
    };

    TQXCfgMain(ProfileSession &profiles, TuiLanguage &language, Services services,
               QWidget *parent = nullptr);
    ~TQXCfgMain() override;

    // Answers the monitor's messages under "TQXCfgMain" / "QX_CONFIG_EX";
    // false when the endpoint cannot be made (see errorString()).
    bool startMessaging();
    QString errorString() const { return m_error; }

    // --- documented operations ---------------------------------------------
    void ShowPage(int index);
    int currentPage() const;
    // True when the user chose to save (everything was saved then).
    bool AskSaveChanges();
    // Every control from the current profile through the six refresh
    // commands; runs whenever the session says the profile changed. It
    // changes nothing outside the window.
    void RefreshAll();
    void TranslateFixedTexts();
    void FillLanguageList();
    void PopBoxLanguageChange(int index);
    void BtnHelpClick();
    void openWebsite();
    void setLanguageBoxIndex(int index); // as the user would choose it
    // Builds the pages not shown yet (otherwise each is built when first
    // shown).
    void buildAllPages();

    // The bottom bar's commands.
    void BtnApplyClick();
    void BtnOKClick();
    void BtnRestorMouseUp();
    void BtnLoadMouseUp();
    void BtnSaveMouseUp();
    // The Applications dialog; OK writes its rules into the store.
    void BtnApplicationsClick();
    // True while an apply is writing into the mouse.
    bool isApplying() const { return m_applying; }
    // A comparison of the mouse with the saved profiles is running; how
    // many were started (one per connection).
    bool isCheckingDrift() const;
    int driftChecks() const { return m_driftChecks; }

    // A message of the monitor as it arrives: handled at once, or after the
    // apply or the page's dialog that is running.
    void monitorMessage(quint32 message, qint64 wParam);
    // Handlers of the monitor's messages.
    void closeFromMonitor();           // 7036
    void macroRecorded();              // 7038
    void switchProfile(qint64 wParam); // 7040
    void bringForward();               // the monitor's "Config" while open

    ConfigWindowState &state() { return m_state; }
    const ConfigWindowState &state() const { return m_state; }
    TuiCommandSetting *commandSetting() const { return uiCommandSetting1; }
    // The function menu's item font (a Windows family name, see FontMap),
    // shown through the installed families it maps to.
    QString menuFontFamily() const { return m_menuFontFamily; }
    TuiMenuEx *functionMenu() const { return uiMenuEx1; }
    ConfigPages *pages() const { return m_pages; }
    // "connected", "simulated" or "absent".
    QString connectionState() const { return m_connectionState; }
    MonitorStart::Outcome lastMonitorStart() const { return m_monitorStart; }
    // Follows what another program saved: refreshes the pages when this
    // window has no unsaved edits, else says that the next commit replaces
    // it. Runs on a timer and when the window becomes active.
    void followStore();
    // The line by the connection indicator; empty when hidden.
    QString storeNote() const;

signals:
    // The window has painted its first frame (for the start-up benchmark).
    void firstFramePainted();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void buildTitleBar();
    void buildTabs();
    void pageBuilt(int index);
    // What can wait until the window is on screen.
    void afterFirstFrame();
    PageContext pageContext();
    void buildBottomBar();
    void buildCommands();
    void buildTabOrder();
    void uiLanguage1LanguageChanged(const QString &code);
    void setMenuFont(const QString &windowsFamily);
    void uiHIDEvent1DeviceArrival();
    void updateConnection();
    void startDriftCheck();
    void showDrift(bool differs);
    void BtnProfileClick(int group);
    void BtnCancelClick();
    // The apply sequence with the window's progress display; true when the
    // mouse has the settings.
    bool ApplySettings();
    void stopProgress();
    void TimerProcessTimer();
    void Timer2Timer();
    // After a switch, Restore, Load File and another program's save: the
    // caches and the macro submenu from the new current profile, and what it
    // gives outside the window (the session's change has refreshed the pages).
    void currentProfileReplaced();
    ProfileFileDialogs &fileDialogs();
    // The monitor's messages that arrive during an apply run after it.
    void handleMonitorMessage(quint32 message, qint64 wParam);
    void notifyMonitor(quint32 message, qint64 wParam, qint64 lParam);
    int showDialog(const QString &title, const QString &text);
    // Says a failed operation in the message dialog; true for Done.
    bool succeeded(const SessionOutcome &outcome);
    // SessionHost: what the session's operations need of the window.
    void showWarning(const QString &title, const QString &text) override;
    void startProgress(int intervalMs) override;
    void blockWritten(int done, int total) override;
    void processEvents() override;
    void sleepMs(int ms) override;
    void startPointerSettings(const TPointerSettingsCache &settings) override;
    void notifyMonitor(std::int64_t wParam, std::int64_t lParam) override;
    void disableApply() override;
    // While an apply runs or a page's dialog is open, the monitor's messages
    // wait: a switch would change the profile under it.
    bool busy() const;
    void runDeferredMessages();

    ProfileSession &m_profiles;
    TuiLanguage &m_language;
    Services m_services;
    ConfigWindowState m_state;
    std::unique_ptr<WindowMessenger> m_messenger;
    std::unique_ptr<MouseLink> m_mouse;
    std::unique_ptr<TuiHIDEvent> uiHIDEvent1;
    TuiCommandSetting *uiCommandSetting1 = nullptr;
    TuiMenuEx *uiMenuEx1 = nullptr;

    // Title bar.
    QLabel *ImageLogo = nullptr;
    QLabel *TextBrand = nullptr;
    QLabel *TextTitle = nullptr;
    QComboBox *PopBoxLanguage = nullptr;
    QPushButton *BtnHelp = nullptr;
    QPushButton *BTNMIN = nullptr;
    QPushButton *BtnClose = nullptr;
    // Pages.
    QPushButton *BtnMainConfig[4] = {};
    QStackedWidget *TabControl = nullptr;
    ConfigPages *m_pages = nullptr;
    // Bottom bar.
    QPushButton *BtnProfile1 = nullptr;
    QPushButton *BtnProfile2 = nullptr;
    QPushButton *BtnApplications = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnLoad = nullptr;
    QPushButton *BtnRestor = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnApply = nullptr;
    QProgressBar *ProgressBarTime = nullptr;
    QTimer *TimerProcess = nullptr;
    QTimer *Timer2 = nullptr;
    QLabel *ConnectionDot = nullptr;
    QLabel *TextConnection = nullptr;
    // "The mouse holds other settings than the saved profiles" with an
    // "Apply" link; shown while that is so.
    QLabel *TextDrift = nullptr;
    bool m_mouseDiffers = false;
    int m_driftChecks = 0;
    std::unique_ptr<DriftCheck> m_drift;
    QLabel *TextFooter = nullptr;
    QLabel *TextStoreNote = nullptr;
    QTimer *m_storeWatch = nullptr;

    // The background picture at the window's size and pixel ratio.
    Skin::CachedPicture m_background{QStringLiteral("background")};
    QString m_menuFontFamily = QStringLiteral("Tahoma");
    QString m_connectionState = QStringLiteral("absent");
    QString m_error;
    MonitorStart::Outcome m_monitorStart = MonitorStart::Outcome::AlreadyRunning;
    bool m_shownOnce = false;
    bool m_painted = false;
    bool m_closeAsked = false;  // AskSaveChanges already ran for this close
    bool m_terminating = false; // message 7036: close without asking
    bool m_fillingLanguages = false;
    bool m_applying = false;
    bool m_closeAfterApply = false; // a close came during the apply
    bool m_refreshing = false;
    bool m_refreshAgain = false;    // the profile changed during a refresh
    bool m_takingRecording = false; // message 7038 runs
    QList<QPair<quint32, qint64>> m_deferredMessages;
};
