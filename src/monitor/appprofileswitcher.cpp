#include "monitor/appprofileswitcher.h"

#include "monitor/monitorcontroller.h"
#include "platform/focus/focuswatcher.h"
#include "platform/registry/registrystore.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/session/profilesession.h"

#include <exception>
#include <memory>

AppProfileSwitcher::AppProfileSwitcher(FocusWatcher &watcher, ProfileSession &session,
                                       StoreRunner runStore, QObject *parent)
    : QObject(parent), m_watcher(watcher), m_session(session), m_runStore(std::move(runStore)),
      m_rules(session.registry()), m_chosen(storedChoice())
{
    if (!m_runStore)
        m_runStore = [](std::function<void()> work, std::function<void()> afterwards) {
            work();
            afterwards();
        };
    connect(&m_watcher, &FocusWatcher::focusChanged, this, &AppProfileSwitcher::focusChanged);
}

int AppProfileSwitcher::storedChoice() const
{
    try {
        const std::optional<quint32> stored = m_session.registry().readDword(
            RegistryRoot::CurrentUser, QString::fromUtf16(ProfileDefaults::RegistryKeyPath),
            QString::fromUtf16(ProfileDefaults::ProfileIdValueName));
        if (stored && *stored <= 1)
            return static_cast<int>(*stored);
    } catch (const std::exception &e) {
        qCWarning(lcMonitor) << "the last chosen profile cannot be read:" << e.what();
    }
    return m_session.dm().FProfileGroupIndex == 1 ? 1 : 0;
}

bool AppProfileSwitcher::start(QString *error)
{
    return m_watcher.start(error);
}

void AppProfileSwitcher::userChose(int location)
{
    if (location != 0 && location != 1)
        return;
    m_chosen = location;
    m_mouseOn = location;
}

bool AppProfileSwitcher::isPaused() const
{
    return m_rules.load().paused;
}

void AppProfileSwitcher::setPaused(bool paused)
{
    m_rules.setPaused(paused);
}

void AppProfileSwitcher::focusChanged(const FocusedApplication &application)
{
    // Switching under the profile being edited would change what the user
    // looks at; no application in front changes nothing either.
    if (application.isEmpty() || AppProfileRules::isConfigurationWindow(application.ids))
        return;
    AppProfileSettings settings;
    try {
        settings = m_rules.load();
    } catch (const std::exception &e) {
        qCWarning(lcMonitor) << "the application profiles cannot be read:" << e.what();
        return;
    }
    if (settings.paused) {
        qCDebug(lcMonitor).noquote() << "application profiles paused:" << application.ids.value(0);
        return;
    }
    const int location = settings.locationFor(application.ids).value_or(m_chosen);
    if (m_mouseOn == location)
        return;
    // The mouse first: the switch is felt before the slower saves.
    const SessionOutcome selected = m_session.selectProfileGroupOnMouse(location);
    if (!selected.ok() && selected.result != SessionResult::SwitchedWithoutMouse)
        qCWarning(lcMonitor).noquote() << resultText(selected);
    m_mouseOn = location;
    qCInfo(lcMonitor).noquote() << "application profile:" << application.ids.value(0) << "->"
                                << location;
    auto saved = std::make_shared<bool>(false);
    m_runStore(
        [this, location, saved] {
            const SessionOutcome result = m_session.saveProfileGroupSwitch(location);
            *saved = result.ok();
            if (*saved)
                return;
            qCWarning(lcMonitor).noquote() << resultText(result);
            // The next focus change tries the whole switch again.
            if (m_mouseOn == location)
                m_mouseOn.reset();
        },
        [this, location, saved] {
            if (*saved)
                emit switched(location);
        });
}
