// Factory defaults: the profile byte for byte, what a reset keeps, the
// default macro, and the defaults of the two set records.
#include "profiletestenv.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/profiles/profileerror.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTranslator>

#include <cstring>
#include <utility>
#include <vector>

using namespace ProfileTest;

namespace
{

constexpr qsizetype Config = 872;      // ConfigInfo in the profile
constexpr qsizetype Button = 3772;     // one button entry
constexpr qsizetype MacroList = 86592; // MacroKeyInfoList in the profile
constexpr qsizetype MacroSize = 892;

std::unique_ptr<TMouseProfileInfo> defaultProfileOver(const QByteArray &start)
{
    auto profile = std::make_unique<TMouseProfileInfo>(recordOf<TMouseProfileInfo>(start));
    ProfileDefaults::restoreProfile(*profile, fixedUid(), QStringLiteral("User Recorded"));
    return profile;
}

QByteArray le(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (const int b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

TEST(ProfileDefaultsTest, FactoryProfileMatchesTheReferenceFile)
{
    const QByteArray reference = readFile(dataFile("factory.pfd"));
    ASSERT_EQ(reference.size(), 109816);
    const auto profile = defaultProfileOver(QByteArray(109816, '\0'));
    EXPECT_EQ(bytesOf(*profile), reference);
}

TEST(ProfileDefaultsTest, FieldsSitAtTheirOffsets)
{
    const QByteArray p = bytesOf(*defaultProfileOver(QByteArray(109816, '\0')));
    struct Field {
        const char *what;
        qsizetype offset;
        QByteArray bytes;
    };
    const Field fields[] = {
        {"FFileVersion", 0, le({0x03, 0x01, 0x00, 0x00})},
        {"ButtonCount", 82936, le({7, 0, 0, 0})},
        {"VWheelSpeed", Config + 71672, le({3, 0})},
        {"DoubleClickSpeed", Config + 71676, le({0x26, 0x02})},
        {"PointerSpeed", Config + 71678, le({10, 0})},
        {"PointerAcceleration", Config + 71680, le({0, 0})},
        {"ReportRate", 72556, le({125, 0})},
        {"CurrentCPIIndex", Config + 71688, le({1, 0, 0, 0})},
        {"UseDiffentXY 0..4", Config + 71700, le({1, 0, 1, 0, 1, 0, 1, 0, 0, 0})},
        {"CPIState 0", 72596, le({0xE8, 0x03, 0xE8, 0x03, 1, 0})},
        {"CPIState 1", 72602, le({0xD0, 0x07, 0xD0, 0x07, 1, 0})},
        {"CPIState 2", 72608, le({0xA0, 0x0F, 0xA0, 0x0F, 1, 0})},
        {"CPIState 3", 72614, le({0x08, 0x20, 0x08, 0x20, 1, 0})},
        {"CPIState 4..9", 72620, QByteArray(36, '\0')},
        {"CPILevel", 72662, le({4, 0})},
        {"LEDConfig", 82926, le({0xFF, 0, 0, 2, 2, 0})},
        {"nMacroInfoCount", 105324, le({1, 0})},
        {"entry 3 single key", Config + 3 * Button + 2, le({0xA2, 0, 0, 0})},
        {"entry 4 single key", Config + 4 * Button + 2, le({0xA0, 0, 0, 0})},
        {"entry 5 single key", Config + 5 * Button + 2, le({0xA4, 0, 0, 0})},
        {"entry 7 mask", Config + 7 * Button + 3748, le({0x80, 0, 0})},
        {"entry 3 FunctionType", 15944, le({8})},
    };
    for (const Field &f : fields)
        EXPECT_EQ(p.mid(f.offset, f.bytes.size()).toHex(' '), f.bytes.toHex(' ')) << f.what;

    double stamp = 0;
    std::memcpy(&stamp, p.constData() + 64, sizeof stamp);
    EXPECT_EQ(stamp, toDateTime(2024, 1, 2, 3, 4, 5, 0));

    // ButtonIndex, FunctionIndex, FunctionType, DeviceFunction, MenuCommand.
    const int table[9][5] = {{0, 0, 1, 1, 1},    {1, 1, 1, 2, 2},     {2, 2, 1, 3, 3},
                             {3, 5, 8, 16, 6},   {4, 5, 8, 16, 6},    {5, 5, 8, 16, 6},
                             {6, 31, 4, 17, 13}, {7, 32, 11, 19, 14}, {8, 30, 0, 8, 12}};
    for (int e = 0; e < 9; ++e) {
        SCOPED_TRACE(e);
        const qsizetype base = Config + e * Button;
        Word buttonIndex = 0, functionIndex = 0;
        Integer deviceFunction = 0, menuCommand = 0;
        std::memcpy(&buttonIndex, p.constData() + base + 3752, 2);
        std::memcpy(&functionIndex, p.constData() + base + 3754, 2);
        std::memcpy(&deviceFunction, p.constData() + base + 3760, 4);
        std::memcpy(&menuCommand, p.constData() + base + 3764, 4);
        EXPECT_EQ(buttonIndex, table[e][0]);
        EXPECT_EQ(functionIndex, table[e][1]);
        EXPECT_EQ(static_cast<Byte>(p[base + 3756]), table[e][2]);
        EXPECT_EQ(deviceFunction, table[e][3]);
        EXPECT_EQ(menuCommand, table[e][4]);
    }
}

TEST(ProfileDefaultsTest, DefaultMacroBytes)
{
    const auto profile = defaultProfileOver(QByteArray(109816, '\0'));
    const QByteArray macro = bytesOf(profile->MacroKeyInfoList.MacroInfos[0]);
    // nKeyType, nKeyState (words), then the two value bytes.
    const QByteArray actions =
        le({1,      0, 1, 0, 1,  1, /**/ 6, 0, 0, 0, 6, 0, /**/ 1, 0, 0, 0, 1, 1,
            /**/ 6, 0, 0, 0, 15, 0, /**/ 1, 0, 1, 0, 1, 1, /**/ 6, 0, 0, 0, 6, 0,
            /**/ 1, 0, 0, 0, 1,  1});
    EXPECT_EQ(macro.left(42).toHex(' '), actions.toHex(' '));
    EXPECT_EQ(macro.mid(42, 768 - 42), QByteArray(768 - 42, '\0'));
    // MacroListCount 7, nAutoAddDelay 1, nLoopCount 0, nMacroIndex 0, MacroUse 0.
    EXPECT_EQ(macro.mid(768, 12).toHex(' '), le({7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}).toHex(' '));
    EXPECT_EQ(
        QString::fromStdU16String(readWide(profile->MacroKeyInfoList.MacroInfos[0].szMacroName)),
        QStringLiteral("User Recorded"));
    EXPECT_EQ(profile->MacroKeyInfoList.MacroInfos[0].Version, 0u);
    EXPECT_EQ(profile->MacroKeyInfoList.nMacroInfoCount, 1);
    // Button 6 plays the same macro.
    EXPECT_EQ(bytesOf(profile->ConfigInfo.ButtonFuncInfo[6].MacroKeyInfo), macro);
}

// Everything the defaults do not name keeps the bytes it had: button entries
// 10..14, entry 9 from ButtonIndex on, the last CPI level, macro slots 1..20,
// paddings and reserved areas.
TEST(ProfileDefaultsTest, ResetKeepsEveryByteItDoesNotName)
{
    QByteArray before(109816, '\0');
    for (qsizetype i = 0; i < before.size(); ++i)
        before[i] = static_cast<char>((i * 31 + 7) % 251 + 1); // never zero
    const QByteArray after = bytesOf(*defaultProfileOver(before));
    const QByteArray factory = readFile(dataFile("factory.pfd"));
    ASSERT_EQ(factory.size(), 109816);

    std::vector<std::pair<qsizetype, qsizetype>> named = {
        {0, 4},                 // FFileVersion
        {64, 8},                // FProfileUID
        {Config + 82064, 4},    // ButtonCount
        {MacroList, MacroSize}, // macro 0
        {MacroList + 18732, 2}, // nMacroInfoCount
        {Config + 71672, 2},    // VWheelSpeed
        {Config + 71676, 6},    // DoubleClickSpeed, PointerSpeed, PointerAcceleration
        {Config + 71684, 2},    // ReportRate
        {Config + 71688, 4},    // CurrentCPIIndex
        {Config + 71700, 8},    // UseDiffentXY 0..3
        {Config + 71724, 60},   // CPIState 0..9
        {Config + 71790, 2},    // CPILevel
        {Config + 82054, 5},    // LED without BREATH_SECOND
    };
    for (qsizetype e = 0; e < 10; ++e)
        named.emplace_back(Config + e * Button, 3752); // cleared part
    for (qsizetype e = 0; e < 9; ++e) {
        named.emplace_back(Config + e * Button + 3752, 5); // ButtonIndex..FunctionType
        named.emplace_back(Config + e * Button + 3760, 8); // DeviceFunction, MenuCommand
    }
    std::vector<bool> isNamed(109816, false);
    for (const auto &[offset, size] : named)
        for (qsizetype i = offset; i < offset + size; ++i)
            isNamed[static_cast<std::size_t>(i)] = true;

    int wrong = 0;
    for (qsizetype i = 0; i < after.size() && wrong < 10; ++i) {
        const char expected = isNamed[static_cast<std::size_t>(i)] ? factory[i] : before[i];
        if (after[i] != expected) {
            ++wrong;
            ADD_FAILURE() << "byte " << i << ": " << int(static_cast<Byte>(after[i]))
                          << ", expected " << int(static_cast<Byte>(expected));
        }
    }
    // Spot checks of what the reset must keep.
    const auto kept = [&](qsizetype offset, qsizetype size) {
        return after.mid(offset, size) == before.mid(offset, size);
    };
    EXPECT_TRUE(kept(Config + 12 * Button, Button)) << "entry 12";
    EXPECT_TRUE(kept(Config + 9 * Button + 3752, 20)) << "entry 9 from ButtonIndex";
    EXPECT_EQ(after.mid(Config + 9 * Button, 3752), QByteArray(3752, '\0'));
    EXPECT_TRUE(kept(Config + 71724 + 60, 6)) << "CPIState 10";
    EXPECT_TRUE(kept(MacroList + MacroSize, 20 * MacroSize)) << "macro slots 1..20";
}

// A stream shorter than the record grows to it; a longer one keeps its tail.
TEST(ProfileDefaultsTest, HandlersWorkOnStreamsOfAnySize)
{
    QByteArray shortStream(100, '\x11');
    ProfileDefaults::restoreProfileStream(shortStream, fixedUid(), QStringLiteral("User Recorded"));
    ASSERT_EQ(shortStream.size(), 109816);
    EXPECT_EQ(shortStream.mid(4, 60), QByteArray(60, '\x11'));
    EXPECT_EQ(shortStream.mid(100), readFile(dataFile("factory.pfd")).mid(100));

    QByteArray longStream = QByteArray(109816, '\0') + QByteArray("tail");
    ProfileDefaults::restoreProfileStream(longStream, fixedUid(), QStringLiteral("User Recorded"));
    EXPECT_EQ(longStream, readFile(dataFile("factory.pfd")) + QByteArray("tail"));
}

TEST(ProfileDefaultsTest, MacroNameComesFromTheTranslation)
{
    class German : public QTranslator
    {
    public:
        QString translate(const char *context, const char *sourceText, const char *,
                          int) const override
        {
            if (QByteArray(context) == "Profiles" && QByteArray(sourceText) == "User Recorded")
                return QStringLiteral("Aufgezeichnet");
            return {};
        }
        bool isEmpty() const override { return false; }
    };
    int argc = 1;
    char name[] = "test_profiles";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    German german;
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));

    ScopedHome home;
    FakeRegistryStore registry;
    TDM::Environment env;
    env.osDefaultLang = [] {
        return QStringLiteral("0409");
    };
    env.documentsFolder = home.documents();
    const TDM dm(registry, env);
    EXPECT_EQ(QString::fromStdU16String(
                  readWide(dm.FCurrentProfileInfo.MacroKeyInfoList.MacroInfos[0].szMacroName)),
              QStringLiteral("Aufgezeichnet"));
    QCoreApplication::removeTranslator(&german);
}

TEST(ProfileDefaultsTest, LanguageIndexFollowsTheSystemLanguage)
{
    struct Case {
        const char *lang;
        Byte index;
    };
    for (const Case c :
         {Case{"0804", 1}, Case{"0404", 2}, Case{"0409", 0}, Case{"0411", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.lang);
        ScopedHome home;
        FakeRegistryStore registry;
        TDM::Environment env;
        env.osDefaultLang = [&] {
            return QString::fromLatin1(c.lang);
        };
        env.profileUid = [] {
            return fixedUid();
        };
        env.documentsFolder = home.documents();
        const TDM dm(registry, env);
        EXPECT_EQ(dm.FAllProfileSettingInfo.CurrentLanguage, c.index);
        const auto stored = registry.readBinary(RegistryRoot::CurrentUser, KeyPath,
                                                QStringLiteral("PM3PROFILE.pfd"));
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(static_cast<Byte>(stored->at(30952)), c.index);
    }
}

TEST(ProfileDefaultsTest, AllSettingsDefaultsInPlace)
{
    QByteArray stream(30954, '\x7f');
    ProfileDefaults::restoreAllSettingInfoStream(stream, QStringLiteral("0404"));
    const auto info = recordOf<TALLGAMESINFO>(stream);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const TPROFILESLOTINFO &slot = info.Allgameset[i];
        EXPECT_EQ(slot.reserved0, i == 0 ? 1 : 0);
        EXPECT_EQ(slot.StoreInFile, 0);
        EXPECT_EQ(bytesOf(slot.FilePath), QByteArray(2048, '\0'));
        EXPECT_EQ(bytesOf(slot.KeyPath), QByteArray(2048, '\x7f')); // not named: kept
    }
    EXPECT_EQ(info.CurrentGame, 0);
    EXPECT_EQ(info.CurrentLanguage, 2);
    EXPECT_EQ(info.padding30953, 0x7f);
}

TEST(ProfileDefaultsTest, SetDefaultsStopAtAFolderThatCannotBeCreated)
{
    ScopedHome home;
    const QString blocker = home.path() + QStringLiteral("/file");
    writeFile(blocker, "x");
    QByteArray stream(30964, '\0');
    EXPECT_THROW(
        ProfileDefaults::restoreProfileSettingGroupStream(stream, blocker + QStringLiteral("/sub")),
        ProfileStorageError);
    const auto group = recordOf<TProfileSettingGroup>(stream);
    EXPECT_EQ(group.ProfileIndexOfProfileGroup[1], 1);
    EXPECT_EQ(QString::fromStdU16String(readWide(group.ProfileSettingList[0].FileName)),
              QStringLiteral("PM3Profile1.pfd"));
    EXPECT_TRUE(readWide(group.ProfileSettingList[1].FileName).empty());
}

} // namespace
