#include "recordingmicrophonecontrol.h"

QString RecordingMicrophoneControl::name() const
{
    return QStringLiteral("recording");
}

bool RecordingMicrophoneControl::isAvailable()
{
    std::lock_guard lock(m_mutex);
    return m_available;
}

std::optional<bool> RecordingMicrophoneControl::isMuted()
{
    std::lock_guard lock(m_mutex);
    if (!m_available)
        return std::nullopt;
    return m_muted;
}

bool RecordingMicrophoneControl::setMuted(bool muted)
{
    std::lock_guard lock(m_mutex);
    if (!m_available)
        return false;
    m_muted = muted;
    return true;
}

bool RecordingMicrophoneControl::toggleMute()
{
    std::lock_guard lock(m_mutex);
    ++m_toggles;
    if (!m_available)
        return false;
    m_muted = !m_muted;
    return true;
}

void RecordingMicrophoneControl::setAvailable(bool available)
{
    std::lock_guard lock(m_mutex);
    m_available = available;
}

bool RecordingMicrophoneControl::muted() const
{
    std::lock_guard lock(m_mutex);
    return m_muted;
}

int RecordingMicrophoneControl::toggleCount() const
{
    std::lock_guard lock(m_mutex);
    return m_toggles;
}
