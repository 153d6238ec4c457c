#include "monitor/monitorcontroller.h"

#include "monitor/storeturns.h"
#include "platform/audio/microphonecontrol.h"
#include "platform/hid/hidbackend.h"
#include "platform/inject/inputinjector.h"
#include "platform/ipc/windowmessenger.h"
#include "shared/common/programconfig.h"
#include "shared/common/programdata.h"
#include "shared/device/link/driftcheck.h"
#include "shared/device/link/mouselink.h"
#include "shared/device/link/tuihiddata.h"
#include "shared/device/link/tuihidevent.h"
#include "shared/lang/uilanguage.h"
#include "shared/macros/macroplayer.h"
#include "shared/profiles/profilemanager.h"
#include "shared/session/applysequence.h"
#include "shared/session/profilesession.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThread>

Q_LOGGING_CATEGORY(lcMonitor, "qx.monitor")

MonitorController::MonitorController(ProfileSession &session, TuiLanguage &language,
                                     const ProgramConfig &config, Services services,
                                     QObject *parent)
    : QObject(parent), m_session(session), m_language(language), m_services(std::move(services)),
      m_store(std::make_unique<StoreTurns>(session.registry()))
{
    connect(m_store.get(), &StoreTurns::failed, this,
            [](const QString &reason) { qCWarning(lcMonitor).noquote() << reason; });
    // The monitor's one link to the mouse: its readers and its writes.
    m_mouse = std::make_unique<MouseLink>(m_services.hidBackend, config.hidFilter());
    m_session.setMouse(m_mouse.get());
    uiHIDData1 = m_mouse->hid();
    m_drift = std::make_unique<DriftCheck>(*m_mouse);
    connect(
        m_drift.get(), &DriftCheck::finished, this, [this](bool differs, const QString &detail) {
            if (!differs)
                return;
            qCInfo(lcMonitor).noquote() << "the mouse differs from the saved profiles:" << detail;
            emit mouseDiffers();
        });
    if (uiHIDData1) {
        uiHIDData1->setFastOnData(false);
        connect(uiHIDData1, &TuiHIDData::OnData, this, &MonitorController::uiHIDData1Data);
    }
    TimerDeviceArrial.setSingleShot(true);
    TimerDeviceArrial.setInterval(1500);
    connect(&TimerDeviceArrial, &QTimer::timeout, this, &MonitorController::TimerDeviceArrialTimer);

    uiHIDEvent1 = std::make_unique<TuiHIDEvent>(std::move(m_services.hotplugSource));
    connect(uiHIDEvent1.get(), &TuiHIDEvent::OnDeviceArrival, this,
            &MonitorController::uiHIDEvent1DeviceArrival);

    m_player = std::make_unique<MacroPlayer>(m_services.injector);
    if (m_services.focusWatcher) {
        // Its saves queue behind the monitor's other store work.
        m_appProfiles = std::make_unique<AppProfileSwitcher>(
            *m_services.focusWatcher, m_session,
            [this](std::function<void()> work, std::function<void()> afterwards) {
                m_store->run(std::move(work), std::move(afterwards));
            });
        connect(m_appProfiles.get(), &AppProfileSwitcher::switched, this,
                &MonitorController::tellWindowOfSwitch);
    }
    applyStoredLanguage();
}

MonitorController::~MonitorController()
{
    m_appProfiles.reset();
    // No reader or check may outlive the monitor; the link goes with it.
    m_drift.reset();
    if (uiHIDData1)
        uiHIDData1->HidStopRead();
    if (m_session.mouse() == m_mouse.get())
        m_session.setMouse(nullptr);
}

void MonitorController::applyStoredLanguage()
{
    // Runs at creation and on the language message only, never on
    // LanguageChange: a switch would call it again. An index without a
    // language gives an empty code, which keeps the translation in force.
    const int stored = m_session.dm().FAllProfileSettingInfo.CurrentLanguage;
    if (m_language.currentLanguageIndex() != stored)
        m_language.setLang(m_language.GetLanguageShortIDByIndex(stored));
}

void MonitorController::createHook()
{
    if (uiHook1)
        return;
    uiHook1 = std::make_unique<TuiHook>(m_services.hookLibrary, static_cast<HookHost *>(this));
    connect(uiHook1.get(), &TuiHook::OnRecordMouseMacroKey, this,
            [this](int macroType, TMouseButtons button, int state, qint16, qint16, double,
                   const QString &macroKeyString, const QString &, const TMouseMacroKeyList &) {
                uiHook1RecordMouseMacroKey(macroType, static_cast<int>(button), state,
                                           macroKeyString);
            });
}

void MonitorController::showHookMessage(const QString &text, const QString &caption)
{
    // The window says it once; logging it too would say it twice.
    emit hookMessage(text, caption);
}

bool MonitorController::startMessaging()
{
    m_messenger = std::make_unique<WindowMessenger>();
    // The device event is the monitor's own: it is only ever posted to
    // itself, never taken from the socket.
    const QSet<quint32> accepted = {WindowMessages::ProfilesChanged,
                                    WindowMessages::LanguageChanged};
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

bool MonitorController::startAppProfiles(QString *error)
{
    if (!m_appProfiles) {
        if (error)
            *error = tr("No focus watcher: the focused application is not followed");
        return false;
    }
    return m_appProfiles->start(error);
}

bool MonitorController::appProfilesPaused() const
{
    try {
        return m_appProfiles && m_appProfiles->isPaused();
    } catch (const std::exception &e) {
        qCWarning(lcMonitor).noquote() << resultText(e);
        return false;
    }
}

void MonitorController::setAppProfilesPaused(bool paused)
{
    if (!m_appProfiles)
        return;
    // In the store's turn: the tray never waits for another program.
    m_store->run([this, paused] {
        try {
            m_appProfiles->setPaused(paused);
            qCInfo(lcMonitor) << "application profiles paused:" << paused;
        } catch (const std::exception &e) {
            qCWarning(lcMonitor).noquote() << resultText(e);
        }
    });
}

void MonitorController::tellWindowOfSwitch(int location)
{
    // Noted before the send: the window's answer may come while it waits. A
    // window that closed before answering leaves a note; only a few are kept.
    constexpr qsizetype KeptEchoes = 4;
    m_switchEchoes.append(location);
    if (m_switchEchoes.size() > KeptEchoes)
        m_switchEchoes.removeFirst();
    if (!WindowMessenger::send(QString::fromLatin1(ConfigClassName), WindowMessages::SwitchProfile,
                               location, 0))
        m_switchEchoes.removeLast();
}

// --- readers ---------------------------------------------------------------

void MonitorController::uiHIDEvent1DeviceArrival()
{
    // Fires 1500 ms after the last of a burst of arrivals.
    TimerDeviceArrial.stop();
    TimerDeviceArrial.start();
}

void MonitorController::TimerDeviceArrialTimer()
{
    TimerDeviceArrial.stop();
    if (!uiHIDData1)
        return;
    m_mouse->stopReading();
    QCoreApplication::processEvents();
    QThread::msleep(50);
    m_mouse->startReading();
    ++m_readerRestarts;
    // A mouse plugged in again is on the location its memory says.
    if (m_appProfiles)
        m_appProfiles->forgetMouseLocation();
    qCInfo(lcMonitor) << "readers restarted:" << uiHIDData1->runningReaders();
    checkDrift();
}

bool MonitorController::isCheckingDrift() const
{
    return m_drift->isRunning();
}

void MonitorController::checkDrift()
{
    // Once per connection: the profiles as saved now, compared off this thread.
    if (!m_services.checkDrift)
        return;
    m_store->run(
        [this] {
            if (const SessionOutcome fresh = m_session.refreshIfStale(); !fresh.ok())
                qCWarning(lcMonitor).noquote() << resultText(fresh);
        },
        [this] {
            if (m_drift->start(m_session.savedLocations()))
                ++m_driftChecks;
        });
}

// --- dispatch --------------------------------------------------------------

void MonitorController::uiHIDData1Data(const QString &, const QString &, quint8 reportId,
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

void MonitorController::handleDeviceEvent(qint64 wParam, qint64 lParam)
{
    auto decision = std::make_shared<Dispatch::Decision>();
    m_store->run(
        [this, decision, wParam, lParam] {
            // Another program may have saved without telling the monitor.
            if (const SessionOutcome fresh = m_session.refreshIfStale(); !fresh.ok())
                qCWarning(lcMonitor).noquote() << resultText(fresh);
            *decision = Dispatch::decide(m_session.currentProfile(), wParam, lParam);
            if (decision->action != Dispatch::Action::SelectProfile)
                return;
            if (const SessionOutcome written = m_session.writeProfileId(decision->profile);
                !written.ok())
                qCWarning(lcMonitor).noquote() << resultText(written);
        },
        [this, decision, wParam] { act(*decision, wParam); });
}

void MonitorController::act(const Dispatch::Decision &decision, qint64 wParam)
{
    emit actionDispatched(static_cast<int>(decision.action), wParam);
    switch (decision.action) {
    case Dispatch::Action::SelectProfile:
        if (m_appProfiles)
            m_appProfiles->userChose(decision.profile);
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

void MonitorController::MicrophoneMute()
{
    const bool done = m_services.microphone && m_services.microphone->toggleMute();
    qCInfo(lcMonitor) << "microphone mute toggled:" << done;
}

void MonitorController::playFirstMacro()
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

void MonitorController::reloadProfiles(qint64 profileId)
{
    // The window, qxctl or an apply put the mouse on that location, unless
    // it is the window following an automatic switch.
    if (!m_switchEchoes.removeOne(profileId) && m_appProfiles)
        m_appProfiles->userChose(static_cast<int>(profileId));
    m_store->run([this, profileId] {
        SessionOutcome result = m_session.reloadAll();
        if (result.ok())
            result = m_session.writeProfileId(static_cast<int>(profileId));
        if (!result.ok()) {
            qCWarning(lcMonitor).noquote() << resultText(result);
            return;
        }
        qCInfo(lcMonitor) << "profiles reloaded; current profile" << m_session.dm().FProfileIndex;
    });
}

void MonitorController::languageChanged()
{
    m_store->run(
        [this] {
            if (const SessionOutcome result = m_session.reloadAll(); !result.ok())
                qCWarning(lcMonitor).noquote() << resultText(result);
        },
        [this] {
            applyStoredLanguage();
            emit languageApplied();
        });
}

// --- tray menu ---------------------------------------------------------------

void MonitorController::openConfig()
{
    // An open configuration window comes forward instead of a second one.
    if (WindowMessenger::post(QString::fromLatin1(ConfigCaption), WindowMessages::ShowConfig, 0, 0))
        return;
    const QString program =
        QDir(ProgramData::programFolder()).filePath(QString::fromLatin1(ConfigProgram));
    if (QProcess::startDetached(program, {}, ProgramData::programFolder()) || m_configStartReported)
        return;
    m_configStartReported = true;
    const QString text = tr("The configuration program cannot be started: %1").arg(program);
    qCWarning(lcMonitor).noquote() << text;
    emit configStartFailed(text);
}

void MonitorController::exitMonitor()
{
    WindowMessenger::post(QString::fromLatin1(ConfigCaption), WindowMessages::CloseConfig, 0, 0);
    QCoreApplication::quit();
}

// --- macro recording -----------------------------------------------------------

void MonitorController::toggleRecording(int keyIndex)
{
    createHook();
    if (!m_recording) {
        m_recorder.start();
        uiHook1->RecordMouseMacro();
        m_recording = true;
        qCDebug(lcMonitor) << "show record window";
        emit recordingStarted();
        return;
    }
    qCDebug(lcMonitor) << "CLOSE record window";
    emit recordingStopped();
    uiHook1->StopRecordMouseMacro();
    m_recording = false;
    if (m_recorder.macro().MacroListCount == 0)
        return;
    storeRecording(keyIndex);
}

void MonitorController::uiHook1RecordMouseMacroKey(int macroType, int button, int state,
                                                   const QString &macroKeyString)
{
    if (!m_recording)
        return;
    const QStringList lines = m_recorder.onHookEvent(macroType, button, state, macroKeyString);
    if (!lines.isEmpty())
        emit recordedLines(lines);
}

// --- the monitor as its session's host --------------------------------------------

void MonitorController::showWarning(const QString &, const QString &text)
{
    qCWarning(lcMonitor).noquote() << text;
}

void MonitorController::processEvents()
{
    // Only messages run between the blocks of a write.
    QCoreApplication::processEvents();
}

void MonitorController::notifyMonitor(std::int64_t, std::int64_t)
{
    // The monitor is the one told; it has nobody to tell.
}

void MonitorController::storeRecording(int keyIndex)
{
    auto macro = std::make_shared<TMACROKEYINFO>(zeroedRecord<TMACROKEYINFO>());
    auto stored = std::make_shared<bool>(false);
    m_store->run(
        [this, keyIndex, recorded = m_recorder.macro(), macro, stored] {
            const SessionOutcome result =
                m_session.storeRecordedMacro(keyIndex, recorded, macro.get());
            *stored = result.ok();
            if (!*stored)
                qCWarning(lcMonitor).noquote() << resultText(result);
        },
        [this, macro, stored] {
            if (*stored)
                writeRecording(*macro);
        });
}

void MonitorController::writeRecording(const TMACROKEYINFO &macro)
{
    // Into the mouse for location 0 or 1; the profile is stored either way.
    const TDM &dm = m_session.dm();
    if (m_mouse->reachable()) {
        const LinkOutcome written =
            m_mouse->writeRecordedMacro(dm.FCurrentProfileInfo, dm.FProfileIndex, *this);
        if (!written.ok())
            qCWarning(lcMonitor).noquote()
                << applyOutcomeOf(written, dm.FCurrentProfileInfo).detail;
    }
    qCInfo(lcMonitor) << "recorded macro stored:" << macro.MacroListCount << "actions";
    WindowMessenger::send(QString::fromLatin1(ConfigClassName), WindowMessages::MacroRecorded,
                          dm.FProfileIndex, 0);
}
