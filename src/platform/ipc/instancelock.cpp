#include "platform/ipc/instancelock.h"

#include "platform/ipc/runtimedir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

QString lockPath(const QString &name, QString *error)
{
    const QString folder = RuntimeDir::path(error);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(name + QStringLiteral(".lock"));
}

int openLockFile(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                  0600);
}

} // namespace

InstanceLock::InstanceLock(QString name) : m_name(std::move(name)) {}

InstanceLock::~InstanceLock()
{
    unlock();
}

InstanceLock::Outcome InstanceLock::tryLock()
{
    if (m_fd >= 0)
        return Outcome::Locked;
    m_error.clear();
    const QString path = lockPath(m_name, &m_error);
    if (path.isEmpty())
        return Outcome::Failed;
    const int fd = openLockFile(path);
    if (fd < 0) {
        m_error = QCoreApplication::translate("InstanceLock", "Cannot open the lock file %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return Outcome::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Outcome::HeldElsewhere;
        m_error = QCoreApplication::translate("InstanceLock", "Cannot lock the file %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(error)));
        return Outcome::Failed;
    }
    m_fd = fd;
    return Outcome::Locked;
}

void InstanceLock::unlock()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

bool InstanceLock::isHeldElsewhere(const QString &name)
{
    const QString path = lockPath(name, nullptr);
    if (path.isEmpty())
        return false;
    const int fd = openLockFile(path);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
