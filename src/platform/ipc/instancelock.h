// Single-instance rule: a lock that the kernel frees when the process dies.
#pragma once

#include <QString>

class InstanceLock
{
public:
    explicit InstanceLock(QString name);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock without waiting. False when another process holds it or
    // the lock file cannot be opened (see errorString()).
    bool tryLock();
    bool isLocked() const { return m_fd >= 0; }
    void unlock();
    // True when another process holds the lock right now.
    static bool isHeldElsewhere(const QString &name);

    QString errorString() const { return m_error; }

private:
    QString m_name;
    QString m_error;
    int m_fd = -1;
};
