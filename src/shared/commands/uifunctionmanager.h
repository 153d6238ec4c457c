// TuiFunctionManager: a named list of function items, each owning a data
// buffer and a handler. A popup menu linked to one item hands that item's
// buffer along with every click.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Handler of an item: its identifier, its buffer and the buffer's size.
using TuiFunctionItemEvent =
    std::function<void(qint32 AFunctionID, const void *BufferPointer, quint32 Size)>;

class TuiFunctions;

class TuiFunctionItem
{
public:
    TuiFunctionItem() = default;
    TuiFunctionItem(const TuiFunctionItem &) = default;
    TuiFunctionItem &operator=(const TuiFunctionItem &) = default;

    QString Name;
    QString FCaption;
    QString FHint;
    QString FData;
    TuiFunctionItemEvent OnExecute;
    QString Description;
    QString ShortDescription;

    // Copies `size` bytes into a new buffer of the item's own; size 0 keeps
    // the buffer it had.
    void SetBuffer(const void *buffer, quint32 size);
    quint32 GetBufferSize() const { return quint32(m_buffer.size()); }
    // Copies the whole buffer into `out` (nothing when it is empty); true
    // when something was copied.
    bool GetBuffer(void *out) const;
    const void *BufferPointer() const
    {
        return m_buffer.isEmpty() ? nullptr : m_buffer.constData();
    }
    quint32 BufferSize() const { return GetBufferSize(); }

    // Calls OnExecute with ItemID, the buffer and its size, when assigned.
    void RunIt() const;

    quint32 ItemID() const { return m_itemId; }
    // Name, or the class name when the item has none.
    QString displayName() const;
    const TuiFunctions *GetOwner() const { return m_owner; }

private:
    friend class TuiFunctions;
    QByteArray m_buffer;
    const TuiFunctions *m_owner = nullptr;
    quint32 m_itemId = 0;
};

class TuiFunctions
{
public:
    TuiFunctions() = default;
    TuiFunctions(const TuiFunctions &other) { *this = other; }
    TuiFunctions &operator=(const TuiFunctions &other);

    // Adds an item; an empty name takes "Item<n>" and ItemID n (see
    // CollectionNames). A named item keeps its name and ItemID 0.
    TuiFunctionItem &Add(const QString &name = QString());
    void Delete(int index);
    void Clear() { m_items.clear(); }

    int Count() const { return int(m_items.size()); }
    TuiFunctionItem &operator[](int index) { return *m_items.at(std::size_t(index)); }
    const TuiFunctionItem &operator[](int index) const { return *m_items.at(std::size_t(index)); }
    // The item of that name (case-insensitive), or nullptr.
    TuiFunctionItem *find(const QString &name);
    QStringList names() const;

private:
    std::vector<std::unique_ptr<TuiFunctionItem>> m_items;
};

class TuiFunctionManager : public QObject
{
    Q_OBJECT

public:
    explicit TuiFunctionManager(QObject *owner = nullptr) : QObject(owner) {}

    TuiFunctions &Items() { return m_items; }
    const TuiFunctions &Items() const { return m_items; }
    // Copies the items, buffers included.
    void setItems(const TuiFunctions &items) { m_items = items; }

private:
    TuiFunctions m_items;
};
