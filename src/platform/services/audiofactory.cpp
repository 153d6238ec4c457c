#include "platform/audio/microphonecontrol.h"
#include "platform/audio/pulse/pulsemicrophone.h"
#include "platform/services/adapterfactories.h"

#include <QCoreApplication>

std::unique_ptr<MicrophoneControl> createMicrophoneControl(QString *why)
{
#if defined(Q_OS_LINUX)
    Q_UNUSED(why);
    return createPulseMicrophoneControl();
#else
    if (why)
        *why = QCoreApplication::translate("MicrophoneControl",
                                           "Microphone mute is not supported on this system");
    return nullptr;
#endif
}
