// Mute control of the default recording device (the microphone that the
// desktop's sound settings show). Every call is bounded in time and safe to
// make from any thread; none of them keeps anything running between calls.
#pragma once

#include <QString>

#include <memory>
#include <optional>

class MicrophoneControl
{
public:
    virtual ~MicrophoneControl() = default;

    // Short name of the backend, for messages.
    virtual QString name() const = 0;

    // True when an audio server answers and its default recording device is
    // a microphone (not the monitor of an output).
    virtual bool isAvailable() = 0;
    // The mute state of the default recording device; empty when there is
    // none or the audio server cannot be reached.
    virtual std::optional<bool> isMuted() = 0;
    // Sets the mute state; true when the audio server took it.
    virtual bool setMuted(bool muted) = 0;
    // Reads the mute state and sets the opposite; false (and nothing changed)
    // when there is no microphone or no audio server.
    virtual bool toggleMute() = 0;
};
