// The ui.local reader and writer against a hand-laid file and broken copies.
#include "shared/lang/uilanguage.h"
#include "shared/lang/uilocalfile.h"
#include "shared/lang/uitranslation.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace
{

QByteArray readKnownGood()
{
    QFile file(QStringLiteral(QX_TEST_DATA_DIR "/lang/known_good.ui.local"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QByteArray int32le(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

// Offsets of the count fields in known_good.ui.local (see its README).
constexpr qsizetype SourceCountAt = 0x00;
constexpr qsizetype LanguageCountAt = 0x34;
constexpr qsizetype FirstCodeCountAt = 0x38;
constexpr qsizetype FirstListCountAt = 0x44;
constexpr qsizetype SecondListCountAt = 0x94;

QByteArray withInt32(QByteArray bytes, qsizetype at, qint32 value)
{
    bytes.replace(at, 4, int32le(value));
    return bytes;
}

} // namespace

TEST(UiLocalFile, ReadsHandLaidFileAndWritesItBackByteForByte)
{
    const QByteArray bytes = readKnownGood();
    ASSERT_EQ(bytes.size(), 226);

    QString error;
    const auto data = UiLocalFile::parse(bytes, &error);
    ASSERT_TRUE(data) << error.toStdString();
    EXPECT_EQ(data->source, (QStringList{u"Apply"_qs, u"Cancel"_qs, u"Macro #"_qs}));
    ASSERT_EQ(data->languages.size(), 2);
    EXPECT_EQ(data->languages[0].code, u"0804"_qs);
    EXPECT_EQ(data->languages[0].lines,
              (QStringList{u"Apply=应用"_qs, u"Cancel="_qs, u"Macro #=宏 #"_qs}));
    EXPECT_EQ(data->languages[1].code, u"0404"_qs);
    EXPECT_EQ(data->languages[1].lines,
              (QStringList{u"Apply=套用"_qs, QString::fromUtf8("Cancel=取消 \xF0\x9F\x96\xB1"),
                           u"Macro #=a=b"_qs}));

    EXPECT_EQ(UiLocalFile::serialize(*data), bytes);

    // The same through the file functions.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ui.local"));
    ASSERT_TRUE(UiLocalFile::save(path, *data, &error)) << error.toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    const auto reloaded = UiLocalFile::load(path, &error);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(*reloaded, *data);
}

TEST(UiLocalFile, CountZeroGivesOnlyTheSourceList)
{
    QByteArray bytes = int32le(3);
    bytes.append("A\0\r\0\n\0", 6);
    bytes.append(int32le(0));
    const auto data = UiLocalFile::parse(bytes);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->source, QStringList{u"A"_qs});
    EXPECT_TRUE(data->languages.isEmpty());
    EXPECT_EQ(UiLocalFile::serialize(*data), bytes);
}

TEST(UiLocalFile, EveryTruncationIsRejected)
{
    const QByteArray bytes = readKnownGood();
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        QString error;
        EXPECT_FALSE(UiLocalFile::parse(bytes.first(n), &error)) << "prefix of " << n << " bytes";
        EXPECT_FALSE(error.isEmpty()) << "prefix of " << n << " bytes";
    }
}

TEST(UiLocalFile, BrokenCountsAreRejectedWhole)
{
    const QByteArray good = readKnownGood();
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"negative source length", withInt32(good, SourceCountAt, -1)},
        {"source length beyond the file", withInt32(good, SourceCountAt, 0x7FFFFFFF)},
        {"source length one unit short", withInt32(good, SourceCountAt, 23)},
        {"negative language count", withInt32(good, LanguageCountAt, -2)},
        {"language count too large", withInt32(good, LanguageCountAt, 3)},
        {"language count far beyond the file", withInt32(good, LanguageCountAt, 0x7FFFFFFF)},
        {"language count one short", withInt32(good, LanguageCountAt, 1)},
        {"negative code length", withInt32(good, FirstCodeCountAt, -4)},
        {"code length beyond the file", withInt32(good, FirstCodeCountAt, 1000)},
        {"translation length beyond the file", withInt32(good, SecondListCountAt, 38)},
        {"translation length INT_MIN", withInt32(good, FirstListCountAt, INT32_MIN)},
        {"odd trailing byte", good + QByteArray(1, '\0')},
        {"trailing unit", good + QByteArray(2, 'x')},
        {"odd file cut inside the last unit", good.first(good.size() - 1)},
        {"empty file", QByteArray()},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(UiLocalFile::parse(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(UiLocalFile, SplitLinesAcceptsEveryLineBreak)
{
    using UiLocalFile::splitLines;
    EXPECT_EQ(splitLines(u"a\r\nb\r\n"_qs), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(splitLines(u"a\nb"_qs), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(splitLines(u"a\rb\r"_qs), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(splitLines(u"a\r\n\r\nb\r\n"_qs), (QStringList{u"a"_qs, QString(), u"b"_qs}));
    EXPECT_TRUE(splitLines(QString()).isEmpty());
    EXPECT_EQ(UiLocalFile::joinLines({u"a"_qs, QString()}), u"a\r\n\r\n"_qs);
}

namespace
{

QStringList g_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
}

} // namespace

TEST(UiLocalFile, ComponentRejectsBrokenFileAndStaysInSourceLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ui.local"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Intact up to the second language, whose list is cut short.
    file.write(readKnownGood().first(0xA0));
    file.close();

    UiTranslation::setCurrent(nullptr);
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    TuiLanguage language(path, nullptr);
    qInstallMessageHandler(previous);

    ASSERT_EQ(g_warnings.size(), 1);
    EXPECT_TRUE(g_warnings[0].contains(path)) << g_warnings[0].toStdString();
    EXPECT_TRUE(g_warnings[0].contains(u"translation list"_qs)) << g_warnings[0].toStdString();
    // Not even the intact first language was kept.
    EXPECT_EQ(language.languageCount(), 0);
    language.setLang(QStringLiteral("0804"));
    EXPECT_EQ(UiTranslation::translate(QStringLiteral("Apply")), u"Apply"_qs);
}
