#include "shared/session/profilesession.h"

#include "shared/device/link/mouselink.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/profiles/profileerror.h"
#include "shared/profiles/profilefiles.h"
#include "shared/profiles/profilepaths.h"
#include "shared/records/catalogue.h"
#include "shared/session/applysequence.h"

#include <QCoreApplication>
#include <QDir>

#include <cstring>
#include <memory>
#include <span>
#include <utility>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("ProfileSession", text);
}

QString keyPath()
{
    return QString::fromUtf16(ProfileDefaults::RegistryKeyPath);
}

// Thrown inside a save when the registry values are committed but a profile
// file could not be written.
struct FilesNotSavedError {
    QString detail;
};

// Nothing of the change was saved: the storage error says why.
SessionOutcome storageFailed(const std::exception &error)
{
    return {SessionResult::StorageFailed, resultText(error)};
}

} // namespace

// One operation's hold on the profile set: the store's exclusive lock, and
// the set reloaded first when another program saved since this one looked.
// *changed says whether the set in memory changed, also when the operation
// ends in an error.
class ProfileSession::Step
{
public:
    Step(ProfileSession &session, bool *changed) : m_lock(session.m_registry), m_changed(changed)
    {
        // Unsaved edits of the working copy are never dropped: the next
        // commit replaces what the other program saved.
        if (!session.m_unsaved && session.isStale()) {
            session.reloadLocked();
            *m_changed = true;
        }
    }
    void release() { m_lock.release(); }
    // The set in memory changed: listeners hear of it.
    void markChanged() { *m_changed = true; }

private:
    RegistryExclusiveLock m_lock;
    bool *m_changed;
};

ProfileSession::ProfileSession(RegistryStore &registry, TDM::Environment environment,
                               QObject *parent)
    : QObject(parent), m_registry(registry)
{
    RegistryExclusiveLock lock(m_registry);
    // Read before the set: a save by another program after this point makes
    // the session stale, so nothing read half-way is ever written back.
    m_revision = storedRevision();
    m_dm = std::make_unique<TDM>(m_registry, std::move(environment));
}

ProfileSession::~ProfileSession() = default;

quint32 ProfileSession::storedRevision() const
{
    try {
        return m_registry
            .readDword(RegistryRoot::CurrentUser, keyPath(),
                       QString::fromUtf16(ProfilesRevisionValueName))
            .value_or(0);
    } catch (const RegistryError &) {
        // A damaged counter counts as a change; the next save rewrites it.
        return ~m_revision;
    }
}

bool ProfileSession::isStale() const
{
    return storedRevision() != m_revision;
}

// --- loading and saving --------------------------------------------------------

void ProfileSession::reloadLocked()
{
    m_revision = storedRevision();
    // The working copy is the store's again.
    m_unsaved = false;
    m_rateChangePending = false;
    m_dm->LoadProfileGroupSettingInfoFromRegistry();
    m_dm->LoadAllProfileInfoFromRegistry();
    for (int i = 0; i < StoredProfileCount; ++i)
        m_dm->LoadStoredProfileFromRegistry(i, false);
    m_dm->SwitchToProfileGroup(m_dm->FProfileGroupIndex);
}

void ProfileSession::saveRegistryLocked(const std::function<void()> &writes)
{
    RegistryTransaction transaction(m_registry);
    writes();
    const quint32 next = storedRevision() + 1;
    m_registry.writeDword(RegistryRoot::CurrentUser, keyPath(),
                          QString::fromUtf16(ProfilesRevisionValueName), next);
    transaction.commit();
    m_revision = next;
}

QString ProfileSession::saveFilesLocked()
{
    // One set: a file that cannot be written leaves the previous set whole.
    try {
        m_dm->SaveBackAllProfileInfoToFile();
    } catch (const ProfileStorageError &e) {
        return e.text();
    }
    return QString();
}

SessionOutcome ProfileSession::saveAllLocked(const std::function<void()> &extraWrites)
{
    // Files the user made read-only refuse the whole save, before anything
    // is written.
    m_dm->checkProfileFilesWritable();
    saveRegistryLocked([&] {
        m_dm->SaveBackToCurrentProfileInfo();
        m_dm->SaveBackAllProfileSettingInfo();
        m_dm->SaveCurrentProfileInfoToRegistry();
        m_dm->SaveBackAllProfileInfo();
        m_dm->SaveProfileGroupSettingInfoToRegistry();
        // The next apply, by whichever program, ends with the mode command of
        // a rate change.
        if (m_rateChangePending)
            m_registry.writeDword(RegistryRoot::CurrentUser, keyPath(),
                                  QString::fromUtf16(ProfileDefaults::ReportRateChangedValueName),
                                  1);
        if (extraWrites)
            extraWrites();
    });
    m_rateChangePending = false;
    m_unsaved = false;
    const QString fileError = saveFilesLocked();
    if (!fileError.isEmpty())
        return {SessionResult::FilesNotSaved, fileError};
    return SessionResult::Done;
}

SessionOutcome ProfileSession::change(const std::function<SessionOutcome(Step &)> &operation)
{
    bool changed = false;
    SessionOutcome result;
    try {
        Step step(*this, &changed);
        result = operation(step);
        step.release();
    } catch (const FilesNotSavedError &e) {
        result = {SessionResult::FilesNotSaved, e.detail};
        changed = true;
    } catch (const std::exception &e) {
        // What changed in memory before the save failed is shown all the same.
        result = storageFailed(e);
    }
    if (changed)
        emit profileChanged();
    return result;
}

SessionOutcome ProfileSession::saveAll()
{
    return change([&](Step &) { return saveAllLocked(); });
}

SessionOutcome ProfileSession::reloadAll()
{
    try {
        RegistryExclusiveLock lock(m_registry);
        reloadLocked();
    } catch (const std::exception &e) {
        return storageFailed(e);
    }
    emit profileChanged();
    return SessionResult::Done;
}

void ProfileSession::keepEditsUntilCommit()
{
    m_workingCopy = true;
}

ProfileSession::StoreFollow ProfileSession::followStore()
{
    try {
        if (!isStale())
            return StoreFollow::Unchanged;
    } catch (const std::exception &) {
        // The store cannot be read now; the next look tries again.
        return StoreFollow::Unchanged;
    }
    if (m_unsaved)
        return StoreFollow::EditsKept;
    return reloadAll().ok() ? StoreFollow::Refreshed : StoreFollow::Unchanged;
}

SessionOutcome ProfileSession::refreshIfStale()
{
    try {
        if (!isStale())
            return SessionResult::Done;
    } catch (const std::exception &e) {
        return storageFailed(e);
    }
    return reloadAll();
}

// --- edits -----------------------------------------------------------------------

SessionOutcome ProfileSession::changeSet(const std::function<SessionOutcome(bool *changed)> &edit)
{
    if (!m_workingCopy)
        return change([&](Step &step) {
            bool changed = false;
            const SessionOutcome result = edit(&changed);
            if (!result.ok())
                return result;
            step.markChanged();
            return saveAllLocked();
        });
    // The working copy: memory only, no lock and no store.
    bool changed = false;
    SessionOutcome result;
    try {
        result = edit(&changed);
    } catch (const std::exception &e) {
        return storageFailed(e);
    }
    if (result.ok() && changed) {
        m_unsaved = true;
        emit profileChanged();
    }
    return result;
}

SessionResult
ProfileSession::editRecord(TMouseProfileInfo &profile,
                           const std::function<SessionResult(TMouseProfileInfo &)> &edit,
                           const std::function<void()> &store, bool *changed)
{
    const auto before = std::make_unique<TMouseProfileInfo>(profile);
    const SessionResult result = edit(profile);
    if (result != SessionResult::Done) {
        profile = *before;
        return result;
    }
    *changed = std::memcmp(before.get(), &profile, sizeof profile) != 0;
    store();
    return result;
}

SessionOutcome
ProfileSession::editCurrentProfile(const std::function<SessionResult(TMouseProfileInfo &)> &edit)
{
    return changeSet([&](bool *changed) {
        return editRecord(
            m_dm->FCurrentProfileInfo, edit, [&] { m_dm->SaveBackToCurrentProfileInfo(); },
            changed);
    });
}

SessionOutcome
ProfileSession::editProfile(int index,
                            const std::function<SessionResult(TMouseProfileInfo &)> &edit)
{
    if (index < 0 || index >= StoredProfileCount)
        return SessionResult::OutOfRange;
    if (index == m_dm->FProfileIndex)
        return editCurrentProfile(edit);
    return changeSet([&](bool *changed) {
        auto stored = std::make_unique<TMouseProfileInfo>(zeroedRecord<TMouseProfileInfo>());
        m_dm->ReadProfileInfo(*stored, index);
        return editRecord(
            *stored, edit,
            [&] { m_dm->FProfileGroup[static_cast<std::size_t>(index)]->writeRecord(*stored); },
            changed);
    });
}

SessionOutcome ProfileSession::setReportRate(int hz)
{
    return changeSet([&](bool *changed) -> SessionOutcome {
        const bool rateChanged = m_dm->FCurrentProfileInfo.ConfigInfo.ReportRate != hz;
        const SessionResult edited = sessionResult(ProfileEdits::setReportRate(*m_dm, hz));
        if (edited != SessionResult::Done)
            return edited;
        *changed = rateChanged;
        m_rateChangePending = m_rateChangePending || rateChanged;
        return SessionResult::Done;
    });
}

SessionOutcome ProfileSession::setLanguage(int index)
{
    if (index < 0 || index > 255)
        return SessionResult::UnknownLanguage;
    return change([&](Step &step) {
        m_dm->FAllProfileSettingInfo.CurrentLanguage = static_cast<Byte>(index);
        step.markChanged();
        saveRegistryLocked([&] { m_dm->SaveBackAllProfileSettingInfo(); });
        return SessionResult::Done;
    });
}

SessionOutcome ProfileSession::restoreCurrentProfile()
{
    return changeSet([&](bool *changed) -> SessionOutcome {
        m_dm->RestoreCurrentProfileInfoToDefault();
        *changed = true;
        return SessionResult::Done;
    });
}

// --- switching ---------------------------------------------------------------------

SessionOutcome ProfileSession::writeProfileId(int value)
{
    try {
        // The key is not created for this value.
        if (m_registry.keyExists(RegistryRoot::CurrentUser, keyPath()))
            m_registry.writeDword(RegistryRoot::CurrentUser, keyPath(),
                                  QString::fromUtf16(ProfileDefaults::ProfileIdValueName),
                                  static_cast<quint32>(value));
    } catch (const std::exception &e) {
        return storageFailed(e);
    }
    return SessionResult::Done;
}

SessionOutcome ProfileSession::storeProfileGroup(int location)
{
    return change([&](Step &step) -> SessionOutcome {
        m_dm->SwitchToProfileGroup(location);
        step.markChanged();
        saveRegistryLocked([&] {
            m_dm->SaveProfileGroupSettingInfoToRegistry();
            m_dm->SaveBackAllProfileSettingInfo();
        });
        return SessionResult::Done;
    });
}

SessionOutcome ProfileSession::selectOnMouse(int location, std::uint8_t game)
{
    // The mouse is reached with the store's lock let go.
    if (!m_mouse || !m_mouse->reachable())
        return {SessionResult::MouseUnreachable,
                m_mouse ? m_mouse->unreachableReason() : QString()};
    LinkOutcome selected = m_mouse->presence();
    const bool present = selected.ok();
    if (present)
        selected = m_mouse->selectLocation(location, game);
    if (selected.result != LinkResult::Done && selected.result != LinkResult::NoMouse)
        return {SessionResult::DeviceError, linkText(selected)};
    return present ? SessionResult::Done : SessionResult::SwitchedWithoutMouse;
}

SessionOutcome ProfileSession::switchProfileGroup(int location, SessionHost &host)
{
    if (!TDM::IsProfileGroupIndexInRange(location))
        return SessionResult::NoSuchLocation;
    if (SessionOutcome saved = storeProfileGroup(location); !saved.ok())
        return saved;
    SessionOutcome selected = selectOnMouse(
        location, static_cast<std::uint8_t>(m_dm->FAllProfileSettingInfo.CurrentGame));
    if (selected == SessionResult::MouseUnreachable)
        return selected;
    SessionOutcome written = writeProfileId(location);
    host.notifyMonitor(1, location);
    return !written.ok() ? written : selected;
}

SessionOutcome ProfileSession::selectProfileGroupOnMouse(int location)
{
    if (!TDM::IsProfileGroupIndexInRange(location))
        return SessionResult::NoSuchLocation;
    // The mode command names the stored profile the group makes current.
    return selectOnMouse(
        location,
        static_cast<std::uint8_t>(m_dm->FProfileSettingGroup.ProfileIndexOfProfileGroup[location]));
}

SessionOutcome ProfileSession::saveProfileGroupSwitch(int location)
{
    if (!TDM::IsProfileGroupIndexInRange(location))
        return SessionResult::NoSuchLocation;
    if (SessionOutcome saved = storeProfileGroup(location); !saved.ok())
        return saved;
    return writeProfileId(location);
}

// --- profile files -------------------------------------------------------------------

namespace
{

// Notes whether the export showed its permission message.
class WatchedDialogs : public ProfileFileDialogs
{
public:
    explicit WatchedDialogs(ProfileFileDialogs &dialogs) : m_dialogs(dialogs) {}
    QString openFile(const QString &folder) override
    {
        return m_chosen = m_dialogs.openFile(folder);
    }
    QString saveFile(const QString &folder) override
    {
        return m_chosen = m_dialogs.saveFile(folder);
    }
    void showMessage(const QString &text) override
    {
        m_messageShown = true;
        m_dialogs.showMessage(text);
    }
    bool messageShown() const { return m_messageShown; }
    QString chosen() const { return m_chosen; }

private:
    ProfileFileDialogs &m_dialogs;
    bool m_messageShown = false;
    QString m_chosen;
};

// The file the user picked already, handed to the import under the lock.
class ChosenFile : public ProfileFileDialogs
{
public:
    explicit ChosenFile(QString path) : m_path(std::move(path)) {}
    QString openFile(const QString &) override { return m_path; }
    QString saveFile(const QString &) override { return m_path; }
    void showMessage(const QString &) override {}

private:
    QString m_path;
};

} // namespace

SessionOutcome ProfileSession::importProfile(ProfileFileDialogs &dialogs, const QString &folder)
{
    // The dialog runs its own event loop: the store stays free meanwhile.
    const QString chosen = dialogs.openFile(ProfilePaths::withTrailingSeparator(folder));
    if (chosen.isEmpty())
        return SessionResult::Cancelled;
    return change([&](Step &step) -> SessionOutcome {
        ChosenFile file(chosen);
        auto imported = ProfileImportResult::Cancelled;
        QString detail;
        saveRegistryLocked([&] { imported = ImportProfileFile(*m_dm, file, folder, &detail); });
        switch (imported) {
        case ProfileImportResult::Imported:
            step.markChanged();
            return SessionResult::Done;
        case ProfileImportResult::VersionIncorrect:
            return SessionResult::VersionIncorrect;
        case ProfileImportResult::TooLarge:
            return {SessionResult::FileTooLarge, QDir::toNativeSeparators(chosen)};
        case ProfileImportResult::Refused:
            return {SessionResult::ProfileRefused, detail};
        case ProfileImportResult::Unreadable:
            return {SessionResult::FileUnreadable, detail};
        case ProfileImportResult::Cancelled:
            break;
        }
        return SessionResult::Cancelled;
    });
}

SessionOutcome ProfileSession::exportProfile(ProfileFileDialogs &dialogs, const QString &folder,
                                             bool json)
{
    WatchedDialogs watched(dialogs);
    try {
        if (ExportProfileFile(*m_dm, watched, folder, json))
            return SessionResult::Done;
    } catch (const std::exception &e) {
        return storageFailed(e);
    }
    if (watched.messageShown())
        return SessionResult::NoPermission;
    if (watched.chosen().isEmpty())
        return SessionResult::Cancelled;
    return {SessionResult::StorageFailed,
            ProfileStorageError::tr("The file %1 cannot be written: %2")
                .arg(watched.chosen(), tr("the folder cannot be created"))};
}

// --- the mouse ----------------------------------------------------------------------

namespace
{

// Ends an apply whose save failed.
struct ApplyStopped {
    SessionOutcome outcome;
};

} // namespace

// The apply's saves, each one step of its own: the store's lock is never
// held while the mouse is written or a dialog is open.
class ProfileSession::ApplySaves : public ApplyStorage
{
public:
    ApplySaves(ProfileSession &session, ApplyState &state) : m_session(session), m_state(state) {}
    void saveProfileSet() override
    {
        run([this](Step &step) {
            // Files the user made read-only refuse the whole save, before
            // anything is written.
            m_session.m_dm->checkProfileFilesWritable();
            RegistryStore &registry = m_session.m_registry;
            // A rate change of the working copy is marked like a stored one.
            if (std::exchange(m_session.m_rateChangePending, false))
                registry.writeDword(RegistryRoot::CurrentUser, keyPath(), rateChangedName(), 1);
            // A polling-rate change stored by any program counts.
            if (registry.readDword(RegistryRoot::CurrentUser, keyPath(), rateChangedName())
                    .value_or(0))
                m_state.ReportRateChanged = true;
            step.markChanged();
            m_session.saveRegistryLocked([this] {
                TDM &dm = *m_session.m_dm;
                dm.SaveBackToCurrentProfileInfo();
                dm.SaveCurrentProfileInfoToRegistry();
                dm.SaveBackAllProfileInfoToRegistry();
                dm.SaveProfileGroupSettingInfoToRegistry();
            });
            // The whole set is saved before anything else.
            m_session.m_unsaved = false;
            const QString fileError = m_session.saveFilesLocked();
            if (!fileError.isEmpty())
                throw FilesNotSavedError{fileError};
            return SessionResult::Done;
        });
    }
    void saveCurrentLevel(Integer level) override
    {
        run([&](Step &step) {
            m_session.m_dm->FCurrentProfileInfo.ConfigInfo.CurrentCPIIndex = level;
            step.markChanged();
            m_session.saveRegistryLocked(
                [this] { m_session.m_dm->SaveCurrentProfileInfoToRegistry(); });
            return SessionResult::Done;
        });
    }
    void written() override
    {
        // The rate change went out with this apply's mode command.
        run([this](Step &) {
            m_session.m_registry.deleteValue(RegistryRoot::CurrentUser, keyPath(),
                                             rateChangedName());
            return SessionResult::Done;
        });
    }

private:
    static QString rateChangedName()
    {
        return QString::fromUtf16(ProfileDefaults::ReportRateChangedValueName);
    }
    void run(const std::function<SessionOutcome(Step &)> &operation)
    {
        if (SessionOutcome outcome = m_session.change(operation); !outcome.ok())
            throw ApplyStopped{std::move(outcome)};
    }

    ProfileSession &m_session;
    ApplyState &m_state;
};

SessionOutcome ProfileSession::apply(SessionHost &host, ApplyState &state)
{
    if (!m_mouse || !m_mouse->reachable()) {
        // Without a way to the mouse the profiles are still saved.
        const SessionOutcome saved = saveAll();
        if (!saved.ok())
            return saved;
        state.SettingsChanged = false;
        return {SessionResult::MouseUnreachable,
                m_mouse ? m_mouse->unreachableReason() : QString()};
    }
    ApplySaves saves(*this, state);
    ApplyOutcome outcome;
    try {
        outcome = ApplySettings(*m_dm, *m_mouse, host, state, saves);
    } catch (const ApplyStopped &stopped) {
        return stopped.outcome;
    }
    switch (outcome.result) {
    case ApplyResult::Written:
        return SessionResult::Done;
    case ApplyResult::NoMouse:
        return SessionResult::NoMouse;
    case ApplyResult::EncodingError:
        return {SessionResult::EncodingError, outcome.detail};
    case ApplyResult::Unreachable:
        return {SessionResult::MouseUnreachable, m_mouse->unreachableReason()};
    case ApplyResult::DeviceError:
    case ApplyResult::StoppedAnswering:
    case ApplyResult::Mismatch:
        break;
    }
    return {SessionResult::DeviceError, outcome.detail};
}

SessionOutcome ProfileSession::storeRecordedMacro(int keyIndex, const TMACROKEYINFO &recorded,
                                                  TMACROKEYINFO *stored)
{
    return change([&](Step &step) {
        const TMACROKEYINFO macro = putRecordedMacro(m_dm->FCurrentProfileInfo, keyIndex, recorded);
        step.markChanged();
        saveRegistryLocked([&] {
            m_dm->SaveCurrentProfileInfoToRegistry();
            m_dm->SaveBackRecordMacroInfoToRegistry(macro);
        });
        if (stored)
            *stored = macro;
        return SessionResult::Done;
    });
}

SessionOutcome ProfileSession::takeRecordedMacro()
{
    return change([&](Step &step) {
        m_dm->LoadRecordMacroInfoFromRegistry();
        playRecordedMacro(m_dm->FCurrentProfileInfo, m_dm->FRecordMacroInfo);
        m_dm->SaveBackToCurrentProfileInfo();
        step.markChanged();
        saveRegistryLocked([&] { m_dm->SaveCurrentProfileInfoToRegistry(); });
        return SessionResult::Done;
    });
}

std::shared_ptr<const LocationProfiles> ProfileSession::savedLocations() const
{
    auto profiles = std::make_shared<LocationProfiles>();
    for (std::size_t location = 0; location < profiles->size(); ++location) {
        (*profiles)[location] = zeroedRecord<TMouseProfileInfo>();
        m_dm->ReadProfileInfo((*profiles)[location], static_cast<int>(location));
    }
    return profiles;
}

QString ProfileSession::currentProfileFolder() const
{
    const int index = m_dm->FProfileIndex;
    if (index < 0 || index >= StoredProfileCount)
        return QString();
    return QString::fromStdU16String(
        readWide(m_dm->FProfileSettingGroup.ProfileSettingList[index].FilePath));
}

QString ProfileSession::currentMacroFolder() const
{
    const int index = m_dm->FProfileIndex;
    if (index < 0 || index >= StoredProfileCount)
        return QString();
    return QString::fromStdU16String(
        readWide(m_dm->FProfileSettingGroup.ProfileSettingList[index].MacroPath));
}

// --- free functions -------------------------------------------------------------------

TMACROKEYINFO putRecordedMacro(TMouseProfileInfo &profile, int keyIndex,
                               const TMACROKEYINFO &recorded)
{
    TMACROKEYINFO macro = recorded;
    writeWide(macro.szMacroName,
              QCoreApplication::translate("Profiles", "User Recorded").toStdU16String());
    macro.nMacroIndex = 0;

    if (keyIndex >= 0 && keyIndex < ButtonEntryCount)
        profile.ConfigInfo.ButtonFuncInfo[keyIndex].MacroKeyInfo = macro;
    playRecordedMacro(profile, macro);
    return macro;
}

void playRecordedMacro(TMouseProfileInfo &profile, const TMACROKEYINFO &macro)
{
    // "Macro Play" and a macro entry of macro 0 play the recorded macro; the
    // first ten entries are all the buttons a profile holds.
    for (int i = 0; i < 10; ++i) {
        TBTNFUNCINFO &entry = profile.ConfigInfo.ButtonFuncInfo[i];
        if (entry.FunctionIndex == RowMacroPlay ||
            (entry.FunctionIndex == RowMacro && entry.MacroKeyInfo.nMacroIndex == 0)) {
            entry.MacroKeyInfo = macro;
            entry.FunctionType = FunctionTypeMacro;
            entry.MacroKeyInfo.nMacroIndex = 0;
            entry.MenuCommand = 0;
        }
    }
    profile.MacroKeyInfoList.MacroInfos[0] = macro;
}

SessionResult sessionResult(ProfileEdits::Result result)
{
    switch (result) {
    case ProfileEdits::Result::Done:
        return SessionResult::Done;
    case ProfileEdits::Result::OutOfRange:
        return SessionResult::OutOfRange;
    case ProfileEdits::Result::LastLevel:
        return SessionResult::LastLevel;
    case ProfileEdits::Result::LinkedAxes:
        return SessionResult::LinkedAxes;
    }
    return SessionResult::OutOfRange;
}

QString resultText(const SessionOutcome &outcome)
{
    const QString &detail = outcome.detail;
    auto withDetail = [&](const char *text) {
        return tr(text).arg(detail);
    };
    switch (outcome.result) {
    case SessionResult::Done:
        return tr("Done.");
    case SessionResult::OutOfRange:
        return tr("The value is out of range.");
    case SessionResult::LastLevel:
        return tr("At least one DPI level must stay on.");
    case SessionResult::LinkedAxes:
        return tr("X and Y of this DPI level are linked; unlink them first.");
    case SessionResult::NoSuchLocation:
        return tr("The memory location must be 0 or 1.");
    case SessionResult::UnknownLanguage:
        return withDetail("Unknown language: %1");
    case SessionResult::Cancelled:
        return tr("Cancelled.");
    case SessionResult::VersionIncorrect:
        return QCoreApplication::translate("Profiles", VersionIncorrectText);
    case SessionResult::NoPermission:
        // Shown as it is, like the export's own message box.
        return QString::fromLatin1(NoPermissionMessage);
    case SessionResult::FileUnreadable:
        return withDetail("The file %1 cannot be read.");
    case SessionResult::FileTooLarge:
        return withDetail("%1 is too large to be a profile file (more than 1 MiB; a profile file "
                          "has 109816 bytes).");
    case SessionResult::ProfileRefused:
        return withDetail("The profile was not imported: %1");
    case SessionResult::NoMouse:
        return QCoreApplication::translate(
            "Apply", "Please connect your mouse device before apply new settings!");
    case SessionResult::SwitchedWithoutMouse:
        return tr("No mouse found: only the stored choice changed.");
    case SessionResult::MouseUnreachable:
        return withDetail("Cannot reach the mouse: %1");
    case SessionResult::EncodingError:
        return detail.isEmpty() ? withDetail("The profile cannot be written into the mouse: %1")
                                : detail;
    case SessionResult::DeviceError:
        return detail.isEmpty() ? withDetail("The mouse did not accept the settings: %1") : detail;
    case SessionResult::StorageFailed:
        return withDetail("Cannot save the profiles: %1");
    case SessionResult::FilesNotSaved:
        return withDetail("The profiles were saved in the settings store, but the profile "
                          "files could not be written: %1");
    }
    return QString();
}

QString resultText(const std::exception &error)
{
    // Our storage errors carry translated UTF-8 texts.
    return QString::fromUtf8(error.what());
}
