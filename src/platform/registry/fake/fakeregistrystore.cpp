#include "platform/registry/fake/fakeregistrystore.h"

#include "platform/registry/registrykey.h"

#include <QCoreApplication>

#include <algorithm>

bool FakeRegistryStore::createKey(RegistryRoot root, const QString &keyPath)
{
    QMutexLocker lock(&m_mutex);
    if (!m_writable)
        return false;
    ensureKey(root, keyPath);
    return true;
}

bool FakeRegistryStore::keyExists(RegistryRoot root, const QString &keyPath) const
{
    QMutexLocker lock(&m_mutex);
    return RegistryKey::normalizedPath(keyPath).isEmpty() || findKey(root, keyPath) != nullptr;
}

std::optional<RegistryValueType>
FakeRegistryStore::valueType(RegistryRoot root, const QString &keyPath, const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    if (const Value *value = findValue(root, keyPath, name))
        return value->type;
    return std::nullopt;
}

std::optional<QByteArray> FakeRegistryStore::readBinary(RegistryRoot root, const QString &keyPath,
                                                        const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    const Value *value = findValue(root, keyPath, name);
    if (!value)
        return std::nullopt;
    if (value->type != RegistryValueType::Binary)
        RegistryKey::throwWrongType(value->name, RegistryValueType::Binary);
    return value->data;
}

std::optional<quint32> FakeRegistryStore::readDword(RegistryRoot root, const QString &keyPath,
                                                    const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    const Value *value = findValue(root, keyPath, name);
    if (!value)
        return std::nullopt;
    if (value->type != RegistryValueType::DWord)
        RegistryKey::throwWrongType(value->name, RegistryValueType::DWord);
    return RegistryKey::dwordFromBytes(value->data);
}

void FakeRegistryStore::writeBinary(RegistryRoot root, const QString &keyPath, const QString &name,
                                    const QByteArray &data)
{
    write(root, keyPath, name, RegistryValueType::Binary, data);
}

void FakeRegistryStore::writeDword(RegistryRoot root, const QString &keyPath, const QString &name,
                                   quint32 value)
{
    write(root, keyPath, name, RegistryValueType::DWord, RegistryKey::dwordBytes(value));
}

bool FakeRegistryStore::deleteValue(RegistryRoot root, const QString &keyPath, const QString &name)
{
    QMutexLocker lock(&m_mutex);
    if (!m_writable)
        return false;
    auto it = m_keys.find({root, RegistryKey::matchKey(RegistryKey::normalizedPath(keyPath))});
    if (it == m_keys.end())
        return false;
    auto &values = it->second.values;
    const QString match = RegistryKey::matchKey(name);
    const auto found = std::find_if(values.begin(), values.end(), [&](const Value &value) {
        return RegistryKey::matchKey(value.name) == match;
    });
    if (found == values.end())
        return false;
    values.erase(found);
    return true;
}

QStringList FakeRegistryStore::valueNames(RegistryRoot root, const QString &keyPath) const
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    if (const Key *key = findKey(root, keyPath)) {
        for (const Value &value : key->values)
            names.append(value.name);
    }
    return names;
}

void FakeRegistryStore::setWritable(bool writable)
{
    QMutexLocker lock(&m_mutex);
    m_writable = writable;
    m_writesLeft = -1;
}

void FakeRegistryStore::failWritesAfter(int writes)
{
    QMutexLocker lock(&m_mutex);
    m_writable = true;
    m_writesLeft = writes;
}

void FakeRegistryStore::lockExclusive()
{
    QMutexLocker lock(&m_mutex);
    if (m_heldElsewhere && m_lockDepth == 0)
        throw RegistryError("the store is held by another program");
    ++m_lockDepth;
}

bool FakeRegistryStore::tryLockExclusive()
{
    QMutexLocker lock(&m_mutex);
    if (m_heldElsewhere && m_lockDepth == 0)
        return false;
    ++m_lockDepth;
    return true;
}

void FakeRegistryStore::setHeldElsewhere(bool held)
{
    QMutexLocker lock(&m_mutex);
    m_heldElsewhere = held;
}

void FakeRegistryStore::unlockExclusive()
{
    QMutexLocker lock(&m_mutex);
    if (m_lockDepth > 0)
        --m_lockDepth;
}

int FakeRegistryStore::exclusiveLockDepth() const
{
    QMutexLocker lock(&m_mutex);
    return m_lockDepth;
}

void FakeRegistryStore::beginTransaction()
{
    QMutexLocker lock(&m_mutex);
    if (m_transactionDepth++ == 0)
        m_snapshot = m_keys;
}

void FakeRegistryStore::commitTransaction()
{
    QMutexLocker lock(&m_mutex);
    if (m_transactionDepth == 0)
        return;
    if (--m_transactionDepth == 0) {
        m_snapshot.clear();
        ++m_commits;
    }
}

void FakeRegistryStore::rollbackTransaction()
{
    QMutexLocker lock(&m_mutex);
    if (m_transactionDepth == 0)
        return;
    m_transactionDepth = 0;
    m_keys = std::move(m_snapshot);
    m_snapshot.clear();
}

int FakeRegistryStore::commitCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_commits;
}

const FakeRegistryStore::Key *FakeRegistryStore::findKey(RegistryRoot root,
                                                         const QString &keyPath) const
{
    const auto it =
        m_keys.find({root, RegistryKey::matchKey(RegistryKey::normalizedPath(keyPath))});
    return it == m_keys.end() ? nullptr : &it->second;
}

const FakeRegistryStore::Value *
FakeRegistryStore::findValue(RegistryRoot root, const QString &keyPath, const QString &name) const
{
    const Key *key = findKey(root, keyPath);
    if (!key)
        return nullptr;
    const QString match = RegistryKey::matchKey(name);
    for (const Value &value : key->values) {
        if (RegistryKey::matchKey(value.name) == match)
            return &value;
    }
    return nullptr;
}

FakeRegistryStore::Key &FakeRegistryStore::ensureKey(RegistryRoot root, const QString &keyPath)
{
    const QString path = RegistryKey::normalizedPath(keyPath);
    // The root itself ("") holds values too, so it gets an entry like any key.
    QStringList paths = RegistryKey::pathAndAncestors(path);
    if (paths.isEmpty())
        paths.append(QString());
    Key *key = nullptr;
    QString spelled; // parents keep the spelling they were created with
    for (const QString &prefix : paths) {
        auto [it, inserted] = m_keys.try_emplace({root, RegistryKey::matchKey(prefix)});
        if (inserted) {
            const QString last = prefix.section(QLatin1Char('\\'), -1);
            it->second.path = spelled.isEmpty() ? last : spelled + QLatin1Char('\\') + last;
        }
        spelled = it->second.path;
        key = &it->second;
    }
    return *key;
}

void FakeRegistryStore::write(RegistryRoot root, const QString &keyPath, const QString &name,
                              RegistryValueType type, const QByteArray &data)
{
    QMutexLocker lock(&m_mutex);
    if (m_writesLeft == 0)
        m_writable = false;
    else if (m_writesLeft > 0)
        --m_writesLeft;
    if (!m_writable) {
        throw RegistryError(
            QCoreApplication::translate("RegistryStore", "The registry cannot be written.")
                .toStdString());
    }
    Key &key = ensureKey(root, keyPath);
    const QString match = RegistryKey::matchKey(name);
    for (Value &value : key.values) {
        if (RegistryKey::matchKey(value.name) == match) {
            value.type = type;
            value.data = data;
            return;
        }
    }
    key.values.push_back(Value{name, type, data});
}
