// qxctl's commands for the per-application profiles: the rules and the pause
// switch in the settings store, and whether this desktop can be watched.
#pragma once

#include <QStringList>

namespace Cli
{

// app-profile list [--json] | add ID 1|2 | remove ID | pause | resume
int cmdAppProfile(QStringList args);

} // namespace Cli
