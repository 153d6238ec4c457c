// ProgramConfig: the program's settings in config.ini, read once in main()
// and handed to the components that use them, so that no component opens
// config.ini on its own. The file is read with the Windows profile-file
// rules of IniReader; a missing or unreadable file leaves every setting at
// its default.
#pragma once

#include "shared/common/inireader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

class ProgramConfig
{
public:
    // [IncludeHIDDeviceList] holds at most id1 .. id101.
    static constexpr int MaxHidFilterEntries = 101;

    // No config.ini: every setting at its default.
    ProgramConfig() = default;
    // The file's bytes (UTF-8, or UTF-16 with its byte order mark); folder is
    // where relative help files are found.
    explicit ProgramConfig(const QByteArray &content, const QString &folder = QString());
    // A missing or unreadable file gives the defaults.
    static ProgramConfig fromFile(const QString &path);
    // config.ini as the program data lookup finds it (ProgramData::locate).
    static ProgramConfig load();

    // The file that was read; empty when there was none.
    QString path() const { return m_path; }

    // Hardware IDs of the mouse's vendor collection ([IncludeHIDDeviceList]
    // id1.., up to the first empty one); empty: no filter.
    QStringList hidFilter() const;
    // [OtherConfig] NoLogo (decimal, $hex or 0x hex; 0 when missing or junk).
    std::int32_t noLogo() const;
    // [HelpFiles] as "name=value" lines in file order, each name once.
    QStringList helpFileLines() const;
    // The help file listed for a language short ID ("0409"; names match
    // without regard to case), as a full path: a relative entry (either
    // separator) is taken from the folder config.ini was found in. Empty
    // when the language has no entry.
    QString helpFile(const QString &languageShortId) const;
    // [About] Website: the maker's support website; empty when not set.
    QString website() const;
    // [About] SupportEmail and SupportPhone: how users reach the maker's
    // support; empty when not set.
    QString supportEmail() const;
    QString supportPhone() const;

    // The dormant driver channel's sections: [devicelist] and
    // [usbdevicelist] id1.., and the values of [DEVICE].
    QStringList driverDeviceList() const;
    QStringList driverUsbDeviceList() const;
    QString driverValue(const QString &key, const QString &defaultValue) const;
    std::int32_t driverInteger(const QString &key, std::int32_t defaultValue) const;

private:
    IniReader m_ini;
    QString m_path;
    QString m_folder;
};
