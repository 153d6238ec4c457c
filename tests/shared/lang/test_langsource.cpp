// The readable language sources and how mklocal merges them.
#include "shared/lang/langsource.h"

#include <gtest/gtest.h>

namespace
{

std::optional<LangSource> parseText(const char *text, QStringList *errors)
{
    return LangSourceFormat::parse(QByteArrayView(text), QStringLiteral("t.lang"), errors);
}

} // namespace

TEST(LangSource, ParsesEntriesEscapesAndDirectives)
{
    QStringList errors;
    const auto source = parseText("\xEF\xBB\xBF# comment\r\n"
                                  "@code 0804\n"
                                  "@order 1\n"
                                  "\n"
                                  "Apply\t\xE5\xBA\x94\xE7\x94\xA8\n"
                                  "\\s\\s\\sIndented\t\\s\\s\\s\xE7\xBC\xA9\xE8\xBF\x9B\n"
                                  "Trailing\\s\ta=b\n"
                                  "\\#Hash\\\\\n"
                                  "Tab\\tInside\t\\@x\n",
                                  &errors);
    ASSERT_TRUE(source) << errors.join(u'\n').toStdString();
    EXPECT_EQ(source->code, u"0804"_qs);
    EXPECT_EQ(source->order, 1);
    const QList<QPair<QString, QString>> expected = {
        {u"Apply"_qs, u"应用"_qs},     {u"   Indented"_qs, u"   缩进"_qs},
        {u"Trailing "_qs, u"a=b"_qs},  {u"#Hash\\"_qs, QString()},
        {u"Tab\tInside"_qs, u"@x"_qs},
    };
    EXPECT_EQ(source->entries, expected);
}

TEST(LangSource, RejectsMalformedLines)
{
    const struct {
        const char *what;
        const char *text;
    } cases[] = {
        {"literal leading blank", "@code 1\n@order 0\n Apply\tx\n"},
        {"literal trailing blank in translation", "@code 1\n@order 0\nApply\tx \n"},
        {"unknown escape", "@code 1\n@order 0\nA\\nB\n"},
        {"backslash at the end", "@code 1\n@order 0\nA\\\n"},
        {"equals sign in source", "@code 1\n@order 0\n+=\n"},
        {"two tabs", "@code 1\n@order 0\nA\tB\tC\n"},
        {"duplicate source", "@code 1\n@order 0\nA\tx\nA\ty\n"},
        {"empty source", "@code 1\n@order 0\n\tx\n"},
        {"missing code", "@order 0\nA\n"},
        {"missing order", "@code 1\nA\n"},
        {"bad order", "@code 1\n@order -3\nA\n"},
        {"unknown directive", "@code 1\n@order 0\n@name x\n"},
        {"invalid UTF-8", "@code 1\n@order 0\nA\t\xC3\x28\n"},
    };
    for (const auto &c : cases) {
        QStringList errors;
        EXPECT_FALSE(parseText(c.text, &errors)) << c.what;
        EXPECT_FALSE(errors.isEmpty()) << c.what;
    }
}

TEST(LangSource, BuildMergesLanguagesInTheirOrder)
{
    LangSource english{u"0409.lang"_qs, u"0409"_qs, 0, {{u"b"_qs, {}}, {u"B"_qs, {}}}};
    LangSource chinese{u"0804.lang"_qs, u"0804"_qs, 1, {{u"b"_qs, u"乙"_qs}, {u"a"_qs, u"甲"_qs}}};
    QStringList errors;
    QStringList missing;
    // Given out of order: "@order" decides.
    const auto data = LangSourceFormat::build({chinese, english}, &errors, &missing);
    ASSERT_TRUE(data) << errors.join(u'\n').toStdString();
    EXPECT_EQ(data->source, (QStringList{u"B"_qs, u"a"_qs, u"b"_qs}));
    ASSERT_EQ(data->languages.size(), 2);
    EXPECT_EQ(data->languages[0].code, u"0409"_qs);
    EXPECT_EQ(data->languages[0].lines, (QStringList{u"B="_qs, u"a="_qs, u"b="_qs}));
    EXPECT_EQ(data->languages[1].code, u"0804"_qs);
    EXPECT_EQ(data->languages[1].lines, (QStringList{u"B="_qs, u"a=甲"_qs, u"b=乙"_qs}));
    // "a" is absent from the English file, "B" from the Chinese one.
    ASSERT_EQ(missing.size(), 2);
    EXPECT_TRUE(missing[0].contains(u"0409"_qs) && missing[0].contains(u"\"a\""_qs));
    EXPECT_TRUE(missing[1].contains(u"0804"_qs) && missing[1].contains(u"\"B\""_qs));

    LangSource clash = chinese;
    clash.name = u"other.lang"_qs;
    clash.code = u"0404"_qs;
    EXPECT_FALSE(LangSourceFormat::build({english, chinese, clash}, &errors)) << "same @order";
    clash.order = 2;
    clash.code = u"0804"_qs;
    errors.clear();
    EXPECT_FALSE(LangSourceFormat::build({english, chinese, clash}, &errors)) << "same @code";
    EXPECT_FALSE(errors.isEmpty());
}
