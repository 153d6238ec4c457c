#include "shared/common/programconfig.h"

#include "shared/common/programdata.h"

#include <QDir>
#include <QFileInfo>

namespace
{

const QString DriverSection = QStringLiteral("DEVICE");

} // namespace

ProgramConfig::ProgramConfig(const QByteArray &content, const QString &folder)
    : m_ini(content), m_folder(folder)
{
}

ProgramConfig ProgramConfig::fromFile(const QString &path)
{
    ProgramConfig config;
    config.m_ini = IniReader::fromFile(path);
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isFile()) {
        config.m_path = info.absoluteFilePath();
        config.m_folder = info.absolutePath();
    }
    return config;
}

ProgramConfig ProgramConfig::load()
{
    return fromFile(ProgramData::locate(QStringLiteral("config.ini")));
}

QStringList ProgramConfig::hidFilter() const
{
    return m_ini.readNumberedList(QStringLiteral("IncludeHIDDeviceList"), QStringLiteral("id"),
                                  MaxHidFilterEntries);
}

std::int32_t ProgramConfig::noLogo() const
{
    return m_ini.readInteger(QStringLiteral("OtherConfig"), QStringLiteral("NoLogo"), 0);
}

QStringList ProgramConfig::helpFileLines() const
{
    QStringList lines;
    for (const auto &[key, value] : m_ini.sectionEntries(QStringLiteral("HelpFiles")))
        lines << key + QLatin1Char('=') + value;
    return lines;
}

QString ProgramConfig::helpFile(const QString &languageShortId) const
{
    if (languageShortId.isEmpty())
        return {};
    for (const auto &[key, value] : m_ini.sectionEntries(QStringLiteral("HelpFiles"))) {
        if (key.compare(languageShortId, Qt::CaseInsensitive) != 0)
            continue;
        if (value.isEmpty())
            return {};
        // Entries are written for Windows too: "manuals\manual-en.html".
        QString file = value;
        file.replace(u'\\', u'/');
        if (QDir::isAbsolutePath(file) || m_folder.isEmpty())
            return QDir::cleanPath(file);
        return QDir::cleanPath(QDir(m_folder).filePath(file));
    }
    return {};
}

QString ProgramConfig::website() const
{
    return m_ini.readString(QStringLiteral("About"), QStringLiteral("Website"));
}

QString ProgramConfig::supportEmail() const
{
    return m_ini.readString(QStringLiteral("About"), QStringLiteral("SupportEmail"));
}

QString ProgramConfig::supportPhone() const
{
    return m_ini.readString(QStringLiteral("About"), QStringLiteral("SupportPhone"));
}

QStringList ProgramConfig::driverDeviceList() const
{
    return m_ini.readNumberedList(QStringLiteral("devicelist"), QStringLiteral("id"),
                                  MaxHidFilterEntries);
}

QStringList ProgramConfig::driverUsbDeviceList() const
{
    return m_ini.readNumberedList(QStringLiteral("usbdevicelist"), QStringLiteral("id"),
                                  MaxHidFilterEntries);
}

QString ProgramConfig::driverValue(const QString &key, const QString &defaultValue) const
{
    return m_ini.readString(DriverSection, key, defaultValue);
}

std::int32_t ProgramConfig::driverInteger(const QString &key, std::int32_t defaultValue) const
{
    return m_ini.readInteger(DriverSection, key, defaultValue);
}
