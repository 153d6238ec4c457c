#include "platform/audio/microphonecontrol.h"
#include "platform/audio/microphonemodule.h"
#include "platform/plugin/pluginfiles.h"
#include "platform/services/adapterfactories.h"

#include <QCoreApplication>

#include <dlfcn.h>

std::unique_ptr<MicrophoneControl> loadMicrophoneModule(const QStringList &candidates, QString *why)
{
    const QString file = Plugin::fileName(QString::fromLatin1(MicrophoneModule::BaseName));
    // Every place is tried, so that the reason says where the module was looked for.
    const Plugin::Opened opened = Plugin::open(candidates, false);
    QString reason;
    if (!opened.handle) {
        reason =
            QCoreApplication::translate(
                "MicrophoneControl",
                "Microphone mute is not available: the audio module %1 cannot be loaded (%2)")
                .arg(file, QString(opened.error).replace(QLatin1Char('\n'), QLatin1String("; ")));
    } else {
        // dlsym hands back an object pointer; the module exports a function.
        const auto create = reinterpret_cast<MicrophoneModule::CreateFunc>(
            ::dlsym(opened.handle, MicrophoneModule::CreateSymbol));
        if (MicrophoneControl *control = create ? create(MicrophoneModule::Version) : nullptr)
            return std::unique_ptr<MicrophoneControl>(control);
        reason = QCoreApplication::translate("MicrophoneControl",
                                             "Microphone mute is not available: the audio module "
                                             "%1 belongs to another version of this program")
                     .arg(opened.path);
    }
    if (why)
        *why = reason;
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
