// Single-instance rule: a lock that the kernel frees when the process dies.
#pragma once

#include <QString>

class InstanceLock
{
public:
    enum class Outcome {
        Locked,        // this process holds the lock now
        HeldElsewhere, // another process holds it: the only silent outcome
        Failed,        // no lock could be tried (see errorString())
    };

    explicit InstanceLock(QString name);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock without waiting. A runtime folder that cannot be made
    // or is not private to this user is a failure, not another instance.
    Outcome tryLock();
    bool isLocked() const { return m_fd >= 0; }
    void unlock();
    // True when another process holds the lock right now.
    static bool isHeldElsewhere(const QString &name);

    // What went wrong, translated (after Failed).
    QString errorString() const { return m_error; }

private:
    QString m_name;
    QString m_error;
    int m_fd = -1;
};
