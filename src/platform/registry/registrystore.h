// The "registry": typed values below a root and a key path, shared by all of
// our processes. On Windows this is the real registry; on Linux a database.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

enum class RegistryRoot { CurrentUser, LocalMachine };

enum class RegistryValueType { Binary, DWord };

// Raised for a value read with the wrong type and for a backend failure
// (database unreadable, disk full...). A missing value is not an error: the
// read operations return an empty optional for it.
class RegistryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Key paths and value names are matched without regard to case; the spelling
// of the first write is kept. Every write is atomic with respect to other
// processes using the same store (the last writer wins).
class RegistryStore
{
public:
    virtual ~RegistryStore() = default;

    // Creates the key (and its parents) if needed. False when the store cannot
    // be written at all.
    virtual bool createKey(RegistryRoot root, const QString &keyPath) = 0;
    virtual bool keyExists(RegistryRoot root, const QString &keyPath) const = 0;

    virtual std::optional<RegistryValueType> valueType(RegistryRoot root, const QString &keyPath,
                                                       const QString &name) const = 0;
    // The value's bytes; throws RegistryError when the value is not binary.
    virtual std::optional<QByteArray> readBinary(RegistryRoot root, const QString &keyPath,
                                                 const QString &name) const = 0;
    // Throws RegistryError when the value is not a dword.
    virtual std::optional<quint32> readDword(RegistryRoot root, const QString &keyPath,
                                             const QString &name) const = 0;

    // Create the key if needed and replace any old value of that name (whatever
    // its type). Throw RegistryError when the write fails.
    virtual void writeBinary(RegistryRoot root, const QString &keyPath, const QString &name,
                             const QByteArray &data) = 0;
    virtual void writeDword(RegistryRoot root, const QString &keyPath, const QString &name,
                            quint32 value) = 0;

    virtual bool deleteValue(RegistryRoot root, const QString &keyPath, const QString &name) = 0;
    virtual QStringList valueNames(RegistryRoot root, const QString &keyPath) const = 0;

    // The right to change what the store holds, exclusive across processes:
    // a program holds it from reading a set of values to writing them back,
    // so no other program's changes in between are lost. Nests within one
    // store object (counted); the system frees it when a process dies.
    // lockExclusive waits for another holder and throws RegistryError when
    // the lock cannot be had.
    virtual void lockExclusive() = 0;
    virtual void unlockExclusive() = 0;
    // Takes the lock only if no other process holds it: true when it is held
    // now (nested like lockExclusive, to be freed with unlockExclusive), false
    // at once when another process has it. Throws RegistryError when the
    // lock cannot be had at all. May be called from any thread.
    virtual bool tryLockExclusive() = 0;

    // Writes between begin and commit land together or not at all: a crash
    // or a rollback leaves every value as it was before begin. Nests
    // (counted): only the outermost commit writes. Throw RegistryError.
    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;
    virtual void rollbackTransaction() = 0;
};

// Holds RegistryStore::lockExclusive for a scope; release() frees it early.
class RegistryExclusiveLock
{
public:
    explicit RegistryExclusiveLock(RegistryStore &store) : m_store(&store)
    {
        m_store->lockExclusive();
    }
    ~RegistryExclusiveLock() { release(); }
    RegistryExclusiveLock(const RegistryExclusiveLock &) = delete;
    RegistryExclusiveLock &operator=(const RegistryExclusiveLock &) = delete;

    void release()
    {
        if (m_store)
            m_store->unlockExclusive();
        m_store = nullptr;
    }

private:
    RegistryStore *m_store;
};

// One transaction for a scope: rolled back unless commit() was called.
class RegistryTransaction
{
public:
    explicit RegistryTransaction(RegistryStore &store) : m_store(&store)
    {
        m_store->beginTransaction();
    }
    ~RegistryTransaction()
    {
        if (!m_store)
            return;
        try {
            m_store->rollbackTransaction();
        } catch (const RegistryError &) {
            // Nothing was committed; a failed rollback leaves the same.
        }
    }
    RegistryTransaction(const RegistryTransaction &) = delete;
    RegistryTransaction &operator=(const RegistryTransaction &) = delete;

    void commit()
    {
        RegistryStore *store = m_store;
        m_store = nullptr;
        store->commitTransaction();
    }

private:
    RegistryStore *m_store;
};
