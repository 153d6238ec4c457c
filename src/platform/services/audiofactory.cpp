#include "platform/audio/microphonecontrol.h"
#include "platform/audio/microphonemodule.h"
#include "platform/plugin/pluginfiles.h"
#include "platform/services/adapterfactories.h"

#include <QCoreApplication>

std::unique_ptr<MicrophoneControl> loadMicrophoneModule(const QStringList &candidates, QString *why)
{
    Plugin::ModuleFailure failure;
    if (MicrophoneControl *control = Plugin::callModule<MicrophoneControl>(
            candidates, MicrophoneModule::CreateSymbol, MicrophoneModule::Version, failure))
        return std::unique_ptr<MicrophoneControl>(control);
    if (why)
        *why = failure.loaded
                   ? QCoreApplication::translate("MicrophoneControl",
                                                 "Microphone mute is not available: the audio "
                                                 "module %1 belongs to another version of this "
                                                 "program")
                         .arg(failure.detail)
                   : QCoreApplication::translate("MicrophoneControl",
                                                 "Microphone mute is not available: the audio "
                                                 "module %1 cannot be loaded (%2)")
                         .arg(Plugin::fileName(QString::fromLatin1(MicrophoneModule::BaseName)),
                              failure.detail);
    return nullptr;
}

std::unique_ptr<MicrophoneControl> createMicrophoneControl(QString *why)
{
#if defined(Q_OS_LINUX)
    return loadMicrophoneModule(
        Plugin::searchPaths(Plugin::fileName(QString::fromLatin1(MicrophoneModule::BaseName))),
        why);
#else
    if (why)
        *why = QCoreApplication::translate("MicrophoneControl",
                                           "Microphone mute is not supported on this system");
    return nullptr;
#endif
}
