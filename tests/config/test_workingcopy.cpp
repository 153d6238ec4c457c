// The window edits a working copy: edits reach the registry and the profile
// files only through Apply, OK, a Yes to the save question and the profile
// commands; another program's save is followed, or replaced by the next
// commit when the window has unsaved edits; the macro manager keeps the
// profile it was opened for.
#include "mainwindowfixture.h"

#include "config/ui/configpages.h"
#include "config/ui/mainpage.h"
#include "platform/ipc/windowmessenger.h"
#include "shared/profiles/profiledefaults.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

#include <map>

namespace
{

const QString SaveQuestion = u"The settings was changed, save the current setting anyway?"_qs;
const QString StoreNote =
    u"Saved settings were changed by another program; Apply or Save will replace them"_qs;

class WorkingCopyTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Every profile value and .pfd file exists, so that an unwanted
        // write shows as a changed byte.
        ASSERT_EQ(m_profiles->saveAll(), SessionResult::Done);
    }

    // Every registry value and every .pfd file, byte for byte.
    std::map<QString, QByteArray> stored() const
    {
        std::map<QString, QByteArray> all;
        const QString key = QString::fromUtf16(ProfileDefaults::RegistryKeyPath);
        for (const QString &name : m_registry.valueNames(RegistryRoot::CurrentUser, key)) {
            if (m_registry.valueType(RegistryRoot::CurrentUser, key, name) ==
                RegistryValueType::DWord)
                all[u"registry "_qs + name] = QByteArray::number(
                    m_registry.readDword(RegistryRoot::CurrentUser, key, name).value_or(0));
            else
                all[u"registry "_qs + name] =
                    m_registry.readBinary(RegistryRoot::CurrentUser, key, name).value_or("");
        }
        const QDir folder(TDM::GetProfileFolder());
        for (const QFileInfo &info : folder.entryInfoList({u"*.pfd"_qs}, QDir::Files)) {
            QFile file(info.filePath());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << info.filePath().toStdString();
            all[u"file "_qs + info.fileName()] = file.readAll();
        }
        return all;
    }

    // Stored profile 1 as its .pfd file holds it.
    std::unique_ptr<TMouseProfileInfo> firstProfileFile() const
    {
        auto record = std::make_unique<TMouseProfileInfo>();
        EXPECT_EQ(readProfileFile(TDM::GetProfileFolder() + u"/PM3Profile1.pfd"_qs, *record),
                  ProfileFileRead::Ok);
        return record;
    }

    QSlider *slider(const char *name) { return child<QSlider>(name); }

    // A drag of the pointer-speed track, let go at value.
    void dragPointerSpeed(int value)
    {
        QSlider *track = slider("TrackPointSpeed");
        track->setSliderDown(true);
        for (int v = track->value(); v != value; v += v < value ? 1 : -1)
            track->setSliderPosition(v);
        track->setSliderPosition(value);
        track->setSliderDown(false);
    }

    // DPI level 1 to 1600 and 500 Hz, as the user sets them; the store stays
    // as it was after each.
    void editDpiAndRate()
    {
        const auto before = stored();
        m_window->ShowPage(1);
        slider("TrackCPI1X")->setValue(1600);
        EXPECT_EQ(stored(), before) << "DPI";
        m_window->ShowPage(0);
        QTest::mouseClick(child<QRadioButton>("Radio500"), Qt::LeftButton);
        EXPECT_EQ(stored(), before) << "polling rate";
        const TMOUSECONFIGINFO &config = m_profiles->currentProfile().ConfigInfo;
        EXPECT_EQ(config.CPIState[0].CPIX, 1600);
        EXPECT_EQ(config.ReportRate, 500);
        EXPECT_TRUE(m_profiles->hasUnsavedEdits());
    }

    // What another program (qxctl) saves meanwhile.
    void otherProgramSaves(int pointerSpeed, int scrollLines)
    {
        ProfileSession other(m_registry);
        ASSERT_EQ(other.editCurrentProfile([&](TMouseProfileInfo &p) {
            p.ConfigInfo.PointerSpeed = static_cast<Word>(pointerSpeed);
            p.ConfigInfo.VWheelSpeed = static_cast<Word>(scrollLines);
            return SessionResult::Done;
        }),
                  SessionResult::Done);
    }
};

} // namespace

TEST_F(WorkingCopyTest, CancelAndPlainCloseLeaveRegistryAndFilesByteForByte)
{
    struct Case {
        const char *name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Cancel",
         [this] {
             click("BtnCancel");
         }},
        {"close button",
         [this] {
             click("BtnClose");
         }},
        {"Escape",
         [this] {
             QTest::keyClick(m_window.get(), Qt::Key_Escape);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeWindow();
        m_window->show();
        const auto before = stored();
        // Restore can be taken back too.
        m_answer = 1;
        click("BtnRestor");
        EXPECT_EQ(stored(), before) << "Restore";
        editDpiAndRate();
        dragPointerSpeed(17);
        EXPECT_EQ(m_profiles->currentProfile().ConfigInfo.PointerSpeed, 17);
        EXPECT_EQ(stored(), before) << "slider drag";

        m_dialogs.clear();
        m_answer = 2; // "Cancel" to the save question
        c.close();
        EXPECT_FALSE(m_window->isVisible());
        ASSERT_EQ(m_dialogs.size(), 1);
        EXPECT_EQ(m_dialogs[0].second, SaveQuestion);
        EXPECT_EQ(stored(), before);
        // The next start shows what was saved before.
        ASSERT_EQ(m_profiles->reloadAll(), SessionResult::Done);
        EXPECT_EQ(m_profiles->currentProfile().ConfigInfo.ReportRate, 125);
    }
}

TEST_F(WorkingCopyTest, YesSavesEverythingWithoutWritingTheMouse)
{
    useSimMouse();
    makeWindow();
    m_window->show();
    editDpiAndRate();
    clearSimLog();
    m_answer = 1;
    click("BtnClose");
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_EQ(m_dialogs[0].second, SaveQuestion);
    EXPECT_TRUE(simSets().isEmpty()) << simSets().join(u'\n').toStdString();
    EXPECT_FALSE(m_profiles->hasUnsavedEdits());

    const TDM reloaded(m_registry);
    EXPECT_EQ(reloaded.FCurrentProfileInfo.ConfigInfo.CPIState[0].CPIX, 1600);
    EXPECT_EQ(reloaded.FCurrentProfileInfo.ConfigInfo.ReportRate, 500);
    EXPECT_EQ(firstProfileFile()->ConfigInfo.CPIState[0].CPIX, 1600);
    // The rate is one value for all five profiles.
    TMouseProfileInfo fifth;
    ASSERT_TRUE(reloaded.ReadProfileInfo(fifth, 4));
    EXPECT_EQ(fifth.ConfigInfo.ReportRate, 500);
}

TEST_F(WorkingCopyTest, ApplySavesAndWritesTheMouse)
{
    useSimMouse();
    makeWindow();
    m_window->show();
    editDpiAndRate();
    clearSimLog();
    click("BtnApply");
    EXPECT_TRUE(m_dialogs.isEmpty());
    // The polling rate code 2 (500 Hz) went to address 69.
    const QStringList sets = simSets();
    EXPECT_TRUE(std::any_of(sets.begin(), sets.end(), [](const QString &s) {
        return s.startsWith(u"020245000100fafa02"_qs);
    })) << sets.join(u'\n').toStdString();
    EXPECT_FALSE(m_profiles->hasUnsavedEdits());
    const TDM reloaded(m_registry);
    EXPECT_EQ(reloaded.FCurrentProfileInfo.ConfigInfo.CPIState[0].CPIX, 1600);
    EXPECT_EQ(firstProfileFile()->ConfigInfo.ReportRate, 500);
}

TEST_F(WorkingCopyTest, AnotherProgramsSaveIsShownAtOnceWithoutUnsavedEdits)
{
    makeWindow();
    m_window->show();
    otherProgramSaves(4, 7);
    m_window->followStore();
    EXPECT_EQ(slider("TrackPointSpeed")->value(), 4);
    EXPECT_EQ(slider("TrackScrollSpeed")->value(), 7);
    EXPECT_EQ(m_window->state().apply.PointerSettingsCache.PointerSpeed, 4);
    EXPECT_TRUE(m_window->storeNote().isEmpty());
    EXPECT_TRUE(m_dialogs.isEmpty());
}

TEST_F(WorkingCopyTest, UnsavedEditsAreKeptAndTheNextCommitReplacesTheOtherSave)
{
    makeWindow();
    m_window->show();
    dragPointerSpeed(15);
    otherProgramSaves(4, 7);
    m_window->followStore();
    // The window keeps the user's edit and says what Apply or Save will do.
    EXPECT_EQ(slider("TrackPointSpeed")->value(), 15);
    EXPECT_EQ(m_profiles->currentProfile().ConfigInfo.PointerSpeed, 15);
    EXPECT_EQ(m_window->storeNote(), StoreNote);
    EXPECT_TRUE(child<QLabel>("TextStoreNote")->isVisible());

    // Apply without a mouse still saves: the whole working copy wins.
    click("BtnApply");
    {
        const TDM reloaded(m_registry);
        EXPECT_EQ(reloaded.FCurrentProfileInfo.ConfigInfo.PointerSpeed, 15);
        EXPECT_EQ(reloaded.FCurrentProfileInfo.ConfigInfo.VWheelSpeed, 3);
    }
    m_window->followStore();
    EXPECT_TRUE(m_window->storeNote().isEmpty());
}

TEST_F(WorkingCopyTest, TheMacroManagerKeepsTheProfileItWasOpenedFor)
{
    ASSERT_EQ(m_dm->FProfileGroupIndex, 0);
    const int first = m_dm->FProfileIndex;
    const int second = m_dm->FProfileSettingGroup.ProfileIndexOfProfileGroup[1];
    ASSERT_NE(first, second);
    m_macroManager = [&](TMACROKEYINFOLIST &list, int &index, const QString &, bool &) {
        // The mouse switches to its other memory location meanwhile.
        m_window->monitorMessage(WindowMessages::SwitchProfile, 1);
        EXPECT_EQ(m_dm->FProfileGroupIndex, 0) << "switched under the open manager";
        writeWide(list.MacroInfos[0].szMacroName, u"Edited");
        index = 0;
        return 1;
    };
    makeWindow();
    m_window->show();
    m_window->state().FPlaceButtonTag = 2;
    m_window->pages()->mainPage()->uiMenuEx1ItemsClick(1101);

    // The switch came once the manager had closed.
    EXPECT_EQ(m_dm->FProfileGroupIndex, 1);
    EXPECT_EQ(m_dm->FProfileIndex, second);
    TMouseProfileInfo opened;
    TMouseProfileInfo other;
    ASSERT_TRUE(m_dm->ReadProfileInfo(opened, first));
    ASSERT_TRUE(m_dm->ReadProfileInfo(other, second));
    EXPECT_EQ(readWide(opened.MacroKeyInfoList.MacroInfos[0].szMacroName), u"Edited");
    EXPECT_EQ(readWide(opened.ConfigInfo.ButtonFuncInfo[2].MacroKeyInfo.szMacroName), u"Edited");
    EXPECT_NE(readWide(other.MacroKeyInfoList.MacroInfos[0].szMacroName), u"Edited");
    EXPECT_NE(readWide(other.ConfigInfo.ButtonFuncInfo[2].MacroKeyInfo.szMacroName), u"Edited");
}
