// A registry kept in memory, with the same matching and typing rules as the
// real backends; for tests of the components that use a registry.
#pragma once

#include "platform/registry/registrystore.h"

#include <QMutex>

#include <map>
#include <utility>
#include <vector>

class FakeRegistryStore : public RegistryStore
{
public:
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

    // In-process only: counted, so tests can see it held.
    void lockExclusive() override;
    void unlockExclusive() override;
    bool tryLockExclusive() override;
    int exclusiveLockDepth() const;
    // As if another program held the lock: a first tryLockExclusive gives
    // false and a first lockExclusive throws (as one that waited too long).
    void setHeldElsewhere(bool held);

    // A snapshot taken at the outermost begin comes back on rollback.
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    int commitCount() const;

    // Makes every later write throw RegistryError and createKey give false,
    // as a full disk or a read-only store would.
    void setWritable(bool writable);
    // The next `writes` value writes succeed, the ones after them fail as
    // with setWritable(false): a disk that fills up half-way.
    void failWritesAfter(int writes);

private:
    struct Value {
        QString name;
        RegistryValueType type;
        QByteArray data;
    };
    struct Key {
        QString path;
        std::vector<Value> values; // in the order of their first write
    };
    using KeyId = std::pair<RegistryRoot, QString>;

    const Key *findKey(RegistryRoot root, const QString &keyPath) const;
    const Value *findValue(RegistryRoot root, const QString &keyPath, const QString &name) const;
    Key &ensureKey(RegistryRoot root, const QString &keyPath);
    void write(RegistryRoot root, const QString &keyPath, const QString &name,
               RegistryValueType type, const QByteArray &data);

    mutable QMutex m_mutex;
    std::map<KeyId, Key> m_keys;
    bool m_writable = true;
    int m_writesLeft = -1; // -1: no limit
    int m_lockDepth = 0;
    bool m_heldElsewhere = false;
    int m_transactionDepth = 0;
    int m_commits = 0;
    std::map<KeyId, Key> m_snapshot;
};
