// `qxmouse-sim serve`: the simulated mouse on a Unix socket, in the
// foreground, until `qxmouse-sim stop`, SIGINT or SIGTERM.
#pragma once

#include <QString>

#include <chrono>

struct SimDaemonOptions {
    QString socketPath; // used as is
    QString statePath;  // empty: the memory lives only as long as the daemon
    std::chrono::microseconds latency{0};
};

// Returns the process exit code: 0 after a clean stop, 1 when the daemon
// cannot start (state file, socket). Errors go to stderr.
int runSimDaemon(const SimDaemonOptions &options);
