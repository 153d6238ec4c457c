#include "platform/plugin/pluginfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <filesystem>

namespace Plugin
{

namespace
{

QString executableDir()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return QString::fromStdString(exe.parent_path().string());
}

} // namespace

QString fileName(const QString &baseName)
{
#ifdef _WIN32
    return baseName + QLatin1String(".dll");
#else
    return QLatin1String("lib") + baseName + QLatin1String(".so");
#endif
}

QStringList searchPaths(const QString &fileName)
{
    QStringList paths;
    const QString dir = executableDir();
    if (!dir.isEmpty()) {
        paths << dir + QLatin1Char('/') + fileName;
        // <prefix>/bin -> <prefix>/lib/<arch>/vantor-mouse (as installed)
        paths << QDir::cleanPath(dir + QLatin1Char('/') + QLatin1String(QX_PLUGIN_FROM_BIN) +
                                 QLatin1Char('/') + fileName);
    }
    paths << fileName;
    return paths;
}

Opened open(const QStringList &candidates, bool skipMissing)
{
    Opened opened;
    for (const QString &candidate : candidates) {
        const bool bare = !candidate.contains(QLatin1Char('/'));
        if (!bare && skipMissing && !QFileInfo::exists(candidate))
            continue;
        opened.handle = ::dlopen(QFile::encodeName(candidate).constData(),
                                 RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (opened.handle) {
            opened.path = bare ? candidate : QFileInfo(candidate).absoluteFilePath();
            opened.error.clear();
            return opened;
        }
        if (const char *why = ::dlerror())
            opened.error += QString::fromLocal8Bit(why) + QLatin1Char('\n');
    }
    opened.error = opened.error.trimmed();
    return opened;
}

void *moduleEntry(const QStringList &candidates, const char *symbol, ModuleFailure *failure)
{
    // Every place is tried, so that a failure says where the module was looked for.
    const Opened opened = open(candidates, false);
    if (!opened.handle) {
        *failure = {false, QString(opened.error).replace(QLatin1Char('\n'), QLatin1String("; "))};
        return nullptr;
    }
    *failure = {true, opened.path};
    return ::dlsym(opened.handle, symbol);
}

} // namespace Plugin
