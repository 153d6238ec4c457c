// The profile manager on the real registry backend: what one program saves,
// a second process start (a fresh connection) reads back.
#include "platform/services/adapterfactories.h"
#include "profiletestenv.h"
#include "shared/profiles/profilefiles.h"

using namespace ProfileTest;

namespace
{

TEST(ProfilesOnSqliteTest, FirstStartAndRestartShareTheRegistry)
{
    ScopedHome home;
    TDM::Environment env;
    env.osDefaultLang = [] {
        return QStringLiteral("0804");
    };
    env.profileUid = [] {
        return fixedUid();
    };
    env.documentsFolder = home.documents();

    QByteArray savedProfile;
    {
        QString error;
        const std::unique_ptr<RegistryStore> registry = openPlatformRegistry(&error);
        ASSERT_NE(registry, nullptr) << error.toStdString();
        TDM dm(*registry, env);
        EXPECT_EQ(dm.FAllProfileSettingInfo.CurrentLanguage, 1);
        EXPECT_FALSE(registry->readBinary(RegistryRoot::CurrentUser, KeyPath,
                                          QStringLiteral("PM3Profile1.pfd")));
        dm.FProfileSettingGroup.ProfileIndexOfProfileGroup[1] = 2;
        ASSERT_TRUE(dm.SwitchToProfileGroup(1));
        dm.FCurrentProfileInfo.ConfigInfo.PointerSpeed = 15;
        dm.SaveCurrentProfileInfoToRegistry();
        dm.SaveBackAllProfileSettingInfo();
        dm.SaveProfileGroupSettingInfoToRegistry();
        savedProfile = bytesOf(dm.FCurrentProfileInfo);
    }
    EXPECT_TRUE(QFileInfo::exists(home.path() + QStringLiteral("/.config/Vantorgmmouse")));

    QString error;
    const std::unique_ptr<RegistryStore> registry = openPlatformRegistry(&error);
    ASSERT_NE(registry, nullptr) << error.toStdString();
    // Value names match without regard to case.
    EXPECT_EQ(registry->readBinary(RegistryRoot::CurrentUser,
                                   QStringLiteral("SOFTWARE\\VANTORGMMOUSE"),
                                   QStringLiteral("pm3profile3.pfd")),
              savedProfile);
    const TDM dm(*registry, env);
    EXPECT_EQ(dm.FProfileGroupIndex, 1);
    EXPECT_EQ(dm.FProfileIndex, 2);
    EXPECT_EQ(dm.FAllProfileSettingInfo.CurrentGame, 2);
    EXPECT_EQ(bytesOf(dm.FCurrentProfileInfo), savedProfile);
}

} // namespace
