// The programs' common start: the process-wide facts it installs, the
// single-instance rule, and the profile session it opens in the documents
// folder it is given, in the stored language.
#include "app/programstart.h"
#include "platform/registry/registrystore.h"
#include "shared/common/programdata.h"
#include "shared/lang/localetable.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/session/profilesession.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// No settings store and no device: what every start does before them.
ProgramStartOptions bareOptions()
{
    ProgramStartOptions options;
    options.platform.registry = false;
    options.platform.hid = false;
    return options;
}

TEST(ProgramStart, InstallsTheDataFoldersAndTheUsersLocale)
{
    QTemporaryDir data;
    qputenv("QX_DATA_DIR", QFile::encodeName(data.path()));
    qputenv("LC_ALL", "zh_TW.UTF-8");
    const ProgramStart start;
    qunsetenv("QX_DATA_DIR");
    qunsetenv("LC_ALL");

    const QStringList folders = ProgramData::searchFolders();
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.first(), QDir::cleanPath(data.path()));
    EXPECT_EQ(LocaleTable::userLocale().territory(), QLocale::Taiwan);
    EXPECT_EQ(LocaleTable::osDefaultLangId(), QStringLiteral("0404"));

    ProgramData::setSearchFolders({});
    LocaleTable::setUserLocale(QLocale::system());
}

TEST(ProgramStart, ASecondInstanceOfTheSameNameEndsSilently)
{
    ProgramStartOptions options = bareOptions();
    options.instanceName = QStringLiteral("QxProgramStartTest");
    ProgramStart first;
    ASSERT_EQ(first.begin(options), ProgramStart::Outcome::Ready)
        << first.errorText().toStdString();
    ProgramStart second;
    EXPECT_EQ(second.begin(options), ProgramStart::Outcome::AlreadyRunning);
    EXPECT_TRUE(second.errorText().isEmpty());

    // Without a name no lock is taken: qxctl runs any number of times.
    ProgramStart unnamed;
    EXPECT_EQ(unnamed.begin(bareOptions()), ProgramStart::Outcome::Ready);
}

TEST(ProgramStart, WithoutASettingsStoreTheSessionFailsWithTheReason)
{
    ProgramStart start;
    ASSERT_EQ(start.begin(bareOptions()), ProgramStart::Outcome::Ready);
    TuiLanguage language;
    EXPECT_FALSE(start.openSession(language));
    EXPECT_EQ(start.exitCode(), ProgramStart::StorageFailed);
    EXPECT_TRUE(start.errorText().startsWith(QStringLiteral("Cannot open the settings store")))
        << start.errorText().toStdString();
}

// A settings store and a documents folder of each test's own.
class ProgramStartSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qxtest::useSettingsFolder(m_home.path());
    }

    ProgramStartOptions options() const
    {
        ProgramStartOptions options = bareOptions();
        options.platform.registry = true;
        options.documentsFolder = documents();
        return options;
    }
    QString documents() const { return m_home.filePath(QStringLiteral("Documents")); }

private:
    QTemporaryDir m_home;
};

TEST_F(ProgramStartSession, TheProfilesLieInTheDocumentsFolderGivenNotTheHomeFolder)
{
    ProgramStart start;
    ASSERT_EQ(start.begin(options()), ProgramStart::Outcome::Ready);
    TuiLanguage language;
    ASSERT_TRUE(start.openSession(language)) << start.errorText().toStdString();

    EXPECT_TRUE(QFileInfo(documents() + QStringLiteral("/Gaming Mouse Vantor")).isDir());
    const QString home = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                         QStringLiteral("/Gaming Mouse Vantor");
    EXPECT_FALSE(QFileInfo::exists(home)) << home.toStdString();
}

TEST_F(ProgramStartSession, AStoredLanguageTheListLacksIsReplacedAndTheStoredOneApplied)
{
    // A first start stores the profile set; its language index is then set
    // to one the shipped list (three languages) lacks, and to Traditional
    // Chinese, and the program starts again.
    const struct {
        int stored;
        int expected; // -1: any index the list has
    } cases[] = {{7, -1}, {2, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        {
            ProgramStart start;
            ASSERT_EQ(start.begin(options()), ProgramStart::Outcome::Ready);
            TuiLanguage language;
            ASSERT_GE(language.languageCount(), 3) << "ui.local of the build is missing";
            ASSERT_TRUE(start.openSession(language)) << start.errorText().toStdString();
            TALLGAMESINFO all = start.session().dm().FAllProfileSettingInfo;
            all.CurrentLanguage = static_cast<Byte>(c.stored);
            start.services().registry->writeBinary(
                RegistryRoot::CurrentUser, QString::fromUtf16(ProfileDefaults::RegistryKeyPath),
                QString::fromUtf16(ProfileDefaults::AllSettingInfoValueName),
                QByteArray(reinterpret_cast<const char *>(&all), sizeof all));
        }
        ProgramStart start;
        ASSERT_EQ(start.begin(options()), ProgramStart::Outcome::Ready);
        TuiLanguage language;
        ASSERT_TRUE(start.openSession(language)) << start.errorText().toStdString();
        const int index = start.session().dm().FAllProfileSettingInfo.CurrentLanguage;
        if (c.expected < 0) {
            EXPECT_NE(index, c.stored);
            EXPECT_LT(index, language.languageCount());
        } else {
            EXPECT_EQ(index, c.expected);
        }
        EXPECT_EQ(language.Lang(), language.GetLanguageShortIDByIndex(index));
    }
}

} // namespace
