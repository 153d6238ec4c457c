#include "shared/profiles/profilefiles.h"

#include "shared/common/privatefiles.h"
#include "shared/profiles/profilecheck.h"
#include "shared/profiles/profileerror.h"
#include "shared/profiles/profilejson.h"
#include "shared/profiles/profilemanager.h"
#include "shared/profiles/profilepaths.h"
#include "shared/profiles/uiprofile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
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

void saveImported(TDM &dm)
{
    dm.SaveCurrentProfileInfoToRegistry();
    dm.SaveBackToProfileGroupSettingInfo();
    dm.SaveProfileGroupSettingInfoToRegistry();
}

// Checked as Apply checks, before anything is stored: a file the mouse
// would refuse never replaces a profile it takes. False with the findings in
// *detail.
bool passesCheck(const TMouseProfileInfo &profile, QString *detail)
{
    const auto findings = ProfileCheck::checkProfile(profile);
    if (findings.empty())
        return true;
    if (detail) {
        QStringList texts;
        for (const ProfileCheck::Finding &finding : findings)
            texts << finding.text;
        *detail = texts.join(u'\n');
    }
    return false;
}

ProfileImportResult unreadable(const QString &path, const QString &reason, QString *detail)
{
    if (detail)
        *detail = QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(path), reason);
    return ProfileImportResult::Unreadable;
}

ProfileImportResult importJsonFile(TDM &dm, const QString &path, QString *detail)
{
    auto refused = [&](const QString &why) {
        if (detail)
            *detail = why;
        return ProfileImportResult::Refused;
    };
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.isFile())
        return refused(ProfileStorageError::tr("No such file: %1").arg(shown));
    if (info.size() > MaxProfileJsonSize)
        return refused(ProfileStorageError::tr("%1 is too large for a profile (%2 bytes).")
                           .arg(shown)
                           .arg(info.size()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(path, file.errorString(), detail);
    const QByteArray bytes = file.read(MaxProfileJsonSize);
    if (file.error() != QFileDevice::NoError)
        return unreadable(path, file.errorString(), detail);
    auto record = std::make_unique<TMouseProfileInfo>();
    ProfileJson::Refusal refusal;
    if (!ProfileJson::fromBytes(bytes, *record, &refusal))
        return refused(refusal.text());
    if (!passesCheck(*record, detail))
        return ProfileImportResult::Refused;
    dm.LoadCurrentProfileInfo(*record);
    saveImported(dm);
    return ProfileImportResult::Imported;
}

} // namespace

ProfileImportResult ImportProfileFile(TDM &dm, ProfileFileDialogs &dialogs, const QString &folder,
                                      QString *detail)
{
    const QString chosen = dialogs.openFile(ProfilePaths::withTrailingSeparator(folder));
    if (chosen.isEmpty())
        return ProfileImportResult::Cancelled;
    const QString path = QFileInfo(chosen).absoluteFilePath();
    if (ProfileJson::isJsonFileName(path))
        return importJsonFile(dm, path, detail);

    auto record = std::make_unique<TMouseProfileInfo>();
    QString error;
    switch (readProfileFile(path, *record, &error)) {
    case ProfileFileRead::Ok:
        break;
    case ProfileFileRead::Unreadable:
        return unreadable(path, error, detail);
    case ProfileFileRead::Missing:
    case ProfileFileRead::TooLarge:
    case ProfileFileRead::VersionIncorrect:
        return ProfileImportResult::VersionIncorrect;
    }
    // A short file replaces the profile only as far as it reaches.
    auto imported = std::make_unique<TMouseProfileInfo>(dm.FCurrentProfileInfo);
    const qint64 reached = std::min<qint64>(QFileInfo(path).size(), sizeof(TMouseProfileInfo));
    std::memcpy(imported.get(), record.get(), static_cast<std::size_t>(reached));
    if (!passesCheck(*imported, detail))
        return ProfileImportResult::Refused;

    dm.LoadCurrentProfileInfoFromFile(path);
    saveImported(dm);
    return ProfileImportResult::Imported;
}

bool ExportProfileFile(TDM &dm, ProfileFileDialogs &dialogs, const QString &folder, bool json)
{
    const QString chosen = dialogs.saveFile(ProfilePaths::withTrailingSeparator(folder));
    if (chosen.isEmpty())
        return false;
    const QString path = QFileInfo(chosen).absoluteFilePath();

    if (!folderIsWritable(ProfilePaths::folderPart(path))) {
        dialogs.showMessage(QString::fromLatin1(NoPermissionMessage));
        return false;
    }
    if (!json && !ProfileJson::isJsonFileName(path))
        return dm.SaveCurrentProfileInfoToFile(path);
    QString reason;
    if (!PrivateFiles::writeFile(path, ProfileJson::toBytes(dm.FCurrentProfileInfo), &reason))
        throw ProfileStorageError(ProfileStorageError::tr("The file %1 cannot be written: %2")
                                      .arg(QDir::toNativeSeparators(path), reason));
    return true;
}
