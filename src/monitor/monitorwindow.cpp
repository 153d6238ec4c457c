#include "monitor/monitorwindow.h"

#include "platform/audio/microphonecontrol.h"
#include "platform/hid/hidbackend.h"
#include "platform/inject/inputinjector.h"
#include "platform/ipc/windowmessenger.h"
#include "shared/apply/applysequence.h"
#include "shared/common/programconfig.h"
#include "shared/common/programdata.h"
#include "shared/device/link/tuihiddata.h"
#include "shared/device/link/tuihidevent.h"
#include "shared/input/tuihook.h"
#include "shared/lang/uilanguage.h"
#include "shared/macros/macroplayer.h"
#include "shared/profiles/profilemanager.h"
#include "shared/session/profilesession.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMonitor, "qx.monitor")

namespace
{

// The tray picture: a small mouse outline, drawn so the monitor needs no
// image file to start.
QIcon trayIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xE0, 0x20, 0x20), 2));
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    painter.drawRoundedRect(QRectF(8, 3, 16, 26), 8, 8);
    painter.drawLine(QPointF(16, 4), QPointF(16, 13));
    return QIcon(pixmap);
}

} // namespace

TQXMonMain::TQXMonMain(ProfileSession &session, TuiLanguage &language, const ProgramConfig &config,
                       Services services, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool), m_session(session), m_language(language),
      m_services(std::move(services))
{
    setObjectName(QStringLiteral("QXMonMain"));
    setWindowTitle(QString::fromLatin1(MonitorCaption));
    resize(504, 400);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    if (m_services.hidBackend) {
        uiHIDData1 = std::make_unique<TuiHIDData>(m_services.hidBackend, config.hidFilter());
        uiHIDData1->setFastOnData(false);
        connect(uiHIDData1.get(), &TuiHIDData::OnData, this, &TQXMonMain::uiHIDData1Data);
    }
    TimerDeviceArrial.setSingleShot(true);
    TimerDeviceArrial.setInterval(1500);
    connect(&TimerDeviceArrial, &QTimer::timeout, this, &TQXMonMain::TimerDeviceArrialTimer);

    uiHIDEvent1 = std::make_unique<TuiHIDEvent>(std::move(m_services.hotplugSource));
    connect(uiHIDEvent1.get(), &TuiHIDEvent::OnDeviceArrival, this,
            &TQXMonMain::uiHIDEvent1DeviceArrival);

    m_player = std::make_unique<MacroPlayer>(m_services.injector);

    buildAboutPage(config.website());
    buildTray();
    FormCreate();
}

TQXMonMain::~TQXMonMain()
{
    // FormDestroy: no reader may outlive the window.
    if (uiHIDData1)
        uiHIDData1->HidStopRead();
}

void TQXMonMain::FormCreate()
{
    applyLanguageAndTexts();
}

void TQXMonMain::createHook()
{
    if (uiHook1)
        return;
    // A missing hook library shows a modal message box: by now the window
    // answers messages, so the configuration program is not kept waiting.
    uiHook1 = std::make_unique<TuiHook>(m_services.hookLibrary, static_cast<HookHost *>(this));
    connect(uiHook1.get(), &TuiHook::OnRecordMouseMacroKey, this,
            [this](int macroType, TMouseButtons button, int state, qint16, qint16, double,
                   const QString &macroKeyString, const QString &, const TMouseMacroKeyList &) {
                uiHook1RecordMouseMacroKey(macroType, static_cast<int>(button), state,
                                           macroKeyString);
            });
}

void TQXMonMain::showHookMessage(const QString &text, const QString &caption)
{
    QMessageBox::critical(nullptr, caption, text);
}

bool TQXMonMain::startMessaging()
{
    m_messenger = std::make_unique<WindowMessenger>();
    const QSet<quint32> accepted = {WindowMessages::ProfilesChanged,
                                    WindowMessages::LanguageChanged, WindowMessages::DeviceEvent};
    return m_messenger->listen(
        QString::fromLatin1(MonitorClassName), QString::fromLatin1(MonitorCaption), accepted,
        [this](quint32 message, qint64 wParam, qint64 lParam) -> qint64 {
            switch (message) {
            case WindowMessages::ProfilesChanged:
                reloadProfiles(lParam);
                break;
            case WindowMessages::LanguageChanged:
                languageChanged();
                break;
            case WindowMessages::DeviceEvent:
                handleDeviceEvent(wParam, lParam);
                break;
            default:
                break;
            }
            return 0;
        },
        &m_error);
}

void TQXMonMain::applyLanguageAndTexts()
{
    // Runs at creation and on the language message only, never on
    // LanguageChange: a switch would call it again. An index without a
    // language gives an empty code, which keeps the translation in force.
    const int stored = m_session.dm().FAllProfileSettingInfo.CurrentLanguage;
    if (m_language.currentLanguageIndex() != stored)
        m_language.setLang(m_language.GetLanguageShortIDByIndex(stored));
    QApplication::setApplicationDisplayName(tr("Vantor Gaming Mouse Monitor"));
    if (TrayIcon1)
        TrayIcon1->setToolTip(tr("Vantor Gaming Mouse Driver"));
    if (Config1) {
        Config1->setText(tr("Config"));
        About1->setText(tr("About"));
        Exit1->setText(tr("Exit"));
    }
    Label1->setText(tr("Hardware & Software Information:"));
    Label2->setText(tr("Hardware Core:1.00.00"));
    Label3->setText(tr("Software Core:1.00.00"));
    Label4->setText(tr("Software Update Website:"));
    BtnOK->setText(tr("OK"));
}

void TQXMonMain::buildAboutPage(const QString &website)
{
    auto *layout = new QVBoxLayout(this);
    QFont bold = font();
    bold.setBold(true);
    Label1 = new QLabel(this);
    Label1->setFont(bold);
    Label2 = new QLabel(this);
    Label3 = new QLabel(this);
    Label4 = new QLabel(this);
    Label4->setFont(bold);
    // The maker's website is a setting: [About] Website in config.ini.
    TextWeb = new QLabel(website, this);
    BtnGoWeb = new QPushButton(this);
    BtnGoWeb->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    BtnGoWeb->setEnabled(!website.isEmpty());
    connect(BtnGoWeb, &QPushButton::clicked, this,
            [website] { QDesktopServices::openUrl(QUrl::fromUserInput(website)); });
    BtnOK = new QPushButton(this);
    connect(BtnOK, &QPushButton::clicked, this, &QWidget::hide);

    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    layout->addSpacing(12);
    layout->addWidget(Label4);
    auto *web = new QHBoxLayout;
    web->addWidget(TextWeb, 1);
    web->addWidget(BtnGoWeb);
    layout->addLayout(web);
    layout->addStretch(1);
    layout->addWidget(BtnOK, 0, Qt::AlignRight);
}

void TQXMonMain::buildTray()
{
    MyPopupMenu = new QMenu(this);
    Config1 = MyPopupMenu->addAction(QString(), this, &TQXMonMain::Config1Click);
    About1 = MyPopupMenu->addAction(QString(), this, &TQXMonMain::About1Click);
    Exit1 = MyPopupMenu->addAction(QString(), this, &TQXMonMain::Exit1Click);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // The monitor still does its work; "Config" stays reachable through
        // qxcfg itself.
        qCWarning(lcMonitor).noquote()
            << tr("No system tray is available: the monitor runs without its tray icon.");
        return;
    }
    TrayIcon1 = new QSystemTrayIcon(trayIcon(), this);
    TrayIcon1->setContextMenu(MyPopupMenu);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    Config1Click();
            });
    TrayIcon1->show();
}

// --- readers ---------------------------------------------------------------

void TQXMonMain::uiHIDEvent1DeviceArrival()
{
    // Fires 1500 ms after the last of a burst of arrivals.
    TimerDeviceArrial.stop();
    TimerDeviceArrial.start();
}

void TQXMonMain::TimerDeviceArrialTimer()
{
    TimerDeviceArrial.stop();
    if (!uiHIDData1)
        return;
    uiHIDData1->HidStopRead();
    QCoreApplication::processEvents();
    QThread::msleep(50);
    uiHIDData1->HidFindAndReadDevice(m_session.dm().MouseUsageAndPage, QStringLiteral("*"));
    ++m_readerRestarts;
    qCInfo(lcMonitor) << "readers restarted:" << uiHIDData1->runningReaders();
}

// --- dispatch --------------------------------------------------------------

void TQXMonMain::uiHIDData1Data(const QString &, const QString &, quint8 reportId,
                                const QByteArray &report)
{
    const auto message = Dispatch::messageForReport(reportId, report);
    if (!message)
        return;
    if (message->lParam == 1)
        qCDebug(lcMonitor).nospace() << "KeyIndex = " << message->wParam << " postmessage record!";
    if (m_messenger)
        m_messenger->postToSelf(WindowMessages::DeviceEvent, message->wParam, message->lParam);
    else
        QMetaObject::invokeMethod(
            this, [this, m = *message] { handleDeviceEvent(m.wParam, m.lParam); },
            Qt::QueuedConnection);
}

void TQXMonMain::handleDeviceEvent(qint64 wParam, qint64 lParam)
{
    // Another program may have saved without telling the monitor.
    if (const SessionResult fresh = m_session.refreshIfStale(); fresh != SessionResult::Done)
        qCWarning(lcMonitor).noquote() << m_session.textOf(fresh);
    const Dispatch::Decision decision =
        Dispatch::decide(m_session.currentProfile(), wParam, lParam);
    emit actionDispatched(static_cast<int>(decision.action), wParam);
    switch (decision.action) {
    case Dispatch::Action::SelectProfile:
        if (const SessionResult written = m_session.writeProfileId(decision.profile);
            written != SessionResult::Done)
            qCWarning(lcMonitor).noquote() << m_session.textOf(written);
        WindowMessenger::send(QString::fromLatin1(ConfigClassName), WindowMessages::SwitchProfile,
                              decision.profile, 0);
        qCInfo(lcMonitor) << "profile toggle:" << decision.profile;
        break;
    case Dispatch::Action::MuteMicrophone:
        MicrophoneMute();
        break;
    case Dispatch::Action::PlayMacro:
        playFirstMacro();
        break;
    case Dispatch::Action::ToggleRecording:
        toggleRecording(static_cast<int>(wParam));
        break;
    case Dispatch::Action::None:
        break;
    }
}

void TQXMonMain::MicrophoneMute()
{
    const bool done = m_services.microphone && m_services.microphone->toggleMute();
    qCInfo(lcMonitor) << "microphone mute toggled:" << done;
}

void TQXMonMain::playFirstMacro()
{
    if (!m_services.injector || !m_services.injector->isAvailable()) {
        // Said once at start; the button does nothing here.
        qCInfo(lcMonitor) << "macro playback unavailable on this desktop";
        return;
    }
    qCDebug(lcMonitor) << "play macro";
    m_player->play(m_session.currentProfile().MacroKeyInfoList.MacroInfos[0]);
}

// --- messages of the configuration program ---------------------------------

void TQXMonMain::reloadProfiles(qint64 profileId)
{
    SessionResult result = m_session.reloadAll();
    if (result == SessionResult::Done)
        result = m_session.writeProfileId(static_cast<int>(profileId));
    if (result != SessionResult::Done) {
        qCWarning(lcMonitor).noquote() << m_session.textOf(result);
        return;
    }
    qCInfo(lcMonitor) << "profiles reloaded; current profile" << m_session.dm().FProfileIndex;
}

void TQXMonMain::languageChanged()
{
    if (const SessionResult result = m_session.reloadAll(); result != SessionResult::Done)
        qCWarning(lcMonitor).noquote() << m_session.textOf(result);
    applyLanguageAndTexts();
}

// --- tray menu ---------------------------------------------------------------

void TQXMonMain::Config1Click()
{
    // An open configuration window comes forward instead of a second one.
    if (WindowMessenger::post(QString::fromLatin1(ConfigCaption), WindowMessages::ShowConfig, 0, 0))
        return;
    const QString program =
        QDir(ProgramData::programFolder()).filePath(QString::fromLatin1(ConfigProgram));
    if (!QProcess::startDetached(program, {}, ProgramData::programFolder())) {
        if (!m_configStartReported) {
            m_configStartReported = true;
            const QString text = tr("The configuration program cannot be started: %1").arg(program);
            qCWarning(lcMonitor).noquote() << text;
            if (TrayIcon1)
                TrayIcon1->showMessage(tr("Vantor Gaming Mouse Monitor"), text,
                                       QSystemTrayIcon::Warning);
        }
    }
}

void TQXMonMain::About1Click()
{
    show();
    QCoreApplication::processEvents();
    QThread::msleep(50);
    raise();
    activateWindow();
}

void TQXMonMain::Exit1Click()
{
    WindowMessenger::post(QString::fromLatin1(ConfigCaption), WindowMessages::CloseConfig, 0, 0);
    QCoreApplication::quit();
}

// --- macro recording -----------------------------------------------------------

namespace
{

// The monitor's partial write: only messages run between the blocks.
class RecordingWriteHost : public ApplyHost
{
public:
    void showWarning(const QString &, const QString &) override {}
    void startProgress(int) override {}
    void blockWritten(int, int) override {}
    void processEvents() override { QCoreApplication::processEvents(); }
    void sleepMs(int) override {}
    void startPointerSettings(const TPointerSettingsCache &) override {}
    void notifyMonitor(std::int64_t, std::int64_t) override {}
};

} // namespace

void TQXMonMain::toggleRecording(int keyIndex)
{
    createHook();
    if (!m_recording) {
        m_recorder.start();
        uiHook1->RecordMouseMacro();
        m_recording = true;
        qCDebug(lcMonitor) << "show record window";
        m_overlay = new TFrmRecord;
        m_overlay->setAttribute(Qt::WA_DeleteOnClose);
        m_overlay->show();
        return;
    }
    qCDebug(lcMonitor) << "CLOSE record window";
    if (m_overlay)
        m_overlay->close();
    uiHook1->StopRecordMouseMacro();
    m_recording = false;
    if (m_recorder.macro().MacroListCount == 0)
        return;
    storeRecording(keyIndex);
}

void TQXMonMain::uiHook1RecordMouseMacroKey(int macroType, int button, int state,
                                            const QString &macroKeyString)
{
    if (!m_recording)
        return;
    const QStringList lines = m_recorder.onHookEvent(macroType, button, state, macroKeyString);
    if (m_overlay)
        for (const QString &line : lines)
            m_overlay->addLine(line);
}

void TQXMonMain::storeRecording(int keyIndex)
{
    TMACROKEYINFO macro = zeroedRecord<TMACROKEYINFO>();
    if (const SessionResult stored =
            m_session.storeRecordedMacro(keyIndex, m_recorder.macro(), &macro);
        stored != SessionResult::Done) {
        qCWarning(lcMonitor).noquote() << m_session.textOf(stored);
        return;
    }
    // Into the mouse for location 0 or 1; the profile is stored either way.
    const TDM &dm = m_session.dm();
    if (uiHIDData1) {
        RecordingWriteHost host;
        const ApplyOutcome written =
            WriteRecordedMacro(dm.FCurrentProfileInfo, dm.FProfileIndex, *uiHIDData1, host);
        if (!written.ok())
            qCWarning(lcMonitor).noquote() << written.detail;
    }
    qCInfo(lcMonitor) << "recorded macro stored:" << macro.MacroListCount << "actions";
    WindowMessenger::send(QString::fromLatin1(ConfigClassName), WindowMessages::MacroRecorded,
                          dm.FProfileIndex, 0);
}
