// The desktop values the suite replaced, kept so that the user can get the
// desktop back: the first change of a setting records what it held before,
// later changes leave that record alone. One INI file of our own, one group
// per backend, written atomically.
#pragma once

#include <QMap>
#include <QString>

class PointerPreviousValues
{
public:
    explicit PointerPreviousValues(QString filePath);

    // $XDG_CONFIG_HOME/Vantorgmmouse/pointer-previous.ini
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }
    bool contains(const QString &backend, const QString &key) const;
    // False when the file could not be written.
    bool remember(const QString &backend, const QString &key, const QString &value);
    QMap<QString, QString> recorded(const QString &backend) const;
    bool forget(const QString &backend, const QString &key);

private:
    QString m_filePath;
};
