// What our item collections share: items owned on the heap (references stay
// valid while others are added), copied whole, and the naming rule: an item
// added without a name gets "<prefix><n>" with the smallest n >= 1 that no
// item holds yet, compared without regard to case.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace CollectionNames
{

// The smallest n >= 1 such that prefix + n is not among `taken`.
int firstFreeNumber(const QString &prefix, const QStringList &taken);

} // namespace CollectionNames

template <typename Item> class NamedCollection
{
public:
    NamedCollection() = default;
    NamedCollection(const NamedCollection &other) { copyFrom(other); }
    NamedCollection &operator=(const NamedCollection &other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }

    void Delete(int index)
    {
        if (index >= 0 && index < Count())
            m_items.erase(m_items.begin() + index);
    }
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    Item &operator[](int index) { return *m_items.at(std::size_t(index)); }
    const Item &operator[](int index) const { return *m_items.at(std::size_t(index)); }

    // Index of the item of that name (case-insensitive); -1 when absent.
    int IndexOf(const QString &name) const
    {
        for (int i = 0; i < Count(); ++i)
            if ((*this)[i].Name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QStringList names() const
    {
        QStringList result;
        for (const auto &item : m_items)
            result << item->Name;
        return result;
    }

protected:
    ~NamedCollection() = default;
    // Appends an item named `name`, or by the rule with `prefix`; *number
    // gets the rule's n (0 for a named item).
    Item &append(const QString &name, const QString &prefix, int *number = nullptr)
    {
        auto item = std::make_unique<Item>();
        int n = 0;
        if (name.isEmpty()) {
            n = CollectionNames::firstFreeNumber(prefix, names());
            item->Name = prefix + QString::number(n);
        } else {
            item->Name = name;
        }
        if (number)
            *number = n;
        m_items.push_back(std::move(item));
        return *m_items.back();
    }

private:
    void copyFrom(const NamedCollection &other)
    {
        std::vector<std::unique_ptr<Item>> copy;
        copy.reserve(other.m_items.size());
        for (const auto &item : other.m_items)
            copy.push_back(std::make_unique<Item>(*item));
        m_items = std::move(copy);
    }

    std::vector<std::unique_ptr<Item>> m_items;
};
