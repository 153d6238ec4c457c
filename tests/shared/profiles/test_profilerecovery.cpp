// Loading a damaged or lost profile set: profiles come back from their .pfd
// copies, malformed and short values never leave zeros or another profile's
// bytes behind, out-of-range settings are repaired; each repair is said once.
#include "profiletestenv.h"

#include <QDir>

using namespace ProfileTest;

namespace
{

QString profileValue(int n)
{
    return QStringLiteral("PM3Profile%1.pfd").arg(n);
}

// A whole profile told apart by its polling rate and pointer speed.
std::unique_ptr<TMouseProfileInfo> distinctProfile(Word rate, Word speed)
{
    auto profile = std::make_unique<TMouseProfileInfo>(zeroedRecord<TMouseProfileInfo>());
    profile->ProfileHeader.FFileVersion = ProfileRecordVersion;
    profile->ConfigInfo.ReportRate = rate;
    profile->ConfigInfo.PointerSpeed = speed;
    profile->ConfigInfo.ButtonCount = 7;
    return profile;
}

class ProfileRecovery : public ProfileFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(home.profileFolder())); }

    QString fileOf(int n) const
    {
        return home.profileFolder() + QLatin1Char('/') + profileValue(n);
    }

    std::unique_ptr<TDM> start(int languages = 3)
    {
        TDM::Environment env = environment();
        env.languageCount = [languages] {
            return languages;
        };
        return std::make_unique<TDM>(registry, env);
    }

    static TMouseProfileInfo stored(const TDM &dm, int index)
    {
        auto profile = zeroedRecord<TMouseProfileInfo>();
        dm.ReadProfileInfo(profile, index);
        return profile;
    }

    // What a first start gives stored profile 1 (index 0): the factory record.
    QByteArray factoryProfile()
    {
        FakeRegistryStore other;
        ScopedHome otherHome;
        TDM::Environment env = environment();
        env.documentsFolder = otherHome.documents();
        TDM dm(other, env);
        return bytesOf(stored(dm, 0));
    }
};

TEST_F(ProfileRecovery, ANewStoreTakesTheProfilesBackFromTheirWholeFiles)
{
    for (int n = 1; n <= 5; ++n)
        writeFile(fileOf(n), bytesOf(*distinctProfile(Word(100 * n), Word(n))));
    // Cut short, and of another version: neither is taken.
    writeFile(fileOf(3), bytesOf(*distinctProfile(300, 3)).left(50000));
    auto wrongVersion = distinctProfile(400, 4);
    wrongVersion->ProfileHeader.FFileVersion = 258;
    writeFile(fileOf(4), bytesOf(*wrongVersion));

    const auto dm = start();
    for (int n : {1, 2, 5}) {
        EXPECT_EQ(stored(*dm, n - 1).ConfigInfo.ReportRate, 100 * n) << n;
        // Saved at once, so the next save cannot lose them.
        EXPECT_EQ(value(profileValue(n)), readFile(fileOf(n))) << n;
    }
    EXPECT_EQ(bytesOf(stored(*dm, 2)), factoryProfile());
    EXPECT_EQ(bytesOf(stored(*dm, 3)), factoryProfile());
    EXPECT_EQ(dm->FCurrentProfileInfo.ConfigInfo.ReportRate, 100);

    const QStringList notices = dm->takeNotices();
    ASSERT_EQ(notices.size(), 3) << notices.join(QLatin1Char('\n')).toStdString();
    for (int n : {1, 2, 5})
        EXPECT_TRUE(
            notices.join(QLatin1Char('\n'))
                .contains(QStringLiteral("Stored profile %1 was recovered from the file").arg(n)));
    EXPECT_TRUE(start()->takeNotices().isEmpty());
}

TEST_F(ProfileRecovery, MalformedValuesAreRecoveredOrReplacedAndNeverZero)
{
    struct Case {
        const char *what;
        std::function<void(FakeRegistryStore &)> store;
        bool withFile;
    };
    const Case cases[] = {
        {"a dword",
         [](FakeRegistryStore &r) {
             r.writeDword(RegistryRoot::CurrentUser, KeyPath, profileValue(2), 7);
         },
         false},
        {"a dword, file present",
         [](FakeRegistryStore &r) {
             r.writeDword(RegistryRoot::CurrentUser, KeyPath, profileValue(2), 7);
         },
         true},
        {"four zero bytes",
         [](FakeRegistryStore &r) {
             r.writeBinary(RegistryRoot::CurrentUser, KeyPath, profileValue(2),
                           QByteArray(4, '\0'));
         },
         false},
        {"a whole zero profile",
         [](FakeRegistryStore &r) {
             r.writeBinary(RegistryRoot::CurrentUser, KeyPath, profileValue(2),
                           QByteArray(qsizetype(sizeof(TMouseProfileInfo)), '\0'));
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        registry.deleteValue(RegistryRoot::CurrentUser, KeyPath, profileValue(2));
        QFile::remove(fileOf(2));
        const auto fromFile = distinctProfile(500, 9);
        if (c.withFile)
            writeFile(fileOf(2), bytesOf(*fromFile));
        c.store(registry);

        std::unique_ptr<TDM> dm;
        ASSERT_NO_THROW(dm = start());
        const QByteArray expected = c.withFile ? bytesOf(*fromFile) : factoryProfile();
        EXPECT_EQ(bytesOf(stored(*dm, 1)), expected);
        // Replaced in the store at once: said once, and never saved back as zeros.
        EXPECT_EQ(registry.valueType(RegistryRoot::CurrentUser, KeyPath, profileValue(2)),
                  RegistryValueType::Binary);
        EXPECT_EQ(value(profileValue(2)), expected);
        EXPECT_EQ(dm->takeNotices().size(), 1);
        EXPECT_TRUE(start()->takeNotices().isEmpty());
    }
}

TEST_F(ProfileRecovery, AShortValueTakesTheRestFromTheDefaultsNotFromTheLastProfile)
{
    // Profile 1 full of its own settings; profile 2 cut after its header.
    setValue(profileValue(1), bytesOf(*distinctProfile(1000, 17)));
    auto second = distinctProfile(500, 3);
    setValue(profileValue(2), bytesOf(*second).left(600));

    const auto dm = start();
    EXPECT_EQ(dm->FCurrentProfileInfo.ConfigInfo.ReportRate, 1000);
    ASSERT_TRUE(dm->SwitchToProfile(1));
    QByteArray expected = factoryProfile();
    expected.replace(0, 600, bytesOf(*second).left(600));
    EXPECT_EQ(bytesOf(dm->FCurrentProfileInfo), expected);
    EXPECT_EQ(value(profileValue(2)), expected);
    const QStringList notices = dm->takeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("600 of 109816 bytes")))
        << notices[0].toStdString();
}

TEST_F(ProfileRecovery, OutOfRangeSettingsAreReplacedByTheirDefaultsAndSaved)
{
    {
        const auto dm = start();
        dm->FAllProfileSettingInfo.CurrentLanguage = 7;
        dm->FAllProfileSettingInfo.CurrentGame = 9;
        dm->uiProfileAllSettingInfo->writeRecord(dm->FAllProfileSettingInfo);
        dm->uiProfileAllSettingInfo->SaveStreamToRegistry();
    }
    const auto dm = start(3);
    EXPECT_EQ(dm->FAllProfileSettingInfo.CurrentLanguage, 0);
    const auto saved = recordOf<TALLGAMESINFO>(*value(QStringLiteral("PM3PROFILE.pfd")));
    EXPECT_EQ(saved.CurrentLanguage, 0);
    EXPECT_EQ(saved.CurrentGame, 0);
    EXPECT_EQ(dm->takeNotices().size(), 2);
    EXPECT_TRUE(start(3)->takeNotices().isEmpty());

    // An index within the list stays; without a known list nothing is checked.
    dm->FAllProfileSettingInfo.CurrentLanguage = 2;
    dm->SaveBackAllProfileSettingInfo();
    EXPECT_EQ(start(3)->FAllProfileSettingInfo.CurrentLanguage, 2);
    EXPECT_EQ(start(0)->FAllProfileSettingInfo.CurrentLanguage, 2);
}

} // namespace
