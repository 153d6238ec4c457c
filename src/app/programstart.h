// The start of every program of the suite, in one place: the process-wide
// facts the shared components look up, the instance lock, the platform
// services, config.ini, the profile session in the stored language, and the
// notices to say once. Each main() fills the options, takes the steps it
// needs and shows what went wrong its own way.
#pragma once

#include "platform/ipc/instancelock.h"
#include "platform/services/platformservices.h"
#include "shared/common/programconfig.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class ProfileSession;
class TuiLanguage;

struct ProgramStartOptions {
    // The single-instance lock (a window class name); empty: none is taken.
    QString instanceName;
    PlatformOptions platform;
    // The folder that holds the profile folder; empty: the user's documents.
    QString documentsFolder;
};

class ProgramStart
{
public:
    enum class Outcome {
        Ready,
        AlreadyRunning, // another instance holds the lock: end silently
        Failed,         // see errorText() and exitCode()
    };
    // The exit codes of a start that failed.
    static constexpr int LockFailed = 3;
    static constexpr int StorageFailed = 4;

    // Installs the program data folders and the user's locale, so that what
    // is made from here on (the language component first) finds them. Make
    // it first, right after the application object.
    ProgramStart();
    ~ProgramStart();
    ProgramStart(const ProgramStart &) = delete;
    ProgramStart &operator=(const ProgramStart &) = delete;

    // Takes the instance lock, chooses the platform services and reads
    // config.ini. Call once.
    Outcome begin(const ProgramStartOptions &options);
    // begin() for a program with a main window: empty when it is to go on,
    // else its exit code, a failure said on stderr after the program's name.
    std::optional<int> beginOrExit(const ProgramStartOptions &options);
    // Opens the profile session on the settings store, checks its stored
    // language against the component's list and applies it there; false
    // with errorText() when there is no store or the profiles cannot be
    // loaded. Once is enough; later calls return at once.
    bool openSession(TuiLanguage &language);

    // Translated; after a failure.
    QString errorText() const { return m_error; }
    int exitCode() const { return m_exitCode; }

    PlatformServices &services() { return m_services; }
    const std::vector<PlatformNotice> &platformNotices() const { return m_platformNotices; }
    // Writes what this desktop cannot do to standard error, "program: text"
    // per line (the settings store's notice is handed out by takeNotices).
    void logPlatformNotices(const char *program) const;
    const ProgramConfig &config() const { return m_config; }
    QString documentsFolder() const { return m_documentsFolder; }
    // After openSession().
    ProfileSession &session() { return *m_session; }

    // What the user is to be told once, translated: a repaired settings
    // store, repaired profiles, a missing config.ini or language file.
    // Each is handed out once.
    QStringList takeNotices();

private:
    Outcome fail(int exitCode, const QString &text);

    std::optional<InstanceLock> m_lock;
    PlatformServices m_services;
    std::vector<PlatformNotice> m_platformNotices;
    ProgramConfig m_config;
    QString m_documentsFolder;
    std::unique_ptr<ProfileSession> m_session;
    QStringList m_notices;
    QString m_error;
    int m_exitCode = 0;
};

// Sets the language component to the language the profile set stores;
// English when that index names none.
void applyStoredLanguage(TuiLanguage &language, const ProfileSession &session);
