#include "platform/pointer/kde/kconfigfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace
{

// The key of an entry line ("Key=value", "Key[$e]=value"); empty for
// anything else. Localised entries ("Key[de]=") count as other keys.
QByteArray entryKey(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#') || trimmed.startsWith('['))
        return {};
    const qsizetype equals = trimmed.indexOf('=');
    if (equals <= 0)
        return {};
    QByteArray key = trimmed.left(equals).trimmed();
    if (key.endsWith("[$e]") || key.endsWith("[$i]"))
        key.chop(4);
    return key;
}

bool isHeader(const QByteArray &line)
{
    return line.trimmed().startsWith('[');
}

} // namespace

KConfigText::KConfigText(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const QList<QByteArray> lines = bytes.split('\n');
    m_finalNewline = bytes.endsWith('\n');
    const qsizetype count = m_finalNewline ? lines.size() - 1 : lines.size();
    for (qsizetype i = 0; i < count; ++i)
        m_lines.append({lines[i]});
}

QByteArray KConfigText::bytes() const
{
    QByteArray out;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        out += m_lines[i].text;
        if (i + 1 < m_lines.size() || m_finalNewline)
            out += '\n';
    }
    return out;
}

int KConfigText::findGroup(const QByteArray &group) const
{
    const QByteArray header = '[' + group + ']';
    for (int i = 0; i < m_lines.size(); ++i) {
        QByteArray text = m_lines[i].text.trimmed();
        if (text.endsWith('\r'))
            text.chop(1);
        if (text.endsWith("[$i]"))
            text.chop(4);
        if (text == header)
            return i;
    }
    return -1;
}

int KConfigText::groupEnd(int header) const
{
    int i = header + 1;
    while (i < m_lines.size() && !isHeader(m_lines[i].text))
        ++i;
    return i;
}

int KConfigText::findKey(int header, const QByteArray &key) const
{
    const int end = groupEnd(header);
    for (int i = header + 1; i < end; ++i) {
        if (entryKey(m_lines[i].text) == key)
            return i;
    }
    return -1;
}

bool KConfigText::immutable(int header) const
{
    // "[$i]" alone on a line before any group locks the whole file.
    for (const Line &line : m_lines) {
        if (line.text.trimmed() == "[$i]")
            return true;
        if (isHeader(line.text))
            break;
    }
    return header >= 0 && m_lines[header].text.trimmed().endsWith("[$i]");
}

std::optional<QByteArray> KConfigText::value(const QByteArray &group, const QByteArray &key) const
{
    const int header = findGroup(group);
    if (header < 0)
        return std::nullopt;
    const int line = findKey(header, key);
    if (line < 0)
        return std::nullopt;
    const QByteArray &text = m_lines[line].text;
    QByteArray value = text.mid(text.indexOf('=') + 1).trimmed();
    return value;
}

bool KConfigText::set(const QByteArray &group, const QByteArray &key, const QByteArray &value)
{
    const int header = findGroup(group);
    if (immutable(header))
        return false;
    if (header < 0) {
        // A new group goes at the end, set apart by a blank line.
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            m_lines.append({QByteArray()});
        m_lines.append({'[' + group + ']'});
        m_lines.append({key + '=' + value});
        m_finalNewline = true;
        return true;
    }
    const int line = findKey(header, key);
    if (line >= 0) {
        QByteArray &text = m_lines[line].text;
        // Keep what stands before the value ("Key = ") and a '\r' ending.
        const qsizetype equals = text.indexOf('=');
        qsizetype start = equals + 1;
        while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
            ++start;
        const bool crlf = text.endsWith('\r');
        text = text.left(start) + value + (crlf ? "\r" : "");
        return true;
    }
    // A new key goes after the group's last entry (comments and blank
    // lines that follow it belong to what comes next).
    int insertAt = header + 1;
    for (int i = header + 1; i < groupEnd(header); ++i) {
        if (!entryKey(m_lines[i].text).isEmpty())
            insertAt = i + 1;
    }
    m_lines.insert(insertAt, {key + '=' + value});
    return true;
}

bool KConfigText::remove(const QByteArray &group, const QByteArray &key)
{
    const int header = findGroup(group);
    if (header < 0)
        return true;
    if (immutable(header))
        return false;
    const int line = findKey(header, key);
    if (line >= 0)
        m_lines.removeAt(line);
    return true;
}

bool readKConfigFile(const QString &path, KConfigText *text)
{
    QFile file(path);
    if (!file.exists()) {
        *text = KConfigText();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = KConfigText(file.readAll());
    return true;
}

bool writeKConfigFile(const QString &path, const KConfigText &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.bytes();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}
