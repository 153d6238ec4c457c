#include "shared/commands/uifunctionmanager.h"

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

TuiFunctionItem &TuiFunctions::Add(const QString &name)
{
    int number = 0;
    TuiFunctionItem &item = append(name, QStringLiteral("Item"), &number);
    item.m_owner = this;
    item.m_itemId = quint32(number);
    return item;
}

TuiFunctionItem *TuiFunctions::find(const QString &name)
{
    const int index = IndexOf(name);
    return index < 0 ? nullptr : &(*this)[index];
}

void TuiFunctions::adoptAll()
{
    for (int i = 0; i < Count(); ++i)
        (*this)[i].m_owner = this;
}
