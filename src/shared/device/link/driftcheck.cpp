#include "shared/device/link/driftcheck.h"

DriftCheck::DriftCheck(MouseLink &mouse, QObject *parent) : QObject(parent), m_mouse(mouse) {}

DriftCheck::~DriftCheck()
{
    // Bounded by the transfers' own timeouts.
    if (m_thread)
        m_thread->wait();
}

bool DriftCheck::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

bool DriftCheck::start(std::shared_ptr<const LocationProfiles> profiles)
{
    if (!profiles || isRunning() || !m_mouse.reachable())
        return false;
    if (m_thread)
        m_thread->wait();
    m_thread.reset(QThread::create([this, profiles] {
        bool differs = false;
        QString detail;
        if (m_mouse.isPresent()) {
            for (int location = 0; location < DeviceMemoryLocationCount && !differs; ++location) {
                const LinkOutcome compared = m_mouse.compareLocation(
                    (*profiles)[static_cast<std::size_t>(location)], location);
                if (compared.result == LinkResult::Mismatch) {
                    differs = true;
                    detail = linkText(compared);
                }
            }
        }
        // Delivered on the owner's thread (which the destructor waits for).
        QMetaObject::invokeMethod(
            this, [this, differs, detail] { emit finished(differs, detail); },
            Qt::QueuedConnection);
    }));
    m_thread->start();
    return true;
}
