#include "platform/ipc/runtimedir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace RuntimeDir
{

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("RuntimeDir", text);
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Why the folder described by `info` may not hold our sockets and locks;
// empty when it may. `othersMayWrite`: a folder shared with other users
// (such as /tmp) is accepted when it is sticky, so nobody can move our
// entries away.
QString problem(const QString &folder, const struct stat &info, bool othersMayWrite)
{
    if (!S_ISDIR(info.st_mode))
        return tr("%1 is not a folder.").arg(folder);
    if (othersMayWrite) {
        if (info.st_uid != ::geteuid() && info.st_uid != 0)
            return tr("The folder %1 belongs to another user.").arg(folder);
        if ((info.st_mode & 0022) != 0 && (info.st_mode & S_ISVTX) == 0)
            return tr("The folder %1 can be changed by other users.").arg(folder);
        return {};
    }
    if (info.st_uid != ::geteuid())
        return tr("The folder %1 belongs to another user.").arg(folder);
    if ((info.st_mode & 0077) != 0)
        return tr("The folder %1 is not a private folder of this user.").arg(folder);
    return {};
}

bool statFolder(const QString &folder, bool followLink, struct stat &info, QString *error)
{
    const QByteArray native = QFile::encodeName(folder);
    const int done =
        followLink ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info);
    if (done != 0)
        return fail(error, tr("Cannot read the folder %1: %2")
                               .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    return true;
}

bool ensurePrivateFolder(const QString &folder, QString *error)
{
    struct stat parent {
    };
    const QString parentPath = QFileInfo(folder).absolutePath();
    if (!statFolder(parentPath, true, parent, error))
        return false;
    if (const QString why = problem(parentPath, parent, true); !why.isEmpty())
        return fail(error, why);

    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(error, tr("Cannot create the folder %1: %2")
                               .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    // lstat: a symbolic link in its place is refused, whoever made it.
    struct stat info {
    };
    if (!statFolder(folder, false, info, error))
        return false;
    if (const QString why = problem(folder, info, false); !why.isEmpty())
        return fail(error, why);
    return true;
}

} // namespace

QString path(QString *error)
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder;
    if (!base.isEmpty() && QDir(base).exists()) {
        folder = QDir(base).filePath(QStringLiteral("vantor-mouse"));
    } else {
        folder =
            QDir(QDir::tempPath()).filePath(QStringLiteral("vantor-mouse-%1").arg(::geteuid()));
    }
    if (!ensurePrivateFolder(folder, error))
        return {};
    return folder;
}

bool isOwnFolder(const QString &folder, QString *error)
{
    struct stat info {
    };
    if (!statFolder(folder, true, info, error))
        return false;
    if (!S_ISDIR(info.st_mode))
        return fail(error, tr("%1 is not a folder.").arg(folder));
    if (info.st_uid != ::geteuid())
        return fail(error, tr("The folder %1 belongs to another user.").arg(folder));
    if ((info.st_mode & 0022) != 0)
        return fail(error, tr("The folder %1 can be changed by other users.").arg(folder));
    return true;
}

} // namespace RuntimeDir
