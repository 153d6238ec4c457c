// TuiLanguage: switching, the translation rule, tr(), the user's language,
// lookups, and the ui.local that the build makes from data/lang.
#include "shared/common/programdata.h"
#include "shared/lang/localetable.h"
#include "shared/lang/uilanguage.h"
#include "shared/lang/uilocalfile.h"
#include "shared/lang/uitranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{

// Sets environment variables for one scope and puts the old values back.
// Sets locale variables and data folders as a program's platform services
// would find them, and puts everything back afterwards.
class EnvGuard
{
public:
    ~EnvGuard()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
        takeLocale();
        ProgramData::setSearchFolders({});
    }
    void set(const char *name, const char *value)
    {
        if (!m_saved.contains(name))
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
        takeLocale();
    }
    // Only LANG decides.
    void setLang(const char *value)
    {
        set("LC_ALL", nullptr);
        set("LC_MESSAGES", nullptr);
        set("LANG", value);
    }
    // The program data folders with folder searched first.
    void setDataFolder(const QString &folder)
    {
        ProgramData::setSearchFolders(ProgramData::defaultSearchFolders(folder));
    }

private:
    static void takeLocale()
    {
        LocaleTable::setUserLocale(LocaleTable::localeFromPosix(qEnvironmentVariable("LC_ALL"),
                                                                qEnvironmentVariable("LC_MESSAGES"),
                                                                qEnvironmentVariable("LANG")));
    }

    QHash<QByteArray, QByteArray> m_saved;
};

UiLocalData sampleData()
{
    UiLocalData data;
    data.source = {u"Apply"_qs, u"Cancel"_qs, u"Macro"_qs, u"Missing"_qs};
    data.languages = {
        {u"0409"_qs, {u"Apply="_qs, u"Cancel="_qs, u"Macro="_qs, u"Missing="_qs}},
        {u"0804"_qs, {u"Apply=应用"_qs, u"Cancel="_qs, u"Macro=宏"_qs}},
        {u"0404"_qs, {u"Apply=套用"_qs, u"Cancel=取消"_qs, u"Macro=巨集"_qs}},
        // A language literally named "en" must never be used.
        {u"en"_qs, {u"Apply=EN ENTRY"_qs}},
    };
    return data;
}

class LanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("ui.local"));
        ASSERT_TRUE(UiLocalFile::save(m_path, sampleData()));
        UiTranslation::setCurrent(nullptr);
    }
    void TearDown() override { UiTranslation::setCurrent(nullptr); }

    QTemporaryDir m_dir;
    QString m_path;
};

struct ChangeRecord {
    QObject *component;
    QString code;
    QString longName;
};

QString tr8(const char *text)
{
    return QCoreApplication::translate("AnyContext", text);
}

int g_argc = 1;
char g_arg0[] = "test_uilanguage";
char *g_argv[] = {g_arg0, nullptr};

} // namespace

TEST_F(LanguageTest, TranslationRule)
{
    TuiLanguage language(m_path, nullptr);
    ASSERT_EQ(language.languageCodes(),
              (QStringList{u"0409"_qs, u"0804"_qs, u"0404"_qs, u"en"_qs}));
    using UiTranslation::translate;

    EXPECT_EQ(translate(u"Apply"_qs), u"Apply"_qs) << "no language yet";

    language.setLang(u"0804"_qs);
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {u"Apply"_qs, u"应用"_qs},      {u"APPLY"_qs, u"APPLY"_qs}, // names are case-sensitive
        {u"apply"_qs, u"apply"_qs},                                 //
        {u"Cancel"_qs, u"Cancel"_qs},                               // empty value
        {u"Missing"_qs, u"Missing"_qs},                             // no line
        {u"Apply "_qs, u"Apply "_qs},                               // exact match only
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(translate(c.text), c.expected) << c.text.toStdString();

    language.setLang(u"0404"_qs);
    EXPECT_EQ(translate(u"Cancel"_qs), u"取消"_qs);
    EXPECT_EQ(translate(u"Apply"_qs), u"套用"_qs);

    // "en" is the source language, even though an entry of that name exists.
    language.setLang(u"en"_qs);
    EXPECT_EQ(translate(u"Apply"_qs), u"Apply"_qs);
    EXPECT_EQ(language.Lang(), u"en"_qs);

    // A code without an entry keeps the translation in force.
    language.setLang(u"0804"_qs);
    language.setLang(u"0407"_qs);
    EXPECT_EQ(language.Lang(), u"0407"_qs);
    EXPECT_EQ(translate(u"Macro"_qs), u"宏"_qs);
}

TEST_F(LanguageTest, TrIsServedThroughTheInstalledTranslator)
{
    QCoreApplication app(g_argc, g_argv);
    int languageChanges = 0;
    struct Counter : QObject {
        int *count;
        explicit Counter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::LanguageChange)
                ++*count;
            return false;
        }
    } counter(&languageChanges);
    app.installEventFilter(&counter);

    TuiLanguage language(m_path, nullptr);
    languageChanges = 0; // installing the translator announces itself once

    EXPECT_EQ(tr8("Apply"), u"Apply"_qs);
    language.setLang(u"0804"_qs);
    EXPECT_EQ(tr8("Apply"), u"应用"_qs);
    EXPECT_EQ(QCoreApplication::translate("OtherContext", "Macro"), u"宏"_qs);
    EXPECT_EQ(tr8("Cancel"), u"Cancel"_qs) << "empty value falls back to the source";
    EXPECT_EQ(tr8("Unknown text"), u"Unknown text"_qs);
    EXPECT_EQ(languageChanges, 1);

    // Switching to the same language again retranslates again.
    language.setLang(u"0804"_qs);
    EXPECT_EQ(languageChanges, 2);
    language.setLang(u"0404"_qs);
    EXPECT_EQ(tr8("Apply"), u"套用"_qs);
    language.setLang(u"en"_qs);
    EXPECT_EQ(tr8("Apply"), u"Apply"_qs);
    EXPECT_EQ(languageChanges, 4);
    // No entry: nothing changed, so nothing to retranslate.
    language.setLang(u"0407"_qs);
    EXPECT_EQ(languageChanges, 4);
    app.removeEventFilter(&counter);
}

TEST_F(LanguageTest, OnLanguageChangedCarriesCodeAndLongName)
{
    TuiLanguage language(m_path, nullptr);
    std::vector<ChangeRecord> changes;
    QObject::connect(&language, &TuiLanguage::OnLanguageChanged,
                     [&](QObject *c, const QString &code, const QString &name) {
                         changes.push_back({c, code, name});
                     });
    language.setLang(u"0409"_qs);
    language.setLang(u"0409"_qs);
    language.setLang(u"0804"_qs);
    language.setLang(u"zz"_qs);
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].component, &language);
    EXPECT_EQ(changes[0].code, u"0409"_qs);
    EXPECT_EQ(changes[0].longName, u"English"_qs);
    EXPECT_EQ(changes[1].code, u"0409"_qs);
    EXPECT_EQ(changes[2].longName, TuiLanguage::GetLanguageLongNameByShortID(u"0804"_qs));
    EXPECT_FALSE(changes[2].longName.isEmpty());
    EXPECT_EQ(changes[3].code, u"zz"_qs);
    EXPECT_TRUE(changes[3].longName.isEmpty());
}

TEST_F(LanguageTest, LookupsByIndexAndCode)
{
    TuiLanguage language(m_path, nullptr);
    EXPECT_EQ(language.GetLanguageIndexByShortID(u"0409"_qs), 0);
    EXPECT_EQ(language.GetLanguageIndexByShortID(u"0404"_qs), 2);
    EXPECT_EQ(language.GetLanguageIndexByShortID(u"0407"_qs), -1);
    EXPECT_EQ(language.GetLanguageIndexByShortID(QString()), -1);
    EXPECT_EQ(language.GetLanguageShortIDByIndex(1), u"0804"_qs);
    EXPECT_EQ(language.GetLanguageShortIDByIndex(-1), QString());
    EXPECT_EQ(language.GetLanguageShortIDByIndex(4), QString());
    EXPECT_EQ(language.currentLanguageIndex(), -1);
    language.setLang(u"0404"_qs);
    EXPECT_EQ(language.currentLanguageIndex(), 2);

    EXPECT_EQ(TuiLanguage::GetLanguageLongNameByLangID(u"0409"_qs), u"English"_qs);
    EXPECT_EQ(TuiLanguage::GetLanguageLongNameByLangID(u"0809"_qs), u"English"_qs);
    EXPECT_EQ(TuiLanguage::GetLanguageLongNameByLangID(u"0407"_qs), u"Deutsch"_qs);
    // Windows may write the hexadecimal letters in lower case.
    EXPECT_EQ(TuiLanguage::GetLanguageLongNameByLangID(u"040c"_qs),
              TuiLanguage::GetLanguageLongNameByLangID(u"040C"_qs));
    EXPECT_FALSE(TuiLanguage::GetLanguageLongNameByLangID(u"040C"_qs).isEmpty());
    EXPECT_NE(TuiLanguage::GetLanguageLongNameByLangID(u"0804"_qs),
              TuiLanguage::GetLanguageLongNameByLangID(u"0404"_qs));
    EXPECT_EQ(TuiLanguage::GetLanguageLongNameByLangID(u"FFFF"_qs), QString());
    EXPECT_EQ(TuiLanguage::GetLanguageLongNameByLangID(u"en"_qs), QString());
}

TEST(LocaleTableTest, OsDefaultLangFollowsTheLocaleEnvironment)
{
    EnvGuard env;
    const struct {
        const char *lang;
        const char *expected;
    } cases[] = {
        {"en_US.UTF-8", "0409"},
        {"zh_CN.UTF-8", "0804"},
        {"zh_TW.UTF-8", "0404"},
        {"zh_HK.UTF-8", "0C04"},
        {"zh_SG", "1004"},
        {"de_AT.UTF-8", "0C07"},
        {"fr_BE@euro", "080C"},
        {"pt_BR.UTF-8", "0416"},
        {"es_ES.UTF-8", "0C0A"},
        {"ja_JP.UTF-8", "0411"},
        // The territory is unknown for the language: its primary identifier.
        {"de_BE.UTF-8", "0407"},
        // No language identifier: fall back to US English.
        {"C", "0409"},
        {"POSIX", "0409"},
        {"C.UTF-8", "0409"},
    };
    for (const auto &c : cases) {
        env.setLang(c.lang);
        EXPECT_EQ(TuiLanguage::GetOSDefaultLang(), QString::fromLatin1(c.expected)) << c.lang;
    }
    // LC_ALL wins over LC_MESSAGES, which wins over LANG.
    env.set("LANG", "en_US.UTF-8");
    env.set("LC_MESSAGES", "zh_TW.UTF-8");
    EXPECT_EQ(TuiLanguage::GetOSDefaultLang(), u"0404"_qs);
    env.set("LC_ALL", "zh_CN.UTF-8");
    EXPECT_EQ(TuiLanguage::GetOSDefaultLang(), u"0804"_qs);

    // Script decides between Simplified and Traditional Chinese.
    EXPECT_EQ(LocaleTable::langIdForLocale(
                  QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Singapore)),
              0x0404);
    EXPECT_EQ(LocaleTable::formatLangId(0x0c0a), u"0C0A"_qs);
}

TEST_F(LanguageTest, AutoSelectFollowsTheUsersLanguage)
{
    EnvGuard env;
    TuiLanguage language(m_path, nullptr);

    env.setLang("zh_TW.UTF-8");
    language.setAutoSelect(true);
    EXPECT_TRUE(language.AutoSelect());
    EXPECT_EQ(language.Lang(), u"0404"_qs);
    EXPECT_EQ(UiTranslation::translate(u"Apply"_qs), u"套用"_qs);

    // Turning it off changes nothing.
    env.setLang("zh_CN.UTF-8");
    language.setAutoSelect(false);
    EXPECT_EQ(language.Lang(), u"0404"_qs);

    // Without an entry for the user's identifier, the two-letter language
    // name is used: English goes back to the source texts...
    UiLocalData noEnglish = sampleData();
    noEnglish.languages.removeFirst();
    const QString path = m_dir.filePath(QStringLiteral("no-english.local"));
    ASSERT_TRUE(UiLocalFile::save(path, noEnglish));
    TuiLanguage other(path, nullptr);
    env.setLang("en_GB.UTF-8");
    other.setAutoSelect(true);
    EXPECT_EQ(other.Lang(), u"en"_qs);
    EXPECT_EQ(UiTranslation::translate(u"Apply"_qs), u"Apply"_qs);

    // ...and another language only stores its code.
    other.setLang(u"0804"_qs);
    env.setLang("ja_JP.UTF-8");
    other.setAutoSelect(true);
    EXPECT_EQ(other.Lang(), u"jp"_qs);
    EXPECT_EQ(UiTranslation::translate(u"Apply"_qs), u"应用"_qs);
}

TEST_F(LanguageTest, ParentFormsAreCountedWhileTheComponentsLive)
{
    const int before = TuiLanguage::uiParentFormCount();
    auto owner = std::make_unique<QObject>();
    auto *first = new TuiLanguage(m_path, owner.get());
    TuiLanguage unowned(m_path, nullptr);
    EXPECT_EQ(TuiLanguage::uiParentFormCount(), before + 1);
    EXPECT_TRUE(TuiLanguage::parentForms().contains(owner.get()));
    delete first;
    EXPECT_EQ(TuiLanguage::uiParentFormCount(), before);

    new TuiLanguage(m_path, owner.get());
    EXPECT_EQ(TuiLanguage::uiParentFormCount(), before + 1);
    owner.reset(); // destroys its component
    EXPECT_EQ(TuiLanguage::uiParentFormCount(), before);
}

TEST_F(LanguageTest, DefaultConstructorFindsUiLocalInTheDataFolder)
{
    EnvGuard env;
    env.setDataFolder(m_dir.path());
    TuiLanguage language;
    EXPECT_EQ(language.languageCount(), 4);
    EXPECT_EQ(language.SpecialClassName().size(), 8);
    EXPECT_EQ(language.TranslatePropertyList(), (QStringList{u"Caption"_qs, u"Hint"_qs}));
}

namespace
{
QStringList g_messages;
void collectMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // Qt's own note that there is no application object is not ours.
    if (!message.startsWith(u"QCoreApplication::"))
        g_messages.append(message);
}
} // namespace

TEST(BuiltInLanguages, AreTheUiLocalOfTheBuild)
{
    QFile made(QStringLiteral(QX_BIN_DIR "/ui.local"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(TuiLanguage::builtInLanguageData(), made.readAll());
}

TEST(BuiltInLanguages, ServeWhenUiLocalIsMissingOrRefused)
{
    const auto builtIn = UiLocalFile::parse(TuiLanguage::builtInLanguageData());
    ASSERT_TRUE(builtIn);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray good = UiLocalFile::serialize(sampleData());
    struct Case {
        const char *what;
        std::optional<QByteArray> file; // none: no ui.local at all
        const char *said;               // in the one message; nullptr: no message
    };
    const Case cases[] = {
        {"missing", std::nullopt, "missing"},
        {"empty", QByteArray(), "refused"},
        {"cut short", good.first(good.size() - 3), "refused"},
        {"bytes left over", good + QByteArray(1, '\0'), "refused"},
        {"a count past the end", QByteArray::fromHex("ffffff7f"), "refused"},
        {"intact", good, nullptr},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.filePath(QString::number(n++));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.file) {
            QFile file(folder + QStringLiteral("/ui.local"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.file);
        }
        EnvGuard env; // puts the search folders back
        ProgramData::setSearchFolders({folder});
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
        TuiLanguage language;
        qInstallMessageHandler(previous);

        if (!c.said) {
            EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join(u'\n').toStdString();
            EXPECT_EQ(language.languageData(), sampleData());
            continue;
        }
        ASSERT_EQ(g_messages.size(), 1) << g_messages.join(u'\n').toStdString();
        EXPECT_TRUE(g_messages[0].contains(QLatin1String(c.said))) << g_messages[0].toStdString();
        EXPECT_TRUE(g_messages[0].contains(u"built into"_qs)) << g_messages[0].toStdString();
        EXPECT_EQ(language.languageData(), *builtIn);
        EXPECT_EQ(language.GetLanguageIndexByShortID(u"0409"_qs), 0);
        language.setLang(u"0804"_qs);
        EXPECT_EQ(UiTranslation::translate(u"Apply"_qs), u"应用"_qs);
        UiTranslation::setCurrent(nullptr);
    }
}

TEST(ShippedLanguageFile, HoldsAllThreeLanguagesFullyTranslated)
{
    QString error;
    const auto data = UiLocalFile::load(QStringLiteral(QX_BIN_DIR "/ui.local"), &error);
    ASSERT_TRUE(data) << error.toStdString();
    QStringList codes;
    for (const auto &l : data->languages)
        codes.append(l.code);
    // The order is the stored language index: 0 English, 1 and 2 Chinese.
    ASSERT_EQ(codes, (QStringList{u"0409"_qs, u"0804"_qs, u"0404"_qs}));
    ASSERT_GT(data->source.size(), 150);

    for (const auto &language : data->languages) {
        ASSERT_EQ(language.lines.size(), data->source.size()) << language.code.toStdString();
        for (qsizetype i = 0; i < data->source.size(); ++i) {
            const QString &line = language.lines[i];
            const QString &text = data->source[i];
            ASSERT_TRUE(line.startsWith(text + u'=')) << line.toStdString();
            if (language.code != u"0409") {
                EXPECT_GT(line.size(), text.size() + 1)
                    << language.code.toStdString() << " lacks \"" << text.toStdString() << '"';
            }
        }
    }

    // Texts that must be there exactly as shown, blanks included.
    const QSet<QString> source(data->source.cbegin(), data->source.cend());
    for (const char *text : {"Down",
                             "Up",
                             "ms",
                             "Mouse Click",
                             "Mouse Right Click",
                             "Mouse Middle Click",
                             "Backward(Mouse)",
                             "Backward(Mouse) ",
                             "Forward(Mouse)",
                             "Wheel up(Mouse)",
                             "Wheel Down(Mouse)",
                             "Gaming Mouse Profile Version Incorrect!",
                             "Recording...",
                             "Mute(Microphone)",
                             "Macro Record",
                             "Config",
                             "About",
                             "Exit",
                             "User Recorded",
                             "    Please enter a single key, it can be a any key on the keyboard",
                             " CLOSE"})
        EXPECT_TRUE(source.contains(QString::fromUtf8(text))) << text;

    TuiLanguage language(QStringLiteral(QX_BIN_DIR "/ui.local"), nullptr);
    language.setLang(u"0804"_qs);
    EXPECT_EQ(UiTranslation::translate(u"Apply"_qs), u"应用"_qs);
    EXPECT_EQ(UiTranslation::translate(u"Backward(Mouse) "_qs), u"鼠标后退键 "_qs);
    language.setLang(u"0404"_qs);
    EXPECT_EQ(UiTranslation::translate(u"Macro"_qs), u"巨集"_qs);
    language.setLang(u"0409"_qs);
    EXPECT_EQ(UiTranslation::translate(u"Macro"_qs), u"Macro"_qs);
    UiTranslation::setCurrent(nullptr);
}
