// Edits KDE configuration files (kcminputrc, kdeglobals) the way a careful
// hand would: only the lines of the keys we set change; comments, other
// groups, other keys, blank lines and line endings stay byte for byte.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class KConfigText
{
public:
    explicit KConfigText(const QByteArray &bytes = {});

    // group is the text between the outer brackets of its header: "KDE",
    // or "Libinput][1133][49291][Mouse" for a nested one.
    std::optional<QByteArray> value(const QByteArray &group, const QByteArray &key) const;
    // False when the file or group is marked immutable ([$i]).
    bool set(const QByteArray &group, const QByteArray &key, const QByteArray &value);
    bool remove(const QByteArray &group, const QByteArray &key);
    QByteArray bytes() const;

private:
    struct Line {
        QByteArray text; // without '\n'
    };
    // Index of the header line of the group, -1 if absent.
    int findGroup(const QByteArray &group) const;
    // Index of key's line inside the group starting at header (or -1 for
    // the lines before the first header), -1 if absent.
    int findKey(int header, const QByteArray &key) const;
    int groupEnd(int header) const;
    bool immutable(int header) const;

    QList<Line> m_lines;
    bool m_finalNewline = true;
};

// Reads the file (missing: empty), lets edit change it, and writes it back
// atomically when edit returns true. False when reading or writing failed
// or edit refused.
template <typename Edit> bool editKConfigFile(const QString &path, Edit edit);

bool readKConfigFile(const QString &path, KConfigText *text);
bool writeKConfigFile(const QString &path, const KConfigText &text);

template <typename Edit> bool editKConfigFile(const QString &path, Edit edit)
{
    KConfigText text;
    if (!readKConfigFile(path, &text))
        return false;
    if (!edit(text))
        return false;
    return writeKConfigFile(path, text);
}
