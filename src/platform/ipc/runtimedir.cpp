#include "platform/ipc/runtimedir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The user's home: $HOME, else the password database's entry.
QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    std::vector<char> buffer(16384);
    struct passwd entry {
    };
    struct passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return QFile::decodeName(found->pw_dir);
    return {};
}

// $XDG_CACHE_HOME (when absolute), else ~/.cache; created private when it
// is missing. Empty with *error when there is none.
QString cacheFolder(QString *error)
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || QDir::isRelativePath(cache)) {
        const QString home = homeFolder();
        if (home.isEmpty()) {
            fail(error, tr("Neither XDG_RUNTIME_DIR nor a home folder is set."));
            return {};
        }
        cache = QDir(home).filePath(QStringLiteral(".cache"));
    }
    cache = QDir::cleanPath(cache);
    const QByteArray native = QFile::encodeName(cache);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        fail(error, tr("Cannot create the folder %1: %2")
                        .arg(cache, QString::fromLocal8Bit(std::strerror(errno))));
        return {};
    }
    return cache;
}

} // namespace

QString path(QString *error)
{
    const QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder;
    if (!base.isEmpty() && QDir(base).exists()) {
        folder = QDir(base).filePath(QStringLiteral("vantor-mouse"));
    } else {
        const QString cache = cacheFolder(error);
        if (cache.isEmpty())
            return {};
        folder = QDir(cache).filePath(fallbackName());
    }
    if (!ensurePrivateFolder(folder, error))
        return {};
    return folder;
}

QString fallbackName()
{
    QString host = QSysInfo::machineHostName().left(64);
    for (QChar &c : host)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'.' && c != u'_')
            c = u'_';
    return QStringLiteral("vantor-mouse-run-") +
           (host.isEmpty() ? QStringLiteral("localhost") : host);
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
