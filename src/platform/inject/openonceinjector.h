// The part that the session backends share: the connection (display,
// device) is opened on first use, once, under the one lock that also guards
// every later call; a connection that cannot be opened leaves the injector
// unavailable for its lifetime, with the reason.
#pragma once

#include "platform/inject/inputinjector.h"

#include <mutex>

class OpenOnceInjector : public InputInjector
{
public:
    bool isAvailable() final
    {
        std::lock_guard lock(m_mutex);
        return ensureOpen();
    }

    QString unavailableReason() final
    {
        std::lock_guard lock(m_mutex);
        ensureOpen();
        return m_reason;
    }

protected:
    // Opens the connection; false with *reason set (translated) when it
    // cannot. Called once, with the lock held.
    virtual bool open(QString *reason) = 0;

    // Lock this around every use of the connection, then ask ensureOpen().
    std::mutex &mutex() { return m_mutex; }
    bool ensureOpen()
    {
        if (!m_tried) {
            m_tried = true;
            m_open = open(&m_reason);
        }
        return m_open;
    }

private:
    std::mutex m_mutex;
    bool m_tried = false;
    bool m_open = false;
    QString m_reason;
};
