// The registry of Linux: one SQLite database per user, one row per value,
// shared by all of our processes (WAL, every write one transaction, folded
// into the database file as soon as it is committed).
#pragma once

#include "platform/registry/registrystore.h"

#include <QMutex>

#include <memory>

struct sqlite3;
struct SqliteRegistryStatements;

class SqliteRegistryStore : public RegistryStore
{
public:
    // $XDG_CONFIG_HOME/Vantorgmmouse/registry.sqlite3 (~/.config when unset).
    static QString defaultFilePath();

    // Opens or creates the database at filePath, creating its folder (mode
    // 0700) when missing. A file that is damaged or is not our database is
    // renamed to "<file>.corrupt-<yyyyMMdd-hhmmss>" (with its -wal and -shm
    // files) and a fresh database is started; warning() then says so. One
    // that can be read but not written (a full disk) is opened for reading:
    // every write then throws RegistryError saying why, and warning() says
    // so. Null
    // with the reason in *error when nothing usable can be opened.
    static std::unique_ptr<SqliteRegistryStore> open(const QString &filePath, QString *error);

    ~SqliteRegistryStore() override;
    SqliteRegistryStore(const SqliteRegistryStore &) = delete;
    SqliteRegistryStore &operator=(const SqliteRegistryStore &) = delete;

    QString filePath() const { return m_filePath; }
    // Empty unless opening had to move a damaged database aside.
    QString warning() const { return m_warning; }

    bool createKey(RegistryRoot root, const QString &keyPath) override;
    bool keyExists(RegistryRoot root, const QString &keyPath) const override;

    std::optional<RegistryValueType> valueType(RegistryRoot root, const QString &keyPath,
                                               const QString &name) const override;
    std::optional<QByteArray> readBinary(RegistryRoot root, const QString &keyPath,
                                         const QString &name) const override;
    std::optional<quint32> readDword(RegistryRoot root, const QString &keyPath,
                                     const QString &name) const override;

    void writeBinary(RegistryRoot root, const QString &keyPath, const QString &name,
                     const QByteArray &data) override;
    void writeDword(RegistryRoot root, const QString &keyPath, const QString &name,
                    quint32 value) override;

    bool deleteValue(RegistryRoot root, const QString &keyPath, const QString &name) override;
    QStringList valueNames(RegistryRoot root, const QString &keyPath) const override;

    // An flock on "<file>.edit-lock" beside the database.
    void lockExclusive() override;
    void unlockExclusive() override;
    bool tryLockExclusive() override;
    // One SQLite transaction (BEGIN IMMEDIATE ... COMMIT).
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;

private:
    struct StoredValue;

    SqliteRegistryStore(QString filePath, sqlite3 *db,
                        std::unique_ptr<SqliteRegistryStatements> statements);

    std::optional<StoredValue> findValue(RegistryRoot root, const QString &keyPath,
                                         const QString &name) const;
    void write(RegistryRoot root, const QString &keyPath, const QString &name, int type,
               const QByteArray &data);
    // With m_lockMutex held: counts a nested hold (true), or opens the lock
    // file for a first one (false); flockOnce then tries to take it.
    bool lockNested();
    bool flockOnce();
    // Throws the failure to lock, with errno's reason.
    [[noreturn]] void lockFailed() const;
    void insertKeys(RegistryRoot root, const QString &normalizedPath);
    [[noreturn]] void fail() const;
    // Throws RegistryError when the store was opened for reading only.
    void failIfReadOnly() const;
    // Folds the log into the database after a commit.
    void checkpoint();

    QString m_filePath;
    QString m_warning;
    // Why the store can only be read (a full disk); empty when it can be
    // written.
    QString m_readOnlyReason;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<SqliteRegistryStatements> m_statements;
    // One connection per store: statements and transactions must not interleave
    // between threads sharing it.
    mutable QMutex m_mutex;
    int m_transactionDepth = 0;
    // The exclusive lock: counted within this process.
    QMutex m_lockMutex;
    int m_lockDepth = 0;
    int m_lockFd = -1;
};
