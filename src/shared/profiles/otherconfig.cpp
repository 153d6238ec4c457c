#include "otherconfig.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>

#include <optional>
#include <utility>
#include <vector>

namespace OtherConfig
{

namespace
{

using Entries = std::vector<std::pair<QString, QString>>;

QString decode(const QByteArray &content)
{
    // UTF-16 files carry a byte order mark; anything else is read as UTF-8
    // (whose mark the decoder drops).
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

// The entries of the first section of that name, in file order, each key
// once (its first value).
Entries sectionEntries(const QString &text, const QString &section)
{
    Entries entries;
    bool inSection = false;
    bool seenSection = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (inSection)
                break;
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = !seenSection && name.compare(section, Qt::CaseInsensitive) == 0;
            seenSection = seenSection || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            continue;
        bool duplicate = false;
        for (const auto &entry : entries)
            duplicate = duplicate || entry.first.compare(key, Qt::CaseInsensitive) == 0;
        if (!duplicate)
            entries.emplace_back(key, unquoted(line.mid(eq + 1).trimmed()));
    }
    return entries;
}

// Decimal, or hexadecimal with "$" or "0x"; anything else gives the default.
Integer toInteger(const QString &text, Integer defaultValue)
{
    bool ok = false;
    int value = text.toInt(&ok, 10);
    if (!ok) {
        if (text.startsWith(QLatin1Char('$')))
            value = text.mid(1).toInt(&ok, 16);
        else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            value = text.mid(2).toInt(&ok, 16);
    }
    return ok ? value : defaultValue;
}

} // namespace

OtherConfigOptions parse(const QByteArray &content)
{
    OtherConfigOptions options;
    const QString text = decode(content);
    for (const auto &[key, value] : sectionEntries(text, QStringLiteral("OtherConfig"))) {
        if (key.compare(QLatin1String("NoLogo"), Qt::CaseInsensitive) == 0)
            options.Nologo = toInteger(value, 0);
    }
    for (const auto &[key, value] : sectionEntries(text, QStringLiteral("HelpFiles")))
        options.HelpFile << key + QLatin1Char('=') + value;
    return options;
}

OtherConfigOptions read(const QString &iniPath)
{
    if (iniPath.isEmpty())
        return {};
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

QString valueOf(const QStringList &nameValueLines, const QString &name)
{
    for (const QString &line : nameValueLines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq) == name)
            return line.mid(eq + 1);
    }
    return {};
}

} // namespace OtherConfig
