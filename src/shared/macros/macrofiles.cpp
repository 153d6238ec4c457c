// .macro files: one raw TMACROKEYINFO each, named after the macro.
#include "shared/macros/uimacroclass.h"

#include "shared/common/privatefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("TuiMacroClass", text);
}

bool isForbiddenInFileName(QChar c)
{
    // Not allowed in a file name on Windows or Linux.
    static constexpr std::u16string_view forbidden = u"\\/:*?\"<>|";
    return c.unicode() < 0x20 || forbidden.find(c.unicode()) != std::u16string_view::npos;
}

bool isWindowsDeviceName(const QString &stem)
{
    static const std::array<QString, 4> plain = {QStringLiteral("CON"), QStringLiteral("PRN"),
                                                 QStringLiteral("AUX"), QStringLiteral("NUL")};
    for (const QString &device : plain) {
        if (stem.compare(device, Qt::CaseInsensitive) == 0)
            return true;
    }
    if (stem.size() == 4 && stem.at(3) >= u'1' && stem.at(3) <= u'9') {
        const QString prefix = stem.left(3);
        return prefix.compare(QStringLiteral("COM"), Qt::CaseInsensitive) == 0 ||
               prefix.compare(QStringLiteral("LPT"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

QString withSeparator(const QString &folder)
{
    if (folder.endsWith(u'/') || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QDir::separator();
}

} // namespace

MacroFileError::MacroFileError(const QString &message, const QString &path)
    : std::runtime_error(message.toStdString()), m_message(message), m_path(path)
{
}

QString TuiMacroClass::MacroFileName(const QString &AMacroName)
{
    // The name is outside input: whatever it holds, the file must land inside
    // the macro folder. The record keeps the name as typed.
    QString name = AMacroName;
    if (name.isEmpty())
        name = QStringLiteral("_");
    for (QChar &c : name) {
        if (isForbiddenInFileName(c))
            c = u'_';
    }
    // "." and "..", and names that Windows would strip of a trailing dot or
    // blank.
    if (name.endsWith(u'.') || name.endsWith(u' '))
        name[name.size() - 1] = u'_';
    // Windows opens a device for these, whatever the extension.
    const qsizetype dot = name.indexOf(u'.');
    const qsizetype stemLength = dot < 0 ? name.size() : dot;
    QString stem = name.left(stemLength);
    while (stem.endsWith(u' '))
        stem.chop(1);
    if (isWindowsDeviceName(stem))
        name.insert(stemLength, u'_');
    return name + QStringLiteral(".macro");
}

QString TuiMacroClass::MacroFilePath(const QString &AMacroPath, const QString &AMacroName)
{
    return withSeparator(AMacroPath) + MacroFileName(AMacroName);
}

QString TuiMacroClass::SaveMacroKeyInfoToMacroFile(const TMACROKEYINFO &AMacroKeyInfo,
                                                   const QString &AMacroPath)
{
    if (AMacroPath.isEmpty())
        throw MacroFileError(tr("No macro folder is given."), AMacroPath);

    const QString folder = withSeparator(AMacroPath);
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir()) {
        // One level only: a missing parent is an error, as is a file in the way.
        if (folderInfo.exists() || !PrivateFiles::createFolder(AMacroPath))
            throw MacroFileError(tr("Cannot create the macro folder \"%1\".").arg(AMacroPath),
                                 AMacroPath);
    }

    const QString path = folder + MacroFileName(MacroName(AMacroKeyInfo));
    const QByteArray bytes(reinterpret_cast<const char *>(&AMacroKeyInfo),
                           qsizetype{sizeof AMacroKeyInfo});
    // Owner only: a macro is a recording of the user's keystrokes.
    QString reason;
    if (!PrivateFiles::writeFile(path, bytes, &reason)) {
        throw MacroFileError(tr("Cannot write the macro file \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(path), reason),
                             path);
    }
    return path;
}

void TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(const TMACROKEYINFOLIST &AMacroKeyInfoList,
                                                     const QString &AMacroPath)
{
    if (AMacroPath.isEmpty())
        throw MacroFileError(tr("No macro folder is given."), AMacroPath);
    // The count comes from a stored record; the list has 21 slots.
    const int count = std::min<int>(AMacroKeyInfoList.nMacroInfoCount, MacroListSlots);
    for (int i = 0; i < count; ++i)
        SaveMacroKeyInfoToMacroFile(AMacroKeyInfoList.MacroInfos[i], AMacroPath);
}

TMACROKEYINFO TuiMacroClass::LoadMacroFromFile(const QString &AMacroFile)
{
    TMACROKEYINFO info = zeroedRecord<TMACROKEYINFO>();
    QFile file(AMacroFile);
    if (!file.exists())
        return info;
    if (!file.open(QIODevice::ReadOnly))
        throw MacroFileError(tr("Cannot read the macro file \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(AMacroFile), file.errorString()),
                             AMacroFile);
    // Never more than one record, however long the file (or device) is.
    auto *bytes = reinterpret_cast<char *>(&info);
    qint64 filled = 0;
    while (filled < qint64{sizeof info}) {
        const qint64 got = file.read(bytes + filled, qint64{sizeof info} - filled);
        if (got < 0)
            throw MacroFileError(tr("Cannot read the macro file \"%1\": %2")
                                     .arg(QDir::toNativeSeparators(AMacroFile), file.errorString()),
                                 AMacroFile);
        if (got == 0)
            break;
        filled += got;
    }
    return info;
}

bool TuiMacroClass::IsValidMacroVersion(const TMACROKEYINFO &AMacroKeyInfo)
{
    return AMacroKeyInfo.Version == MacroRecordVersion;
}
