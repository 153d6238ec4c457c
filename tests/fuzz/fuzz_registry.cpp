// Feeds arbitrary bytes to the registry as its database file: opening must
// either refuse or repair it, never crash, and whatever store comes out must
// read every value it lists and keep what is written to it. Seed corpus:
// tests/data/registry/fuzz-seed (a small database of ours).
#include "platform/registry/sqlite/sqliteregistrystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace
{

void readAll(const RegistryStore &store, RegistryRoot root, const QString &key)
{
    for (const QString &name : store.valueNames(root, key)) {
        try {
            const std::optional<RegistryValueType> type = store.valueType(root, key, name);
            if (!type)
                __builtin_trap(); // listed but not found
            if (*type == RegistryValueType::Binary)
                (void)store.readBinary(root, key, name);
            else
                (void)store.readDword(root, key, name);
        } catch (const RegistryError &) {
            // Unknown types and malformed dwords are reported, not crashed on.
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Memory-backed when possible: the store syncs every write to disk.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/qx-fuzz-registry-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/qx-fuzz-registry-XXXXXX"));
    QDir folder(dir.path());
    for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(entry);
    const QString path = folder.filePath(QStringLiteral("registry.sqlite3"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }

    QString error;
    std::unique_ptr<SqliteRegistryStore> store = SqliteRegistryStore::open(path, &error);
    if (!store)
        return 0;
    const QString key = QStringLiteral("Software\\Vantorgmmouse");
    try {
        for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
            readAll(*store, root, QString());
            readAll(*store, root, key);
        }
        const QByteArray blob(300, '\0');
        store->writeBinary(RegistryRoot::CurrentUser, key, QStringLiteral("PM3Profile1.pfd"), blob);
        store->writeDword(RegistryRoot::CurrentUser, key, QStringLiteral("ProfileID"), 3);
        if (store->readBinary(RegistryRoot::CurrentUser, QStringLiteral("SOFTWARE\\vantorgmmouse"),
                              QStringLiteral("pm3profile1.PFD")) != blob ||
            store->readDword(RegistryRoot::CurrentUser, key, QStringLiteral("profileid")) != 3u)
            __builtin_trap(); // a store that opened must keep what it is given
    } catch (const RegistryError &) {
        // A backend failure on a damaged file is a reported error.
    }
    return 0;
}
