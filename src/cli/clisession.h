// What every qxctl command shares: output, error reporting and a session
// with the settings store, the profile manager and the language.
#pragma once

#include "app/programstart.h"
#include "cli/cli.h"
#include "platform/registry/registrystore.h"
#include "platform/services/platformservices.h"
#include "shared/common/programconfig.h"
#include "shared/device/link/mouselink.h"
#include "shared/lang/uilanguage.h"
#include "shared/session/profilesession.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <exception>
#include <memory>
#include <optional>

namespace Cli
{

QString tr(const char *text);
QTextStream &out();
QTextStream &err();
// Prints "qxctl: message" on stderr and returns code.
int fail(ExitCode code, const QString &message);
int usage(const QString &message);
// The version of every JSON document qxctl prints: fields are only ever
// added within one schema number.
inline constexpr int JsonSchemaVersion = 1;
// Prints the document, with "schema", on stdout.
void printJson(QJsonObject document);
// Takes "--json" out of args; true when it was there.
bool takeJsonFlag(QStringList &args);

// Decimal, or hexadecimal with 0x.
std::optional<int> parseNumber(const QString &text);

// The platform services of the running command (see run()).
PlatformServices &platform();
const std::vector<PlatformNotice> &platformNotices();
// The program's config.ini, read once in main().
// The program's one link to the mouse (see PlatformScope).
MouseLink &mouse();
const ProgramConfig &programConfig();

// Makes the program's start and language those of the commands while it
// lives, and builds the link to the mouse every command shares.
class PlatformScope
{
public:
    PlatformScope(ProgramStart &start, TuiLanguage &language);
    ~PlatformScope();
    PlatformScope(const PlatformScope &) = delete;
    PlatformScope &operator=(const PlatformScope &) = delete;

private:
    std::unique_ptr<MouseLink> m_mouse;
};

// The exit code of an operation's result.
ExitCode exitCodeOf(SessionResult result);
// Done gives Success; anything else is printed with its text.
int finish(const SessionOutcome &outcome);

// Everything a command works on: the registry, the profile session and the
// language component, set up as the programs do at start (all the
// program's own).
struct Session {
    RegistryStore *registry = nullptr;
    TuiLanguage *language = nullptr;
    ProfileSession *profiles = nullptr;

    const TDM &dm() const { return profiles->dm(); }
    void applyStoredLanguage();
};

std::unique_ptr<Session> openSession(int &code);

// Runs a command on an open session; storage failures become exit code 4.
template <typename F> int withSession(F &&command)
{
    int code = Success;
    auto session = openSession(code);
    if (!session)
        return code;
    try {
        return command(*session);
    } catch (const std::exception &e) {
        return fail(IoError, resultText({SessionResult::StorageFailed, resultText(e)}));
    }
}

} // namespace Cli
