// The bottom bar of the main window: Apply and OK with the progress display,
// a failed apply, Restore, Load File and Save As, the profile buttons, and
// the monitor's messages that arrive while an apply runs.
#include "mainwindowfixture.h"

#include "config/ui/menuex.h"
#include "config/ui/profilefiledialogs.h"
#include "platform/ipc/windowmessenger.h"
#include "shared/apply/tuithread.h"
#include "shared/macros/uimacroclass.h"
#include "shared/profiles/profiledefaults.h"
#include "waituntil.h"
#include "whenmodal.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

namespace
{

class BottomBarTest : public MainWindowTest
{
protected:
    // The values the progress bar shows, and whether the window was visible
    // at each.
    void watchBar()
    {
        QObject::connect(child<QProgressBar>("ProgressBarTime"), &QProgressBar::valueChanged,
                         m_window.get(), [this](int value) {
                             m_barValues << value;
                             m_windowVisibleAtBar << m_window->isVisible();
                         });
    }
    bool barHidden() { return !child<QProgressBar>("ProgressBarTime")->isVisible(); }

    QList<int> m_barValues;
    QList<bool> m_windowVisibleAtBar;
};

const QString PhaseStart = u"0206000000000000"_qs;
const QString ModeNormal = u"0201010000000000"_qs;

} // namespace

TEST_F(BottomBarTest, ApplyWritesTheMouseAndTheBarRunsFromHalfThenFromEmpty)
{
    useSimMouse();
    makeWindow();
    m_window->show();
    watchBar();
    m_window->state().apply.SettingsChanged = true;

    struct Round {
        QList<int> values;
    };
    // The first apply after start shows the bar from 50, later ones from 0;
    // the 91 stays a second and the bar then hides at 0.
    const QList<Round> rounds = {{{60, 70, 80, 90, 91, 0}},
                                 {{10, 20, 30, 40, 50, 60, 70, 80, 90, 91, 0}}};
    for (const Round &round : rounds) {
        m_barValues.clear();
        clearSimLog();
        click("BtnApply");
        EXPECT_TRUE(child<QPushButton>("BtnApply")->isEnabled());
        EXPECT_FALSE(m_window->isApplying());
        const QStringList sets = simCommands();
        ASSERT_GE(sets.size(), 14);
        EXPECT_TRUE(sets.first().startsWith(PhaseStart));
        EXPECT_TRUE(sets.last().startsWith(ModeNormal));
        EXPECT_TRUE(m_dialogs.isEmpty());
        ASSERT_TRUE(qxtest::waitUntil([&] { return barHidden() && !m_barValues.isEmpty(); }));
        EXPECT_EQ(m_barValues, round.values);
    }
    EXPECT_FALSE(m_window->state().apply.SettingsChanged);
    // The pointer settings went to the desktop on a worker.
    ASSERT_TRUE(TuiThread::waitForAll(10000));
    EXPECT_FALSE(m_pointer->calls().empty());
}

TEST_F(BottomBarTest, OkClosesOnlyOnceTheBarHasGoneAndNotWithoutAMouse)
{
    // No mouse: the warning, and the window stays.
    makeWindow();
    m_window->show();
    watchBar();
    click("BtnOK");
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_EQ(m_dialogs[0],
              qMakePair(u"Warning"_qs,
                        u"Please connect your mouse device before apply new settings!"_qs));
    QTest::qWait(700); // past the close timer's interval
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_barValues.isEmpty());
    EXPECT_TRUE(child<QPushButton>("BtnOK")->isEnabled());

    // With the mouse: the window stays while the bar runs, then closes.
    m_dialogs.clear();
    useSimMouse();
    makeWindow();
    m_window->show();
    watchBar();
    click("BtnOK");
    EXPECT_TRUE(m_window->isVisible());
    ASSERT_TRUE(qxtest::waitUntil([&] { return !m_window->isVisible(); }));
    EXPECT_EQ(m_barValues.value(m_barValues.size() - 1), 0);
    EXPECT_EQ(m_windowVisibleAtBar, QList<bool>(m_barValues.size(), true));
    EXPECT_TRUE(m_dialogs.isEmpty());
}

TEST_F(BottomBarTest, AFailedApplyIsSaidTheProfilesStaySavedAndApplyWorksAgain)
{
    useSimMouse();
    makeWindow();
    m_window->show();
    watchBar();
    m_dm->FCurrentProfileInfo.ConfigInfo.PointerSpeed = 17;
    m_dm->SaveBackToCurrentProfileInfo();
    // The mouse goes when the sequence first lets the event loop run, after
    // its first writes.
    QTimer::singleShot(0, [this] { m_sim->unplug(); });
    click("BtnApply");
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_EQ(m_dialogs[0].first, u"Error"_qs);
    EXPECT_TRUE(m_dialogs[0].second.startsWith(u"The mouse did not accept the settings"_qs))
        << m_dialogs[0].second.toStdString();
    EXPECT_TRUE(barHidden());
    EXPECT_TRUE(child<QPushButton>("BtnApply")->isEnabled());
    {
        TDM reloaded(m_registry);
        EXPECT_EQ(reloaded.FCurrentProfileInfo.ConfigInfo.PointerSpeed, 17);
    }

    // Plugged in again, the next apply goes through.
    m_sim->plug();
    m_dialogs.clear();
    clearSimLog();
    click("BtnApply");
    EXPECT_TRUE(m_dialogs.isEmpty());
    EXPECT_TRUE(simCommands().last().startsWith(ModeNormal));
}

TEST_F(BottomBarTest, AMouseThatHoldsOtherBytesThanWrittenIsAnErrorAndTheProfilesStaySaved)
{
    useSimMouse();
    makeWindow();
    m_window->show();
    m_dm->FCurrentProfileInfo.ConfigInfo.PointerSpeed = 15;
    m_dm->SaveBackToCurrentProfileInfo();
    // The first time the sequence lets the event loop run comes before the
    // first block of location 0: its button table is stored with byte 3 wrong.
    QTimer::singleShot(0, [this] {
        m_sim->withModel([](SimMouseModel &m) {
            m.corruptNextWrite(3);
            return 0;
        });
    });
    click("BtnApply");
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_EQ(m_dialogs[0],
              qMakePair(u"Error"_qs, u"Location 1: button table differs at byte 3"_qs));
    EXPECT_TRUE(barHidden());
    TDM reloaded(m_registry);
    EXPECT_EQ(reloaded.FCurrentProfileInfo.ConfigInfo.PointerSpeed, 15);
}

TEST_F(BottomBarTest, MonitorMessagesAndACloseDuringAnApplyWaitForItsEnd)
{
    useSimMouse();
    makeWindow();
    ASSERT_TRUE(m_window->startMessaging()) << m_window->errorString().toStdString();
    m_window->show();
    // The switch to location 1 and a close come while the mouse is written.
    QTimer::singleShot(0, [this] {
        EXPECT_TRUE(m_window->isApplying());
        WindowMessenger::post(u"TQXCfgMain"_qs, WindowMessages::SwitchProfile, 1, 0);
        m_window->close();
    });
    click("BtnApply");
    EXPECT_TRUE(m_dialogs.isEmpty());
    EXPECT_EQ(m_dm->FProfileGroupIndex, 1);
    // The apply's mode command, then the switch's location byte.
    const QStringList sets = simSets();
    auto find = [&](const QString &start, qsizetype from) {
        for (qsizetype i = from; i < sets.size(); ++i)
            if (sets[i].startsWith(start))
                return i;
        return qsizetype(-1);
    };
    const qsizetype mode = find(ModeNormal, 0);
    const qsizetype location = find(u"020240000100fafa01"_qs, mode < 0 ? 0 : mode);
    EXPECT_GE(mode, 0) << sets.join(u'\n').toStdString();
    EXPECT_GT(location, mode);
    ASSERT_TRUE(qxtest::waitUntil([&] { return !m_window->isVisible(); }));
}

TEST_F(BottomBarTest, RestoreAsksAndOnlyOkRestoresTheFactorySettings)
{
    useSimMouse();
    const auto factory = std::make_unique<TMouseProfileInfo>(m_dm->FCurrentProfileInfo);
    m_dm->FCurrentProfileInfo.ConfigInfo.PointerSpeed = 3;
    m_dm->FCurrentProfileInfo.ConfigInfo.LEDConfig = {0x11, 0x22, 0x33, 3, 1, 0};
    m_dm->SaveBackToCurrentProfileInfo();
    const auto changed = std::make_unique<TMouseProfileInfo>(m_dm->FCurrentProfileInfo);

    struct Case {
        int answer;
        bool restored;
    };
    for (const Case c : {Case{2, false}, Case{1, true}}) {
        makeWindow();
        m_dialogs.clear();
        clearSimLog();
        m_answer = c.answer;
        click("BtnRestor");
        ASSERT_EQ(m_dialogs.size(), 1);
        EXPECT_EQ(m_dialogs[0], qMakePair(u"Reset This Profile"_qs,
                                          u"Are you sure you want to reset this profile ?"_qs));
        const TMouseProfileInfo &expected = c.restored ? *factory : *changed;
        const TMOUSECONFIGINFO &now = m_dm->FCurrentProfileInfo.ConfigInfo;
        EXPECT_EQ(now.PointerSpeed, expected.ConfigInfo.PointerSpeed) << c.answer;
        EXPECT_EQ(m_window->state().LedCache.R, expected.ConfigInfo.LEDConfig.R) << c.answer;
        EXPECT_EQ(m_window->state().LedCache.BRIGHT_LEVEL,
                  expected.ConfigInfo.LEDConfig.BRIGHT_LEVEL)
            << c.answer;
        EXPECT_EQ(m_window->state().apply.SettingsChanged, c.restored) << c.answer;
        // Nothing of the profile reaches the mouse before Apply.
        for (const QString &set : simSets())
            EXPECT_FALSE(set.startsWith(u"0202"_qs) || set.startsWith(u"0206"_qs))
                << set.toStdString();
    }
    // Restored and asked to save when closing.
    m_dialogs.clear();
    m_answer = 2;
    m_window->show();
    click("BtnCancel");
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_EQ(m_dialogs[0].first, u"Warning"_qs);
}

TEST_F(BottomBarTest, SaveAsAndLoadFileThroughTheFileDialogs)
{
    makeWindow();
    const QString folder = m_window->state().FProfilePath;
    const QString saved = m_dir.filePath(u"mine.pfd"_qs);
    const QString wrong = m_dir.filePath(u"wrong.pfd"_qs);
    {
        QFile file(wrong);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(300, '\x07'));
    }
    m_dm->FCurrentProfileInfo.ConfigInfo.PointerSpeed = 17;
    m_dm->SaveBackToCurrentProfileInfo();

    // Save As writes the current profile where the dialog says.
    m_files->saveAnswer = saved;
    click("BtnSave");
    EXPECT_TRUE(QFile::exists(saved));
    ASSERT_EQ(m_files->folders.size(), 1);
    EXPECT_EQ(QDir::cleanPath(m_files->folders[0]), QDir::cleanPath(folder));
    // A cancelled save says nothing.
    m_files->saveAnswer.clear();
    click("BtnSave");
    EXPECT_TRUE(m_dialogs.isEmpty());

    m_dm->FCurrentProfileInfo.ConfigInfo.PointerSpeed = 4;
    m_dm->SaveBackToCurrentProfileInfo();
    struct Case {
        QString file;
        int language;
        int speedAfter;
        QList<QPair<QString, QString>> dialogs;
    };
    const QList<Case> cases = {
        {QString(), 0, 4, {}},
        {wrong, 0, 4, {{u"Warning"_qs, u"Gaming Mouse Profile Version Incorrect!"_qs}}},
        {wrong, 1, 4, {{u"警告"_qs, u"游戏鼠标配置文件版本不正确！"_qs}}},
        {saved, 0, 17, {}},
    };
    for (const Case &c : cases) {
        m_window->setLanguageBoxIndex(c.language);
        m_dialogs.clear();
        m_files->openAnswer = c.file;
        click("BtnLoad");
        EXPECT_EQ(m_dialogs, c.dialogs) << c.file.toStdString();
        EXPECT_EQ(m_dm->FCurrentProfileInfo.ConfigInfo.PointerSpeed, c.speedAfter)
            << c.file.toStdString();
    }
    EXPECT_EQ(m_window->state().apply.PointerSettingsCache.PointerSpeed, 17);
    TDM reloaded(m_registry);
    EXPECT_EQ(reloaded.FCurrentProfileInfo.ConfigInfo.PointerSpeed, 17);
}

// Load File takes only what Apply would take, and says why a file cannot be
// read; neither changes the profile or the store.
TEST_F(BottomBarTest, LoadFileRefusesWhatTheMouseCannotTakeAndNamesAnUnreadableFile)
{
    makeWindow();
    ASSERT_EQ(m_profiles->saveAll(), SessionResult::Done);
    const QString key = QString::fromUtf16(ProfileDefaults::RegistryKeyPath);
    const QString value = m_dm->currentProfileStore()->FileName();
    const auto storedBefore = m_registry.readBinary(RegistryRoot::CurrentUser, key, value);
    const auto before = std::make_unique<TMouseProfileInfo>(m_dm->FCurrentProfileInfo);

    // The right version, no polling rate, a function code the mouse lacks.
    const QString odd = m_dir.filePath(u"odd.pfd"_qs);
    {
        auto record = std::make_unique<TMouseProfileInfo>(*before);
        record->ConfigInfo.ReportRate = 0;
        record->ConfigInfo.ButtonFuncInfo[1].DeviceFunction = 300;
        QFile file(odd);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char *>(record.get()), sizeof *record);
    }
    struct Case {
        QString file;
        QStringList said;
    };
    // A regular file whose reading fails even for root.
    const QList<Case> cases = {
        {odd,
         {u"The profile was not imported: "_qs, u"Polling rate is 0"_qs, u"Button 2 is 300"_qs}},
        {u"/proc/self/mem"_qs, {u"The file /proc/self/mem ("_qs, u") cannot be read."_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        m_dialogs.clear();
        m_files->openAnswer = c.file;
        click("BtnLoad");
        ASSERT_EQ(m_dialogs.size(), 1);
        EXPECT_EQ(m_dialogs[0].first, u"Error"_qs);
        for (const QString &part : c.said)
            EXPECT_TRUE(m_dialogs[0].second.contains(part)) << m_dialogs[0].second.toStdString();
        EXPECT_EQ(std::memcmp(&m_dm->FCurrentProfileInfo, before.get(), sizeof *before), 0);
        EXPECT_EQ(m_registry.readBinary(RegistryRoot::CurrentUser, key, value), storedBefore);
    }
}

// Save As and Load File take a profile as JSON by the file's extension; a
// refused document names its field and changes nothing.
TEST_F(BottomBarTest, SaveAsAndLoadFileTakeJsonByItsExtension)
{
    makeWindow();
    m_dm->FCurrentProfileInfo.ConfigInfo.PointerSpeed = 17;
    m_dm->SaveBackToCurrentProfileInfo();
    const QByteArray before(reinterpret_cast<const char *>(&m_dm->FCurrentProfileInfo),
                            sizeof(TMouseProfileInfo));
    const QString saved = m_dir.filePath(u"mine.json"_qs);
    m_files->saveAnswer = saved;
    click("BtnSave");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject doc = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    EXPECT_EQ(doc[u"format"_qs].toInt(), 1);
    EXPECT_EQ(doc[u"pointer"_qs].toObject()[u"speed"_qs].toInt(), 17);

    m_dm->FCurrentProfileInfo.ConfigInfo.PointerSpeed = 4;
    m_dm->SaveBackToCurrentProfileInfo();
    QJsonObject refused = doc;
    refused[u"pollingRate"_qs] = 300;
    const QString bad = m_dir.filePath(u"bad.json"_qs);
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(refused).toJson());
    out.close();
    m_dialogs.clear();
    m_files->openAnswer = bad;
    click("BtnLoad");
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_TRUE(m_dialogs[0].second.contains(u"pollingRate"_qs))
        << m_dialogs[0].second.toStdString();
    EXPECT_EQ(m_dm->FCurrentProfileInfo.ConfigInfo.PointerSpeed, 4);

    m_dialogs.clear();
    m_files->openAnswer = saved;
    click("BtnLoad");
    EXPECT_TRUE(m_dialogs.isEmpty());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&m_dm->FCurrentProfileInfo),
                         sizeof(TMouseProfileInfo)),
              before);
    TDM reloaded(m_registry);
    EXPECT_EQ(reloaded.FCurrentProfileInfo.ConfigInfo.PointerSpeed, 17);
}

TEST_F(BottomBarTest, TheStoreStaysFreeWhileADialogIsOpenOrTheMouseIsWritten)
{
    // Another program (qxctl, the monitor) saves whenever it needs to: the
    // window holds the store's lock for none of these waits.
    makeWindow();
    m_window->show();
    const QString saved = m_dir.filePath(u"free.pfd"_qs);
    m_files->saveAnswer = saved;
    click("BtnSave");
    ASSERT_TRUE(QFile::exists(saved));

    QList<int> depthInFileDialog;
    m_files->whileOpen = [&] {
        depthInFileDialog << m_registry.exclusiveLockDepth();
    };
    m_files->openAnswer = saved;
    click("BtnLoad");
    EXPECT_EQ(depthInFileDialog, QList<int>{0});

    // The no-mouse warning of Apply.
    m_dialogs.clear();
    m_lockDepthAtDialog.clear();
    click("BtnApply");
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_EQ(m_lockDepthAtDialog, QList<int>{0});

    // The writes to the mouse: what runs between the blocks finds it free.
    useSimMouse();
    makeWindow();
    m_window->show();
    QList<int> depthWhileWriting;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (m_window->isApplying())
            depthWhileWriting << m_registry.exclusiveLockDepth();
    });
    probe.start(0);
    click("BtnApply");
    probe.stop();
    ASSERT_FALSE(depthWhileWriting.isEmpty());
    EXPECT_EQ(depthWhileWriting, QList<int>(depthWhileWriting.size(), 0));
}

TEST_F(BottomBarTest, AMouseHoldingOtherSettingsIsSaidByTheIndicatorAndItsApplyLinkFixesIt)
{
    // A fresh mouse holds nothing of the saved profiles.
    useSimMouse();
    m_checkDrift = true;
    makeWindow();
    m_window->show();
    auto *drift = child<QLabel>("TextDrift");
    ASSERT_TRUE(qxtest::waitUntil([&] { return drift->isVisible(); }));
    EXPECT_TRUE(drift->text().startsWith(
        u"The mouse holds other settings than the saved profiles <a href=\"apply\">Apply</a>"_qs))
        << drift->text().toStdString();
    EXPECT_TRUE(m_dialogs.isEmpty());

    emit drift->linkActivated(u"apply"_qs);
    EXPECT_TRUE(m_dialogs.isEmpty());
    EXPECT_FALSE(drift->isVisible());

    // The next connection compares again and finds the saved profiles.
    const int checks = m_window->driftChecks();
    m_hotplug->arrive();
    ASSERT_TRUE(qxtest::waitUntil([&] { return m_window->driftChecks() == checks + 1; }));
    ASSERT_TRUE(qxtest::waitUntil([&] { return !m_window->isCheckingDrift(); }));
    // Its answer, queued before the thread ended, has run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(drift->isVisible());

    // Changed by another program's apply (a factory reset of the mouse):
    // said again on the next connection.
    m_sim->withModel([](SimMouseModel &m) {
        return m.loadMemory(std::vector<std::uint8_t>(m.memory().size(), 0));
    });
    m_hotplug->arrive();
    ASSERT_TRUE(qxtest::waitUntil([&] { return drift->isVisible(); }));
}

TEST_F(BottomBarTest, RestoreAndLoadFileRebuildTheMacroSubmenu)
{
    // The current profile keeps two macros in its list; a restored one only
    // the factory's "User Recorded".
    TMACROKEYINFOLIST &list = m_dm->FCurrentProfileInfo.MacroKeyInfoList;
    list.nMacroInfoCount = 2;
    for (int i = 0; i < 2; ++i) {
        list.MacroInfos[i].nMacroIndex = Word(i);
        TuiMacroClass::SetMacroName(list.MacroInfos[i], i == 0 ? u"Reload"_qs : u"Spray"_qs);
    }
    m_dm->SaveBackToCurrentProfileInfo();
    makeWindow();
    const auto submenu = [this] {
        QStringList captions;
        TuiMenuItemEx *macro = m_window->functionMenu()->Items()->FindByID(11);
        for (int i = 0; macro && i < macro->SubItems()->Count(); ++i)
            captions << macro->SubItems()->Items(i)->Caption();
        return captions.join(u'|').toStdString();
    };
    const std::string withMacros = "Macro Manager|Macro #1 <Reload>|Macro #2 <Spray>";
    ASSERT_EQ(submenu(), withMacros);
    const QString saved = m_dir.filePath(u"macros.pfd"_qs);
    m_files->saveAnswer = saved;
    click("BtnSave");

    m_answer = 1;
    click("BtnRestor");
    EXPECT_EQ(submenu(), "Macro Manager|Macro #1 <User Recorded>");
    m_files->openAnswer = saved;
    click("BtnLoad");
    EXPECT_EQ(m_dialogs.size(), 1); // only Restore's question
    EXPECT_EQ(submenu(), withMacros);
}

TEST_F(BottomBarTest, ProfileButtonsSwitchWithoutAskingAndTellTheMouse)
{
    useSimMouse();
    makeWindow();
    m_window->show();
    ASSERT_TRUE(m_registry.createKey(RegistryRoot::CurrentUser,
                                     QString::fromUtf16(ProfileDefaults::RegistryKeyPath)));
    m_window->state().apply.SettingsChanged = true;
    for (int group : {1, 0}) {
        clearSimLog();
        click(group == 1 ? "BtnProfile2" : "BtnProfile1");
        EXPECT_EQ(m_dm->FProfileGroupIndex, group);
        EXPECT_EQ(child<QPushButton>("BtnProfile1")->isChecked(), group == 0);
        EXPECT_EQ(child<QPushButton>("BtnProfile2")->isChecked(), group == 1);
        const QStringList sets = simSets();
        ASSERT_GE(sets.size(), 2);
        // The location byte at address 64, then the mode command.
        EXPECT_TRUE(sets[0].startsWith(u"020240000100fafa0%1"_qs.arg(group)))
            << sets[0].toStdString();
        EXPECT_TRUE(sets[1].startsWith(u"020101"_qs)) << sets[1].toStdString();
        EXPECT_EQ(m_registry.readDword(RegistryRoot::CurrentUser,
                                       QString::fromUtf16(ProfileDefaults::RegistryKeyPath),
                                       QString::fromUtf16(ProfileDefaults::ProfileIdValueName)),
                  std::optional<quint32>(quint32(group)));
    }
    EXPECT_TRUE(m_dialogs.isEmpty());
    EXPECT_TRUE(m_window->state().apply.SettingsChanged);
}

// The window's file dialogs offer both kinds; a name typed without an
// extension gets that of the kind chosen.
TEST(ProfileFileDialogsTest, OfferPfdAndJsonAndTheNameFollowsTheChosenKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QtProfileFileDialogs dialogs(nullptr, {});
    const QString folder = dir.path() + QLatin1Char('/');
    const QString json = dir.filePath(u"mine.json"_qs);
    QFile(json).open(QIODevice::WriteOnly);

    QStringList filters;
    qxtest::whenModal<QFileDialog>([&](QFileDialog &d) {
        filters = d.nameFilters();
        d.selectFile(json);
        static_cast<QDialog &>(d).accept(); // public in QDialog
    });
    EXPECT_EQ(dialogs.openFile(folder), json);
    EXPECT_EQ(filters, QStringList({u"pfd, json (*.pfd *.json)"_qs, u"pfd (*.pfd)"_qs,
                                    u"json (*.json)"_qs}));

    for (const QString &kind : {u"pfd (*.pfd)"_qs, u"json (*.json)"_qs}) {
        qxtest::whenModal<QFileDialog>([&](QFileDialog &d) {
            filters = d.nameFilters();
            d.selectNameFilter(kind);
            emit d.filterSelected(kind); // as the user's choice in the box
            // Typed into the name box, as a user does: selectFile() races the
            // dialog's reading of its folder, which may select the folder
            // itself. Ended as the Save button ends it.
            auto *name = d.findChild<QLineEdit *>(u"fileNameEdit"_qs);
            ASSERT_NE(name, nullptr);
            name->setText(u"typed"_qs);
            static_cast<QDialog &>(d).done(QDialog::Accepted); // public in QDialog
        });
        const QString saved = dialogs.saveFile(folder);
        EXPECT_EQ(filters, QStringList({u"pfd (*.pfd)"_qs, u"json (*.json)"_qs}));
        EXPECT_EQ(QFileInfo(saved).fileName(),
                  kind.startsWith(u"json"_qs) ? u"typed.json"_qs : u"typed.pfd"_qs);
    }
}
