#include "shared/profiles/profilefileformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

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
