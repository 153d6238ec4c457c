// Microphone control through a PulseAudio server (PipeWire's pulse server
// too), on its default source.
#pragma once

#include "platform/audio/microphonecontrol.h"

#include <chrono>

// Time the monitor may wait for the audio server in one call: connecting,
// reading and setting the mute together.
inline constexpr std::chrono::milliseconds PulseCallTimeout{2000};

// Each call opens its own short connection (the server named by PULSE_SERVER
// or the user's default one, never autospawned), does its work and closes
// it, all within `timeout`. Nothing runs and nothing wakes up between calls.
std::unique_ptr<MicrophoneControl>
createPulseMicrophoneControl(std::chrono::milliseconds timeout = PulseCallTimeout);
