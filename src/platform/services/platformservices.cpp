#include "platform/services/platformservices.h"

#include "platform/audio/microphonecontrol.h"
#include "platform/focus/focuswatcher.h"
#include "platform/hid/hidbackend.h"
#include "platform/hooklib/hooklibrary.h"
#include "platform/hotplug/hotplugsource.h"
#include "platform/inject/inputinjector.h"
#include "platform/pointer/pointerchoice.h"
#include "platform/pointer/pointersettings.h"
#include "platform/registry/registrystore.h"
#include "platform/services/adapterfactories.h"

PlatformServices::PlatformServices() = default;
PlatformServices::~PlatformServices() = default;
PlatformServices::PlatformServices(PlatformServices &&) noexcept = default;
PlatformServices &PlatformServices::operator=(PlatformServices &&) noexcept = default;

namespace
{

void note(std::vector<PlatformNotice> *notices, PlatformNotice::Topic topic, const QString &text)
{
    if (notices && !text.isEmpty())
        notices->push_back({topic, text, {}});
}

} // namespace

PlatformServices createPlatformServices(const PlatformOptions &options,
                                        std::vector<PlatformNotice> *notices)
{
    using Topic = PlatformNotice::Topic;
    PlatformServices services;

    if (options.registry) {
        QString warning;
        services.registry = openPlatformRegistry(&services.registryError, &warning);
        note(notices, Topic::Registry, warning);
    }

    services.deviceSpec = hidBackendSpec(options.device, qEnvironmentVariable("QXMOUSE_DEVICE"));
    QString error;
    if (options.hid) {
        services.hidBackend = createHidBackend(services.deviceSpec, &error);
        if (!services.hidBackend)
            note(notices, Topic::Hid, error);
    }
    if (options.hotplug) {
        services.hotplugSource = createHotplugSource(services.deviceSpec, &error);
        // A device choice that names no backend is said once, for the HID backend.
        if (!services.hotplugSource && (services.hidBackend || !options.hid))
            note(notices, Topic::Hotplug, error);
    }
    if (options.hookLibrary)
        services.hookLibrary =
            HookLibraryHandle::load(QString::fromLatin1(HookLibrary::LibraryName));
    if (options.microphone) {
        QString why;
        services.microphone = createMicrophoneControl(&why);
        if (!services.microphone)
            note(notices, Topic::Microphone, why);
    }
    if (options.injector) {
        QString why;
        services.injector = createInputInjector(&why);
        if (!services.injector->isAvailable())
            note(notices, Topic::Injector, services.injector->unavailableReason());
    }
    if (options.pointerSettings) {
        PointerReason why;
        services.pointerSettings = createPointerSettingsAdapter(&why);
        if (!services.pointerSettings && notices && !why.isEmpty())
            notices->push_back({Topic::PointerSettings, why.text(), [why] {
                                    return why.text();
                                }});
    }
    if (options.focusWatcher)
        services.focusWatcher = createFocusWatcher();
    return services;
}

QString noticeText(const std::vector<PlatformNotice> &notices, PlatformNotice::Topic topic)
{
    for (const PlatformNotice &notice : notices)
        if (notice.topic == topic)
            return notice.text;
    return QString();
}

std::function<QString()> noticeTextLater(const std::vector<PlatformNotice> &notices,
                                         PlatformNotice::Topic topic)
{
    for (const PlatformNotice &notice : notices)
        if (notice.topic == topic)
            return [notice] {
                return notice.currentText();
            };
    return [] {
        return QString();
    };
}
