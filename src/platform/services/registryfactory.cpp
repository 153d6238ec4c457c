#include "platform/registry/registrystore.h"
#include "platform/services/adapterfactories.h"

#include "platform/registry/sqlite/sqliteregistrystore.h"

#include <QDebug>

std::unique_ptr<RegistryStore> openPlatformRegistry(QString *error, QString *warning)
{
    std::unique_ptr<SqliteRegistryStore> store =
        SqliteRegistryStore::open(SqliteRegistryStore::defaultFilePath(), error);
    if (store && !store->warning().isEmpty()) {
        if (warning)
            *warning = store->warning();
        else
            qWarning().noquote() << store->warning();
    }
    return store;
}
