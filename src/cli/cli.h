// qxctl: the suite's command line. Each command is a function of the parsed
// arguments that returns the process exit code.
#pragma once

#include <QStringList>

namespace Cli
{

enum ExitCode {
    Success = 0,
    UsageError = 1,
    NoMouse = 2,
    Refused = 3, // wrong version, bad value, encoding error
    IoError = 4,
};

// Runs qxctl with the arguments after the program name.
int run(const QStringList &arguments);

} // namespace Cli
