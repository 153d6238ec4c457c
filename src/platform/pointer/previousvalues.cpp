#include "platform/pointer/previousvalues.h"

#include <QSettings>
#include <QStandardPaths>

PointerPreviousValues::PointerPreviousValues(QString filePath) : m_filePath(std::move(filePath)) {}

QString PointerPreviousValues::defaultFilePath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return QString();
    return config + QStringLiteral("/Vantorgmmouse/pointer-previous.ini");
}

// QSettings locks the file against our other processes and replaces it
// whole when it writes; a fresh instance per call sees their changes.
bool PointerPreviousValues::contains(const QString &backend, const QString &key) const
{
    QSettings file(m_filePath, QSettings::IniFormat);
    return file.contains(backend + QLatin1Char('/') + key);
}

bool PointerPreviousValues::remember(const QString &backend, const QString &key,
                                     const QString &value)
{
    QSettings file(m_filePath, QSettings::IniFormat);
    file.setValue(backend + QLatin1Char('/') + key, value);
    file.sync();
    return file.status() == QSettings::NoError;
}

QMap<QString, QString> PointerPreviousValues::recorded(const QString &backend) const
{
    QSettings file(m_filePath, QSettings::IniFormat);
    QMap<QString, QString> values;
    file.beginGroup(backend);
    for (const QString &key : file.allKeys()) // keys may hold a '/'
        values.insert(key, file.value(key).toString());
    return values;
}

bool PointerPreviousValues::forget(const QString &backend, const QString &key)
{
    QSettings file(m_filePath, QSettings::IniFormat);
    file.remove(backend + QLatin1Char('/') + key);
    file.sync();
    return file.status() == QSettings::NoError;
}
