// ProfileSession: the operations on the profile set that every program
// needs, in one place. It owns the profile manager (TDM) and makes every
// change a whole step: it takes the store's exclusive lock, reloads when
// another program saved since this one last looked, changes, saves all
// registry values in one transaction, mirrors the profile files, and lets
// go. Programs call these operations instead of scripting TDM.
#pragma once

#include "platform/hid/hidbackend.h"
#include "platform/registry/registrystore.h"
#include "shared/device/link/mouselink.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/profiles/profileedits.h"
#include "shared/profiles/profilemanager.h"
#include "shared/records/records.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

struct ApplyState;
class ProfileFileDialogs;
class SessionHost;

// What an operation came to. resultText() gives the sentence to show.
enum class SessionResult {
    Done,
    // An edit refused; nothing changed.
    OutOfRange,
    LastLevel,  // the only DPI level that is on cannot be switched off
    LinkedAxes, // X and Y differ for a level whose axes are linked
    NoSuchLocation,
    UnknownLanguage,
    // Profile files.
    Cancelled,
    VersionIncorrect,
    NoPermission,   // the export folder cannot be written
    FileUnreadable, // detail: the file and the system's reason
    FileTooLarge,   // detail: the file; larger than any profile file can be
    ProfileRefused, // an import that is no valid profile, or one Apply would refuse;
                    // detail: what is wrong
    // The mouse.
    NoMouse,              // apply: nothing sent, the profile set is saved
    SwitchedWithoutMouse, // switch: only the stored choice changed
    MouseUnreachable,     // the HID backend cannot be used; detail says why
    EncodingError,        // detail: the field that stops the encoding
    DeviceError,          // detail: the failing transfer, a mouse that stopped answering, or
                          // what differs on the mouse after a write
    // Storage.
    StorageFailed, // nothing of the change was saved; detail says why
    FilesNotSaved, // the settings store was saved, profile files were not
};

// What an operation came to and, where the result has more to say, why
// (translated: the file, the system's reason, the transfer that failed).
// resultText() turns it into the sentence to show. Compared with a
// SessionResult by its result alone.
struct SessionOutcome {
    SessionOutcome(SessionResult what = SessionResult::Done, QString why = QString())
        : result(what), detail(std::move(why))
    {
    }
    bool ok() const { return result == SessionResult::Done; }
    friend bool operator==(const SessionOutcome &outcome, SessionResult what)
    {
        return outcome.result == what;
    }

    SessionResult result;
    QString detail;
};

class ProfileSession : public QObject
{
    Q_OBJECT

public:
    // Loads the profile set under the store's lock. Throws RegistryError
    // or ProfileStorageError (texts translated) when it cannot be loaded.
    // The registry must outlive the session.
    explicit ProfileSession(RegistryStore &registry, TDM::Environment environment = {},
                            QObject *parent = nullptr);
    ~ProfileSession() override;

    // The program's one link to the mouse, built once at start; null (the
    // default) when the program never reaches the mouse. Must outlive the
    // session's operations.
    void setMouse(MouseLink *mouse) { m_mouse = mouse; }
    MouseLink *mouse() const { return m_mouse; }

    // Read only: programs change the set through the operations below.
    const TDM &dm() const { return *m_dm; }
    RegistryStore &registry() const { return m_registry; }
    const TMouseProfileInfo &currentProfile() const { return m_dm->FCurrentProfileInfo; }

    // What loading had to repair (profiles recovered from their files,
    // damaged values replaced), translated, since the last call: to be shown
    // once.
    QStringList takeNotices() { return m_dm->takeNotices(); }

    // --- the window's working copy ----------------------------------------------
    // From now on the set in memory is a working copy: edits, Restore and the
    // polling rate change only memory, and reach the registry and the files
    // through the commits alone: saveAll and apply (everything),
    // importProfile and takeRecordedMacro (what they name), switchProfileGroup
    // and setLanguage (the set records). A program that saved meanwhile is
    // overwritten by the next commit. Without this call every operation saves
    // at once, as qxctl and the monitor need.
    void keepEditsUntilCommit();
    // Edits in the working copy that no commit has saved yet.
    bool hasUnsavedEdits() const { return m_unsaved; }

    enum class StoreFollow {
        Unchanged, // nobody else saved
        Refreshed, // another program saved; the set was reloaded (profileChanged)
        EditsKept, // another program saved; the unsaved edits stay and will replace it
    };
    // Looks whether another program saved since this session last looked and
    // follows it unless that would drop unsaved edits.
    StoreFollow followStore();

    // --- loading and saving ---------------------------------------------------
    // Every profile and both set records: the registry values in one
    // transaction, then the five profile files.
    SessionOutcome saveAll();
    // The whole set again from the registry (what another program saved).
    SessionOutcome reloadAll();
    // True when another program saved since this session loaded or saved.
    bool isStale() const;
    // reloadAll() when isStale().
    SessionOutcome refreshIfStale();

    // --- edits ---------------------------------------------------------------
    // Runs edit on the current profile and, when it gives Done, saves all (or
    // keeps it in the working copy). Any other result leaves profile and
    // store unchanged.
    SessionOutcome
    editCurrentProfile(const std::function<SessionResult(TMouseProfileInfo &)> &edit);
    // The same for stored profile index (0..4); the current profile follows
    // when it is that one.
    SessionOutcome editProfile(int index,
                               const std::function<SessionResult(TMouseProfileInfo &)> &edit);
    // The polling rate is one value for all profiles; a change is remembered
    // ("ReportRateChanged") until the next apply, by any program.
    SessionOutcome setReportRate(int hz);
    // The language index of the all-settings record (0..255; the caller
    // knows its language list).
    SessionOutcome setLanguage(int index);
    // Factory settings for the current profile, saved (or kept in the working
    // copy).
    SessionOutcome restoreCurrentProfile();

    // --- switching -----------------------------------------------------------
    // The window's profile buttons: makes memory location 0 or 1 current,
    // saves the set records, writes the location byte and the mode command
    // into the mouse, "ProfileID", and tells the monitor. The store's lock
    // is let go before the mouse is reached.
    SessionOutcome switchProfileGroup(int location, SessionHost &host);
    // The same switch for the focused application's rule, in two steps so
    // that the mouse is told first and the switch is felt at once: the
    // location byte and mode command (the store is not touched; Done,
    // SwitchedWithoutMouse, MouseUnreachable or DeviceError), then the
    // saves of switchProfileGroup with "ProfileID".
    SessionOutcome selectProfileGroupOnMouse(int location);
    SessionOutcome saveProfileGroupSwitch(int location);
    // "ProfileID" = value, only into an existing key.
    SessionOutcome writeProfileId(int value);

    // --- profile files -------------------------------------------------------
    SessionOutcome importProfile(ProfileFileDialogs &dialogs, const QString &folder);
    // As JSON when the chosen name ends in .json or json is set.
    SessionOutcome exportProfile(ProfileFileDialogs &dialogs, const QString &folder,
                                 bool json = false);

    // --- the mouse -----------------------------------------------------------
    // "Apply": saves the set (one transaction), writes stored profiles 0 and 1
    // into the mouse, reads them back and tells the monitor. A polling-rate
    // change stored by any program counts as state.ReportRateChanged. The
    // store's lock is held only for the saves, never while the mouse is
    // written or the host shows a warning. Without a way to the mouse the
    // set is saved and MouseUnreachable returned.
    SessionOutcome apply(SessionHost &host, ApplyState &state);
    // The monitor's recording: the macro "User Recorded" goes into the
    // current profile (on button keyIndex and on every button that plays the
    // recorded macro) and "RecordRPROFILE.pfd"; both saved. *stored gets the
    // macro as stored.
    SessionOutcome storeRecordedMacro(int keyIndex, const TMACROKEYINFO &recorded,
                                      TMACROKEYINFO *stored = nullptr);

    // The configuration window's side of the same recording (message 7038):
    // the macro the monitor stored goes onto the buttons that play it and
    // becomes the current profile's first macro.
    SessionOutcome takeRecordedMacro();

    // Stored profiles 0 and 1 as saved: what an apply writes into the
    // mouse's memory locations (for a comparison on another thread).
    std::shared_ptr<const LocationProfiles> savedLocations() const;

    // The profile and macro folders the set holds for the current profile;
    // empty while no stored profile is current.
    QString currentProfileFolder() const;
    QString currentMacroFolder() const;

signals:
    // The current profile or the set in memory changed (an edit, a reload, a
    // switch), also when saving the change then failed.
    void profileChanged();

private:
    class Step;
    class ApplySaves;
    // Tests set up profile sets no operation makes (tests/support).
    friend struct ProfileSessionSetup;

    // The switch's saves: the group made current, the set records saved.
    SessionOutcome storeProfileGroup(int location);
    // Location byte and mode command: Done, SwitchedWithoutMouse,
    // MouseUnreachable or DeviceError.
    SessionOutcome selectOnMouse(int location, std::uint8_t game);

    void reloadLocked();
    // The writes and the revision in one transaction.
    void saveRegistryLocked(const std::function<void()> &writes);
    // The five profile files; the first failure's text, empty when all went.
    QString saveFilesLocked();
    // Everything saveAll saves, plus extra writes in the same transaction.
    SessionOutcome saveAllLocked(const std::function<void()> &extraWrites = {});
    // Runs an operation under a Step; storage errors become results.
    SessionOutcome change(const std::function<SessionOutcome(Step &)> &operation);
    // Runs an edit of the set in memory: in the working copy it stays there
    // (marked unsaved when it changed anything); otherwise it is saved at
    // once. edit gives whether it changed any byte through *changed.
    SessionOutcome changeSet(const std::function<SessionOutcome(bool *changed)> &edit);
    SessionResult editRecord(TMouseProfileInfo &profile,
                             const std::function<SessionResult(TMouseProfileInfo &)> &edit,
                             const std::function<void()> &store, bool *changed);
    quint32 storedRevision() const;

    RegistryStore &m_registry;
    std::unique_ptr<TDM> m_dm;
    quint32 m_revision = 0;
    MouseLink *m_mouse = nullptr;
    bool m_workingCopy = false;
    bool m_unsaved = false;
    // A polling-rate change not yet marked in the store for the next apply.
    bool m_rateChangePending = false;
};

// The translated sentence for an outcome; its detail fills in the why where
// the sentence has a place for it.
QString resultText(const SessionOutcome &outcome);
// Storage errors (RegistryError, ProfileStorageError) carry translated texts.
QString resultText(const std::exception &error);
// The result of a profile edit.
SessionResult sessionResult(ProfileEdits::Result result);

// Puts a recorded macro into the profile as the monitor stores it: named
// "User Recorded" (translated), on button keyIndex and on every button whose
// function plays the recorded macro, and as the profile's first macro.
// Returns the macro as stored.
TMACROKEYINFO putRecordedMacro(TMouseProfileInfo &profile, int keyIndex,
                               const TMACROKEYINFO &recorded);
// Puts macro, as stored, on every button that plays the recorded macro and
// as the profile's first macro.
void playRecordedMacro(TMouseProfileInfo &profile, const TMACROKEYINFO &macro);

// The registry value the session counts saves in, beside the profile set.
using ProfileDefaults::ProfilesRevisionValueName;
