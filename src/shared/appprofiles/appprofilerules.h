// Per-application profile rules: which memory location ("Profile 1" = 0,
// "Profile 2" = 1) the mouse uses while an application has the focus, and a
// pause switch that stops automatic switching. Kept in the settings store:
//
//   software\Vantorgmmouse\ApplicationProfiles          Paused  dword 0/1
//   software\Vantorgmmouse\ApplicationProfiles\Rules    <application id>  dword 0/1
//
// Ids are matched without regard to case, as the store names values.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class RegistryStore;

struct AppProfileRule {
    QString appId;
    int location = 0; // 0 or 1

    bool operator==(const AppProfileRule &) const = default;
};

// What is stored, read in one go.
struct AppProfileSettings {
    QList<AppProfileRule> rules; // sorted by id, case-insensitively
    bool paused = false;

    // The location of the first id (most specific first) that has a rule.
    std::optional<int> locationFor(const QStringList &ids) const;
};

// Why an id cannot name a rule; Valid when it can.
// ConfigurationWindow: the configuration window is never a rule's target (it
// would switch the mouse under the profile being edited).
enum class AppIdProblem { Valid, Empty, TooLong, BadCharacter, ConfigurationWindow };

class AppProfileRules
{
public:
    // Longest id kept (X11 class names and Wayland app ids are far shorter).
    static constexpr int MaxIdLength = 255;

    explicit AppProfileRules(RegistryStore &store);

    // Values that are not a location (a foreign type, a number other than 0
    // or 1) are skipped. Throws RegistryError when the store cannot be read.
    AppProfileSettings load() const;

    // Adds the rule or changes the location of an existing one (same id in
    // any case). Each write holds the store's lock for itself only. Throw
    // RegistryError; invalid ids and locations throw std::invalid_argument.
    void setRule(const QString &appId, int location);
    // False when there was no rule for the id.
    bool removeRule(const QString &appId);
    void setPaused(bool paused);

    static AppIdProblem checkId(const QString &appId);
    // True when one of ids names our configuration window.
    static bool isConfigurationWindow(const QStringList &ids);
    // The translated sentence for a problem (empty for Valid).
    static QString problemText(AppIdProblem problem);

private:
    RegistryStore &m_store;
};
