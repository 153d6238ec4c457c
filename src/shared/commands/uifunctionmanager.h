// TuiFunctionManager: a named list of function items, each owning a data
// buffer and a handler. A popup menu linked to one item hands that item's
// buffer along with every click.
#pragma once

#include "shared/commands/namedcollection.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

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

class TuiFunctions : public NamedCollection<TuiFunctionItem>
{
public:
    TuiFunctions() = default;
    TuiFunctions(const TuiFunctions &other) : NamedCollection(other) { adoptAll(); }
    TuiFunctions &operator=(const TuiFunctions &other)
    {
        NamedCollection::operator=(other);
        adoptAll();
        return *this;
    }

    // Adds an item; an empty name takes "Item<n>" and ItemID n. A named
    // item keeps its name and ItemID 0.
    TuiFunctionItem &Add(const QString &name = QString());
    // The item of that name (case-insensitive), or nullptr.
    TuiFunctionItem *find(const QString &name);

private:
    void adoptAll();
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
