#include "shared/appprofiles/appprofilerules.h"

#include "platform/ipc/windowmessenger.h"
#include "platform/registry/registrystore.h"
#include "shared/profiles/profiledefaults.h"

#include <QCoreApplication>

#include <algorithm>
#include <stdexcept>

namespace
{

QString baseKey()
{
    return QString::fromUtf16(ProfileDefaults::RegistryKeyPath) +
           QStringLiteral("\\ApplicationProfiles");
}

QString rulesKey()
{
    return baseKey() + QStringLiteral("\\Rules");
}

const QString PausedValue = QStringLiteral("Paused");

bool isLocation(int location)
{
    return location == 0 || location == 1;
}

} // namespace

std::optional<int> AppProfileSettings::locationFor(const QStringList &ids) const
{
    for (const QString &id : ids)
        for (const AppProfileRule &rule : rules)
            if (rule.appId.compare(id, Qt::CaseInsensitive) == 0)
                return rule.location;
    return std::nullopt;
}

AppProfileRules::AppProfileRules(RegistryStore &store) : m_store(store) {}

AppProfileSettings AppProfileRules::load() const
{
    AppProfileSettings settings;
    const QString key = rulesKey();
    for (const QString &name : m_store.valueNames(RegistryRoot::CurrentUser, key)) {
        if (m_store.valueType(RegistryRoot::CurrentUser, key, name) != RegistryValueType::DWord ||
            checkId(name) != AppIdProblem::Valid)
            continue;
        const std::optional<quint32> value =
            m_store.readDword(RegistryRoot::CurrentUser, key, name);
        if (value && *value <= 1)
            settings.rules.append({name, static_cast<int>(*value)});
    }
    std::sort(settings.rules.begin(), settings.rules.end(), [](const auto &a, const auto &b) {
        return a.appId.compare(b.appId, Qt::CaseInsensitive) < 0;
    });
    if (m_store.valueType(RegistryRoot::CurrentUser, baseKey(), PausedValue) ==
        RegistryValueType::DWord)
        settings.paused =
            m_store.readDword(RegistryRoot::CurrentUser, baseKey(), PausedValue).value_or(0) != 0;
    return settings;
}

void AppProfileRules::setRule(const QString &appId, int location)
{
    if (checkId(appId) != AppIdProblem::Valid)
        throw std::invalid_argument("invalid application id");
    if (!isLocation(location))
        throw std::invalid_argument("invalid memory location");
    RegistryExclusiveLock lock(m_store);
    // The store keeps the spelling of the first write: a new spelling of an
    // existing id replaces the old value, so the list shows what was typed last.
    RegistryTransaction transaction(m_store);
    for (const QString &name : m_store.valueNames(RegistryRoot::CurrentUser, rulesKey()))
        if (name.compare(appId, Qt::CaseInsensitive) == 0 && name != appId)
            m_store.deleteValue(RegistryRoot::CurrentUser, rulesKey(), name);
    m_store.writeDword(RegistryRoot::CurrentUser, rulesKey(), appId,
                       static_cast<quint32>(location));
    transaction.commit();
}

bool AppProfileRules::removeRule(const QString &appId)
{
    if (appId.isEmpty())
        return false;
    RegistryExclusiveLock lock(m_store);
    return m_store.deleteValue(RegistryRoot::CurrentUser, rulesKey(), appId);
}

void AppProfileRules::setPaused(bool paused)
{
    RegistryExclusiveLock lock(m_store);
    m_store.writeDword(RegistryRoot::CurrentUser, baseKey(), PausedValue, paused ? 1u : 0u);
}

AppIdProblem AppProfileRules::checkId(const QString &appId)
{
    if (appId.trimmed().isEmpty())
        return AppIdProblem::Empty;
    if (appId.size() > MaxIdLength)
        return AppIdProblem::TooLong;
    // Key separators and control characters never occur in a class name or
    // app id; refusing them keeps every id one plain value name.
    const bool bad = std::any_of(appId.cbegin(), appId.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == u'\\' || c == u'/' || c.isSpace();
    });
    if (bad)
        return AppIdProblem::BadCharacter;
    return isConfigurationWindow({appId}) ? AppIdProblem::ConfigurationWindow : AppIdProblem::Valid;
}

bool AppProfileRules::isConfigurationWindow(const QStringList &ids)
{
    // Its X11 class (instance and class) and its Wayland app id are the
    // program's name.
    return ids.contains(QString::fromLatin1(ConfigProgram), Qt::CaseInsensitive);
}

QString AppProfileRules::problemText(AppIdProblem problem)
{
    switch (problem) {
    case AppIdProblem::Valid:
        return {};
    case AppIdProblem::Empty:
        return QCoreApplication::translate("AppProfiles", "The application id is empty");
    case AppIdProblem::TooLong:
        return QCoreApplication::translate("AppProfiles",
                                           "The application id is longer than %1 characters")
            .arg(MaxIdLength);
    case AppIdProblem::BadCharacter:
        return QCoreApplication::translate(
            "AppProfiles", "An application id has no spaces, slashes or control characters");
    case AppIdProblem::ConfigurationWindow:
        return QCoreApplication::translate(
            "AppProfiles", "The configuration window cannot have an application profile");
    }
    return {};
}
