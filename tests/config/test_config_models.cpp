// The configuration window's rules that need no widgets: the manual lookup,
// the font table, the language box entries, the monitor start and the
// profile operations the window uses.
#include "config/models/helpmanual.h"
#include "config/models/languagechoices.h"
#include "config/models/monitorlauncher.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "shared/lang/uilanguage.h"
#include "shared/lang/uilocalfile.h"
#include "shared/profiles/profilemanager.h"
#include "ui/fontmap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

const QString UiLocal = QStringLiteral(QX_BIN_DIR "/ui.local");

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(HelpManual, CurrentLanguageThenEnglishThenNothing)
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("manuals/en.pdf")));
    touch(dir.filePath(QStringLiteral("manuals/zh.pdf")));
    const QString en = dir.filePath(QStringLiteral("manuals/en.pdf"));
    const QString zh = dir.filePath(QStringLiteral("manuals/zh.pdf"));
    struct Case {
        const char *name;
        QStringList list;
        QString code;
        QString expected;
    };
    const QList<Case> cases = {
        {"own language", {u"0409=manuals\\en.pdf"_qs, u"0804=manuals/zh.pdf"_qs}, u"0804"_qs, zh},
        {"falls back to 0409", {u"0409=manuals/en.pdf"_qs}, u"0404"_qs, en},
        {"no entry at all", {u"0804=manuals/zh.pdf"_qs}, u"0404"_qs, QString()},
        {"entry whose file is missing", {u"0804=manuals/gone.pdf"_qs}, u"0804"_qs, QString()},
        // The entry of the language counts even when its file is missing:
        // no fallback then.
        {"own entry missing file",
         {u"0409=manuals/en.pdf"_qs, u"0804=x.pdf"_qs},
         u"0804"_qs,
         QString()},
        {"empty list (no config.ini)", {}, u"0409"_qs, QString()},
        {"empty value", {u"0409="_qs}, u"0409"_qs, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HelpManual::manualPath(c.list, c.code, dir.path()), c.expected) << c.name;
}

TEST(FontMap, MenuFontRulesOfTheLanguageBoxAndTheComponent)
{
    struct Case {
        QString code;
        QString afterBox;
        QString afterComponent;
    };
    const QList<Case> cases = {
        {u"0409"_qs, u"Verdana"_qs, u"Tahoma"_qs},
        {u"0804"_qs, u"黑体"_qs, u"黑体"_qs},
        {u"0404"_qs, u"黑体"_qs, u"Old"_qs}, // the component leaves 0404 alone
        {u"0411"_qs, u"Old"_qs, u"Old"_qs},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FontMap::menuFontAfterLanguageBox(c.code, u"Old"_qs), c.afterBox)
            << c.code.toStdString();
        EXPECT_EQ(FontMap::menuFontOnLanguageChanged(c.code, u"Old"_qs), c.afterComponent)
            << c.code.toStdString();
    }
    // Every Windows family the windows name maps to an installable one.
    for (const QString &family : {u"Verdana"_qs, u"Tahoma"_qs, u"黑体"_qs, u"楷体_GB2312"_qs}) {
        const QStringList mapped = FontMap::installedFamilies(family);
        ASSERT_FALSE(mapped.isEmpty());
        EXPECT_NE(mapped.first(), family);
    }
    EXPECT_EQ(FontMap::installedFamilies(u"Unknown Face"_qs), QStringList{u"Unknown Face"_qs});
    EXPECT_EQ(FontMap::windowFamilies(u"0404"_qs).first(), u"Noto Sans CJK TC"_qs);
    EXPECT_EQ(FontMap::windowFamilies(u"0804"_qs).first(), u"Noto Sans CJK SC"_qs);
}

TEST(LanguageChoices, KnownLocalesInListOrderUnknownCodesLeftOut)
{
    TuiLanguage shipped(UiLocal, nullptr);
    ASSERT_EQ(shipped.languageCount(), 3);
    const QList<LanguageChoice> choices = LanguageChoices::fill(shipped);
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(choices[0].code, u"0409"_qs);
    EXPECT_EQ(choices[1].code, u"0804"_qs);
    EXPECT_EQ(choices[2].code, u"0404"_qs);
    EXPECT_EQ(choices[0].displayName, TuiLanguage::GetLanguageLongNameByLangID(u"0409"_qs));
    EXPECT_FALSE(choices[1].displayName.isEmpty());

    QTemporaryDir dir;
    UiLocalData data;
    data.source = {u"Apply"_qs};
    data.languages = {{u"ZZZZ"_qs, {u"Apply=?"_qs}}, {u"0804"_qs, {u"Apply=应用"_qs}}};
    const QString file = dir.filePath(u"ui.local"_qs);
    ASSERT_TRUE(UiLocalFile::save(file, data));
    TuiLanguage odd(file, nullptr);
    const QList<LanguageChoice> some = LanguageChoices::fill(odd);
    ASSERT_EQ(some.size(), 1);
    EXPECT_EQ(some[0].code, u"0804"_qs);
}

namespace
{

class FakeLauncher : public MonitorLauncher
{
public:
    bool running = false;
    bool startSucceeds = true;
    QList<QPair<QString, QString>> starts;

    bool isMonitorRunning() override { return running; }
    bool startMonitor(const QString &program, const QString &folder) override
    {
        starts.append({program, folder});
        return startSucceeds;
    }
};

} // namespace

TEST(MonitorStart, StartsTheMonitorFromTheProgramFolderOnlyWhenItIsNotRunning)
{
    FakeLauncher launcher;
    launcher.running = true;
    EXPECT_EQ(MonitorStart::ensureMonitor(launcher, u"/opt/vantor/bin"_qs),
              MonitorStart::Outcome::AlreadyRunning);
    EXPECT_TRUE(launcher.starts.isEmpty());

    launcher.running = false;
    EXPECT_EQ(MonitorStart::ensureMonitor(launcher, u"/opt/vantor/bin"_qs),
              MonitorStart::Outcome::Started);
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(launcher.starts[0].first, u"/opt/vantor/bin/qxmon"_qs);
    EXPECT_EQ(launcher.starts[0].second, u"/opt/vantor/bin"_qs);

    launcher.startSucceeds = false;
    EXPECT_EQ(MonitorStart::ensureMonitor(launcher, u"/opt/vantor/bin"_qs),
              MonitorStart::Outcome::StartFailed);
}
