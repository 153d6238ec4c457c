#include "shared/profiles/profilefileset.h"

#include "shared/common/privatefiles.h"
#include "shared/profiles/profileerror.h"
#include "shared/profiles/profilepaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace ProfileFileSet
{

namespace
{

// Atomic, owner only.
void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QString reason;
    if (!PrivateFiles::writeFile(path, bytes, &reason))
        throw ProfileStorageError(ProfileStorageError::tr("The file %1 cannot be written: %2")
                                      .arg(QDir::toNativeSeparators(path), reason));
}

const QString NewSuffix = QStringLiteral(".new");
const QByteArray Heading = QByteArrayLiteral("Vantor profile set 1");

struct Listed {
    qint64 size = 0;
    QByteArray sha256; // hex
};

QByteArray sha256Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The whole file, when it is a regular file of at most maxSize bytes.
std::optional<QByteArray> readWhole(const QString &path, qint64 maxSize)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maxSize)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxSize)
        return std::nullopt;
    return bytes;
}

bool matches(const std::optional<QByteArray> &bytes, const Listed &listed)
{
    return bytes && bytes->size() == listed.size && sha256Of(*bytes) == listed.sha256;
}

void replaceOrThrow(const ReplaceFile &replace, const QString &from, const QString &to)
{
    QString reason;
    if (!(replace ? replace(from, to, &reason) : renameOver(from, to, &reason)))
        throw ProfileStorageError(ProfileStorageError::tr("The file %1 cannot be written: %2")
                                      .arg(QDir::toNativeSeparators(to), reason));
}

// Listed files by path; nullopt when the manifest is missing, empty map for
// one that cannot be read or parsed (nothing is then trusted).
std::optional<std::map<QString, Listed>> readManifest(const QString &manifestPath,
                                                      quint32 *revision)
{
    if (!QFileInfo::exists(manifestPath))
        return std::nullopt;
    std::map<QString, Listed> listed;
    const std::optional<QByteArray> text = readWhole(manifestPath, MaxManifestSize);
    if (!text)
        return listed;
    const QList<QByteArray> lines = text->split('\n');
    bool ok = lines.size() >= 2 && lines[0] == Heading && lines[1].startsWith("revision ");
    const quint32 number = ok ? lines[1].mid(9).toUInt(&ok) : 0;
    if (!ok)
        return listed;
    static const QRegularExpression entry(
        QStringLiteral("^file ([0-9]{1,9}) ([0-9a-f]{64}) (.+)$"));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QRegularExpressionMatch match = entry.match(QString::fromUtf8(lines[i]));
        if (!match.hasMatch())
            return std::map<QString, Listed>{};
        listed[match.captured(3)] = {match.captured(1).toLongLong(), match.captured(2).toLatin1()};
    }
    *revision = number;
    return listed;
}

// What a save cut short leaves: our new files, and the system's temporary
// files of an atomic write ("<name>.XXXXXX", six random letters and digits;
// six lower-case letters could be a name the user gave, such as ".backup",
// and are left alone).
void removeLeftovers(const QString &path)
{
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    const QRegularExpression leftover(
        QStringLiteral("^%1(\\.new)?(\\.(?![a-z]{6}$)[A-Za-z0-9]{6})?$")
            .arg(QRegularExpression::escape(info.fileName())));
    const QStringList names = folder.entryList({info.fileName() + QStringLiteral(".*")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = leftover.match(name);
        if (match.hasMatch() && name != info.fileName())
            folder.remove(name);
    }
}

} // namespace

bool renameOver(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

void save(const QString &manifestPath, const std::vector<File> &files, quint32 revision,
          const ReplaceFile &replace)
{
    QByteArray manifest = Heading + "\nrevision " + QByteArray::number(revision) + '\n';
    for (const File &file : files) {
        writeFileAtomically(file.path + NewSuffix, file.bytes);
        manifest += "file " + QByteArray::number(file.bytes.size()) + ' ' + sha256Of(file.bytes) +
                    ' ' + file.path.toUtf8() + '\n';
    }
    // From here on the new generation is whole on disk: the manifest makes
    // it the one to finish.
    writeFileAtomically(manifestPath + NewSuffix, manifest);
    replaceOrThrow(replace, manifestPath + NewSuffix, manifestPath);
    // Every file is tried: the manifest names this generation now, and each
    // file moved into place is one the next look need not call damaged.
    std::optional<ProfileStorageError> first;
    for (const File &file : files) {
        try {
            replaceOrThrow(replace, file.path + NewSuffix, file.path);
        } catch (const ProfileStorageError &e) {
            if (!first)
                first = e;
        }
    }
    if (first)
        throw *first;
}

bool Loaded::complete() const
{
    if (!hasManifest || states.empty())
        return false;
    for (const FileState state : states) {
        if (state != FileState::Good)
            return false;
    }
    return true;
}

Loaded load(const QString &manifestPath, const QStringList &paths, qint64 maxSize,
            const ReplaceFile &replace)
{
    Loaded loaded;
    const std::optional<std::map<QString, Listed>> listed =
        readManifest(manifestPath, &loaded.revision);
    loaded.hasManifest = listed.has_value();

    // Finish a save that got as far as its manifest.
    if (listed) {
        for (const auto &[path, entry] : *listed) {
            if (matches(readWhole(path, maxSize), entry))
                continue;
            if (matches(readWhole(path + NewSuffix, maxSize), entry)) {
                QString ignored;
                (replace ? replace : ReplaceFile(renameOver))(path + NewSuffix, path, &ignored);
            }
        }
    }
    removeLeftovers(manifestPath);
    for (const QString &path : paths)
        removeLeftovers(path);

    for (const QString &path : paths) {
        const bool exists = QFileInfo::exists(path);
        std::optional<QByteArray> bytes = readWhole(path, maxSize);
        FileState state = FileState::Good;
        if (listed) {
            const auto found = listed->find(path);
            if (found == listed->end())
                state = FileState::NotInSet;
            else if (!exists)
                state = FileState::Missing;
            else if (!matches(bytes, found->second))
                state = FileState::Damaged;
        } else if (!exists) {
            state = FileState::Missing;
        } else if (!bytes) {
            state = FileState::Unreadable;
        }
        loaded.states.push_back(state);
        loaded.bytes.push_back(state == FileState::Good ? *bytes : QByteArray());
    }
    return loaded;
}

} // namespace ProfileFileSet
