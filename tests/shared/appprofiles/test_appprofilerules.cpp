#include "platform/registry/fake/fakeregistrystore.h"
#include "shared/appprofiles/appprofilerules.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

const QString RulesKey = QStringLiteral("software\\Vantorgmmouse\\ApplicationProfiles\\Rules");

TEST(AppProfileRulesTest, RulesAndPauseSurviveAFreshReaderAndMatchIdsWithoutCase)
{
    FakeRegistryStore store;
    AppProfileRules writer(store);
    writer.setRule(QStringLiteral("firefox"), 1);
    writer.setRule(QStringLiteral("Alacritty"), 0);
    writer.setRule(QStringLiteral("FIREFOX"), 0); // same id: changes it, keeps one rule
    writer.setPaused(true);

    const AppProfileSettings read = AppProfileRules(store).load();
    EXPECT_EQ(read.rules, (QList<AppProfileRule>{{QStringLiteral("Alacritty"), 0},
                                                 {QStringLiteral("FIREFOX"), 0}}));
    EXPECT_TRUE(read.paused);
    EXPECT_EQ(read.locationFor({QStringLiteral("Navigator"), QStringLiteral("firefox")}), 0);
    EXPECT_EQ(read.locationFor({QStringLiteral("gimp")}), std::nullopt);

    EXPECT_TRUE(writer.removeRule(QStringLiteral("alacritty")));
    EXPECT_FALSE(writer.removeRule(QStringLiteral("alacritty")));
    writer.setPaused(false);
    const AppProfileSettings after = writer.load();
    EXPECT_EQ(after.rules.size(), 1);
    EXPECT_FALSE(after.paused);
}

TEST(AppProfileRulesTest, TheMostSpecificIdWins)
{
    AppProfileSettings settings;
    settings.rules = {{QStringLiteral("Navigator"), 0}, {QStringLiteral("firefox"), 1}};
    // X11 offers the instance first, then the class.
    EXPECT_EQ(settings.locationFor({QStringLiteral("firefox"), QStringLiteral("Navigator")}), 1);
    EXPECT_EQ(settings.locationFor({QStringLiteral("navigator"), QStringLiteral("firefox")}), 0);
}

TEST(AppProfileRulesTest, ValuesThatAreNoRuleAreSkipped)
{
    FakeRegistryStore store;
    store.writeDword(RegistryRoot::CurrentUser, RulesKey, QStringLiteral("good"), 1);
    store.writeDword(RegistryRoot::CurrentUser, RulesKey, QStringLiteral("three"), 3);
    store.writeBinary(RegistryRoot::CurrentUser, RulesKey, QStringLiteral("binary"), "\x01");
    store.writeDword(RegistryRoot::CurrentUser, RulesKey, QStringLiteral("has space"), 0);
    store.writeBinary(RegistryRoot::CurrentUser,
                      QStringLiteral("software\\Vantorgmmouse\\ApplicationProfiles"),
                      QStringLiteral("Paused"), "\x01");
    const AppProfileSettings read = AppProfileRules(store).load();
    EXPECT_EQ(read.rules, (QList<AppProfileRule>{{QStringLiteral("good"), 1}}));
    EXPECT_FALSE(read.paused);
}

TEST(AppProfileRulesTest, BadIdsAndLocationsAreRefusedBeforeTheStoreIsTouched)
{
    struct Case {
        QString id;
        int location;
        AppIdProblem problem;
    };
    const Case cases[] = {
        {QString(), 0, AppIdProblem::Empty},
        {QStringLiteral("   "), 0, AppIdProblem::Empty},
        {QString(AppProfileRules::MaxIdLength + 1, u'a'), 0, AppIdProblem::TooLong},
        {QStringLiteral("a\\b"), 0, AppIdProblem::BadCharacter},
        {QStringLiteral("a/b"), 0, AppIdProblem::BadCharacter},
        {QStringLiteral("a b"), 0, AppIdProblem::BadCharacter},
        {QStringLiteral("a\nb"), 0, AppIdProblem::BadCharacter},
        {QStringLiteral("qxcfg"), 1, AppIdProblem::ConfigurationWindow},
        {QStringLiteral("QXCfg"), 0, AppIdProblem::ConfigurationWindow},
        {QStringLiteral("org.gnome.Nautilus"), 2, AppIdProblem::Valid},
        {QStringLiteral("steam_app_570"), -1, AppIdProblem::Valid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(AppProfileRules::checkId(c.id), c.problem);
        EXPECT_EQ(AppProfileRules::problemText(c.problem).isEmpty(),
                  c.problem == AppIdProblem::Valid);
        FakeRegistryStore store;
        EXPECT_THROW(AppProfileRules(store).setRule(c.id, c.location), std::invalid_argument);
        EXPECT_TRUE(store.valueNames(RegistryRoot::CurrentUser, RulesKey).isEmpty());
    }
}

} // namespace
