// The binary interface of the microphone module: the audio backend is a
// plugin so that only a program that asks for the microphone loads the audio
// server's client libraries (libpulse brings a dozen codecs with it).
#pragma once

class MicrophoneControl;

namespace MicrophoneModule
{

// The module's base name (Plugin::fileName gives the file).
inline constexpr const char *BaseName = "qxpulse";
// extern "C" MicrophoneControl *qxCreateMicrophoneControl(int version):
// a new backend owned by the caller, or null when the module was built for
// another version of this interface.
inline constexpr const char *CreateSymbol = "qxCreateMicrophoneControl";
// Raised whenever MicrophoneControl or this entry point changes.
inline constexpr int Version = 1;

} // namespace MicrophoneModule
