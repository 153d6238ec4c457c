// The entry point of the microphone module (libqxpulse.so).
#include "platform/audio/microphonemodule.h"
#include "platform/audio/pulse/pulsemicrophone.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT MicrophoneControl *qxCreateMicrophoneControl(int version)
{
    if (version != MicrophoneModule::Version)
        return nullptr;
    return createPulseMicrophoneControl().release();
}
