// qxctl: the suite's command line. Each command is a function of the parsed
// arguments that returns the process exit code.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class ProgramStart;
class TuiLanguage;

namespace Cli
{

enum ExitCode {
    Success = 0,
    UsageError = 1,
    NoMouse = 2,
    Refused = 3, // wrong version, bad value, encoding error
    IoError = 4,
    Different = 5, // verify: the mouse holds other settings than the stored profiles
};

// The arguments after the program name with the program's own options
// taken out.
struct Invocation {
    QString device; // --device
    bool help = false;
    bool version = false;
    QStringList command; // the command and its arguments
};

// Empty, with the exit code in code, when the options are wrong.
std::optional<Invocation> parseInvocation(const QStringList &arguments, int &code);

// Help and the version touch nothing: no settings store, no device.
inline bool needsPlatform(const Invocation &invocation)
{
    return !invocation.help && !invocation.version;
}

// Runs the command on the program's start (its platform services and
// config.ini, begun); language speaks the user's language until a command
// opens the profile session, then the stored one.
int run(const Invocation &invocation, ProgramStart &start, TuiLanguage &language);

} // namespace Cli
