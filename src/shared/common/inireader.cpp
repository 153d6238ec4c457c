#include "shared/common/inireader.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>

#include <optional>

namespace
{

QString decode(const QByteArray &content)
{
    // A byte order mark tells UTF-16 (and is dropped); anything else is UTF-8.
    const std::optional<QStringConverter::Encoding> detected =
        QStringConverter::encodingForData(content);
    QStringDecoder decoder(detected.value_or(QStringConverter::Utf8));
    return decoder.decode(content);
}

QString unquoted(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

std::optional<QString> find(const std::vector<std::pair<QString, QString>> &entries,
                            const QString &key)
{
    for (const auto &[name, value] : entries) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace

IniReader::IniReader(const QByteArray &content) : m_text(decode(content)) {}

IniReader IniReader::fromFile(const QString &path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return IniReader(file.read(MaxFileSize));
}

std::vector<std::pair<QString, QString>> IniReader::sectionEntries(const QString &section) const
{
    std::vector<std::pair<QString, QString>> entries;
    bool inSection = false;
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (inSection)
                break; // a later section of the same name is not read
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty() || find(entries, key))
            continue;
        entries.emplace_back(key, unquoted(line.mid(eq + 1).trimmed()));
    }
    return entries;
}

QString IniReader::readString(const QString &section, const QString &key,
                              const QString &defaultValue) const
{
    return find(sectionEntries(section), key).value_or(defaultValue);
}

std::int32_t IniReader::readInteger(const QString &section, const QString &key,
                                    std::int32_t defaultValue) const
{
    const QString text = readString(section, key);
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok)
        return value;
    qsizetype digits = 0;
    if (text.startsWith(QLatin1Char('$')))
        digits = 1;
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = 2;
    else
        return defaultValue;
    const int hex = text.mid(digits).toInt(&ok, 16);
    return ok ? hex : defaultValue;
}

QStringList IniReader::readNumberedList(const QString &section, const QString &prefix,
                                        int maxCount) const
{
    const auto entries = sectionEntries(section);
    QStringList list;
    for (int n = 1; n <= maxCount; ++n) {
        const std::optional<QString> value = find(entries, prefix + QString::number(n));
        if (!value || value->isEmpty())
            break;
        list << *value;
    }
    return list;
}
