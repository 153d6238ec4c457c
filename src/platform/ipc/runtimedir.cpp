#include "platform/ipc/runtimedir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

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

bool ensurePrivateFolder(const QString &folder, QString *error)
{
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = tr("Cannot create the folder %1: %2")
                         .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {
    };
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 0077) != 0) {
        if (error)
            *error = tr("The folder %1 is not a private folder of this user.").arg(folder);
        return false;
    }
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

} // namespace RuntimeDir
