// The profile manager: first start, loading the profile set, switching,
// write-back, saving and the config.ini options.
#include "profiletestenv.h"
#include "shared/common/programconfig.h"
#include "shared/common/programdata.h"
#include "shared/profiles/otherconfig.h"
#include "shared/profiles/profileerror.h"

#include <QFileInfo>

using namespace ProfileTest;

namespace
{

const QString SettingGroupValue = QStringLiteral("PM3ProfileSettingGroup.pfd");
const QString AllSettingsValue = QStringLiteral("PM3PROFILE.pfd");

QString profileValue(int n)
{
    return QStringLiteral("PM3Profile%1.pfd").arg(n);
}

QStringList lines(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

QString wide(const std::u16string &text)
{
    return QString::fromStdU16String(text);
}

// A stored profile told apart by its report rate.
QByteArray profileWithReportRate(Word rate)
{
    auto profile = std::make_unique<TMouseProfileInfo>(zeroedRecord<TMouseProfileInfo>());
    profile->ProfileHeader.FFileVersion = ProfileRecordVersion;
    profile->ConfigInfo.ReportRate = rate;
    return bytesOf(*profile);
}

using ProfileManagerTest = ProfileFixture;

TEST_F(ProfileManagerTest, FirstStartWritesTheSetRecordsAndCreatesTheFolders)
{
    ASSERT_FALSE(registry.keyExists(RegistryRoot::CurrentUser, KeyPath));
    const auto dm = startManager();

    EXPECT_TRUE(registry.keyExists(RegistryRoot::CurrentUser, KeyPath));
    EXPECT_EQ(registry.valueNames(RegistryRoot::CurrentUser, KeyPath),
              QStringList({SettingGroupValue, AllSettingsValue}));
    ASSERT_EQ(value(SettingGroupValue)->size(), 30964);
    ASSERT_EQ(value(AllSettingsValue)->size(), 30954);
    EXPECT_EQ(*value(SettingGroupValue), bytesOf(dm->FProfileSettingGroup));
    EXPECT_EQ(*value(AllSettingsValue), bytesOf(dm->FAllProfileSettingInfo));

    const TProfileSettingGroup &group = dm->FProfileSettingGroup;
    EXPECT_EQ(group.CurrentProfileGroup, 0);
    EXPECT_EQ(group.ProfileIndexOfProfileGroup[0], 0);
    EXPECT_EQ(group.ProfileIndexOfProfileGroup[1], 1);
    ASSERT_TRUE(QFileInfo(home.profileFolder()).isDir());
    for (int i = 0; i < 5; ++i) {
        const TPROFILESLOTINFO &slot = group.ProfileSettingList[i];
        const QString macros =
            home.profileFolder() + QStringLiteral("/PM3Profile%1_Macros").arg(i + 1);
        EXPECT_EQ(wide(readWide(slot.FileName)), profileValue(i + 1));
        EXPECT_EQ(wide(readWide(slot.KeyPath)), KeyPath);
        EXPECT_EQ(wide(readWide(slot.FilePath)), home.profileFolder());
        EXPECT_EQ(wide(readWide(slot.MacroPath)), macros);
        EXPECT_EQ(slot.StoreInFile, 0);
        EXPECT_TRUE(QFileInfo(macros).isDir()) << macros.toStdString();
        // The stores take their names and folder from the descriptors.
        EXPECT_EQ(dm->FProfileGroup[static_cast<std::size_t>(i)]->FileName(), profileValue(i + 1));
        EXPECT_EQ(dm->FProfileGroup[static_cast<std::size_t>(i)]->FilePath(),
                  home.profileFolder() + QDir::separator());
    }
    EXPECT_EQ(dm->FProfileGroup[5], nullptr);

    // Memory location 0 shows stored profile 0, built from the defaults.
    EXPECT_EQ(dm->FProfileGroupIndex, 0);
    EXPECT_EQ(dm->FProfileIndex, 0);
    EXPECT_EQ(dm->FAllProfileSettingInfo.CurrentGame, 0);
    EXPECT_EQ(bytesOf(dm->FCurrentProfileInfo), readFile(dataFile("factory.pfd")));
    EXPECT_EQ(dm->MouseUsageAndPage.Usage, 1);
    EXPECT_EQ(dm->MouseUsageAndPage.UsagePage, 0xFFA0);

    // The profiles reach the registry only when saved.
    dm->SaveBackAllProfileInfo();
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(value(profileValue(n))->size(), 109816) << n;
}

TEST_F(ProfileManagerTest, StoredSetSelectsTheProfiles)
{
    {
        const auto first = startManager();
        first->FProfileSettingGroup.ProfileIndexOfProfileGroup[1] = 3;
        first->SaveProfileGroupSettingInfoToRegistry();
    }
    setValue(profileValue(4), profileWithReportRate(1000));

    const auto dm = startManager();
    EXPECT_EQ(dm->FProfileIndex, 0);
    ASSERT_TRUE(dm->SwitchToProfileGroup(1));
    EXPECT_EQ(dm->FProfileGroupIndex, 1);
    EXPECT_EQ(dm->FProfileSettingGroup.CurrentProfileGroup, 1);
    EXPECT_EQ(dm->FProfileIndex, 3);
    EXPECT_EQ(dm->FAllProfileSettingInfo.CurrentGame, 3);
    EXPECT_EQ(dm->FCurrentProfileInfo.ConfigInfo.ReportRate, 1000);

    // A start in memory location 1 shows its profile at once.
    dm->SaveProfileGroupSettingInfoToRegistry();
    const auto again = startManager();
    EXPECT_EQ(again->FProfileGroupIndex, 1);
    EXPECT_EQ(again->FProfileIndex, 3);
    EXPECT_EQ(again->FCurrentProfileInfo.ConfigInfo.ReportRate, 1000);
}

TEST_F(ProfileManagerTest, IndexesOutOfRangeChangeNothing)
{
    const auto dm = startManager();
    dm->FCurrentProfileInfo.ConfigInfo.PointerSpeed = 17; // unsaved, not written back
    const QByteArray before = bytesOf(dm->FCurrentProfileInfo);

    for (const Integer group : {2, -1, 100})
        EXPECT_FALSE(dm->SwitchToProfileGroup(group)) << group;
    for (const Integer profile : {5, -1})
        EXPECT_FALSE(dm->SwitchToProfile(profile)) << profile;
    auto other = std::make_unique<TMouseProfileInfo>(zeroedRecord<TMouseProfileInfo>());
    EXPECT_FALSE(dm->ReadProfileInfo(*other, 5));
    EXPECT_EQ(other->ProfileHeader.FFileVersion, 0);

    EXPECT_EQ(bytesOf(dm->FCurrentProfileInfo), before);
    EXPECT_EQ(dm->FProfileGroupIndex, 0);
    EXPECT_EQ(dm->FProfileIndex, 0);
    EXPECT_EQ(dm->FProfileSettingGroup.CurrentProfileGroup, 0);
}

TEST_F(ProfileManagerTest, WrittenBackEditSurvivesASwitch)
{
    const auto dm = startManager();
    dm->FCurrentProfileInfo.ConfigInfo.ReportRate = 500;
    dm->SaveBackToCurrentProfileInfo();

    ASSERT_TRUE(dm->SwitchToProfileGroup(1));
    EXPECT_EQ(dm->FProfileIndex, 1);
    EXPECT_EQ(dm->FCurrentProfileInfo.ConfigInfo.ReportRate, 125);
    ASSERT_TRUE(dm->SwitchToProfileGroup(0));
    EXPECT_EQ(dm->FCurrentProfileInfo.ConfigInfo.ReportRate, 500);

    auto read = std::make_unique<TMouseProfileInfo>(zeroedRecord<TMouseProfileInfo>());
    ASSERT_TRUE(dm->ReadProfileInfo(*read, 0));
    EXPECT_EQ(read->ConfigInfo.ReportRate, 500);
    // Written back into the store, not saved.
    EXPECT_FALSE(value(profileValue(1)).has_value());
}

// A damaged profile-set record is replaced by its defaults and saved.
TEST_F(ProfileManagerTest, UnusableStoredSetIsReplacedByDefaults)
{
    QByteArray defaults;
    {
        const auto first = startManager();
        defaults = *value(SettingGroupValue);
    }
    struct Case {
        const char *what;
        std::function<void(TProfileSettingGroup &)> damage;
        qsizetype size;
    };
    const Case cases[] = {
        {"location 2", [](TProfileSettingGroup &g) { g.CurrentProfileGroup = 2; }, 30964},
        {"location -1", [](TProfileSettingGroup &g) { g.CurrentProfileGroup = -1; }, 30964},
        {"profile 5", [](TProfileSettingGroup &g) { g.ProfileIndexOfProfileGroup[1] = 5; }, 30964},
        {"profile -1", [](TProfileSettingGroup &g) { g.ProfileIndexOfProfileGroup[0] = -1; },
         30964},
        {"no value name",
         [](TProfileSettingGroup &g) { writeWide(g.ProfileSettingList[2].FileName, u""); }, 30964},
        {"place 2", [](TProfileSettingGroup &g) { g.ProfileSettingList[0].StoreInFile = 2; },
         30964},
        {"place 7", [](TProfileSettingGroup &g) { g.ProfileSettingList[0].StoreInFile = 7; },
         30964},
        {"cut short", [](TProfileSettingGroup &) {}, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto group = recordOf<TProfileSettingGroup>(defaults);
        group.ProfileIndexOfProfileGroup[1] = 3;
        group.padding30962[0] = 0x55; // would survive a repair in place
        c.damage(group);
        setValue(SettingGroupValue, bytesOf(group).left(c.size));

        const auto dm = startManager();
        EXPECT_EQ(*value(SettingGroupValue), defaults);
        EXPECT_EQ(bytesOf(dm->FProfileSettingGroup), defaults);
        EXPECT_EQ(dm->FProfileGroupIndex, 0);
        EXPECT_EQ(dm->FProfileIndex, 0);
        EXPECT_TRUE(dm->SwitchToProfileGroup(1));
        EXPECT_EQ(dm->FProfileIndex, 1);
    }
}

TEST_F(ProfileManagerTest, ShortAllSettingsRecordIsReplacedByDefaults)
{
    setValue(AllSettingsValue, QByteArray(100, '\x33'));
    const auto dm = startManager(QStringLiteral("0804"));
    EXPECT_EQ(value(AllSettingsValue)->size(), 30954);
    EXPECT_EQ(dm->FAllProfileSettingInfo.CurrentLanguage, 1);
    EXPECT_EQ(dm->FAllProfileSettingInfo.Allgameset[0].reserved0, 1);
}

TEST_F(ProfileManagerTest, ProfilesStoredInFiles)
{
    QByteArray defaults;
    {
        const auto first = startManager();
        defaults = *value(SettingGroupValue);
    }
    auto group = recordOf<TProfileSettingGroup>(defaults);
    group.ProfileSettingList[0].StoreInFile = 1; // file present
    group.ProfileSettingList[1].StoreInFile = 1; // file missing
    setValue(SettingGroupValue, bytesOf(group));
    const QString present = home.profileFolder() + QStringLiteral("/PM3Profile1.pfd");
    const QString missing = home.profileFolder() + QStringLiteral("/PM3Profile2.pfd");
    writeFile(present, profileWithReportRate(250));
    setValue(profileValue(1), profileWithReportRate(1000)); // not used for a file profile

    const auto dm = startManager();
    EXPECT_EQ(dm->FCurrentProfileInfo.ConfigInfo.ReportRate, 250);
    // The missing file was built from the defaults and written at once.
    EXPECT_EQ(readFile(missing), readFile(dataFile("factory.pfd")));
    ASSERT_TRUE(dm->SwitchToProfile(1));
    EXPECT_EQ(dm->FCurrentProfileInfo.ConfigInfo.ReportRate, 125);
}

TEST_F(ProfileManagerTest, SavesAndTheMonitorsReload)
{
    const auto cfg = startManager();
    const auto mon = startManager();

    cfg->FCurrentProfileInfo.ConfigInfo.DoubleClickSpeed = 700;
    cfg->SaveCurrentProfileInfoToRegistry();
    ASSERT_TRUE(cfg->SwitchToProfileGroup(1));
    cfg->SaveBackAllProfileSettingInfo();
    cfg->SaveProfileGroupSettingInfoToRegistry();
    EXPECT_EQ(recordOf<TALLGAMESINFO>(*value(AllSettingsValue)).CurrentGame, 1);
    EXPECT_EQ(value(profileValue(1))->size(), 109816);

    mon->LoadProfileGroupSettingInfoFromRegistry();
    mon->LoadAllProfileInfoFromRegistry();
    EXPECT_EQ(mon->FProfileGroupIndex, 1);
    EXPECT_EQ(mon->FProfileIndex, 1);
    EXPECT_EQ(mon->FAllProfileSettingInfo.CurrentGame, 1);
    ASSERT_TRUE(mon->SwitchToProfile(0));
    mon->LoadCurrentProfileInfoFromRegistry();
    EXPECT_EQ(mon->FCurrentProfileInfo.ConfigInfo.DoubleClickSpeed, 700);

    // The recorded macro travels through its own value.
    auto macro = zeroedRecord<TMACROKEYINFO>();
    macro.MacroListCount = 3;
    mon->SaveBackRecordMacroInfoToRegistry(macro);
    EXPECT_EQ(*value(QStringLiteral("RecordRPROFILE.pfd")), bytesOf(macro));
    cfg->LoadRecordMacroInfoFromRegistry();
    EXPECT_EQ(cfg->FRecordMacroInfo.MacroListCount, 3);
}

TEST_F(ProfileManagerTest, SavesToTheProfileFiles)
{
    const auto dm = startManager();
    dm->FCurrentProfileInfo.ConfigInfo.PointerSpeed = 4;
    dm->SaveBackToCurrentProfileInfo();
    dm->SaveCurrentProfileInfoToFile();
    const QString own = home.profileFolder() + QStringLiteral("/PM3Profile1.pfd");
    EXPECT_EQ(readFile(own), bytesOf(dm->FCurrentProfileInfo));

    dm->SaveBackAllProfileInfoToFile();
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(readFile(home.profileFolder() + QStringLiteral("/") + profileValue(n)).size(),
                  109816);

    // A descriptor whose folder has gone leaves its store without a folder:
    // file saves of that store do nothing.
    ASSERT_TRUE(QDir(home.profileFolder()).removeRecursively());
    const auto orphan = startManager();
    EXPECT_TRUE(orphan->currentProfileStore()->FilePath().isEmpty());
    orphan->SaveCurrentProfileInfoToFile();
    orphan->SaveBackAllProfileInfoToFile();
    EXPECT_FALSE(QFileInfo::exists(home.profileFolder()));
}

// Profiles and macro folders hold recorded keystrokes: ours are the owner's
// only, those made with wider modes by earlier versions are narrowed at the
// next start, and a folder outside ours is left alone.
TEST_F(ProfileManagerTest, ProfileFoldersAndFilesAreTheOwnersOnly)
{
    const mode_t saved = ::umask(022);
    const QString folder = home.profileFolder();
    auto macros = [&](int n) {
        return folder + QStringLiteral("/PM3Profile%1_Macros").arg(n);
    };
    {
        const auto dm = startManager();
        dm->SaveBackAllProfileInfoToFile();
        EXPECT_EQ(modeOf(folder), 0700);
        for (int n = 1; n <= 5; ++n) {
            EXPECT_EQ(modeOf(macros(n)), 0700) << n;
            EXPECT_EQ(modeOf(folder + QStringLiteral("/") + profileValue(n)), 0600) << n;
        }
    }
    // As an earlier version left them.
    const QString first = folder + QStringLiteral("/") + profileValue(1);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(macros(2)).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(first).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home.documents()).constData(), 0755), 0);
    startManager();
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(macros(2)), 0700);
    EXPECT_EQ(modeOf(first), 0600);
    EXPECT_EQ(modeOf(home.documents()), 0755); // the user's, not ours
    ::umask(saved);
}

TEST_F(ProfileManagerTest, ResetRebuildsTheCurrentProfileWithoutSaving)
{
    const auto dm = startManager();
    dm->FCurrentProfileInfo.ConfigInfo.ReportRate = 1000;
    dm->FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[12].FunctionIndex = 21;
    dm->SaveBackToCurrentProfileInfo();
    dm->RestoreCurrentProfileInfoToDefault();
    EXPECT_EQ(dm->FCurrentProfileInfo.ConfigInfo.ReportRate, 125);
    EXPECT_EQ(dm->FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[12].FunctionIndex, 21);
    EXPECT_FALSE(value(profileValue(1)).has_value());
}

TEST_F(ProfileManagerTest, ProfileFolderThatCannotBeCreatedIsRaised)
{
    writeFile(home.documents(), "not a folder");
    EXPECT_THROW(startManager(), ProfileStorageError);
}

TEST(OtherConfigTest, ParsesLikeTheWindowsProfileFunctions)
{
    struct Case {
        const char *what;
        QByteArray ini;
        Integer nologo;
        QStringList help;
    };
    const Case cases[] = {
        {"help file", "[HelpFiles]\r\n0409=manual\\en.pdf\r\n", 0, lines({"0409=manual\\en.pdf"})},
        {"empty", "", 0, lines({})},
        {"no logo", "[OtherConfig]\nNoLogo=1\n", 1, lines({})},
        {"case and blanks", "[otherconfig]\n  nologo = 2 \n[helpfiles]\n0804 = cn.pdf\n", 2,
         lines({"0804=cn.pdf"})},
        {"hex and junk", "[OtherConfig]\nNoLogo=$10\n", 16, lines({})},
        {"not a number", "[OtherConfig]\nNoLogo=yes\n", 0, lines({})},
        {"comments, quotes, duplicates",
         "\xEF\xBB\xBF; comment\n[HelpFiles]\n;0409=x\n0409=\"a b.pdf\"\n0409=second\n"
         "0411=jp.pdf\nnoequals\n[Other]\n0404=not.help\n[HelpFiles]\n0404=late.pdf\n",
         0, lines({"0409=a b.pdf", "0411=jp.pdf"})},
        {"keys keep their text", "[HelpFiles]\n0c0a=es.pdf\n", 0, lines({"0c0a=es.pdf"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OtherConfigOptions options = OtherConfig::parse(c.ini);
        EXPECT_EQ(options.Nologo, c.nologo);
        EXPECT_EQ(options.HelpFile, c.help);
    }
    EXPECT_EQ(OtherConfig::valueOf(lines({"0409=en.pdf", "0804=cn.pdf"}), QStringLiteral("0804")),
              QStringLiteral("cn.pdf"));
}

TEST_F(ProfileManagerTest, TakesOtherConfigFromTheProgramsConfigIni)
{
    {
        const auto dm = startManager(); // no config.ini
        EXPECT_EQ(dm->FOtherConfig.Nologo, 0);
        EXPECT_TRUE(dm->FOtherConfig.HelpFile.isEmpty());
    }
    writeFile(home.path() + QStringLiteral("/config.ini"),
              "[OtherConfig]\nNoLogo=1\n[HelpFiles]\n0409=help\\manual.pdf\n");
    // The program data search finds config.ini in the folder searched first;
    // the program reads it once and hands the options to the manager.
    ProgramData::setSearchFolders(ProgramData::defaultSearchFolders(home.path()));
    TDM::Environment env = environment();
    env.otherConfig = OtherConfig::fromConfig(ProgramConfig::load());
    const TDM dm(registry, env);
    ProgramData::setSearchFolders({});
    EXPECT_EQ(dm.FOtherConfig.Nologo, 1);
    EXPECT_EQ(dm.FOtherConfig.HelpFile, QStringList({QStringLiteral("0409=help\\manual.pdf")}));
}

} // namespace
