#include "shared/lang/langsource.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace
{

// Undoes the escapes; a field may not begin or end with a literal blank
// (editors strip them silently), so such blanks are written "\s".
std::optional<QString> unescape(const QString &field, QString *problem)
{
    if (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace())) {
        *problem = QStringLiteral("leading or trailing blank; write it as \\s");
        return std::nullopt;
    }
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (i + 1 >= field.size()) {
            *problem = QStringLiteral("backslash at the end of a field");
            return std::nullopt;
        }
        const QChar e = field.at(++i);
        switch (e.unicode()) {
        case u's':
            out += u' ';
            break;
        case u't':
            out += u'\t';
            break;
        case u'\\':
        case u'#':
        case u'@':
            out += e;
            break;
        default:
            *problem = QStringLiteral("unknown escape \\%1").arg(e);
            return std::nullopt;
        }
    }
    return out;
}

} // namespace

namespace LangSourceFormat
{

std::optional<LangSource> parse(QByteArrayView utf8, const QString &name, QStringList *errors)
{
    const qsizetype errorsBefore = errors->size();
    auto error = [&](int line, const QString &message) {
        errors->append(QStringLiteral("%1:%2: %3").arg(name).arg(line).arg(message));
    };

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(utf8);
    if (decoder.hasError()) {
        error(0, QStringLiteral("not valid UTF-8"));
        return std::nullopt;
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    LangSource source;
    source.name = name;
    QSet<QString> seen;
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int lineNo = int(n + 1);
        QString line = lines.at(n);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.contains(u'\r')) {
            error(lineNo, QStringLiteral("stray carriage return"));
            continue;
        }
        if (line.startsWith(u'@')) {
            const qsizetype space = line.indexOf(u' ');
            const QString key = line.left(space < 0 ? line.size() : space);
            const QString value = space < 0 ? QString() : line.mid(space + 1).trimmed();
            if (key == u"@code" && !value.isEmpty() && !value.contains(u'\t')) {
                if (!source.code.isEmpty())
                    error(lineNo, QStringLiteral("second @code"));
                source.code = value;
            } else if (key == u"@order") {
                bool ok = false;
                const int order = value.toInt(&ok);
                if (!ok || order < 0)
                    error(lineNo, QStringLiteral("@order needs a number of 0 or more"));
                else if (source.order >= 0)
                    error(lineNo, QStringLiteral("second @order"));
                else
                    source.order = order;
            } else {
                error(lineNo, QStringLiteral("unknown directive %1").arg(key));
            }
            continue;
        }
        const QStringList fields = line.split(u'\t');
        if (fields.size() > 2) {
            error(lineNo, QStringLiteral("more than one tab; write a tab inside a text as \\t"));
            continue;
        }
        QString problem;
        const auto sourceText = unescape(fields.at(0), &problem);
        const auto translation = fields.size() > 1 ? unescape(fields.at(1), &problem)
                                                   : std::optional<QString>(QString());
        if (!sourceText || !translation) {
            error(lineNo, problem);
            continue;
        }
        if (sourceText->isEmpty()) {
            error(lineNo, QStringLiteral("empty source text"));
            continue;
        }
        // The file's lines are name=value with the name ending at the first
        // "=", so a source text cannot hold one.
        if (sourceText->contains(u'=')) {
            error(lineNo, QStringLiteral("a source text cannot contain \"=\""));
            continue;
        }
        if (seen.contains(*sourceText)) {
            error(lineNo, QStringLiteral("duplicate source text \"%1\"").arg(*sourceText));
            continue;
        }
        seen.insert(*sourceText);
        source.entries.append({*sourceText, *translation});
    }
    if (source.code.isEmpty())
        error(0, QStringLiteral("no @code line"));
    if (source.order < 0)
        error(0, QStringLiteral("no @order line"));
    if (errors->size() != errorsBefore)
        return std::nullopt;
    return source;
}

std::optional<LangSource> load(const QString &path, QStringList *errors)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errors->append(QStringLiteral("%1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return parse(file.readAll(), path, errors);
}

std::optional<UiLocalData> build(QList<LangSource> sources, QStringList *errors,
                                 QStringList *missing)
{
    std::stable_sort(sources.begin(), sources.end(),
                     [](const LangSource &a, const LangSource &b) { return a.order < b.order; });
    bool ok = true;
    QSet<QString> allTexts;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const LangSource &s = sources.at(i);
        for (qsizetype j = 0; j < i; ++j) {
            if (sources.at(j).code == s.code) {
                errors->append(QStringLiteral("%1: language %2 is also in %3")
                                   .arg(s.name, s.code, sources.at(j).name));
                ok = false;
            }
            if (sources.at(j).order == s.order) {
                errors->append(QStringLiteral("%1: @order %2 is also used by %3")
                                   .arg(s.name)
                                   .arg(s.order)
                                   .arg(sources.at(j).name));
                ok = false;
            }
        }
        for (const auto &entry : s.entries)
            allTexts.insert(entry.first);
    }
    if (!ok)
        return std::nullopt;

    UiLocalData data;
    data.source = QStringList(allTexts.cbegin(), allTexts.cend());
    std::sort(data.source.begin(), data.source.end());
    for (const LangSource &s : sources) {
        QHash<QString, QString> values;
        for (const auto &entry : s.entries)
            values.insert(entry.first, entry.second);
        UiLocalLanguage language;
        language.code = s.code;
        language.lines.reserve(data.source.size());
        for (const QString &text : data.source) {
            const auto it = values.constFind(text);
            if (it == values.cend() && missing)
                missing->append(
                    QStringLiteral("%1 (%2): no line for \"%3\"").arg(s.name, s.code, text));
            language.lines.append(text + u'=' + (it == values.cend() ? QString() : *it));
        }
        data.languages.append(language);
    }
    return data;
}

} // namespace LangSourceFormat
