// A microphone that exists only in memory, for tests of the code that
// drives the mute button. Thread-safe.
#pragma once

#include "platform/audio/microphonecontrol.h"

#include <mutex>

class FakeMicrophoneControl : public MicrophoneControl
{
public:
    QString name() const override;
    bool isAvailable() override;
    std::optional<bool> isMuted() override;
    bool setMuted(bool muted) override;
    bool toggleMute() override;

    // Without a microphone every call fails and nothing changes, as with no
    // audio server.
    void setAvailable(bool available);
    // Mute state as the audio server would hold it.
    bool muted() const;
    // Calls of toggleMute() so far, failed ones included.
    int toggleCount() const;

private:
    mutable std::mutex m_mutex;
    bool m_available = true;
    bool m_muted = false;
    int m_toggles = 0;
};
