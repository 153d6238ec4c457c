#include "shared/profiles/profilefiles.h"

#include "shared/profiles/profileerror.h"
#include "shared/profiles/profilemanager.h"
#include "shared/profiles/profilepaths.h"
#include "shared/profiles/uiprofile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace
{

// The file's version field; 0 for a missing file or one shorter than the
// field (whose bytes alone could otherwise spell 259: 03 01 00).
Integer profileFileVersion(TDM &dm, const QString &path)
{
    auto record = std::make_unique<TMouseProfileInfo>(zeroedRecord<TMouseProfileInfo>());
    TuiProfile temporary(dm.registry());
    temporary.LoadStreamFromFile(path);
    if (temporary.stream().size() < static_cast<qsizetype>(sizeof(Integer)))
        return 0;
    temporary.readRecord(*record);
    return record->ProfileHeader.FFileVersion;
}

// Whether entries can be created in the folder. The probe gets a name of its
// own, so an existing entry can neither fool the test nor be removed by it.
bool folderIsWritable(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    QTemporaryDir probe(ProfilePaths::withTrailingSeparator(folder) +
                        QStringLiteral(".qx-write-test-XXXXXX"));
    if (!probe.isValid())
        return false;
    if (!probe.remove())
        throw ProfileStorageError("cannot remove " + probe.path().toStdString());
    return true;
}

} // namespace

QString profileFileProblem(const QString &path)
{
    auto tr = [](const char *text) {
        return QCoreApplication::translate("Profiles", text);
    };
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists())
        return tr("No such file: %1").arg(shown);
    if (info.isDir())
        return tr("%1 is a folder, not a profile file.").arg(shown);
    if (!info.isFile())
        return tr("%1 is not a regular file (a pipe, socket or device).").arg(shown);
    // A regular file opens without waiting; the system says why it cannot.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tr("Cannot read %1: %2").arg(shown, file.errorString());
    return {};
}

int ImportProfileFile(TDM &dm, ProfileFileDialogs &dialogs, const QString &folder)
{
    const QString chosen = dialogs.openFile(ProfilePaths::withTrailingSeparator(folder));
    if (chosen.isEmpty())
        return ProfileImportCancelled;
    const QString path = QFileInfo(chosen).absoluteFilePath();

    // Checked before anything is read, so a huge file can neither exhaust
    // memory nor end up in the registry.
    const QFileInfo info(path);
    if (info.isFile() && info.size() > MaxProfileFileSize)
        return ProfileVersionIncorrect;
    if (profileFileVersion(dm, path) != ProfileRecordVersion)
        return ProfileVersionIncorrect;

    dm.LoadCurrentProfileInfoFromFile(path);
    dm.SaveCurrentProfileInfoToRegistry();
    dm.SaveBackToProfileGroupSettingInfo();
    dm.SaveProfileGroupSettingInfoToRegistry();
    return ProfileImported;
}

bool ExportProfileFile(TDM &dm, ProfileFileDialogs &dialogs, const QString &folder)
{
    const QString chosen = dialogs.saveFile(ProfilePaths::withTrailingSeparator(folder));
    if (chosen.isEmpty())
        return false;
    const QString path = QFileInfo(chosen).absoluteFilePath();

    if (!folderIsWritable(ProfilePaths::folderPart(path))) {
        dialogs.showMessage(QString::fromLatin1(NoPermissionMessage));
        return false;
    }
    return dm.SaveCurrentProfileInfoToFile(path);
}
