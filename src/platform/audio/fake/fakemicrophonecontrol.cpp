#include "platform/audio/fake/fakemicrophonecontrol.h"

QString FakeMicrophoneControl::name() const
{
    return QStringLiteral("recording");
}

bool FakeMicrophoneControl::isAvailable()
{
    std::lock_guard lock(m_mutex);
    return m_available;
}

std::optional<bool> FakeMicrophoneControl::isMuted()
{
    std::lock_guard lock(m_mutex);
    if (!m_available)
        return std::nullopt;
    return m_muted;
}

bool FakeMicrophoneControl::setMuted(bool muted)
{
    std::lock_guard lock(m_mutex);
    if (!m_available)
        return false;
    m_muted = muted;
    return true;
}

bool FakeMicrophoneControl::toggleMute()
{
    std::lock_guard lock(m_mutex);
    ++m_toggles;
    if (!m_available)
        return false;
    m_muted = !m_muted;
    return true;
}

void FakeMicrophoneControl::setAvailable(bool available)
{
    std::lock_guard lock(m_mutex);
    m_available = available;
}

bool FakeMicrophoneControl::muted() const
{
    std::lock_guard lock(m_mutex);
    return m_muted;
}

int FakeMicrophoneControl::toggleCount() const
{
    std::lock_guard lock(m_mutex);
    return m_toggles;
}
