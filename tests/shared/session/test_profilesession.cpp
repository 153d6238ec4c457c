// The profile session: programs that share the store keep each other's
// changes, a save lands whole or not at all, what a failed save says, and
// the switch, apply and recording operations.
#include "profiletestenv.h"
#include "sessionsetup.h"
#include "shared/device/link/mouselink.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/profiles/profileedits.h"
#include "shared/profiles/profilefiles.h"
#include "shared/records/catalogue.h"
#include "shared/session/applysequence.h"
#include "shared/session/profilesession.h"
#include "sim/siminprocessbackend.h"

#include <QDir>
#include <QFileInfo>

#include <map>

using namespace ProfileTest;

namespace
{

// Notes what the session asks of its program, and whether the store was
// locked meanwhile.
class TestHost : public SessionHost
{
public:
    explicit TestHost(FakeRegistryStore &registry) : m_registry(registry) {}
    void showWarning(const QString &, const QString &text) override
    {
        warnings << text;
        lockedDuringIo |= m_registry.exclusiveLockDepth() != 0;
    }
    void startProgress(int) override {}
    void blockWritten(int, int) override { lockedDuringIo |= m_registry.exclusiveLockDepth() != 0; }
    void processEvents() override {}
    void sleepMs(int) override {}
    void startPointerSettings(const TPointerSettingsCache &) override {}
    void notifyMonitor(std::int64_t wParam, std::int64_t lParam) override
    {
        notified.emplace_back(wParam, lParam);
        lockDepthAtNotify = m_registry.exclusiveLockDepth();
    }

    QStringList warnings;
    std::vector<std::pair<std::int64_t, std::int64_t>> notified;
    int lockDepthAtNotify = -1;
    bool lockedDuringIo = false;

private:
    FakeRegistryStore &m_registry;
};

class ProfileSessionTest : public ProfileFixture
{
protected:
    std::unique_ptr<ProfileSession> open()
    {
        return std::make_unique<ProfileSession>(registry, environment());
    }

    // The session reaches this simulated mouse (through a link the fixture
    // keeps beyond the session).
    void attach(ProfileSession &session, std::shared_ptr<InProcessSimMouse> mouse)
    {
        links.push_back(std::make_unique<MouseLink>(createInProcessSimBackend(std::move(mouse)),
                                                    QStringList()));
        session.setMouse(links.back().get());
    }
    std::vector<std::unique_ptr<MouseLink>> links;

    // Every value under the key, by name.
    std::map<QString, QByteArray> snapshot() const
    {
        std::map<QString, QByteArray> values;
        for (const QString &name : registry.valueNames(RegistryRoot::CurrentUser, KeyPath)) {
            if (registry.valueType(RegistryRoot::CurrentUser, KeyPath, name) ==
                RegistryValueType::Binary)
                values[name] = *value(name);
            else
                values[name] = QByteArray::number(
                    *registry.readDword(RegistryRoot::CurrentUser, KeyPath, name));
        }
        return values;
    }

    TMouseProfileInfo storedProfile(int n) const
    {
        return recordOf<TMouseProfileInfo>(
            value(QStringLiteral("PM3Profile%1.pfd").arg(n)).value_or(QByteArray()));
    }

    static std::function<SessionResult(TMouseProfileInfo &)> pointerSpeed(int speed)
    {
        return [speed](TMouseProfileInfo &p) {
            return sessionResult(ProfileEdits::setPointerSpeed(p, speed));
        };
    }
};

TEST_F(ProfileSessionTest, ProgramsEditingDifferentFieldsKeepEachOthersChanges)
{
    // Three programs open the set, then change one field each in turn: each
    // notices the others' saves and reloads before its own edit.
    auto first = open();
    auto second = open();
    auto third = open();
    ASSERT_EQ(first->editCurrentProfile(pointerSpeed(7)), SessionResult::Done);
    EXPECT_TRUE(second->isStale());
    ASSERT_EQ(second->editCurrentProfile([](TMouseProfileInfo &p) {
        return sessionResult(ProfileEdits::setScrollLines(p, 9));
    }),
              SessionResult::Done);
    ASSERT_EQ(third->setReportRate(250), SessionResult::Done);
    EXPECT_FALSE(third->isStale());
    EXPECT_EQ(registry.exclusiveLockDepth(), 0);

    const TMouseProfileInfo stored = storedProfile(1);
    EXPECT_EQ(stored.ConfigInfo.PointerSpeed, 7);
    EXPECT_EQ(stored.ConfigInfo.VWheelSpeed, 9);
    EXPECT_EQ(stored.ConfigInfo.ReportRate, 250);
    // The first program, long-lived, sees all of it after a refresh.
    ASSERT_EQ(first->refreshIfStale(), SessionResult::Done);
    EXPECT_EQ(first->currentProfile().ConfigInfo.VWheelSpeed, 9);
    EXPECT_EQ(first->currentProfile().ConfigInfo.ReportRate, 250);
}

// The window's working copy: edits, Restore and the polling rate stay in
// memory; a switch saves only the set records; saveAll commits everything,
// the rate-change mark included. Another program's save is followed when
// nothing is unsaved and replaced by the next commit otherwise.
TEST_F(ProfileSessionTest, TheWorkingCopyReachesTheStoreOnlyThroughACommit)
{
    auto window = open();
    ASSERT_EQ(window->saveAll(), SessionResult::Done);
    window->keepEditsUntilCommit();
    const auto saved = snapshot();
    const QString rateMark = QString::fromUtf16(ProfileDefaults::ReportRateChangedValueName);

    ASSERT_EQ(window->editCurrentProfile(pointerSpeed(7)), SessionResult::Done);
    ASSERT_EQ(window->setReportRate(500), SessionResult::Done);
    ASSERT_EQ(window->editProfile(3, pointerSpeed(2)), SessionResult::Done);
    EXPECT_EQ(snapshot(), saved);
    EXPECT_TRUE(window->hasUnsavedEdits());
    // An edit that changes no byte leaves nothing unsaved.
    auto same = open();
    same->keepEditsUntilCommit();
    ASSERT_EQ(same->editCurrentProfile([](TMouseProfileInfo &) { return SessionResult::Done; }),
              SessionResult::Done);
    EXPECT_FALSE(same->hasUnsavedEdits());

    // A switch saves the set records alone; the edit goes along in memory.
    TestHost host(registry);
    EXPECT_EQ(window->switchProfileGroup(1, host), SessionResult::MouseUnreachable);
    EXPECT_EQ(storedProfile(1).ConfigInfo.PointerSpeed, 10);
    EXPECT_EQ(open()->dm().FProfileGroupIndex, 1);
    ASSERT_EQ(window->switchProfileGroup(0, host), SessionResult::MouseUnreachable);
    EXPECT_EQ(window->currentProfile().ConfigInfo.PointerSpeed, 7);

    // Another program saves: the unsaved edits stay, and win the commit.
    auto other = open();
    ASSERT_EQ(other->editCurrentProfile([](TMouseProfileInfo &p) {
        return sessionResult(ProfileEdits::setScrollLines(p, 9));
    }),
              SessionResult::Done);
    EXPECT_EQ(window->followStore(), ProfileSession::StoreFollow::EditsKept);
    EXPECT_EQ(window->currentProfile().ConfigInfo.PointerSpeed, 7);
    ASSERT_EQ(window->saveAll(), SessionResult::Done);
    EXPECT_FALSE(window->hasUnsavedEdits());
    EXPECT_EQ(storedProfile(1).ConfigInfo.PointerSpeed, 7);
    EXPECT_EQ(storedProfile(1).ConfigInfo.VWheelSpeed, 3);
    EXPECT_EQ(storedProfile(1).ConfigInfo.ReportRate, 500);
    EXPECT_EQ(storedProfile(4).ConfigInfo.PointerSpeed, 2);
    EXPECT_EQ(registry.readDword(RegistryRoot::CurrentUser, KeyPath, rateMark), 1u);
    EXPECT_EQ(window->followStore(), ProfileSession::StoreFollow::Unchanged);

    // Nothing unsaved: another program's save is taken at once; Restore
    // stays in memory.
    ASSERT_EQ(other->editCurrentProfile(pointerSpeed(4)), SessionResult::Done);
    EXPECT_EQ(window->followStore(), ProfileSession::StoreFollow::Refreshed);
    EXPECT_EQ(window->currentProfile().ConfigInfo.PointerSpeed, 4);
    const auto later = snapshot();
    ASSERT_EQ(window->restoreCurrentProfile(), SessionResult::Done);
    EXPECT_EQ(window->currentProfile().ConfigInfo.PointerSpeed, 10);
    EXPECT_EQ(snapshot(), later);
}

TEST_F(ProfileSessionTest, ARefusedEditChangesNothingAndSavesNothing)
{
    auto session = open();
    const auto before = snapshot();
    const Integer speed = session->currentProfile().ConfigInfo.PointerSpeed;
    EXPECT_EQ(session->editCurrentProfile(pointerSpeed(99)), SessionResult::OutOfRange);
    EXPECT_EQ(session->currentProfile().ConfigInfo.PointerSpeed, speed);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(resultText(SessionResult::OutOfRange), QStringLiteral("The value is out of range."));
}

TEST_F(ProfileSessionTest, ASaveThatFailsHalfWayLeavesEveryValueAsItWas)
{
    auto session = open();
    ASSERT_EQ(session->saveAll(), SessionResult::Done);
    const auto before = snapshot();
    for (int writes : {0, 1, 3, 6}) {
        registry.failWritesAfter(writes);
        const SessionOutcome failed = session->setReportRate(writes == 0 ? 250 : 500);
        EXPECT_EQ(failed, SessionResult::StorageFailed) << writes;
        EXPECT_EQ(snapshot(), before) << writes;
        EXPECT_TRUE(resultText(failed).startsWith(QStringLiteral("Cannot save the profiles: ")));
        EXPECT_EQ(registry.exclusiveLockDepth(), 0);
    }
    registry.setWritable(true);
    ASSERT_EQ(session->setReportRate(500), SessionResult::Done);
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(storedProfile(n).ConfigInfo.ReportRate, 500) << n;
}

TEST_F(ProfileSessionTest, AChangeWhoseSaveFailsIsAnnouncedAllTheSame)
{
    auto session = open();
    int announced = 0;
    QObject::connect(session.get(), &ProfileSession::profileChanged, [&] { ++announced; });
    TestHost host(registry);
    registry.failWritesAfter(0);
    // The set in memory has switched: a window must show it.
    EXPECT_EQ(session->switchProfileGroup(1, host), SessionResult::StorageFailed);
    EXPECT_EQ(session->dm().FProfileGroupIndex, 1);
    EXPECT_EQ(announced, 1);
    // A refused edit changes nothing and says nothing.
    EXPECT_EQ(session->editCurrentProfile(pointerSpeed(99)), SessionResult::OutOfRange);
    EXPECT_EQ(announced, 1);
}

TEST_F(ProfileSessionTest, AProfileFileThatCannotBeWrittenIsNamedAfterTheStoreIsSaved)
{
    auto session = open();
    // A folder where the second profile file belongs: no file can replace it.
    const QString blocked = home.profileFolder() + QStringLiteral("/PM3Profile2.pfd");
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));

    const SessionOutcome edited = session->editCurrentProfile(pointerSpeed(3));
    EXPECT_EQ(edited, SessionResult::FilesNotSaved);
    const QString text = resultText(edited);
    EXPECT_TRUE(text.contains(QStringLiteral("saved in the settings store"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PM3Profile2.pfd"))) << text.toStdString();
    // The store has the change; the other files were written whole.
    EXPECT_EQ(storedProfile(1).ConfigInfo.PointerSpeed, 3);
    for (int n : {1, 3, 4, 5}) {
        const QFileInfo file(home.profileFolder() + QStringLiteral("/PM3Profile%1.pfd").arg(n));
        EXPECT_EQ(file.size(), qint64(sizeof(TMouseProfileInfo))) << n;
    }
}

TEST_F(ProfileSessionTest, SwitchSavesTheChoiceWritesTheMouseAndTellsTheMonitorUnlocked)
{
    auto session = open();
    auto mouse = std::make_shared<InProcessSimMouse>();
    attach(*session, mouse);
    TestHost host(registry);

    EXPECT_EQ(session->switchProfileGroup(2, host), SessionResult::NoSuchLocation);
    EXPECT_TRUE(host.notified.empty());

    ASSERT_EQ(session->switchProfileGroup(1, host), SessionResult::Done);
    const auto group =
        recordOf<TProfileSettingGroup>(*value(QStringLiteral("PM3ProfileSettingGroup.pfd")));
    EXPECT_EQ(group.CurrentProfileGroup, 1);
    EXPECT_EQ(registry.readDword(RegistryRoot::CurrentUser, KeyPath, QStringLiteral("ProfileID")),
              1u);
    const std::uint8_t inUse = mouse->withModel([](SimMouseModel &m) { return m.memory()[64]; });
    EXPECT_EQ(inUse, 1);
    ASSERT_EQ(host.notified.size(), 1u);
    EXPECT_EQ(host.notified[0], std::make_pair(std::int64_t{1}, std::int64_t{1}));
    EXPECT_EQ(host.lockDepthAtNotify, 0);

    // Without a usable backend only the stored choice changes.
    MouseLink none(nullptr, QStringList(), QStringLiteral("no backend here"));
    session->setMouse(&none);
    TestHost unreachable(registry);
    const SessionOutcome switched = session->switchProfileGroup(0, unreachable);
    EXPECT_EQ(switched, SessionResult::MouseUnreachable);
    EXPECT_EQ(resultText(switched), QStringLiteral("Cannot reach the mouse: no backend here"));
    EXPECT_EQ(recordOf<TProfileSettingGroup>(*value(QStringLiteral("PM3ProfileSettingGroup.pfd")))
                  .CurrentProfileGroup,
              0);
    EXPECT_TRUE(unreachable.notified.empty());
}

TEST_F(ProfileSessionTest, ARateChangeOfOneProgramEndsTheNextApplyOfAnother)
{
    ASSERT_EQ(open()->setReportRate(500), SessionResult::Done);
    EXPECT_EQ(
        registry.readDword(RegistryRoot::CurrentUser, KeyPath, QStringLiteral("ReportRateChanged")),
        1u);

    auto session = open();
    auto mouse = std::make_shared<InProcessSimMouse>();
    attach(*session, mouse);
    TestHost host(registry);
    ApplyState state;
    ASSERT_EQ(session->apply(host, state), SessionResult::Done);
    ASSERT_EQ(host.notified.size(), 1u);
    EXPECT_EQ(host.notified[0].first, 0); // the mode byte after a rate change
    EXPECT_EQ(host.lockDepthAtNotify, 0);
    EXPECT_FALSE(
        registry.readDword(RegistryRoot::CurrentUser, KeyPath, QStringLiteral("ReportRateChanged"))
            .has_value());

    // The next apply is an ordinary one.
    ApplyState next;
    ASSERT_EQ(session->apply(host, next), SessionResult::Done);
    EXPECT_EQ(host.notified.back().first, 1);
}

TEST_F(ProfileSessionTest, ApplyWithoutAMouseSavesTheSetAndSaysSo)
{
    auto session = open();
    auto mouse = std::make_shared<InProcessSimMouse>();
    mouse->unplug();
    attach(*session, mouse);
    TestHost host(registry);
    ApplyState state;
    const SessionOutcome applied = session->apply(host, state);
    EXPECT_EQ(applied, SessionResult::NoMouse);
    EXPECT_EQ(resultText(applied),
              QStringLiteral("Please connect your mouse device before apply new settings!"));
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(value(QStringLiteral("PM3Profile%1.pfd").arg(n)).has_value()) << n;
    EXPECT_EQ(registry.exclusiveLockDepth(), 0);
}

// Answers the file dialogs with one path, keeps what it was shown and, given
// the store, notes its lock depth while a dialog is open.
class PathDialogs : public ProfileFileDialogs
{
public:
    explicit PathDialogs(QString path) : m_path(std::move(path)) {}
    PathDialogs(FakeRegistryStore &registry, QString path)
        : m_registry(&registry), m_path(std::move(path))
    {
    }
    QString openFile(const QString &) override { return answer(); }
    QString saveFile(const QString &) override { return answer(); }
    void showMessage(const QString &text) override { shown << text; }
    QList<int> depths;
    QStringList shown;

private:
    QString answer()
    {
        if (m_registry)
            depths << m_registry->exclusiveLockDepth();
        return m_path;
    }

    FakeRegistryStore *m_registry = nullptr;
    QString m_path;
};

TEST_F(ProfileSessionTest, TheStoreIsFreeWhileTheMouseIsWrittenOrADialogIsOpen)
{
    auto session = open();
    auto mouse = std::make_shared<InProcessSimMouse>();
    attach(*session, mouse);

    TestHost host(registry);
    ApplyState state;
    ASSERT_EQ(session->apply(host, state), SessionResult::Done);
    EXPECT_FALSE(host.lockedDuringIo);

    mouse->unplug();
    TestHost warned(registry);
    ApplyState again;
    ASSERT_EQ(session->apply(warned, again), SessionResult::NoMouse);
    ASSERT_EQ(warned.warnings.size(), 1);
    EXPECT_FALSE(warned.lockedDuringIo);

    const QString file = QDir(home.path()).filePath(QStringLiteral("free.pfd"));
    PathDialogs dialogs(registry, file);
    ASSERT_EQ(session->exportProfile(dialogs, home.path()), SessionResult::Done);
    ASSERT_EQ(session->importProfile(dialogs, home.path()), SessionResult::Done);
    EXPECT_EQ(dialogs.depths, (QList<int>{0, 0}));
}

TEST_F(ProfileSessionTest, ARecordedMacroIsStoredInTheCurrentProfileAndItsOwnValue)
{
    auto session = open();
    auto recorded = zeroedRecord<TMACROKEYINFO>();
    recorded.MacroListCount = 1;
    recorded.MacroList[0].nKeyType = 1;
    TMACROKEYINFO stored{};
    ASSERT_EQ(session->storeRecordedMacro(3, recorded, &stored), SessionResult::Done);
    EXPECT_EQ(QString::fromStdU16String(readWide(stored.szMacroName)),
              QStringLiteral("User Recorded"));

    auto later = open();
    EXPECT_EQ(later->currentProfile().ConfigInfo.ButtonFuncInfo[3].MacroKeyInfo.MacroListCount, 1);
    EXPECT_EQ(later->currentProfile().MacroKeyInfoList.MacroInfos[0].MacroListCount, 1);
    EXPECT_EQ(*value(QStringLiteral("RecordRPROFILE.pfd")), bytesOf(stored));
}

TEST_F(ProfileSessionTest, TheWindowTakesTheRecordedMacroOntoTheButtonsThatPlayIt)
{
    auto session = open();
    ASSERT_EQ(session->editCurrentProfile([](TMouseProfileInfo &profile) {
        // Buttons 0 and 8 play the recorded macro, buttons 1 and 9 (the last
        // entry a profile's buttons reach) a macro bound to entry 0, button 2
        // a macro bound to entry 3, button 3 something else; entry 10 is no
        // button.
        TBTNFUNCINFO *entries = profile.ConfigInfo.ButtonFuncInfo;
        for (int k : {0, 8, 10})
            entries[k].FunctionIndex = RowMacroPlay;
        for (int k : {1, 9}) {
            entries[k].FunctionIndex = RowMacro;
            entries[k].MacroKeyInfo.nMacroIndex = 0;
            entries[k].MenuCommand = 1102;
        }
        entries[2].FunctionIndex = RowMacro;
        entries[2].MacroKeyInfo.nMacroIndex = 3;
        entries[3].FunctionIndex = 0;
        return SessionResult::Done;
    }),
              SessionResult::Done);

    // Another program (the monitor) stores the recording.
    auto monitor = open();
    auto recorded = zeroedRecord<TMACROKEYINFO>();
    recorded.MacroListCount = 2;
    recorded.nLoopCount = 1;
    recorded.nMacroIndex = 7;
    setupDm(*monitor).SaveBackRecordMacroInfoToRegistry(recorded);

    ASSERT_EQ(session->takeRecordedMacro(), SessionResult::Done);
    const auto reopened = open();
    for (const ProfileSession *seen : {session.get(), reopened.get()}) {
        const TMouseProfileInfo &profile = seen->currentProfile();
        const TBTNFUNCINFO *entries = profile.ConfigInfo.ButtonFuncInfo;
        for (int k : {0, 1, 8, 9}) {
            SCOPED_TRACE(k);
            EXPECT_EQ(entries[k].MacroKeyInfo.MacroListCount, 2);
            EXPECT_EQ(entries[k].MacroKeyInfo.nMacroIndex, 0);
            EXPECT_EQ(entries[k].FunctionType, FunctionTypeMacro);
            EXPECT_EQ(entries[k].MenuCommand, 0);
        }
        EXPECT_EQ(entries[0].FunctionIndex, RowMacroPlay);
        EXPECT_EQ(entries[2].MacroKeyInfo.MacroListCount, 0);
        EXPECT_EQ(entries[3].MacroKeyInfo.MacroListCount, 0);
        EXPECT_EQ(entries[10].MacroKeyInfo.MacroListCount, 0);
        EXPECT_EQ(profile.MacroKeyInfoList.MacroInfos[0].MacroListCount, 2);
    }
    EXPECT_FALSE(session->currentMacroFolder().isEmpty());
    EXPECT_FALSE(session->currentProfileFolder().isEmpty());
}

} // namespace

namespace
{

TEST_F(ProfileSessionTest, AReloadTakesEveryStoredProfileThatAnotherProgramSaved)
{
    auto reader = open();
    auto writer = open();
    for (int index = 0; index < StoredProfileCount; ++index) {
        SCOPED_TRACE(index);
        ASSERT_EQ(writer->editProfile(index, pointerSpeed(11 + index)), SessionResult::Done);
        ASSERT_EQ(reader->reloadAll(), SessionResult::Done);
        auto profile = zeroedRecord<TMouseProfileInfo>();
        ASSERT_TRUE(reader->dm().ReadProfileInfo(profile, index));
        EXPECT_EQ(profile.ConfigInfo.PointerSpeed, 11 + index);
    }
}

TEST_F(ProfileSessionTest, AnImportIsOneSaveThatOtherProgramsSee)
{
    auto importer = open();
    auto other = open();
    ASSERT_EQ(importer->editCurrentProfile(pointerSpeed(4)), SessionResult::Done);
    ASSERT_EQ(other->refreshIfStale(), SessionResult::Done);
    auto record = std::make_unique<TMouseProfileInfo>(importer->currentProfile());
    record->ConfigInfo.PointerSpeed = 17;
    const QString file = home.path() + QStringLiteral("/imported.pfd");
    writeFile(file, bytesOf(*record));

    PathDialogs dialogs(file);
    // Whole or not at all: a write that fails half-way leaves every value.
    const auto before = snapshot();
    registry.failWritesAfter(1);
    EXPECT_EQ(importer->importProfile(dialogs, home.path()), SessionResult::StorageFailed);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(other->isStale());
    registry.setWritable(true);

    const int commits = registry.commitCount();
    ASSERT_EQ(importer->importProfile(dialogs, home.path()), SessionResult::Done);
    // Every value of the import lands in one transaction with a new revision.
    EXPECT_EQ(registry.commitCount(), commits + 1);
    EXPECT_TRUE(other->isStale());
    ASSERT_EQ(other->refreshIfStale(), SessionResult::Done);
    EXPECT_EQ(other->currentProfile().ConfigInfo.PointerSpeed, 17);
}

TEST_F(ProfileSessionTest, AnImportOfAFileOverOneMebibyteSaysItIsTooLarge)
{
    auto session = open();
    ASSERT_EQ(session->saveAll(), SessionResult::Done);
    QByteArray huge = bytesOf(session->currentProfile());
    huge.append(QByteArray(1024 * 1024, '\x01'));
    const QString file = home.path() + QStringLiteral("/huge.pfd");
    writeFile(file, huge);
    const QByteArray before = *value(QStringLiteral("PM3Profile1.pfd"));
    PathDialogs dialogs(file);
    const SessionOutcome imported = session->importProfile(dialogs, home.path());
    EXPECT_EQ(imported, SessionResult::FileTooLarge);
    EXPECT_EQ(resultText(imported),
              QStringLiteral("%1 is too large to be a profile file (more than 1 MiB; a profile "
                             "file has 109816 bytes).")
                  .arg(QDir::toNativeSeparators(file)));
    EXPECT_EQ(*value(QStringLiteral("PM3Profile1.pfd")), before);
    EXPECT_EQ(bytesOf(session->currentProfile()), before);
}

TEST_F(ProfileSessionTest, AnExportToAFolderThatCannotBeWrittenSaysSo)
{
    auto session = open();
    PathDialogs dialogs(home.path() + QStringLiteral("/no such folder/profile.pfd"));
    EXPECT_EQ(session->exportProfile(dialogs, home.path()), SessionResult::NoPermission);
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("No permission to save file!please change directory!")});
    EXPECT_EQ(resultText(SessionResult::NoPermission),
              QStringLiteral("No permission to save file!please change directory!"));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/no such folder")));
}

} // namespace
