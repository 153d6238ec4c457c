// The suite's run-time plugins: the hook library and the modules of backends
// that pull in heavy system libraries only some programs need (the microphone
// module). They lie next to the programs in the build tree and in the
// suite's private library folder once installed.
#pragma once

#include <QString>
#include <QStringList>

namespace Plugin
{

// "qxpulse" -> "libqxpulse.so" ("qxpulse.dll" on Windows).
QString fileName(const QString &baseName);

// Where a plugin file is looked for, in order: next to the executable, the
// suite's library folder as installed (relative to the executable's folder),
// and finally the bare file name for the system's own search.
QStringList searchPaths(const QString &fileName);

struct Opened {
    void *handle = nullptr; // null when no candidate loaded
    QString path;           // the candidate that loaded (absolute unless bare)
    QString error;          // the loader's messages when none did
};

// Opens the first candidate that loads. With skipMissing, candidates with a
// folder that do not exist are passed over quietly (a bare name always goes
// to the system's search). The code stays mapped for the life of the
// process: objects a plugin made may outlive the handle.
Opened open(const QStringList &candidates, bool skipMissing);

// Why a backend module gave nothing.
struct ModuleFailure {
    bool loaded = false; // false: no candidate loaded; true: another version
    QString detail;      // the loader's messages on one line, or the module's path
};

// Opens the first candidate that loads and finds its exported function
// `symbol` (null when none loads or it lacks one). `failure` says what
// happened, for the caller to read when it gets nothing it can use.
void *moduleEntry(const QStringList &candidates, const char *symbol, ModuleFailure *failure);

// Calls a backend module's versioned entry point, `Result *symbol(int
// version)`: what it gives, or null with `failure` telling why (a module
// without the entry counts as one of another version).
template <typename Result>
Result *callModule(const QStringList &candidates, const char *symbol, int version,
                   ModuleFailure &failure)
{
    using Entry = Result *(*)(int);
    // dlsym hands back an object pointer; the module exports a function.
    const auto entry = reinterpret_cast<Entry>(moduleEntry(candidates, symbol, &failure));
    return entry ? entry(version) : nullptr;
}

} // namespace Plugin
