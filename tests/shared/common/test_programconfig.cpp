// config.ini as the programs read it once: the HID filter, the options, the
// help files, the website and the driver channel's sections, from texts
// that are missing, odd or written for Windows.
#include "shared/common/programconfig.h"
#include "shared/common/programdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class IniFile
{
public:
    explicit IniFile(const QByteArray &content)
    {
        m_path = m_dir.filePath(s("config.ini"));
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            ADD_FAILURE() << "cannot write config.ini";
    }
    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// ---- the HID filter ---------------------------------------------------------

struct FilterFileCase {
    const char *name;
    QByteArray content;
    QStringList expected;
};

class FilterFile : public ::testing::TestWithParam<FilterFileCase>
{
};

TEST_P(FilterFile, ReadsIdsUpToTheFirstEmpty)
{
    IniFile ini(GetParam().content);
    EXPECT_EQ(ProgramConfig::fromFile(ini.path()).hidFilter(), GetParam().expected);
    // The same from the bytes.
    EXPECT_EQ(ProgramConfig(GetParam().content).hidFilter(), GetParam().expected);
}

QByteArray manyIds(int count)
{
    QByteArray text = "[IncludeHIDDeviceList]\n";
    for (int i = 1; i <= count; ++i)
        text += "id" + QByteArray::number(i) + "=dev" + QByteArray::number(i) + "\n";
    return text;
}

QStringList manyExpected(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QStringLiteral("dev%1").arg(i);
    return list;
}

QByteArray utf16WithBom(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

const std::vector<FilterFileCase> FilterFiles = {
    {"BackslashesKept",
     "[IncludeHIDDeviceList]\nid1=HID\\VID_1234&PID_ABCD&MI_01\nid2=HID\\VID_1234&PID_ABCD\n",
     {s("HID\\VID_1234&PID_ABCD&MI_01"), s("HID\\VID_1234&PID_ABCD")}},
    {"FourEmptyStopsBeforeFive",
     "[IncludeHIDDeviceList]\nid1=a\nid2=b\nid3=c\nid4=\nid5=e\n",
     {s("a"), s("b"), s("c")}},
    {"FourMissingStopsBeforeFive",
     "[IncludeHIDDeviceList]\nid1=a\nid2=b\nid3=c\nid5=e\n",
     {s("a"), s("b"), s("c")}},
    {"NamesWithoutRegardToCase",
     "[includehiddevicelist]\r\nID1=a\r\nId2 = b \r\n",
     {s("a"), s("b")}},
    {"QuotesStrippedCommentsSkipped",
     "; mouse ids\n[IncludeHIDDeviceList]\n;id1=x\nid1=\"HID\\VID_1\"\nid2='y'\n",
     {s("HID\\VID_1"), s("y")}},
    {"OtherSectionsIgnored",
     "[OtherConfig]\nid1=no\n[IncludeHIDDeviceList]\nid1=yes\n[HelpFiles]\nid2=no\n",
     {s("yes")}},
    {"FirstKeyOccurrenceCounts", "[IncludeHIDDeviceList]\nid1=first\nid1=second\n", {s("first")}},
    {"MissingSection", "[OtherConfig]\nid1=a\n", {}},
    {"AtMost101", manyIds(105), manyExpected(101)},
    {"Utf16File",
     utf16WithBom(s("[IncludeHIDDeviceList]\r\nid1=HID\\VID_AB\r\n")),
     {s("HID\\VID_AB")}},
};

INSTANTIATE_TEST_SUITE_P(Ini, FilterFile, ::testing::ValuesIn(FilterFiles),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(FilterFileMissing, GivesAnEmptyFilter)
{
    EXPECT_TRUE(ProgramConfig::fromFile(QString()).hidFilter().isEmpty());
    EXPECT_TRUE(ProgramConfig::fromFile(s("/nonexistent/config.ini")).hidFilter().isEmpty());
    EXPECT_TRUE(ProgramConfig().hidFilter().isEmpty());
}

TEST(FilterFileLocation, LoadReadsConfigIniFromProgramData)
{
    IniFile ini("[IncludeHIDDeviceList]\nid1=HID\\VID_1234&PID_ABCD\n");
    ProgramData::setSearchFolders(ProgramData::defaultSearchFolders(ini.dir()));
    const ProgramConfig config = ProgramConfig::load();
    ProgramData::setSearchFolders({});
    EXPECT_EQ(config.hidFilter(), QStringList{s("HID\\VID_1234&PID_ABCD")});
    EXPECT_EQ(config.path(), QFileInfo(ini.path()).absoluteFilePath());

    // No config.ini in any searched folder: the defaults, and no path.
    QTemporaryDir empty;
    ProgramData::setSearchFolders({empty.path()});
    const ProgramConfig none = ProgramConfig::load();
    ProgramData::setSearchFolders({});
    EXPECT_TRUE(none.path().isEmpty());
    EXPECT_TRUE(none.hidFilter().isEmpty());
}

// ---- options, help files, website -------------------------------------------

TEST(ProgramConfigTest, ReadsOptionsHelpFilesAndWebsite)
{
    struct Case {
        const char *what;
        QByteArray ini;
        std::int32_t noLogo;
        QStringList helpLines;
        QString website;
    };
    const Case cases[] = {
        {"empty", "", 0, {}, {}},
        {"the shipped file's shape",
         "; settings\n[IncludeHIDDeviceList]\n; id1=x\n[OtherConfig]\nNoLogo=0\n"
         "[HelpFiles]\n; 0409=manuals\\manual-en.pdf\n[About]\nWebsite=\n",
         0,
         {},
         {}},
        {"all set",
         "[OtherConfig]\nNoLogo=1\n[HelpFiles]\n0409=manuals\\en.html\n0804=manuals\\zh-CN.html\n"
         "[About]\nWebsite=https://example.org/support\n",
         1,
         {s("0409=manuals\\en.html"), s("0804=manuals\\zh-CN.html")},
         s("https://example.org/support")},
        {"case, blanks and quotes",
         "[about]\n  WEBSITE = \"https://example.org/a b\" \n[otherconfig]\nnologo = $10\n",
         16,
         {},
         s("https://example.org/a b")},
        {"NoLogo that is no number", "[OtherConfig]\nNoLogo=yes\n", 0, {}, {}},
        {"first of repeated sections and keys",
         "[About]\nWebsite=first\nWebsite=second\n[HelpFiles]\n0409=a.pdf\n0409=b.pdf\n"
         "[About]\nWebsite=third\n[HelpFiles]\n0404=late.pdf\n",
         0,
         {s("0409=a.pdf")},
         s("first")},
        {"lines without '=' and other sections",
         "[HelpFiles]\nnoequals\n0411=jp.pdf\n[Other]\n0404=not.help\n",
         0,
         {s("0411=jp.pdf")},
         {}},
        {"binary junk",
         QByteArray("\x00\xFF[About\n=\n[\n]\n", sizeof("\x00\xFF[About\n=\n[\n]\n") - 1),
         0,
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramConfig config(c.ini);
        EXPECT_EQ(config.noLogo(), c.noLogo);
        EXPECT_EQ(config.helpFileLines(), c.helpLines);
        EXPECT_EQ(config.website(), c.website);
    }
    const ProgramConfig contact(QByteArray("[About]\nSupportEmail = help@vantor.example\n"
                                           "SupportPhone=\"+1 555 0199\"\n"));
    EXPECT_EQ(contact.supportEmail(), s("help@vantor.example"));
    EXPECT_EQ(contact.supportPhone(), s("+1 555 0199"));
    // No file at all: the same defaults.
    const ProgramConfig none;
    EXPECT_EQ(none.noLogo(), 0);
    EXPECT_TRUE(none.helpFileLines().isEmpty());
    EXPECT_TRUE(none.website().isEmpty());
    EXPECT_TRUE(none.supportEmail().isEmpty() && none.supportPhone().isEmpty());
}

TEST(ProgramConfigTest, HelpFilesAreFoundBesideConfigIni)
{
    IniFile ini("[HelpFiles]\n"
                "0409=manuals\\manual-en.html\n"
                "0804=manuals/manual-zh-CN.html\n"
                "0404=/opt/help/zh-TW.html\n"
                "0c0a=..\\shared\\es.html\n"
                "0411=\n");
    const ProgramConfig config = ProgramConfig::fromFile(ini.path());
    const QDir folder(ini.dir());
    struct Case {
        const char *language;
        QString expected;
    };
    const Case cases[] = {
        {"0409", folder.filePath(s("manuals/manual-en.html"))},
        {"0804", folder.filePath(s("manuals/manual-zh-CN.html"))},
        {"0404", s("/opt/help/zh-TW.html")},
        {"0C0A", QDir::cleanPath(folder.filePath(s("../shared/es.html")))},
        {"0411", {}}, // listed without a file
        {"0407", {}}, // not listed
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(config.helpFile(s(c.language)), c.expected) << c.language;

    // Read from bytes there is no folder: relative entries stay relative.
    EXPECT_EQ(ProgramConfig("[HelpFiles]\n0409=manuals\\en.html\n").helpFile(s("0409")),
              s("manuals/en.html"));
}

TEST(ProgramConfigTest, DriverChannelSections)
{
    const ProgramConfig config("[DeviceList]\nid1=HID\\VID_1\nid3=gap\n"
                               "[usbdevicelist]\nid1=USB\\VID_1\nid2=USB\\VID_2\n"
                               "[device]\nDeviceName=mydrv\nWHQL=0x10\n");
    EXPECT_EQ(config.driverDeviceList(), QStringList{s("HID\\VID_1")});
    EXPECT_EQ(config.driverUsbDeviceList(), QStringList({s("USB\\VID_1"), s("USB\\VID_2")}));
    EXPECT_EQ(config.driverValue(s("DeviceName"), s("default")), s("mydrv"));
    EXPECT_EQ(config.driverValue(s("ServiceName"), s("default")), s("default"));
    EXPECT_EQ(config.driverInteger(s("WHQL"), 0), 16);
    EXPECT_EQ(config.driverInteger(s("X32WHQL"), 7), 7);
    // The HID filter is a section of its own.
    EXPECT_TRUE(config.hidFilter().isEmpty());
}

} // namespace
