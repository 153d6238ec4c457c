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

#include <cstring>
#include <memory>

namespace
{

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
        throw ProfileStorageError(ProfileStorageError::tr("The folder %1 cannot be removed.")
                                      .arg(QDir::toNativeSeparators(probe.path())));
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

ProfileFileRead readProfileFile(const QString &path, TMouseProfileInfo &record, QString *error)
{
    record = zeroedRecord<TMouseProfileInfo>();
    const QFileInfo info(path);
    if (!info.isFile())
        return ProfileFileRead::Missing;
    // Checked before anything is read, so a huge file can neither exhaust
    // memory nor end up in the registry.
    if (info.size() > MaxProfileFileSize)
        return ProfileFileRead::TooLarge;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(static_cast<qint64>(sizeof(TMouseProfileInfo)));
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return ProfileFileRead::Unreadable;
    }
    std::memcpy(&record, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // A file shorter than the field has no version (its bytes alone could
    // otherwise spell 259: 03 01 00).
    if (bytes.size() < static_cast<qsizetype>(sizeof(Integer)) ||
        record.ProfileHeader.FFileVersion != ProfileRecordVersion)
        return ProfileFileRead::VersionIncorrect;
    return ProfileFileRead::Ok;
}

int ImportProfileFile(TDM &dm, ProfileFileDialogs &dialogs, const QString &folder)
{
    const QString chosen = dialogs.openFile(ProfilePaths::withTrailingSeparator(folder));
    if (chosen.isEmpty())
        return ProfileImportCancelled;
    const QString path = QFileInfo(chosen).absoluteFilePath();

    auto record = std::make_unique<TMouseProfileInfo>();
    QString error;
    switch (readProfileFile(path, *record, &error)) {
    case ProfileFileRead::Ok:
        break;
    case ProfileFileRead::Unreadable:
        throw ProfileStorageError(ProfileStorageError::tr("The file %1 cannot be read: %2")
                                      .arg(QDir::toNativeSeparators(path), error));
    case ProfileFileRead::TooLarge:
        return ProfileTooLarge;
    case ProfileFileRead::Missing:
    case ProfileFileRead::VersionIncorrect:
        return ProfileVersionIncorrect;
    }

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
