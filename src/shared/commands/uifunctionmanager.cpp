#include "shared/commands/uifunctionmanager.h"

#include "shared/commands/collectionnames.h"

#include <cstring>

void TuiFunctionItem::SetBuffer(const void *buffer, quint32 size)
{
    if (size == 0 || !buffer)
        return;
    m_buffer = QByteArray(static_cast<const char *>(buffer), qsizetype(size));
}

bool TuiFunctionItem::GetBuffer(void *out) const
{
    if (m_buffer.isEmpty() || !out)
        return false;
    std::memcpy(out, m_buffer.constData(), std::size_t(m_buffer.size()));
    return true;
}

void TuiFunctionItem::RunIt() const
{
    if (OnExecute)
        OnExecute(qint32(m_itemId), BufferPointer(), GetBufferSize());
}

QString TuiFunctionItem::displayName() const
{
    return Name.isEmpty() ? QStringLiteral("TuiFunctionItem") : Name;
}

TuiFunctions &TuiFunctions::operator=(const TuiFunctions &other)
{
    if (this == &other)
        return *this;
    std::vector<std::unique_ptr<TuiFunctionItem>> copy;
    copy.reserve(other.m_items.size());
    for (const auto &item : other.m_items) {
        copy.push_back(std::make_unique<TuiFunctionItem>(*item));
        copy.back()->m_owner = this;
    }
    m_items = std::move(copy);
    return *this;
}

TuiFunctionItem &TuiFunctions::Add(const QString &name)
{
    auto item = std::make_unique<TuiFunctionItem>();
    item->m_owner = this;
    if (name.isEmpty()) {
        const int n = CollectionNames::firstFreeNumber(QStringLiteral("Item"), names());
        item->Name = QStringLiteral("Item%1").arg(n);
        item->m_itemId = quint32(n);
    } else {
        item->Name = name;
    }
    m_items.push_back(std::move(item));
    return *m_items.back();
}

void TuiFunctions::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

TuiFunctionItem *TuiFunctions::find(const QString &name)
{
    for (const auto &item : m_items)
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

QStringList TuiFunctions::names() const
{
    QStringList result;
    for (const auto &item : m_items)
        result << item->Name;
    return result;
}
