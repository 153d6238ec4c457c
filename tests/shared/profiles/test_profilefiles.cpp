// Import and export of .pfd profile files.
#include "profiletestenv.h"
#include "shared/profiles/profilefiles.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace ProfileTest;

namespace
{

const QString CurrentValue = QStringLiteral("PM3Profile1.pfd");
const QString SettingGroupValue = QStringLiteral("PM3ProfileSettingGroup.pfd");

class FakeDialogs : public ProfileFileDialogs
{
public:
    QString openFile(const QString &folder) override
    {
        openedIn << folder;
        return fileToOpen;
    }
    QString saveFile(const QString &folder) override
    {
        savedIn << folder;
        return fileToSave;
    }
    void showMessage(const QString &text) override { messages << text; }

    QString fileToOpen;
    QString fileToSave;
    QStringList openedIn;
    QStringList savedIn;
    QStringList messages;
};

class ProfileFilesTest : public ProfileFixture
{
protected:
    void SetUp() override
    {
        dm = startManager();
        work = home.path() + QStringLiteral("/work");
        ASSERT_TRUE(QDir().mkpath(work));
    }

    // What an import must leave alone when it refuses a file.
    struct Snapshot {
        QByteArray current;
        QByteArray store;
        std::optional<QByteArray> profileValue;
        std::optional<QByteArray> setValue;
        bool operator==(const Snapshot &) const = default;
    };
    Snapshot snapshot() const
    {
        return {bytesOf(dm->FCurrentProfileInfo), dm->currentProfileStore()->stream(),
                value(CurrentValue), value(SettingGroupValue)};
    }

    void editCurrent(Word reportRate)
    {
        dm->FCurrentProfileInfo.ConfigInfo.ReportRate = reportRate;
        dm->SaveBackToCurrentProfileInfo();
    }

    std::unique_ptr<TDM> dm;
    FakeDialogs dialogs;
    QString work;
};

TEST_F(ProfileFilesTest, ExportThenImportGivesTheSameProfile)
{
    editCurrent(1000);
    const QByteArray exported = bytesOf(dm->FCurrentProfileInfo);
    dialogs.fileToSave = work + QStringLiteral("/mine.pfd");
    ASSERT_TRUE(ExportProfileFile(*dm, dialogs, work));
    EXPECT_EQ(dialogs.savedIn, QStringList{work + QDir::separator()});
    EXPECT_EQ(readFile(dialogs.fileToSave), exported);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // The probe left nothing behind.
    EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("mine.pfd")});

    editCurrent(250);
    dm->FProfileSettingGroup.ProfileIndexOfProfileGroup[1] = 4; // saved along with the import
    dialogs.fileToOpen = dialogs.fileToSave;
    EXPECT_EQ(ImportProfileFile(*dm, dialogs, work + QDir::separator()),
              ProfileImportResult::Imported);
    EXPECT_EQ(dialogs.openedIn, QStringList{work + QDir::separator()});
    EXPECT_EQ(bytesOf(dm->FCurrentProfileInfo), exported);
    EXPECT_EQ(*value(CurrentValue), readFile(dialogs.fileToOpen));
    EXPECT_EQ(
        recordOf<TProfileSettingGroup>(*value(SettingGroupValue)).ProfileIndexOfProfileGroup[1], 4);
}

TEST_F(ProfileFilesTest, ImportOfTheReferenceProfile)
{
    editCurrent(500);
    dialogs.fileToOpen = dataFile("factory.pfd");
    EXPECT_EQ(ImportProfileFile(*dm, dialogs, work), ProfileImportResult::Imported);
    EXPECT_EQ(bytesOf(dm->FCurrentProfileInfo), readFile(dataFile("factory.pfd")));
    EXPECT_EQ(dm->FCurrentProfileInfo.ConfigInfo.ReportRate, 125);
}

TEST_F(ProfileFilesTest, RefusedFilesChangeNothing)
{
    editCurrent(500);
    const QString oversized = work + QStringLiteral("/huge.pfd");
    {
        // Right version, but more than 1 MiB.
        QByteArray huge = readFile(dataFile("factory.pfd"));
        huge.append(QByteArray(1024 * 1024, '\x01'));
        writeFile(oversized, huge);
    }
    const QString empty = work + QStringLiteral("/empty.pfd");
    writeFile(empty, QByteArray());

    const QString refused[] = {dataFile("wrong-version.pfd"), dataFile("three-bytes.pfd"), empty,
                               work + QStringLiteral("/missing.pfd"), oversized};
    const Snapshot before = snapshot();
    for (const QString &file : refused) {
        SCOPED_TRACE(file.toStdString());
        dialogs.fileToOpen = file;
        EXPECT_EQ(ImportProfileFile(*dm, dialogs, work), ProfileImportResult::VersionIncorrect);
        EXPECT_TRUE(snapshot() == before);
    }
    EXPECT_TRUE(dialogs.messages.isEmpty()); // the caller shows the warning
}

TEST_F(ProfileFilesTest, CancelChangesNothing)
{
    editCurrent(500);
    const Snapshot before = snapshot();
    EXPECT_EQ(ImportProfileFile(*dm, dialogs, work), ProfileImportResult::Cancelled);
    EXPECT_FALSE(ExportProfileFile(*dm, dialogs, work));
    EXPECT_TRUE(snapshot() == before);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(QDir(work).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(ProfileFilesTest, ExistingTmp2323FolderIsNeitherAnObstacleNorRemoved)
{
    const QString tmp = work + QStringLiteral("/tmp2323");
    ASSERT_TRUE(QDir().mkpath(tmp));
    writeFile(tmp + QStringLiteral("/keep.txt"), "keep");
    dialogs.fileToSave = work + QStringLiteral("/out.pfd");

    EXPECT_TRUE(ExportProfileFile(*dm, dialogs, work));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(readFile(tmp + QStringLiteral("/keep.txt")), QByteArray("keep"));
    EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("out.pfd"), QStringLiteral("tmp2323")}));
}

TEST_F(ProfileFilesTest, UnwritableFolderShowsThePermissionMessage)
{
    // A path below a regular file cannot be created even by root.
    const QString blocker = work + QStringLiteral("/blocker");
    writeFile(blocker, "x");
    dialogs.fileToSave = blocker + QStringLiteral("/sub/out.pfd");
    EXPECT_FALSE(ExportProfileFile(*dm, dialogs, work));
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("No permission to save file!please change directory!")});
    EXPECT_EQ(readFile(blocker), QByteArray("x"));
    EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("blocker")});
}

// A file of the right version but another length: a shorter one replaces the
// profile only as far as it reaches; a longer one's extra bytes are not part
// of the record and reach neither the registry nor the profile files.
TEST_F(ProfileFilesTest, FilesOfAnotherLength)
{
    const QByteArray factory = readFile(dataFile("factory.pfd"));
    dm->FCurrentProfileInfo.ProfileHeader.FProfileSize = 42; // inside the short file
    editCurrent(500);                                        // beyond it
    const QByteArray current = bytesOf(dm->FCurrentProfileInfo);
    ASSERT_NE(current.left(1000), factory.left(1000));

    const QString shortFile = work + QStringLiteral("/short.pfd");
    writeFile(shortFile, factory.left(1000));
    dialogs.fileToOpen = shortFile;
    EXPECT_EQ(ImportProfileFile(*dm, dialogs, work), ProfileImportResult::Imported);
    EXPECT_EQ(bytesOf(dm->FCurrentProfileInfo), factory.left(1000) + current.mid(1000));
    EXPECT_EQ(*value(CurrentValue), bytesOf(dm->FCurrentProfileInfo));

    const QString longFile = work + QStringLiteral("/long.pfd");
    writeFile(longFile, factory + QByteArray("extra"));
    dialogs.fileToOpen = longFile;
    EXPECT_EQ(ImportProfileFile(*dm, dialogs, work), ProfileImportResult::Imported);
    EXPECT_EQ(bytesOf(dm->FCurrentProfileInfo), factory);
    EXPECT_EQ(*value(CurrentValue), factory);
    EXPECT_EQ(dm->currentProfileStore()->stream(), factory);
    dm->SaveBackAllProfileInfoToFile();
    EXPECT_EQ(readFile(home.profileFolder() + QStringLiteral("/") + CurrentValue), factory);
}

// Names what stops a file given from outside from being read, without ever
// opening a FIFO (which would wait for a writer).
TEST_F(ProfileFilesTest, ProblemsOfOutsideFilesAreNamed)
{
    const QString good = work + QStringLiteral("/good.pfd");
    writeFile(good, readFile(dataFile("factory.pfd")));
    const QString fifo = work + QStringLiteral("/fifo.pfd");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        const char *expected; // empty: readable
    };
    const Case cases[] = {
        {good, ""},
        {work + QStringLiteral("/missing.pfd"), "No such file"},
        {work, "is a folder"},
        {fifo, "is not a regular file"},
    };
    for (const Case &c : cases) {
        const QString problem = profileFileProblem(c.path);
        if (*c.expected == '\0') {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        } else {
            EXPECT_TRUE(problem.contains(QString::fromLatin1(c.expected)) &&
                        problem.contains(QDir::toNativeSeparators(c.path)))
                << c.path.toStdString() << ": " << problem.toStdString();
        }
    }
    // The system's own reason for a file that cannot be opened (root reads
    // every file, so only an ordinary user can see it).
    if (::geteuid() != 0) {
        const QString locked = work + QStringLiteral("/locked.pfd");
        writeFile(locked, "x");
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        EXPECT_TRUE(profileFileProblem(locked).startsWith(QStringLiteral("Cannot read")))
            << profileFileProblem(locked).toStdString();
    }
}

} // namespace
