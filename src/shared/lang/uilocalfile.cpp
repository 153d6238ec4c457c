#include "shared/lang/uilocalfile.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace
{

class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    qsizetype offset() const { return m_pos; }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }

    bool readInt32(qint32 *value, const char *what, QString *error)
    {
        if (remaining() < 4) {
            fail(error, QStringLiteral("%1 at offset %2: file ends inside the count")
                            .arg(QLatin1StringView(what))
                            .arg(m_pos));
            return false;
        }
        *value = qFromLittleEndian<qint32>(m_bytes.data() + m_pos);
        m_pos += 4;
        return true;
    }

    bool readText(QString *text, const char *what, QString *error)
    {
        const qsizetype at = m_pos;
        qint32 units = 0;
        if (!readInt32(&units, what, error))
            return false;
        if (units < 0) {
            fail(error, QStringLiteral("%1 at offset %2: negative length %3")
                            .arg(QLatin1StringView(what))
                            .arg(at)
                            .arg(units));
            return false;
        }
        // Compare in units so that a huge count cannot overflow the product.
        if (qsizetype(units) > remaining() / 2) {
            fail(error, QStringLiteral("%1 at offset %2: %3 UTF-16 units announced, only %4 "
                                       "bytes left")
                            .arg(QLatin1StringView(what))
                            .arg(at)
                            .arg(units)
                            .arg(remaining()));
            return false;
        }
        QString result(units, Qt::Uninitialized);
        QChar *out = result.data();
        const char *in = m_bytes.data() + m_pos;
        for (qint32 i = 0; i < units; ++i)
            out[i] = QChar(qFromLittleEndian<quint16>(in + 2 * i));
        m_pos += 2 * qsizetype(units);
        *text = result;
        return true;
    }

private:
    static void fail(QString *error, const QString &message)
    {
        if (error)
            *error = message;
    }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

void appendInt32(QByteArray &out, qint32 value)
{
    char buf[4];
    qToLittleEndian<qint32>(value, buf);
    out.append(buf, 4);
}

void appendText(QByteArray &out, const QString &text)
{
    appendInt32(out, qint32(text.size()));
    const qsizetype start = out.size();
    out.resize(start + 2 * text.size());
    char *dst = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), dst + 2 * i);
}

} // namespace

namespace UiLocalFile
{

QStringList splitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString joinLines(const QStringList &lines)
{
    QString text;
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += QLatin1StringView("\r\n");
    }
    return text;
}

std::optional<UiLocalData> parse(QByteArrayView bytes, QString *error)
{
    Reader reader(bytes);
    UiLocalData data;
    QString text;
    if (!reader.readText(&text, "source texts", error))
        return std::nullopt;
    data.source = splitLines(text);

    qint32 count = 0;
    const qsizetype countAt = reader.offset();
    if (!reader.readInt32(&count, "language count", error))
        return std::nullopt;
    // Every language takes at least two length fields (8 bytes), which bounds
    // the count by what is left before anything is allocated.
    if (count < 0 || qsizetype(count) > reader.remaining() / 8) {
        if (error)
            *error = QStringLiteral("language count at offset %1: %2 languages cannot fit in "
                                    "the %3 bytes left")
                         .arg(countAt)
                         .arg(count)
                         .arg(reader.remaining());
        return std::nullopt;
    }
    data.languages.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        UiLocalLanguage language;
        if (!reader.readText(&language.code, "language code", error))
            return std::nullopt;
        if (!reader.readText(&text, "translation list", error))
            return std::nullopt;
        language.lines = splitLines(text);
        data.languages.append(language);
    }
    if (reader.remaining() != 0) {
        if (error)
            *error = QStringLiteral("%1 unexpected bytes after the last language (offset %2)")
                         .arg(reader.remaining())
                         .arg(reader.offset());
        return std::nullopt;
    }
    return data;
}

QByteArray serialize(const UiLocalData &data)
{
    QByteArray out;
    appendText(out, joinLines(data.source));
    appendInt32(out, qint32(data.languages.size()));
    for (const UiLocalLanguage &language : data.languages) {
        appendText(out, language.code);
        appendText(out, joinLines(language.lines));
    }
    return out;
}

std::optional<UiLocalData> load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    if (file.size() > MaxFileSize) {
        if (error)
            *error = QStringLiteral("file is %1 bytes, more than the %2 a language file may have")
                         .arg(file.size())
                         .arg(MaxFileSize);
        return std::nullopt;
    }
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxFileSize) {
        if (error)
            *error = file.error() != QFileDevice::NoError ? file.errorString()
                                                          : QStringLiteral("file too large");
        return std::nullopt;
    }
    return parse(bytes, error);
}

bool save(const QString &path, const UiLocalData &data, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = serialize(data);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace UiLocalFile
