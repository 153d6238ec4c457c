#include "macrotesthelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstring>
#include <vector>

using namespace macrotest;

namespace
{

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray bytesOf(const TMACROKEYINFO &info)
{
    return QByteArray(reinterpret_cast<const char *>(&info), sizeof info);
}

// Permission bits as the system reports them.
int modeOf(const QString &path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

class MacroFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        folder = tmp.filePath(QStringLiteral("macros"));
    }
    // Every file anywhere under the temporary folder.
    QStringList allFiles() const
    {
        QStringList files;
        QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    QTemporaryDir tmp;
    QString folder;
};

TEST_F(MacroFiles, EveryMacroBecomesOneRecordFile)
{
    const auto a = macroWith(QStringLiteral("A"), {keyDown('A'), keyUp('A')});
    const auto b = macroWith(QStringLiteral("B"), {delay(300)});
    const auto c = macroWith(QStringLiteral("C"), {});
    auto list = listOf({a, b, c});
    list.MacroInfos[3] = macroWith(QStringLiteral("D"), {}); // beyond the count

    TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(list, folder);
    EXPECT_EQ(entriesOf(folder), (QStringList{QStringLiteral("A.macro"), QStringLiteral("B.macro"),
                                              QStringLiteral("C.macro")}));
    for (int i = 0; i < 3; ++i) {
        const QByteArray bytes = readAll(folder + QStringLiteral("/%1.macro").arg(QChar(u'A' + i)));
        EXPECT_EQ(bytes.size(), 892);
        EXPECT_EQ(bytes, bytesOf(list.MacroInfos[i]));
    }
    // Saving again replaces the files in place.
    list.MacroInfos[0].nLoopCount = 4;
    TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(list, folder + QStringLiteral("/"));
    EXPECT_EQ(entriesOf(folder).size(), 3);
    EXPECT_EQ(TuiMacroClass::LoadMacroFromFile(folder + QStringLiteral("/A.macro")).nLoopCount, 4);
}

TEST_F(MacroFiles, SeparatorIsAppendedOnlyWhenMissing)
{
    EXPECT_EQ(TuiMacroClass::MacroFilePath(QStringLiteral("/x/m/"), QStringLiteral("A")),
              QStringLiteral("/x/m/A.macro"));
    EXPECT_EQ(TuiMacroClass::MacroFilePath(QStringLiteral("/x/m"), QStringLiteral("A")),
              QStringLiteral("/x/m/A.macro"));
    const QString written = TuiMacroClass::SaveMacroKeyInfoToMacroFile(
        macroWith(QStringLiteral("A"), {}), folder + QStringLiteral("/"));
    EXPECT_EQ(written, folder + QStringLiteral("/A.macro"));
    EXPECT_TRUE(QFileInfo(written).isFile());
}

TEST_F(MacroFiles, FiftyUnitNameGivesFiftyCharacterFileName)
{
    TuiMacroClass model;
    model.CreateNewMacro(QString(60, u'n'));
    TMACROKEYINFOLIST list = zeroedRecord<TMACROKEYINFOLIST>();
    model.GetMacroKeyInfoList(list);
    TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(list, folder);
    EXPECT_EQ(entriesOf(folder), QStringList{QString(50, u'n') + QStringLiteral(".macro")});
}

TEST_F(MacroFiles, RenamedMacroLeavesItsOldFile)
{
    TuiMacroClass model;
    model.CreateNewMacro(QStringLiteral("A"));
    TMACROKEYINFOLIST list = zeroedRecord<TMACROKEYINFOLIST>();
    model.GetMacroKeyInfoList(list);
    TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(list, folder);

    model.ReNameMacro(QStringLiteral("Z"), 0);
    model.GetMacroKeyInfoList(list);
    TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(list, folder);
    EXPECT_EQ(entriesOf(folder),
              (QStringList{QStringLiteral("A.macro"), QStringLiteral("Z.macro")}));
    EXPECT_EQ(TuiMacroClass::MacroName(
                  TuiMacroClass::LoadMacroFromFile(folder + QStringLiteral("/A.macro"))),
              QStringLiteral("A"));
    EXPECT_EQ(TuiMacroClass::MacroName(
                  TuiMacroClass::LoadMacroFromFile(folder + QStringLiteral("/Z.macro"))),
              QStringLiteral("Z"));
}

TEST_F(MacroFiles, MacrosSharingAFileNameLeaveTheLaterOne)
{
    const auto first = macroWith(QStringLiteral("a/b"), {keyDown('1')});
    const auto second = macroWith(QStringLiteral("a:b"), {keyDown('2')});
    TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(listOf({first, second}), folder);
    EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("a_b.macro")});
    EXPECT_EQ(TuiMacroClass::LoadMacroFromFile(folder + QStringLiteral("/a_b.macro"))
                  .MacroList[0]
                  .nKeyValue,
              '2');
}

struct NameCase {
    QString typed;
    QString fileName;
};

TEST_F(MacroFiles, NamesNeverLeadOutOfTheMacroFolder)
{
    const std::vector<NameCase> cases = {
        {QStringLiteral("../x"), QStringLiteral(".._x.macro")},
        {QStringLiteral("a/b"), QStringLiteral("a_b.macro")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("_etc_passwd.macro")},
        {QStringLiteral("..\\..\\x"), QStringLiteral(".._.._x.macro")},
        {QStringLiteral("con:"), QStringLiteral("con_.macro")},
        {QStringLiteral("dot."), QStringLiteral("dot_.macro")},
        {QStringLiteral(".."), QStringLiteral("._.macro")},
        {QStringLiteral("."), QStringLiteral("_.macro")},
        {QString(), QStringLiteral("_.macro")},
        {QStringLiteral("trail "), QStringLiteral("trail_.macro")},
        {QStringLiteral("a\tb"), QStringLiteral("a_b.macro")},
        {QStringLiteral("x*?\"<>|y"), QStringLiteral("x______y.macro")},
        {QString::fromUtf16(u"nul\u001Fend"), QStringLiteral("nul_end.macro")},
        {QStringLiteral("CON"), QStringLiteral("CON_.macro")},
        {QStringLiteral("nul.txt"), QStringLiteral("nul_.txt.macro")},
        {QStringLiteral("com7"), QStringLiteral("com7_.macro")},
        {QStringLiteral("Console"), QStringLiteral("Console.macro")},
        {QString::fromUtf16(u"Gr\u00fc\u00dfe \u540d\u524d"),
         QString::fromUtf16(u"Gr\u00fc\u00dfe \u540d\u524d.macro")},
    };
    int n = 0;
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(TuiMacroClass::MacroFileName(c.typed), c.fileName);

        const QString target = tmp.filePath(QStringLiteral("case%1/macros").arg(n++));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        const auto macro = macroWith(c.typed, {keyDown('Q')});
        TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(listOf({macro}), target);

        // Exactly one file, in the folder, under the safe name, holding the
        // name as typed.
        EXPECT_EQ(entriesOf(target), QStringList{c.fileName});
        const QString written = target + QStringLiteral("/") + c.fileName;
        EXPECT_EQ(QFileInfo(written).canonicalPath(), QFileInfo(target).canonicalFilePath());
        EXPECT_EQ(TuiMacroClass::MacroName(TuiMacroClass::LoadMacroFromFile(written)), c.typed);
    }
    // Nothing at all was written outside the case folders.
    for (const QString &file : allFiles())
        EXPECT_TRUE(QFileInfo(file).canonicalPath().endsWith(QStringLiteral("/macros")))
            << file.toStdString();
    EXPECT_EQ(allFiles().size(), static_cast<qsizetype>(cases.size()));
}

TEST_F(MacroFiles, FailureStopsAtThatMacroAndEarlierFilesStay)
{
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/B.macro"))); // a folder in B's way
    const auto list =
        listOf({macroWith(QStringLiteral("A"), {}), macroWith(QStringLiteral("B"), {}),
                macroWith(QStringLiteral("C"), {})});
    try {
        TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(list, folder);
        ADD_FAILURE() << "no error raised";
    } catch (const MacroFileError &error) {
        EXPECT_EQ(error.path(), folder + QStringLiteral("/B.macro"));
        EXPECT_FALSE(error.message().isEmpty());
    }
    EXPECT_EQ(entriesOf(folder),
              (QStringList{QStringLiteral("A.macro"), QStringLiteral("B.macro")}));
    EXPECT_EQ(readAll(folder + QStringLiteral("/A.macro")).size(), 892);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/B.macro")).isDir());
}

TEST_F(MacroFiles, FolderIsCreatedOneLevelOnly)
{
    const auto list = listOf({macroWith(QStringLiteral("A"), {})});
    const QString deep = tmp.filePath(QStringLiteral("missing/macros"));
    EXPECT_THROW(TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(list, deep), MacroFileError);
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("missing"))));

    const QString aFile = tmp.filePath(QStringLiteral("plain"));
    QFile plain(aFile);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_THROW(TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(list, aFile), MacroFileError);
    EXPECT_THROW(TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(list, QString()), MacroFileError);
    EXPECT_THROW(TuiMacroClass::SaveMacroKeyInfoToMacroFile(list.MacroInfos[0], QString()),
                 MacroFileError);
    EXPECT_EQ(allFiles(), QStringList{aFile});
}

TEST_F(MacroFiles, MissingFileReadsAsAnInvalidZeroRecord)
{
    const TMACROKEYINFO info =
        TuiMacroClass::LoadMacroFromFile(tmp.filePath(QStringLiteral("no.macro")));
    EXPECT_EQ(bytesOf(info), QByteArray(892, '\0'));
    EXPECT_FALSE(TuiMacroClass::IsValidMacroVersion(info));
}

TEST_F(MacroFiles, ExistingButUnreadableFileRaisesAnError)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_THROW(TuiMacroClass::LoadMacroFromFile(folder), MacroFileError);
}

TEST(MacroFileData, LoadReadsAtMostOneRecord)
{
    struct DataCase {
        const char *file;
        bool valid;
        QString name;
        int errors; // of the check after loading into a list
    };
    const std::vector<DataCase> cases = {
        {"valid_v259.macro", true, QStringLiteral("Copy Paste"), 0},
        {"truncated_100.macro", false, QString(), 0},
        {"oversized_2000.macro", true, QStringLiteral("Copy Paste"), 0},
        {"version0.macro", false, QStringLiteral("Old"), 0},
        {"badcount_v259.macro", true, QStringLiteral("Bad count"), 1},
    };
    for (const DataCase &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = QStringLiteral(QX_TEST_DATA_DIR "/macros/") + QLatin1String(c.file);
        const QByteArray raw = readAll(path);
        ASSERT_FALSE(raw.isEmpty());
        const TMACROKEYINFO info = TuiMacroClass::LoadMacroFromFile(path);
        QByteArray expected = raw.left(892);
        expected.append(QByteArray(892 - expected.size(), '\0'));
        EXPECT_EQ(bytesOf(info), expected);
        EXPECT_EQ(TuiMacroClass::IsValidMacroVersion(info), c.valid);
        EXPECT_EQ(TuiMacroClass::MacroName(info), c.name);

        TuiMacroClass model;
        model.SetMacroKeyInfoList(listOf({info}));
        model.CheckAllErrors();
        EXPECT_EQ(model.GetMacroKeyInfoByIndex(0)->ErrorCount, c.errors);
        model.SetMacroListIndex(0);
        EXPECT_LE(model.CurrentMacroAction()->MacroListCount(), MaxMacroActions);
    }
}

TEST(MacroFileData, EndlessFileIsReadForOneRecordOnly)
{
    const QString device = QStringLiteral("/dev/urandom");
    if (!QFileInfo::exists(device))
        GTEST_SKIP() << "no /dev/urandom";
    const TMACROKEYINFO info = TuiMacroClass::LoadMacroFromFile(device);
    EXPECT_NE(bytesOf(info), QByteArray(892, '\0'));
}

} // namespace

// Macros are recorded keystrokes: new folders and files are the owner's only,
// and a file replaced in place loses a wider mode it had.
TEST_F(MacroFiles, FoldersAndFilesAreReadableByTheOwnerOnly)
{
    const mode_t saved = ::umask(022);
    const auto list = listOf({macroWith(QStringLiteral("A"), {keyDown('A'), keyUp('A')})});
    TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(list, folder);
    const QString file = folder + QStringLiteral("/A.macro");
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(file), 0600);

    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(list, folder);
    EXPECT_EQ(modeOf(file), 0600);
    ::umask(saved);
}
